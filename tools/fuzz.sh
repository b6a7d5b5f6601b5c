#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset "fuzz", clang) and runs each for SECONDS
# (default 180), starting from its seeds; prints executions and crashes per harness.
# Corpora grow in build-fuzz/corpus/<name>; crashing inputs land in build-fuzz/crashes/.
# Usage: tools/fuzz.sh [SECONDS] [HARNESS...]   (harnesses: script settings particles recording png pages)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(script settings particles recording png pages)
declare -A seeds=(
  [script]="tests/fuzz/corpus/script"
  [settings]="tests/fuzz/corpus/settings"
  [particles]="tests/fuzz/corpus/particles assets/particles tests/widgets/fixtures"
  [recording]="tests/fuzz/corpus/recording"
  [png]="tests/fuzz/corpus/png"
  [pages]="tests/fuzz/corpus/pages"
)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" $(printf -- '--target fuzz_%s ' "${harnesses[@]}") >/dev/null
mkdir -p build-fuzz/crashes
printf '%-10s %12s %10s %8s\n' harness executions exec/s crashes
for h in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$h
  log=build-fuzz/fuzz-$h.log
  mkdir -p "$corpus"
  # Descriptions with embedded pictures are larger than libFuzzer's default 4 KiB.
  status=0
  build-fuzz/bin/fuzz_"$h" -max_total_time="$seconds" -max_len=65536 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/"$h"- "$corpus" ${seeds[$h]} >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  crashes=$(find build-fuzz/crashes -name "$h-*" | wc -l)
  printf '%-10s %12s %10s %8s\n' "$h" "${runs:-?}" "${rate:-?}" "$crashes"
  [ "$status" -eq 0 ] || echo "  $h stopped with status $status; see $log"
done
