#!/usr/bin/env bash
# The run command: builds libmardel.so and the command-line host, then loads the module the way
# a host does and drives it. Without arguments it checks every bundled sample page against the
# verdict pages.json expects (the host's `samples` command); arguments go to the host program
# (see `mardel_host --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${MARDEL_JOBS:-$(nproc)}
build=${MARDEL_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARDEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target mardel mardel_host mardel_sample_sets >/dev/null
if [ $# -eq 0 ]; then set -- samples; fi
exec "$build/tools/mardel_host/mardel_host" --module "$build/libmardel.so" "$@"
