#!/bin/sh
# Makes the DER certificates the subject alternative name tests read. Needs the openssl
# command; the tests only read the committed .der files (through alt_names.inc). Run from any
# directory:  sh source/component/ssl/tests/data/alt_names/make_alt_names.sh
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out leaf.key 2>/dev/null
openssl req -new -key leaf.key -subj "/CN=names.example" -out leaf.csr

# One name of every kind openssl writes itself, a.example twice.
cat > all_kinds.cnf <<'CNF'
subjectAltName = @alt
[alt]
DNS.1 = b.example
DNS.2 = a.example
DNS.3 = a.example
IP.1 = 10.0.0.1
IP.2 = 2001:db8::1
email.1 = user@example.com
URI.1 = https://example.com/x
RID.1 = 1.2.3.4
dirName.1 = dir
otherName.1 = 1.2.3.4;UTF8:a
[dir]
C = US
O = Example
CN = host
CNF
openssl x509 -req -in leaf.csr -signkey leaf.key -set_serial 1 -days 365 \
  -extfile all_kinds.cnf -outform DER -out "$out/all_kinds.der"

# x400Address and ediPartyName, which openssl only writes from raw DER.
cat > x400_edi.asn1 <<'CNF'
asn1 = SEQUENCE:names
[names]
x400 = IMPLICIT:3C,SEQUENCE:x400
edi = IMPLICIT:5C,SEQUENCE:edi
[x400]
country = PRINTABLESTRING:US
[edi]
party = EXPLICIT:1C,UTF8String:edi1
CNF
openssl asn1parse -genconf x400_edi.asn1 -noout -out x400_edi.san
printf 'subjectAltName = DER:%s\n' "$(od -An -v -tx1 x400_edi.san | tr -s ' \n' '::' | \
  sed 's/^://; s/:$//')" > x400_edi.cnf
openssl x509 -req -in leaf.csr -signkey leaf.key -set_serial 2 -days 365 \
  -extfile x400_edi.cnf -outform DER -out "$out/x400_edi.der"

# The same bytes as C++ arrays, so the tests need no file access.
{
  echo "// Made by make_alt_names.sh from the .der files next to it; do not edit."
  for der in all_kinds x400_edi; do
    echo "constexpr unsigned char k_${der}[] = {"
    od -An -v -tx1 "$out/$der.der" | sed 's/ *$//; s/ \([0-9a-f][0-9a-f]\)/0x\1,/g; s/^/   /'
    echo "};"
  done
} > "$out/alt_names.inc"
