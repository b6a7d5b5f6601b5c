#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format-14
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libpng-dev zlib1g-dev libpugixml-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox wmctrl linux-perf
  librsvg2-bin sox libsox-fmt-mp3 lame python3 python3-cairo python3-pil fonts-comfortaa fonts-comic-neue
  openjdk-17-jdk-headless junit5 xdg-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  "${cmd[@]}"
else
  echo "setup: missing packages; run as root:"
  echo "  sudo apt-get update && sudo ${cmd[*]}"
  exit 1
fi
