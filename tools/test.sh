#!/usr/bin/env bash
# Everything CI checks: set-up, then a build with warnings as errors and a build with the
# address and undefined-behaviour sanitizers, each with all its tests, the browser page
# built with Emscripten and tested in headless Chromium, then the house style
# (tools/format.sh --check).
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
# The browser page in headless Chromium, compared with the ci build's runner (in build/).
echo "== ci-web"
JOBS=$jobs bash tools/web_deps.sh build-web/deps
cmake --preset ci-web
cmake --build --preset ci-web -j "$jobs"
ctest --preset ci-web -j "$jobs"
echo "== format"
bash tools/format.sh --check
