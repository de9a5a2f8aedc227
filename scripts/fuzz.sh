#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#   scripts/fuzz.sh <target> [libFuzzer flags]        one target, in the foreground
#   scripts/fuzz.sh --all [--parallel N] [flags]      every target of fuzz/, N at a time
#   scripts/fuzz.sh <target> <target> ... [--parallel N] [flags]
# A target's own defaults come first: its dictionary (fuzz/<target>/*.dict, at most one) and the
# flags listed in fuzz/<target>/flags (one a line, "#" starts a comment; a dictionary shared by
# several targets is named there, e.g. -dict=fuzz/dictionaries/html.dict); flags given here
# follow them, and libFuzzer takes the last value of a flag. New inputs go to
# $build/corpus/<target>, findings to $build/artifacts/<target>/. With more than one target (or
# --parallel) each run's output goes to $build/logs/<target>.log, and a table of executions,
# the largest input of the run's corpus and the findings of each target ends the run; the exit
# status is 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
flags=()
parallel=
while [ $# -gt 0 ]; do
  case "$1" in
    --all)
      for list in fuzz/*/CMakeLists.txt; do targets+=("$(basename "$(dirname "$list")")"); done
      ;;
    --parallel)
      parallel=${2:?--parallel needs a number of jobs}
      shift
      ;;
    -*) flags+=("$1") ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "usage: scripts/fuzz.sh <target>... | --all [--parallel N] [libFuzzer flags]" >&2
  exit 2
fi

bash scripts/deps.sh
build=${MARDEL_BUILD_DIR:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARDEL_SANITIZE=ON -DMARDEL_FUZZ=ON -DMARDEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${MARDEL_JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzzer}"

# The command line of one target's run, in the array `command`.
command_for() {
  local target=$1 dict line flag
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  # Crashes, leaks and slow units land beside the build, not in the source tree.
  command=("$build/fuzz/$target/${target}_fuzzer" "-artifact_prefix=$build/artifacts/$target/")
  for dict in "fuzz/$target"/*.dict; do
    if [ -f "$dict" ]; then command+=("-dict=$dict"); fi
  done
  if [ -f "fuzz/$target/flags" ]; then
    while read -r line; do
      line=${line%%#*}
      for flag in $line; do command+=("$flag"); done
    done <"fuzz/$target/flags"
  fi
  command+=("$build/corpus/$target" "fuzz/$target/corpus" ${flags[@]+"${flags[@]}"})
}

if [ ${#targets[@]} -eq 1 ] && [ -z "$parallel" ]; then
  command_for "${targets[0]}"
  exec "${command[@]}"
fi

logs=$build/logs
mkdir -p "$logs"
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
# Each run's time comes back through its own file, as the runs are child processes.
run() {
  local target=$1 begin
  begin=$(date +%s)
  command_for "$target"
  "${command[@]}" -print_final_stats=1 >"$logs/$target.log" 2>&1 || true
  echo $(($(date +%s) - begin)) >"$logs/$target.seconds"
}
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${parallel:-1}" ]; do wait -n || true; done
  echo "fuzz: $target (log $logs/$target.log)"
  run "$target" &
done
wait

final_stat() { sed -n "s/^stat::$1: *//p" "$logs/$2.log" | tail -1; }
found=0
printf '%-20s %8s %12s %8s %9s %12s  %s\n' target seconds executions exec/s corpus largest findings
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  findings=$(find "$build/artifacts/$target" -type f -newer "$marker" -printf '%f\n' |
    sed 's/-.*//' | sort | uniq -c | awk '{printf "%s%s:%s", (NR > 1 ? " " : ""), $2, $1}')
  if [ -n "$findings" ]; then found=1; fi
  printf '%-20s %8s %12s %8s %9s %12s  %s\n' "$target" "$(cat "$logs/$target.seconds")" \
    "$(final_stat number_of_executed_units "$target")" "$(final_stat average_exec_per_sec "$target")" \
    "$(find "$corpus" -type f | wc -l)" "${largest:-0}" "${findings:--}"
done
exit $found
