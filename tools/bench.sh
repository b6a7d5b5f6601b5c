#!/usr/bin/env bash
# Every benchmark in bench/, printed as one table per part. Builds the dev preset first.
# Mesa's threaded GL front end stays off throughout (mesa_glthread=false): it moves the
# driver's work to a thread of its own, so main-thread figures would measure the driver's trick.
#   tools/bench.sh            the game's screens (GLES2 on headless EGL) at 1136x640 and
#                             1920x1080, plus the same visit without GL for the game's own
#                             peak memory
#   tools/bench.sh --peers    also our bunnymark beside the peer engines, in one run of
#                             shared/peers/run.sh (Xvfb + llvmpipe; NS=... as it takes),
#                             after checking that its frame 1 drawn through hulls is the
#                             very picture whole quads give (headless and in the window)
#   tools/bench.sh --profile  also where the game thread's time goes in our bunnymark at
#                             20,000 sprites (headless): engine against GL driver (perf),
#                             and the render thread's share beside it
#   tools/bench.sh --soak     also the long random-input soak (500,000 events; SEED=...)
#   tools/bench.sh --chaos    also the long chaos sweep (every station and screen, SEEDS=200)
#   tools/bench.sh --pacing   also the window's frame pacing on made-up displays of 60 Hz
#                             (with and without a late frame in ten), 75 Hz and 144 Hz:
#                             the idle title under Xvfb, a small window so that drawing
#                             is cheap, PACE_SECONDS=60 each (bench/pacing)
#   tools/bench.sh --window WxH   also the game in a WxH window under Xvfb (llvmpipe, as a new
#                             user's machine without a GPU runs it), idle on the title and on
#                             level 1's first station: frames a second and the cores the whole
#                             process takes, split into the game's main thread, the renderer's
#                             render thread and llvmpipe's raster threads (WINDOW_SECONDS=20 each)
#                             (may be given more than once; HOTDOG=... another build's game,
#                             to compare builds in one run)
#   tools/bench.sh --web      also the browser page's frames: main-thread CPU per frame on
#                             the idle title and a station in headless Chromium (SwiftShader)
#                             at device pixel ratios 1 and 2, split by Chromium's trace, beside
#                             this run's native figures (bench/web/frames.js; the page as the
#                             ci-web preset last built it in build-web/web)
set -euo pipefail
cd "$(dirname "$0")/.."
peers=0 profile=0 soak=0 chaos=0 pacing=0 web=0 windows=()
while [ $# -gt 0 ]; do
  a=$1; shift
  case "$a" in
    --window) [[ "${1:-}" =~ ^[0-9]+x[0-9]+$ ]] || { echo "--window takes WxH, e.g. 1920x1080" >&2; exit 2; }
              windows+=("$1"); shift ;;
    --peers) peers=1 ;;
    --profile) profile=1 ;;
    --soak) soak=1 ;;
    --chaos) chaos=1 ;;
    --pacing) pacing=1 ;;
    --web) web=1 ;;
    *) echo "usage: tools/bench.sh [--peers] [--profile] [--soak] [--chaos] [--pacing] [--web] [--window WxH]..." >&2; exit 2 ;;
  esac
done
cmake --preset dev >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}" --target bench_screens hdk_soak bench_chaos bunnymark hotdog fake_vsync \
  >/dev/null
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 mesa_glthread=false

echo "== screens (1136x640, GLES2 on llvmpipe; per frame, steady state, each frame finished)"
build/bin/bench_screens 2>/dev/null
echo "== screens in a 1920x1080 framebuffer (a large window: drawn at 1136x640, stretched once)"
build/bin/bench_screens --size 1920x1080 2>/dev/null | grep -vE '^(launch|longest|peak)'
echo "== screens without GL (the game's own memory, no driver)"
build/bin/bench_screens --no-gl 2>/dev/null | grep -E '^(launch|peak)'

