#!/usr/bin/env bash
# Builds the benchmarks in Release (-O3, NDEBUG, no sanitizers) and runs the ones named, or all.
#   bash scripts/bench.sh [htrie_bench sha256_bench ...] [-- benchmark flags]
# Without flags each benchmark runs five repetitions and reports their aggregates. Set
# MARDEL_BENCH_CPU=N to pin every run to core N (taskset), for figures on a shared machine.
# MARDEL_JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
build=${MARDEL_BUILD_DIR:-build/bench}
names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
flags=("$@")
if [ ${#flags[@]} -eq 0 ]; then
  flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
pin=()
if [ -n "${MARDEL_BENCH_CPU:-}" ]; then pin=(taskset -c "$MARDEL_BENCH_CPU"); fi

echo "bench.sh: Release build in $build (-O3 -DNDEBUG, no sanitizers)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG" -DMARDEL_SANITIZE=OFF -DMARDEL_TSAN=OFF \
  -DMARDEL_TESTS=OFF -DMARDEL_BENCH=ON >/dev/null
cmake --build "$build" -j "${MARDEL_JOBS:-4}"
for b in $(find "$build/bench" -maxdepth 2 -type f -executable -name '*_bench' | sort); do
  if [ ${#names[@]} -eq 0 ] || [[ " ${names[*]} " == *" $(basename "$b") "* ]]; then
    echo "== $(basename "$b") ${pin[*]} ${flags[*]}"
    "${pin[@]}" "$b" "${flags[@]}"
  fi
done
