#!/usr/bin/env bash
# scripts/rooms.sh on copies of src/ with one planted fault each: it must
# fail and name the fault; on the copy as it stands it must pass.
#   tests/rooms_test.sh ROOMS_SH SRC_DIR
set -u
rooms_sh=$1 src=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
# plant WHAT EXPECT CHANGE: CHANGE run in a fresh copy; rooms.sh must fail
# and print EXPECT (a fixed string).
plant() {
  local what=$1 expect=$2 change=$3 out
  rm -rf "$work/src" && cp -r "$src" "$work/src" || exit 1
  (cd "$work/src" && eval "$change") || { echo "FAIL: planting $what"; status=1; return; }
  if out=$(bash "$rooms_sh" "$work/src" 2>&1); then
    echo "FAIL: planted fault passed: $what"
    status=1
  elif [[ $out != *"$expect"* ]]; then
    echo "FAIL: planted fault ($what) failed for another reason:"
    echo "$out"
    status=1
  else
    echo "caught: $what: $(grep -F -m1 -- "$expect" <<<"$out" | sed 's/^ *//')"
  fi
}

rm -rf "$work/src" && cp -r "$src" "$work/src" || exit 1
bash "$rooms_sh" "$work/src" >/dev/null || { echo "FAIL: the copy as it stands does not pass"; status=1; }

plant "the DSP includes the engine" "dsp/planted.h:2 climbs to engine, above dsp" \
  'printf "#pragma once\n#include \"engine/params.h\"\n" >dsp/planted.h'
plant "the engine includes a binding, in a folder below its own" "engine/deep/planted.cpp:1 climbs to vst3" \
  'mkdir engine/deep && echo "#include \"vst3/processor.h\"" >engine/deep/planted.cpp'
plant "a binding includes another binding" "clap/planted.cpp:1 climbs to lv2, above clap" \
  'echo "#include \"lv2/lv2_plugin.h\"" >clap/planted.cpp'
plant "a binding includes a binding below it" "lv2/planted.cpp:1 lv2 may not include vst3" \
  'echo "  #  include \"vst3/processor.h\"" >lv2/planted.cpp'
plant "a room climbs out of its folder" "engine/planted.h:1 climbs out of its folder" \
  'echo "#include \"../vst3/processor.h\"" >engine/planted.h'
plant "a room includes a folder that is no room" "vst3/planted.cpp:1 includes tests, which is no room" \
  'echo "#include \"tests/host/param_ids.h\"" >vst3/planted.cpp'
plant "a folder that is not in the plan" "room extra is not in the plan" \
  'mkdir extra && echo "int x;" >extra/x.cpp'
plant "a plan in which a room stands on one above it" "dsp stands on engine, which is not below it" \
  'sed -i "s/^dsp:.*/dsp: engine/" rooms.txt'
exit $status
