#!/usr/bin/env bash
# Builds the browser page (build-web/web) and serves it on the loopback address, printing
# the address to open. PORT=N picks the port (default 8136); JOBS=N limits the build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash tools/setup.sh
JOBS=$jobs bash tools/web_deps.sh build-web/deps
cmake --preset web
cmake --build --preset web -j "$jobs" --target hotdog_web
exec node tools/web_serve.js build-web/web "${PORT:-8136}"
