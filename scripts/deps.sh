#!/usr/bin/env bash
# Installs the Debian packages the build needs, when run as root and something is missing.
# `deps.sh bench` adds the inputs the benchmarks read (the public suffix list).
set -euo pipefail
packages=(cmake ninja-build g++ clang pkg-config libpcre2-dev libjsoncpp-dev libgumbo-dev
          libboost-dev libboost-regex-dev libboost-filesystem-dev libboost-system-dev
          libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl binutils
          clang-format libdtl-dev)
if [ "${1:-}" = "bench" ]; then packages+=(publicsuffix); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
