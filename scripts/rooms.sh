#!/usr/bin/env bash
# The house from its includes: prints which room of src/ includes which, and
# fails when a room includes one it may not stand on.  Each room lists the
# rooms below it that it may use; nothing else may appear.
#   scripts/rooms.sh [SRC_DIR]
set -u
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
declare -A may=(
  [abi]=""
  [dsp]=""
  [engine]="abi dsp"
  [vst3]="abi dsp engine"
  [clap]="abi dsp engine"
  [lv2]="abi dsp engine"
)
status=0
for dir in "$src"/*/; do
  room=$(basename "$dir")
  if [ -z "${may[$room]+set}" ]; then
    echo "room $room is not in the plan of the house"
    status=1
    continue
  fi
  uses=$(grep -ohE '^#include "[a-z_0-9]+/' "$dir"*.h "$dir"*.cpp 2>/dev/null |
    sed -E 's/#include "([a-z_0-9]+)\//\1/' | grep -vx "$room" | sort -u | tr '\n' ' ')
  echo "$room -> ${uses:-(nothing of ours)}"
  for used in $uses; do
    [[ " ${may[$room]} " == *" $used "* ]] || { echo "  $room may not include $used"; status=1; }
  done
done
exit $status
