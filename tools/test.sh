#!/usr/bin/env bash
# Everything CI checks: set-up, then a build with warnings as errors and a build with the
# address and undefined-behaviour sanitizers, each with all its tests, then the house
# style (tools/format.sh --check).
# JOBS sets the parallelism of builds and tests (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash tools/setup.sh
for preset in ci ci-asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== format"
bash tools/format.sh --check
