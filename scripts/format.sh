#!/usr/bin/env bash
# Formats every tracked C++ file with clang-format and the repository's .clang-format.
# With --check, changes nothing: lists the files that are not formatted and exits 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (scripts/deps.sh installs it)" >&2
  exit 2
fi
# Tracked sources and headers that exist in the work tree; fuzz corpora are data, not code.
files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.cc' '*.h' '*.hpp' ':(exclude)**/corpus/**')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 clang-format -i
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "not formatted (run scripts/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
