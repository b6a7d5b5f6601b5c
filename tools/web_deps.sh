#!/usr/bin/env bash
# Builds the C libraries the engine links (zlib, libpng, FreeType, pugixml) for the browser,
# from Debian's source packages at the very versions the native build uses, so text and
# pictures come out the same on both. Emscripten's own ports cannot be fetched here.
#
#   tools/web_deps.sh OUT   ->  OUT/prefix/{include,lib}
#
# Each library is built once: a rebuild finds OUT/<name>.done (which names the version)
# and skips it. Needs tools/setup.sh first (deb-src lines, emscripten, dpkg-dev).
set -euo pipefail
out=$(realpath -m "${1:?usage: tools/web_deps.sh OUT}")
jobs=${JOBS:-$(nproc)}
prefix=$out/prefix
mkdir -p "$out/src" "$prefix"
# Debian's Emscripten tools need Debian's JavaScript modules (acorn) beside any newer Node.js.
export NODE_PATH=/usr/share/nodejs

# Fetches NAME's source at the installed version of BINARY-PACKAGE into $tree; returns 1
# when that version is built already.
fetch() {  # NAME BINARY-PACKAGE
  local name=$1 bin=$2
  local version
  version=$(dpkg-query -W -f='${source:Version}' "$bin" 2>/dev/null) ||
    { echo "web_deps: $bin is not installed; run tools/setup.sh" >&2; exit 1; }
  local done=$out/$name.done
  if [ -e "$done" ] && [ "$(cat "$done")" = "$version" ]; then return 1; fi
  echo "web_deps: $name $version"
  local src=$out/src/$name
  rm -rf "$src" "$out/build-$name"
  mkdir -p "$src"
  # A security update may have replaced the installed revision in the archive; the newest
  # source of the same upstream release then does (its fixes do not move a pixel).
  local srcpkg v fetched=
  srcpkg=$(dpkg-query -W -f='${source:Package}' "$bin")
  : >"$out/$name.log"
  for v in "$version" $(apt-cache showsrc "$srcpkg" 2>/dev/null | sed -n 's/^Version: //p'); do
    rm -rf "${src:?}"/*
    if (cd "$src" && apt-get source -qq "$srcpkg=$v" >>"$out/$name.log" 2>&1); then
      fetched=$v
      break
    fi
  done
  if [ -z "$fetched" ]; then
    cat "$out/$name.log" >&2
    echo "web_deps: cannot fetch the source of $bin (no deb-src line? run tools/setup.sh as root)" >&2
    exit 1
  fi
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d | head -n1)
  local upstream=${version#*:}
  upstream=${upstream%-*}
  upstream=${upstream%+dfsg*}
  upstream=${upstream%.dfsg*}
  case "$tree" in
    *-"$upstream"*) ;;
    *) echo "web_deps: the source found for $bin ($tree) is not upstream $upstream" >&2; exit 1 ;;
  esac
  stamp="$version"
  [ "$fetched" = "$version" ] || echo "web_deps: $name built from source $fetched (installed: $version)"
}

finish() {  # NAME
  echo "$stamp" >"$out/$1.done"
}

run() {  # NAME COMMAND... (output to the log, shown when it fails)
  local name=$1
  shift
  "$@" >>"$out/$name.log" 2>&1 || { tail -n 40 "$out/$name.log" >&2; exit 1; }
}

cmake_build() {  # NAME BINARY-PACKAGE CMAKE-ARGS...
  local name=$1 bin=$2
  shift 2
  fetch "$name" "$bin" || return 0
  run "$name" emcmake cmake -S "$tree" -B "$out/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  run "$name" cmake --build "$out/build-$name" -j "$jobs" --target install
  finish "$name"
}

# zlib's CMake file wants the Windows resources the Debian source leaves out; its own
# configure script is what Debian builds with anyway.
if fetch zlib zlib1g-dev; then
  (cd "$tree" && run zlib emconfigure ./configure --static --prefix="$prefix" && run zlib emmake make -j "$jobs" install)
  finish zlib
fi

zlib=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
cmake_build libpng libpng-dev "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF
cmake_build freetype libfreetype-dev "${zlib[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_build pugixml libpugixml-dev -DPUGIXML_BUILD_TESTS=OFF
