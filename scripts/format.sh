#!/usr/bin/env bash
# The C++ sources in the one style of .clang-format, by Debian's
# clang-format-14 (other versions place a few things differently).
#   scripts/format.sh          reformat every C++ file git tracks
#   scripts/format.sh --check  list the files that differ, fail if any
# 77 (skipped) without clang-format-14.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
formatter=${GS_CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null || { echo "skipped: $formatter is not installed (Debian: clang-format-14)"; exit 77; }
cd "$root" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
if [ "${1:-}" != --check ]; then
  exec "$formatter" -i "${files[@]}"
fi
# One run over every file; each place that differs is a warning that starts
# with the file's name.
mapfile -t differ < <("$formatter" --dry-run --Werror "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|h):[0-9]+:' |
  sed -E 's/:[0-9]+:$//' | sort -u)
for f in "${differ[@]}"; do
  echo "not in the house style: $f (scripts/format.sh reformats it)"
done
[ ${#differ[@]} = 0 ] || exit 1
echo "${#files[@]} C++ files in the house style"
