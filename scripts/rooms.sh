#!/usr/bin/env bash
# The house from its includes: draws which room of src/ includes which,
# lowest room first, and fails on an include that climbs (into a room that
# is not below its own, or out of its folder with ..), on one the plan does
# not allow, on a folder of src/ that is not in the plan, and on a plan in
# which a room stands on one that is not below it.  The plan is
# SRC_DIR/rooms.txt, the list the CMake files read: the rooms lowest first,
# each with the rooms its code may include.
#   scripts/rooms.sh [SRC_DIR]
set -u
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
plan=$src/rooms.txt
[ -f "$plan" ] || { echo "no plan of the house: $plan"; exit 1; }
status=0
rooms=()
declare -A may level
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  if ! [[ $line =~ ^([a-z0-9_]+):(.*)$ ]]; then
    echo "$plan: not a room: $line"
    status=1
    continue
  fi
  room=${BASH_REMATCH[1]}
  uses=$(echo ${BASH_REMATCH[2]})
  if [ -n "${level[$room]+set}" ]; then
    echo "$plan: $room is listed twice"
    status=1
    continue
  fi
  for used in $uses; do
    [ -n "${level[$used]+set}" ] || { echo "$plan: $room stands on $used, which is not below it"; status=1; }
  done
  level[$room]=${#rooms[@]}
  rooms+=("$room")
  may[$room]=$uses
done <"$plan"

for dir in "$src"/*/; do
  room=$(basename "$dir")
  [ -n "${level[$room]+set}" ] || { echo "room $room is not in the plan of the house ($plan)"; status=1; }
done

for room in "${rooms[@]}"; do
  dir=$src/$room
  if [ ! -d "$dir" ]; then
    echo "$room -> (no folder yet)"
    continue
  fi
  uses=() faults=()
  # file:line:path of every quoted include, in the room's folder and below.
  while IFS=: read -r file at path; do
    file=${file#"$src/"}
    if [[ /$path/ == */../* ]]; then
      faults+=("  $file:$at climbs out of its folder: \"$path\"")
      continue
    fi
    [[ $path == */* ]] || continue
    used=${path%%/*}
    [ "$used" = "$room" ] && continue
    [[ " ${uses[*]} " == *" $used "* ]] || uses+=("$used")
    if [ -z "${level[$used]+set}" ]; then
      faults+=("  $file:$at includes $used, which is no room: \"$path\"")
    elif [ "${level[$used]}" -gt "${level[$room]}" ]; then
      faults+=("  $file:$at climbs to $used, above $room: \"$path\"")
    elif [[ " ${may[$room]} " != *" $used "* ]]; then
      faults+=("  $file:$at $room may not include $used: \"$path\"")
    fi
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.mm' \) \
    -exec grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' {} + |
    sed -E 's/^([^:]*):([0-9]+):.*"([^"]+)"$/\1:\2:\3/' | sort -t: -k1,1 -k2,2n)
  ordered=()
  for used in "${rooms[@]}"; do
    [[ " ${uses[*]} " == *" $used "* ]] && ordered+=("$used")
  done
  for used in "${uses[@]}"; do
    [ -n "${level[$used]+set}" ] || ordered+=("$used")
  done
  echo "$room -> ${ordered[*]:-(nothing of ours)}"
  if [ ${#faults[@]} -gt 0 ]; then
    printf '%s\n' "${faults[@]}"
    status=1
  fi
done
exit $status