if [ "$peers" = 1 ]; then
  echo "== bunnymark beside the peers"
  # A private copy, so the shared folder stays as it is and each run starts clean.
  copy=build/peers
  # PEERS_DIR: where shared/peers is, for a checkout that does not sit beside it.
  rm -rf "$copy" && mkdir -p "$copy" && cp -r "${PEERS_DIR:-../shared/peers}/." "$copy/" && chmod -R u+w "$copy"
  # LÖVE loads love/bunny.png, meant as a link to assets/bunny.png; a checkout without
  # links leaves a short text file there instead, and LÖVE fails on it. run.sh makes
  # the link when the file is missing.
  if ! head -c 8 "$copy/love/bunny.png" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47'; then
    echo "note: shared/peers/love/bunny.png is not a PNG ($(wc -c <"$copy/love/bunny.png") bytes);" \
         "the private copy links it to assets/bunny.png"
    rm -f "$copy/love/bunny.png"
  fi
  # Drawn through each bunny's hull, frame 1 must be the very picture whole quads give.
  echo "-- frame 1 at 5,000 bunnies, drawn through hulls and as whole quads (HDK_WHOLE_QUADS=1)"
  shots=$(mktemp -d)
  for variant in headless sprite; do
    rm -f "$shots"/*.png
    shoot=(env BUNNY_PNG="$copy/assets/bunny.png" build/bin/bunnymark "$variant" 5000 0 1 0 0)
    [ "$variant" = sprite ] && shoot=(xvfb-run -a -s "-screen 0 1136x640x24" "${shoot[@]}")
    "${shoot[@]}" "$shots/hull.png" >/dev/null 2>&1 || true
    HDK_WHOLE_QUADS=1 "${shoot[@]}" "$shots/whole.png" >/dev/null 2>&1 || true
    if [ -s "$shots/hull.png" ] && cmp -s "$shots/hull.png" "$shots/whole.png"; then
      echo "  $variant: identical"
    else
      echo "  $variant: the pictures differ (or were not taken)"
      shotsDiffer=1
    fi
  done
  rm -rf "$shots"
  NS=${NS:-"1000 5000 20000 50000"} EXTRA_CMDS="$PWD/build/bin/bunnymark sprite
$PWD/build/bin/bunnymark headless" bash "$copy/run.sh" 2>&1 | grep -v '^  rep '
fi
if [ "${shotsDiffer:-0}" = 1 ]; then echo "bunnymark: hull and whole-quad pictures differ" >&2; exit 1; fi
if [ "$profile" = 1 ]; then
  echo "== bunnymark headless, 20,000 sprites: game-thread samples by library (perf)"
  data=$(mktemp)
  LP_NUM_THREADS=4 perf record -q -o "$data" -F 2000 -D 2500 -- taskset -c 0-3 \
    build/bin/bunnymark headless 20000 120 300 2 4 2>/dev/null | grep '^RESULT'
  # The game's thread and the renderer's render thread keep the program's name (llvmpipe's
  # raster threads are named apart); the game's thread is the one whose id is the process's.
  perf report -i "$data" --no-children --sort pid,dso -g none --stdio 2>/dev/null |
    awk '$2 ~ /:bunnymark$/ { split($2, t, ":"); tid = t[1] + 0; sub("%", "", $1)
                               if (main == "" || tid < main) main = tid
                               n++; share[n] = $1; who[n] = tid; dso[n] = $3 }
         END {
           for (i = 1; i <= n; i++) {
             if (who[i] != main) { render += share[i]; continue }
             d = dso[i]; total += share[i]; by[d] += share[i]
           }
           for (d in by) {
             what = (d == "bunnymark" || d ~ /^lib(m|stdc\+\+)\./) ? "engine" : (d ~ /^libc\./ ? "libc" : "driver")
             group[what] += by[d]
             printf "  %-24s %5.1f %%\n", d, 100 * by[d] / total | "sort -k2 -rn"
           }
           close("sort -k2 -rn")
           printf "game thread: engine %.1f %%, GL driver (llvmpipe, its JIT code, the kernel under it) %.1f %%, libc %.1f %%\n",
                  100 * group["engine"] / total, 100 * group["driver"] / total, 100 * group["libc"] / total
           printf "render thread: %.1f times the game thread'"'"'s samples (the GL driver)\n", render / total
         }'
  rm -f "$data"
fi
if [ "$soak" = 1 ]; then
  echo "== soak"
  build/bin/hdk_soak "${SEED:-1}" 500000 --progress 50000 2>&1 | grep '^soak:'
fi
if [ "$chaos" = 1 ]; then
  echo "== chaos (seeds per target: ${SEEDS:-200})"
  build/bin/bench_chaos "${SEEDS:-200}" 2>/dev/null
fi
if [ "$pacing" = 1 ]; then
  secs=${PACE_SECONDS:-60}
  echo "== pacing (window under Xvfb, swaps waiting for a made-up display; pace lines every 10 s, then the display's count)"
  for display in "60 0" "60 10" "75 0" "144 0"; do
    set -- $display
    echo "-- $1 Hz$([ "$2" = 0 ] || echo ", every $2th frame a refresh late")"
    data=$(mktemp -d)
    xvfb-run -a -s "-screen 0 1280x800x24" env LD_PRELOAD="$PWD/build/lib/libfake_vsync.so" HDK_FAKE_HZ="$1" \
      HDK_FAKE_LATE_EVERY="$2" bash -c '
        "$1" --verbose --data "$2" --assets "$3" 2>&1 & game=$!
        xdotool search --sync --onlyvisible --name "^Hot Dog Kitchen$" windowsize --sync %@ 284 160 >/dev/null
        sleep "$4"; kill -TERM "$game"; wait "$game"' _ build/bin/hotdog "$data" build/assets "$((secs + 10))" |
      grep -E '^(pace|fake display)' | tail -n +2
    rm -rf "$data"
  done
fi
for size in "${windows[@]}"; do
  secs=${WINDOW_SECONDS:-20}
  w=${size%x*} h=${size#*x}
  echo "== window ${size} under Xvfb, llvmpipe ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)): cores over ${secs} s"
  printf '%-16s %7s %7s %7s %7s %9s %7s\n' screen fps process main render llvmpipe other
  data=$(mktemp -d)
  xvfb-run -a -s "-screen 0 $((w + 64))x$((h + 64))x24" bash -c '
    w=$1 h=$2 secs=$3
    "$4" --verbose --data "$5" --assets "$6" >"$5/log" 2>&1 & game=$!
    win=$(xdotool search --sync --onlyvisible --name "^Hot Dog Kitchen$" | head -n 1)
    xdotool windowsize --sync "$win" "$w" "$h" windowmove --sync "$win" 0 0
    # Jiffies of each thread, grouped: the main thread (its id is the process id), the
    # render thread and the rest that carry the program name, llvmpipe raster threads.
    sample() {
      for t in /proc/$game/task/*; do
        read -r line <"$t/stat" 2>/dev/null || continue
        comm=${line#*(}; comm=${comm%%)*}; rest=${line##*) }
        set -- $rest
        tid=${t##*/}
        if [ "$tid" = "$game" ]; then g=main; elif [[ "$comm" == llvmpipe-* ]]; then g=llvmpipe
        elif [[ "$comm" == hotdog* ]]; then g=render; else g=other; fi
        echo "$g $((${12} + ${13}))"
      done | awk "{ s[\$1] += \$2 } END { printf \"%d %d %d %d\n\", s[\"main\"], s[\"render\"], s[\"llvmpipe\"], s[\"other\"] }"
    }
    # A design point (x, y from the top) clicked in the window.
    click() { xdotool mousemove --window "$win" $(($1 * w / 1136)) $(($2 * h / 640)) click 1; }
    measure() {
      local a b lines
      a=$(sample); lines=$(grep -c "^pace" "$5/log" || true); sleep "$secs"; b=$(sample)
      fps=$(tail -n +$((lines + 1)) "$5/log" | grep "^pace" | tail -n 1 | awk "{ print \$2 }")
      echo "$a $b" | awk -v name="$1" -v fps="${fps:-?}" -v s="$secs" -v hz="$(getconf CLK_TCK)" "{
        m = (\$5 - \$1) / hz / s; r = (\$6 - \$2) / hz / s; l = (\$7 - \$3) / hz / s; o = (\$8 - \$4) / hz / s
        printf \"%-16s %7s %7.2f %7.2f %7.2f %9.2f %7.2f\n\", name, fps, m + r + l + o, m, r, l, o }"
    }
    sleep 12                       # the title has come together
    measure "idle title" "" "" "" "$5"
    click 514 213; sleep 8         # play; the level selection shows its strip
    click 582 382; sleep 4         # level 1: its first station fades in
    measure "level 1 station" "" "" "" "$5"
    kill -TERM "$game"; wait "$game"' _ "$w" "$h" "$secs" "${HOTDOG:-build/bin/hotdog}" "$data" build/assets
  rm -rf "$data"
done
if [ "$web" = 1 ]; then
  echo "== the page's frames (headless Chromium, SwiftShader)"
  if [ -f build-web/web/hotdog.js ] && [ -d build-web/tests/web/node/node_modules ]; then
    NODE_PATH=build-web/tests/web/node/node_modules node bench/web/frames.js --native build/bin/bench_screens build-web/web
  else
    echo "no page built: cmake --preset ci-web && cmake --build --preset ci-web first"
  fi
fi
