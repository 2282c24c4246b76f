# Ardour end to end, with its own HOME so that the user's configuration is
# never touched:
#  1. Ardour's VST 3 scanner indexes the built bundle: class, category,
#     vendor and one mono input and output;
#  2. headless Ardour records a few seconds of its dummy backend's sine sweep
#     on a mono track, saves snapshot "dry", puts the plug-in on the track,
#     sets its three parameters and saves the session;
#  3. the session is opened again and the restored plug-in reports the values,
#     and the saved plug-in state holds them;
#  4. ardour7-export renders both snapshots (an export whose process Ardour
#     aborts is never used: gs_ardour_export in scripts/lib.sh runs it
#     again), and the render tool's output for the dry export, with the
#     values moved in as Ardour moves them, equals the plug-in export sample
#     for sample;
#  5. with the factory presets in the per-user preset folder, Ardour lists
#     each for the plug-in and loads it: the values it reads back are the
#     file's, and the state saved after the last one holds its 12 bytes.
# Gain staging: the track has one input and one output, so no panner; fader,
# trim and region gain are unity and the track feeds the master's left input.
# The dry export therefore equals the recorded take except for the region's
# 64-sample fades at both ends (checked below), and everything after the
# plug-in is unity: the comparison is bit for bit.  Ardour restores the
# plug-in after activating it (its state, then the same values at the start
# of the first process call), before any audio: the plug-in starts settled
# on them, and the export equals the render tool's, settled on the same
# settings from the first sample.
source "$(dirname "$0")/../lib.sh"
gs_need_packages ardour libsndfile1-dev
dir=tools
gs_configure "$dir" || exit 1
gs_build "$dir" --target gs_render gs_audio_compare gs_moduleinfo_json gs_factory_presets_files || exit 1
tools=$GS_OUT/$dir/tools
compare=$GS_OUT/$dir/tests/tools/gs_audio_compare
lua=$GS_ROOT/tests/tools/ardour
work=$GS_OUT/$dir/ardour
rm -rf "$work" && mkdir -p "$work/home" "$work/vst3"
cp -r "$GS_OUT/$dir/gs_example_fx_cab.vst3" "$work/vst3/"
bundle=$work/vst3/gs_example_fx_cab.vst3
# The headless session only reads the scanner's cache, never rescans, and it
# passes over a bundle copied moments before the scan; dated a minute back,
# as a bundle installed earlier would be, the copy is taken.
find "$bundle" -exec touch -d "@$(($(date +%s) - 60))" {} +
export HOME=$work/home VST3_PATH=$work/vst3
fail() { echo "FAIL: $*"; exit 1; }
quiet() { grep -v -E "^(MIDI Clock|MTC) in new MIDI buffer|Reasonable Synth|call slot|call-slot|Butler drops"; }

echo "--- scanner"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -v -f "$bundle" >"$work/scan.log" 2>&1 ||
  { cat "$work/scan.log"; fail "the scanner failed"; }
grep -E "FactoryInfo|Class: 0|VST3Info" "$work/scan.log"
scan_has() { grep -q -F -- "$1" "$work/scan.log" || fail "the scanner did not report $1"; }
scan_has "Class: 0 'Grindstave cab simulator example' 'Audio Module Class'"
scan_has "Found Plugin: Grindstave cab simulator example"
scan_has 'name="Grindstave cab simulator example" vendor="Velmarix" category="Fx|Filter"'
scan_has 'n_inputs="1" n_outputs="1" n_aux_inputs="0" n_aux_outputs="0"'

echo "--- session"
session=$work/session
gs_ardour_lua "$work/make.log" "$session" "$lua/make_session.lua" "$session" cab ||
  { quiet <"$work/make.log"; fail "making the session failed"; }
quiet <"$work/make.log"
grep -q "plugin: Grindstave cab simulator example | Velmarix | Fx|Filter | 1 in 1 out" "$work/make.log" ||
  fail "the plug-in is not on a mono track"

echo "--- reopened"
gs_ardour_lua "$work/reopen.log" "$session" "$lua/reopen_session.lua" "$session" cab ||
  { quiet <"$work/reopen.log"; fail "reopening the session failed"; }
quiet <"$work/reopen.log"
for want in "Cutoff low = 25.000000" "Cutoff high = 75.000000" "Tone = 62.500000"; do
  grep -q -F "$want" "$work/reopen.log" || fail "the reopened plug-in does not report $want"
done
# The processor's own saved state: its 12 bytes (25, 75, 62.5 as
# little-endian floats) inside the session's state chunk.
chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$session/cab.ardour" | head -1)
echo "$chunk" | base64 -d | od -An -tx1 | tr -d ' \n' | grep -q "0000c8410000964200007a42" ||
  fail "the saved plug-in state does not hold 25, 75, 62.5"
echo "saved processor state: 25, 75, 62.5"

echo "--- export"
for snapshot in dry cab; do
  gs_ardour_export "$work/export-$snapshot.log" "$work/$snapshot.wav" "$session" "$snapshot" || fail "exporting $snapshot"
done
take=$(ls "$session"/interchange/*/audiofiles/*.wav | head -1)
frames=$(sed -n 's/^take: \([0-9]*\) samples.*/\1/p' "$work/make.log")
echo -n "dry export against the take, without the 64-sample fades: "
"$compare" --frames $((frames - 128)) "$work/dry.wav" 0 $((48000 + 64)) "$take" 0 64 || fail "Ardour's path is not unity gain"
echo -n "plug-in export against the dry export: "
"$compare" --expect-different "$work/cab.wav" 0 0 "$work/dry.wav" 0 0 || fail "the plug-in changed nothing"

"$tools/gs_render" --bundle "$bundle" --cutoff-low 25 --cutoff-high 75 --tone 62.5 --block 1024 \
  "$work/dry.wav" -o "$work/render.wav" || fail "the render tool failed"
echo -n "render tool against Ardour's plug-in export: "
"$compare" "$work/render.wav" 0 0 "$work/cab.wav" 0 0 || fail "the render tool and Ardour disagree"

echo "--- presets"
presets=$GS_OUT/$dir/presets
folder="$HOME/.vst3/presets/Velmarix/Grindstave cab simulator example"
mkdir -p "$folder" && cp "$presets"/*.vstpreset "$folder/"
gs_ardour_lua "$work/presets.log" "$work/presets" "$lua/presets.lua" "$work/presets" presets ||
  { quiet <"$work/presets.log"; fail "the preset session failed"; }
grep "^preset " "$work/presets.log"
bytes() { od -An -tx1 -j48 -N12 "$1" | tr -d ' \n'; }
for file in "$presets"/*.vstpreset; do
  label=$(basename "$file" .vstpreset)
  got=$(grep -F "preset $label: " "$work/presets.log" | sed 's/.*: //')
  [ -n "$got" ] || fail "Ardour does not list the preset $label"
  want=$(od -An -tf4 -j48 -N12 "$file")
  echo "$want $got" | awk '{ for (i = 1; i <= 3; i++) if ((d = $i - $(i + 3)) > 1e-3 || d < -1e-3) exit 1 }' ||
    fail "preset $label: Ardour reads back $got, the file holds $want"
done
last=$(sed -n 's/^last loaded: //p' "$work/presets.log")
chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$work/presets/presets.ardour" | head -1)
echo "$chunk" | base64 -d | od -An -tx1 | tr -d ' \n' | grep -q "$(bytes "$presets/$last.vstpreset")" ||
  fail "the state saved after loading $last is not the preset's"
echo "saved processor state after loading $last: the preset's 12 bytes"
