#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format-14
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libpng-dev zlib1g-dev libpugixml-dev libfreetype-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox wmctrl linux-perf
  librsvg2-bin sox libsox-fmt-mp3 lame python3 python3-cairo python3-pil fonts-comfortaa fonts-comic-neue
  openjdk-17-jdk-headless junit5 xdg-utils
  emscripten chromium chromium-driver dpkg-dev
)
# The browser build compiles FreeType, libpng, zlib and pugixml from Debian's own sources
# (tools/web_deps.sh), so apt needs their deb-src lines beside the deb ones.
src_list=/etc/apt/sources.list.d/hotdog-kitchen-src
need_update=0
if [ ! -e "$src_list.sources" ] && [ ! -e "$src_list.list" ] && [ "$(id -u)" -eq 0 ]; then
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed -n 's/^Types: deb$/Types: deb-src/;/^Types: /,/^$/p' /etc/apt/sources.list.d/debian.sources >"$src_list.sources"
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$src_list.list"
  fi
  need_update=1
fi
# The page's tests drive Chromium from Node.js; an image may bring a newer Node.js with its npm.
command -v node >/dev/null && command -v npm >/dev/null || PKGS+=(nodejs npm)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$need_update" -eq 0 ] || apt-get -o DPkg::Lock::Timeout=600 update -qq
  echo "setup: all packages present"
  exit 0
fi
cmd=(apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${cmd[@]}"
else
  echo "setup: missing packages; run as root:"
  echo "  sudo apt-get update && sudo ${cmd[*]}"
  exit 1
fi
