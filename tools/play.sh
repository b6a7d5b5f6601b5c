#!/usr/bin/env bash
# Set-up, build, and play in a window. Where there is no display, plays the demo
# scenario headless instead and writes its screenshots (SHOTS=DIR, default build/demo).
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
echo "play: no display; playing tools/demo.scenario headless"
build/bin/hotdog --headless --script tools/demo.scenario --trace "$out/trace.jsonl" --shots "$out" --data "$out/data"
echo "play: screenshots:"
ls -1 "$out"/*.png
