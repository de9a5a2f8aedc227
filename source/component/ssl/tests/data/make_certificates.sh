#!/bin/sh
# Makes the DER certificates the X.509 reader tests read. Needs the openssl command; the tests
# themselves only read the committed .der files. Run from any directory:
#   sh source/component/ssl/tests/data/make_certificates.sh
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

# Lets openssl pick the smallest string type for each name: PrintableString, TeletexString for
# Latin-1 text, BMPString for the rest.
cat > any_strings.cnf <<'EOF'
[req]
distinguished_name = dn
string_mask = default
utf8 = yes
[dn]
EOF

cat > leaf_ext.cnf <<'EOF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
subjectAltName = DNS:www.example.test, DNS:example.test, IP:192.0.2.1
EOF

key ca.key
key leaf.key

# Version 3 CA and a version 3 leaf with extensions, signed by it.
openssl req -new -x509 -key ca.key -days 3650 -set_serial 1 \
  -subj "/C=US/O=Example Trust/CN=Example Test Root CA" -outform DER -out "$out/ca_v3.der"
openssl req -new -key leaf.key -subj "/C=US/ST=Test State/O=Example Org/CN=www.example.test" \
  -out leaf.csr
openssl x509 -req -in leaf.csr -CA "$out/ca_v3.der" -CAform DER -CAkey ca.key -set_serial 2 \
  -days 365 -extfile leaf_ext.cnf -outform DER -out "$out/leaf_v3.der"

# Version 1: a CSR signed without extensions.
openssl req -new -key leaf.key -subj "/O=Version One Org/CN=v1.example.test" -out v1.csr
openssl x509 -req -in v1.csr -signkey leaf.key -set_serial 3 -days 365 -outform DER \
  -out "$out/v1.der"

# BMPString commonName (Cyrillic) and TeletexString commonName ending in the byte 0xE9.
openssl req -new -x509 -config any_strings.cnf -key leaf.key -days 365 -set_serial 4 \
  -subj "/O=BMP Org/CN=Тест сертификат" -outform DER -out "$out/bmp_names.der"
openssl req -new -x509 -config any_strings.cnf -key leaf.key -days 365 -set_serial 5 \
  -subj "/CN=Café" -outform DER -out "$out/teletex_name.der"

# Self-signed with two commonNames (A then B) in the issuer and the subject.
openssl req -new -x509 -key leaf.key -days 365 -set_serial 6 -subj "/CN=A/CN=B" \
  -outform DER -out "$out/two_common_names.der"

# The leaf followed by bytes that are not part of it.
{ cat "$out/leaf_v3.der"; printf 'trailing garbage'; } > "$out/leaf_v3_trailing.der"

# The same bytes as C++ arrays, so the tests need no file access.
{
  echo "// Made by make_certificates.sh from the .der files next to it; do not edit."
  for der in bmp_names ca_v3 leaf_v3 leaf_v3_trailing teletex_name two_common_names v1; do
    echo "constexpr unsigned char k_${der}[] = {"
    od -An -v -tx1 "$out/$der.der" | sed 's/ *$//; s/ \([0-9a-f][0-9a-f]\)/0x\1,/g; s/^/   /'
    echo "};"
  done
} > "$out/certificates.inc"
