#!/usr/bin/env bash
# The house style of .clang-format, applied by Debian's clang-format 14.
#   tools/format.sh [FILE...]          formats the files (default: every C++ source in git)
#   tools/format.sh --check [FILE...]  changes nothing; lists the files that differ and fails
# CLANG_FORMAT names another clang-format 14 binary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fmt=${CLANG_FORMAT:-clang-format-14}
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if ! command -v "$fmt" >/dev/null; then
  echo "format: $fmt not found (Debian package clang-format-14; tools/setup.sh installs it)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git -C "$root" ls-files -- '*.cpp' '*.hpp' '*.h' | sed "s|^|$root/|")
fi
style="--style=file:$root/.clang-format"
if [ $check -eq 0 ]; then
  "$fmt" "$style" -i "${files[@]}"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  "$fmt" "$style" "$f" | cmp -s - "$f" || differ+=("${f#"$root"/}")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (tools/format.sh fixes them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
