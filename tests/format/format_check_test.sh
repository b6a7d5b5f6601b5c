#!/usr/bin/env bash
# tools/format.sh --check passes a file in the house style and fails on the same code
# mis-formatted, naming the file.
set -euo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'int twice(int x) { return 2 * x; }\n' >"$tmp/good.cpp"
printf 'int twice( int x ){\nreturn 2*x;}\n' >"$tmp/bad.cpp"
bash "$root/tools/format.sh" --check "$tmp/good.cpp"
if bash "$root/tools/format.sh" --check "$tmp/good.cpp" "$tmp/bad.cpp" 2>"$tmp/err"; then
  echo "a mis-formatted file passed the check" >&2
  exit 1
fi
grep -q "bad.cpp" "$tmp/err" || { echo "the failure does not name the file:" >&2; cat "$tmp/err" >&2; exit 1; }
if grep -q "good.cpp" "$tmp/err"; then
  echo "a file in the house style was listed" >&2
  exit 1
fi
echo "the check passes the house style and names the mis-formatted file"
