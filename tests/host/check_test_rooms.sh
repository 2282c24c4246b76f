#!/bin/bash
# check_test_rooms.sh TESTS: every test room (a folder of TESTS) includes
# and compiles only its own files and those of tests/host, the room they
# share.  An include "ROOM/..." names a test room's file when TESTS/ROOM/...
# exists (the source rooms share the names).
tests=${1:?usage: check_test_rooms.sh TESTS}
status=0
for dir in "$tests"/*/; do
  room=$(basename "$dir")
  [ "$room" = host ] && continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"${line#*:}")
    other=${target%%/*}
    if [ "$other" != "$target" ] && [ "$other" != "$room" ] && [ "$other" != host ] && [ -e "$tests/$target" ]; then
      echo "FAIL: ${file#"$tests"/} includes tests/$target"
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" --include='*.cpp' --include='*.h' --include='*.mm')
  if [ -f "$dir/CMakeLists.txt" ]; then
    while IFS= read -r used; do
      other=${used#tests/}
      other=${other%%/*}
      if [ "$other" != "$room" ] && [ "$other" != host ]; then
        echo "FAIL: $room/CMakeLists.txt compiles $used"
        status=1
      fi
    done < <(grep -oE 'tests/[a-z0-9_]+/[^ )"]+' "$dir/CMakeLists.txt")
  fi
done
[ $status = 0 ] && echo "every test room includes only its own files and tests/host"
exit $status
