#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: scripts/fuzz.sh <target> [libFuzzer flags]
# A target's own defaults come first: its dictionary (fuzz/<target>/*.dict, at most one) and the
# flags listed in fuzz/<target>/flags (one a line, "#" starts a comment); flags given here follow
# them, and libFuzzer takes the last value of a flag. New inputs go to $build/corpus/<target>,
# findings to $build/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${MARDEL_BUILD_DIR:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARDEL_SANITIZE=ON -DMARDEL_FUZZ=ON -DMARDEL_TESTS=OFF >/dev/null
target=${1:?usage: scripts/fuzz.sh <target> [flags]}
shift
cmake --build "$build" -j "${MARDEL_JOBS:-$(nproc)}" --target "${target}_fuzzer"

mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
# Crashes, leaks and slow units land beside the build, not in the source tree.
defaults=("-artifact_prefix=$build/artifacts/$target/")
for dict in "fuzz/$target"/*.dict; do
  if [ -f "$dict" ]; then defaults+=("-dict=$dict"); fi
done
if [ -f "fuzz/$target/flags" ]; then
  while read -r line; do
    line=${line%%#*}
    for flag in $line; do defaults+=("$flag"); done
  done <"fuzz/$target/flags"
fi

exec "$build/fuzz/$target/${target}_fuzzer" ${defaults[@]+"${defaults[@]}"} "$build/corpus/$target" \
  "fuzz/$target/corpus" "$@"
