#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs the ones named, or all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${MARDEL_BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARDEL_TESTS=OFF -DMARDEL_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in $(find "$build/bench" -maxdepth 2 -type f -executable -name '*_bench' | sort); do
  if [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]]; then "$b"; fi
done
