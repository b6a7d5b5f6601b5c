#!/usr/bin/env bash
# Every benchmark in bench/, printed as one table per part. Builds the dev preset first.
#   tools/bench.sh            the game's screens (GLES2 on headless EGL), plus the same
#                             visit without GL for the game's own peak memory
#   tools/bench.sh --peers    also our bunnymark beside the peer engines, in one run of
#                             shared/peers/run.sh (Xvfb + llvmpipe; NS=... as it takes)
#   tools/bench.sh --soak     also the long random-input soak (500,000 events; SEED=...)
#   tools/bench.sh --chaos    also the long chaos sweep (every station and screen, SEEDS=200)
set -euo pipefail
cd "$(dirname "$0")/.."
peers=0 soak=0 chaos=0
for a in "$@"; do
  case "$a" in
    --peers) peers=1 ;;
    --soak) soak=1 ;;
    --chaos) chaos=1 ;;
    *) echo "usage: tools/bench.sh [--peers] [--soak] [--chaos]" >&2; exit 2 ;;
  esac
done
cmake --preset dev >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}" --target bench_screens hdk_soak bench_chaos bunnymark >/dev/null
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

echo "== screens (1136x640, GLES2 on llvmpipe; per frame, steady state)"
build/bin/bench_screens 2>/dev/null
echo "== screens without GL (the game's own memory, no driver)"
build/bin/bench_screens --no-gl 2>/dev/null | grep -E '^(launch|peak)'

if [ "$peers" = 1 ]; then
  echo "== bunnymark beside the peers"
  NS=${NS:-"1000 5000 20000 50000"} EXTRA_CMDS="$PWD/build/bin/bunnymark sprite
$PWD/build/bin/bunnymark headless" bash ../shared/peers/run.sh
fi
if [ "$soak" = 1 ]; then
  echo "== soak"
  build/bin/hdk_soak "${SEED:-1}" 500000 --progress 50000 2>&1 | grep '^soak:'
fi
if [ "$chaos" = 1 ]; then
  echo "== chaos (seeds per target: ${SEEDS:-200})"
  build/bin/bench_chaos "${SEEDS:-200}" 2>/dev/null
fi
