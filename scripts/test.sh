#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks too, so that they keep
# compiling) and runs every test (fuzz corpora included) through CTest, then builds with
# ThreadSanitizer and runs the tests that race threads against each other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Every tracked C++ file is formatted (scripts/format.sh formats them).
bash scripts/format.sh --check
jobs=${MARDEL_JOBS:-$(nproc)}
build=${MARDEL_BUILD_DIR:-build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARDEL_SANITIZE=ON -DMARDEL_TESTS=ON \
  -DMARDEL_BENCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"

if [ "${MARDEL_SKIP_TSAN:-0}" != 1 ]; then
  tsan=${MARDEL_TSAN_BUILD_DIR:-build/tsan}
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARDEL_TSAN=ON -DMARDEL_TESTS=ON
  cmake --build "$tsan" -j "$jobs"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  ctest --test-dir "$tsan" -j "$jobs" --output-on-failure -R 'Concurrent|Races|Thread'
fi
