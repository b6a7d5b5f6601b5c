#!/usr/bin/env bash
# Set-up, build, and play in a window. Where there is no display, plays level 1 headless
# instead (tests/scenarios/level1.script) and writes its screenshots (SHOTS=DIR, default
# build/demo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset dev
cmake --build build -j "${JOBS:-$(nproc)}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/hotdog "$@"
fi
out=${SHOTS:-build/demo}
rm -rf "$out"
mkdir -p "$out"
echo "play: no display; playing level 1 headless (tests/scenarios/level1.script)"
build/bin/hotdog --headless --script tests/scenarios/level1.script --trace "$out/trace.jsonl" --shots "$out" --data "$out/data"
echo "play: screenshots in $out:"
ls -1 "$out"/*.png
