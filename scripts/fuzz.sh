#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: scripts/fuzz.sh <target> [libFuzzer flags]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${MARDEL_BUILD_DIR:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARDEL_SANITIZE=ON -DMARDEL_FUZZ=ON -DMARDEL_TESTS=OFF >/dev/null
target=${1:?usage: scripts/fuzz.sh <target> [flags]}
shift
cmake --build "$build" -j "$(nproc)" --target "${target}_fuzzer"
mkdir -p "$build/corpus/$target"
exec "$build/fuzz/$target/${target}_fuzzer" "$build/corpus/$target" "fuzz/$target/corpus" "$@"
