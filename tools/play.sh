#!/usr/bin/env bash
# Set-up, build, and play in a window. Where there is no display, plays level 1 headless
# instead (tests/scenarios/level1.script) and writes its screenshots (SHOTS=DIR, default
# build/demo). Set-up, configure and build speak only when they fail; the game itself
# prints only real warnings. Arguments go to the game (hotdog --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
quiet() {
  local out
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}
quiet bash tools/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
  echo "play: configuring and building (the first time takes a minute or two)"
  quiet cmake --preset dev
fi
quiet cmake --build build -j "${JOBS:-$(nproc)}"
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
