# The LV2 plug-in as the LV2 world's own tools and Ardour see it:
#  1. lv2_validate (sord_validate against the installed LV2 vocabularies)
#     accepts the bundle's .ttl files;
#  2. lv2ls finds it through LV2_PATH alone; lv2info lists its name, class,
#     author, features, the five factory presets, the three controls and the
#     enable port with their symbols, names, ranges and defaults, and its
#     Turtle dump gives each control its unit; the stereo plug-in likewise
#     (its four audio ports first, the same presets);
#  3. with an older copy of the bundle on the path as well, in either order,
#     lilv takes the newer one, description and module alike;
#  4. lv2lint, where it is installed (on PATH, or ../shared/tools), with
#     every note shown and counted as an error: nothing but the three notes
#     named below;
#  5. headless Ardour: a mono track with the LV2 plug-in, three values set,
#     saved, reopened (the values come back) and exported; the export equals
#     the render tool's output for the dry export, bit for bit;
#  6. Ardour lists the five presets and loads each: the values it reads back
#     are the preset's, and the export with each preset loaded equals the
#     render tool's with the VST 3 preset file, bit for bit;
#  7. Ardour's bypass of the plug-in goes through the enable port (the
#     plug-in keeps running), and an export with the port automated off and
#     on shows each change as a 20 ms fade whose largest step is no larger
#     than the signals' own (tests/lv2/fade_measure.h), between stretches
#     that are the plug-in's and the dry export's bit for bit;
#  8. lv2bench runs it; its figure is printed beside the benchmark's VST 3
#     bundle driven through its exports (settled, blocks of 512), both
#     measured here, side by side.
# Every Ardour export goes through gs_ardour_export (scripts/lib.sh): one
# whose process Ardour aborts is never compared, but run again.  The
# bit-for-bit comparisons with the VST 3 bundle, gs_render and lv2apply
# run with the CTest suites (tests/lv2).
source "$(dirname "$0")/../lib.sh"
gs_need_packages lv2-dev lilv-utils sordi libsndfile1-dev libbenchmark-dev ardour
dir=lv2
gs_configure "$dir" || exit 1
gs_build "$dir" --target gs_example_fx_cab_lv2 gs_example_fx_cab gs_render gs_audio_compare gs_bench \
  gs_factory_presets_files gs_lv2_fade_check || exit 1
build=$GS_OUT/$dir
work=$build/suite
rm -rf "$work" && mkdir -p "$work/lv2" "$work/home"
cp -r "$build/gs_example_fx_cab.lv2" "$work/lv2/"
bundle=$work/lv2/gs_example_fx_cab.lv2
uri=https://www.velmarix.example/plugins/gs_example_fx_cab
stereo=${uri}_stereo
fail() { echo "FAIL: $*"; exit 1; }

echo "--- lv2_validate"
lv2_validate "$bundle"/*.ttl >"$work/validate.log" 2>&1 || { cat "$work/validate.log"; fail "lv2_validate refused the bundle"; }
grep "^Found" "$work/validate.log"

echo "--- lv2ls, lv2info"
found=$(LV2_PATH=$work/lv2 lv2ls 2>/dev/null | sort | paste -sd' ')
[ "$found" = "$uri $stereo" ] || fail "lv2ls through LV2_PATH found '$found'"
echo "lv2ls: $found"
# With the installed LV2 vocabularies beside it, so that the class has its name.
export LV2_PATH=$work/lv2:/usr/lib/lv2
lv2info "$uri" >"$work/info.txt" 2>/dev/null || fail "lv2info does not know $uri"
for want in "Name:              Grindstave cab simulator example" "Class:             Filter Plugin" \
  "Author:            Velmarix" "Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable"; do
  grep -q -F -- "$want" "$work/info.txt" || { cat "$work/info.txt"; fail "lv2info does not show '$want'"; }
done
grep -q "Required Features" "$work/info.txt" && fail "the plug-in requires a feature"
# One line per port: index symbol name minimum maximum default.
ports=$(awk -F': *' '/^\tPort /{if (p != "") print p; p = $0; sub(/.*Port /, "", p); sub(/:$/, "", p)}
  /^\t\t(Symbol|Name|Minimum|Maximum|Default):/{p = p "|" $2} END{print p}' "$work/info.txt")
expected="0|in|In
1|out|Out
2|cutoff_low|Cutoff low|0.000000|100.000000|50.000000
3|cutoff_high|Cutoff high|0.000000|100.000000|50.000000
4|tone|Tone|0.000000|100.000000|50.000000
5|enabled|Enabled|0.000000|1.000000|1.000000"
[ "$ports" = "$expected" ] || { printf 'lv2info ports:\n%s\n' "$ports"; fail "the ports differ from the parameters"; }
echo "$ports"
# The last port is the host's bypass switch: designated, a toggle.
awk '/^\tPort 5:/{on = 1} on && /^\t\t(Designation|Properties):/' "$work/info.txt" >"$work/enable.txt"
for want in "Designation: http://lv2plug.in/ns/lv2core#enabled" "Properties:  http://lv2plug.in/ns/lv2core#toggled"; do
  grep -q -F "$want" "$work/enable.txt" || { cat "$work/info.txt"; fail "port 5 does not show '$want'"; }
done
echo "port 5: $(sed 's/^\t*//' "$work/enable.txt" | paste -sd' ')"
# The presets: the labels below "Presets:" are the factory preset files' names.
presets=$build/presets
listed=$(awk '/^\tPresets:/{on = 1; next} on && /^\t +[^ ]/{sub(/^[ \t]+/, ""); print; next} {on = 0}' "$work/info.txt" | sort)
want=$(cd "$presets" && ls *.vstpreset | sed 's/\.vstpreset$//' | sort)
[ -n "$want" ] && [ "$listed" = "$want" ] ||
  { printf 'lv2info presets:\n%s\n' "$listed"; fail "lv2info does not list the factory presets"; }
echo "presets: $(echo "$listed" | paste -sd, | sed 's/,/, /g')"
# Units from the Turtle dump, as triples: each control's node has units:pc.
lv2info -p "$work/described.ttl" "$uri" >/dev/null 2>&1 || fail "lv2info wrote no description"
sordi "$work/described.ttl" >"$work/described.nt" 2>/dev/null || fail "sordi cannot read lv2info's dump"
for symbol in cutoff_low cutoff_high tone; do
  node=$(grep -F "<http://lv2plug.in/ns/lv2core#symbol> \"$symbol\"" "$work/described.nt" | cut -d' ' -f1)
  grep -q -F "$node <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#pc>" \
    "$work/described.nt" || fail "$symbol has no percent unit"
done
echo "units: percent for cutoff_low, cutoff_high, tone"
# The stereo plug-in: its name, the two inputs and outputs before the same
# controls and switch, and the same presets.
lv2info "$stereo" >"$work/stereo-info.txt" 2>/dev/null || fail "lv2info does not know $stereo"
grep -q -F "Name:              Grindstave cab simulator example (stereo)" "$work/stereo-info.txt" ||
  { cat "$work/stereo-info.txt"; fail "lv2info does not show the stereo plug-in's name"; }
ports=$(awk -F': *' '/^\tPort /{if (p != "") print p; p = $0; sub(/.*Port /, "", p); sub(/:$/, "", p)}
  /^\t\t(Symbol|Name|Minimum|Maximum|Default):/{p = p "|" $2} END{print p}' "$work/stereo-info.txt")
expected="0|in_l|In left
1|in_r|In right
2|out_l|Out left
3|out_r|Out right
4|cutoff_low|Cutoff low|0.000000|100.000000|50.000000
5|cutoff_high|Cutoff high|0.000000|100.000000|50.000000
6|tone|Tone|0.000000|100.000000|50.000000
7|enabled|Enabled|0.000000|1.000000|1.000000"
[ "$ports" = "$expected" ] || { printf 'lv2info stereo ports:\n%s\n' "$ports"; fail "the stereo ports differ"; }
echo "$ports"
awk '/^\tPort 7:/{on = 1} on && /^\t\t(Designation|Properties):/' "$work/stereo-info.txt" >"$work/enable.txt"
for wanted in "Designation: http://lv2plug.in/ns/lv2core#enabled" "Properties:  http://lv2plug.in/ns/lv2core#toggled"; do
  grep -q -F "$wanted" "$work/enable.txt" || { cat "$work/stereo-info.txt"; fail "stereo port 7 does not show '$wanted'"; }
done
listed=$(awk '/^\tPresets:/{on = 1; next} on && /^\t +[^ ]/{sub(/^[ \t]+/, ""); print; next} {on = 0}' \
  "$work/stereo-info.txt" | sort)
[ "$listed" = "$want" ] || { printf 'lv2info stereo presets:\n%s\n' "$listed"; fail "the stereo plug-in lacks the presets"; }
echo "stereo: port 7 the switch; presets: $(echo "$listed" | paste -sd, | sed 's/,/, /g')"

echo "--- two copies of the bundle"
# An older release (its versions one release lower) beside this one: lilv
# must take the newer description and module together, whichever comes
# first on the path.
old=$work/old/gs_example_fx_cab.lv2
mkdir -p "$work/old" && cp -r "$bundle" "$old"
# One version for both plug-ins of the bundle.
minor=$(sed -n 's/.*lv2:minorVersion \([0-9]*\).*/\1/p' "$bundle/manifest.ttl" | sort -u)
[ -n "$minor" ] && [ $((minor % 2)) = 0 ] && [ "$minor" -gt 0 ] || fail "minor version '$minor' is not a release's"
sed -i "s/lv2:minorVersion $minor/lv2:minorVersion $((minor - 2))/" "$old"/*.ttl
for path in "$work/lv2:$work/old" "$work/old:$work/lv2"; do
  LV2_PATH=$path:/usr/lib/lv2 lv2info "$uri" 2>/dev/null | grep -E "^\s*(Bundle|Binary):" >"$work/copies.txt"
  [ "$(grep -c -F "$work/lv2/gs_example_fx_cab.lv2/" "$work/copies.txt")" = 2 ] ||
    { cat "$work/copies.txt"; fail "with LV2_PATH=$path lilv does not take the newer bundle whole"; }
done
echo "minor version $minor beside $((minor - 2)): lilv takes the newer bundle, in either order"

echo "--- lv2lint"
lint=$(command -v lv2lint || true)
[ -n "$lint" ] || [ ! -x "$GS_ROOT/../shared/tools/lv2lint" ] || lint=$GS_ROOT/../shared/tools/lv2lint
if [ -z "$lint" ]; then
  echo "skipped: lv2lint is not installed (not on PATH, nor in ../shared/tools)"
else
  # What it notes and the plug-in keeps, on purpose:
  #  - the enable port's default is the number 1, not the boolean true, and
  #    it has no unit: hosts read a port's range as numbers (lilv gives no
  #    default at all for a boolean one), and a switch has no unit;
  #  - the plug-in does not ask to be run live: its output is the same
  #    whenever it is rendered, so a host may render it ahead.
  #  The same for the stereo plug-in, whose switch is port 7.
  for plugin in "$uri 5" "$stereo 7"; do
    read -r which switch <<<"$plugin"
    allowed="- Plugin Is Live
$switch Port Default
$switch Port Units"
    "$lint" -M nopack -S all -E all "$which" >"$work/lint.log" 2>&1 && status=0 || status=$?
    found=$(awk '/^  \{[0-9]+ : /{port = $1; sub(/\{/, "", port); next} /^<|^[^ ]/{port = "-"}
      /^    \[(NOTE|WARN|FAIL)\]/{sub(/^    \[[A-Z]+\]  /, ""); print (port == "" ? "-" : port) " " $0}' "$work/lint.log")
    grep -q "PASS" "$work/lint.log" || { cat "$work/lint.log"; fail "lv2lint checked nothing of $which"; }
    [ "$found" = "$allowed" ] || { cat "$work/lint.log"; fail "lv2lint finds more than the three notes kept in $which"; }
    [ "$status" = 0 ] || [ "$status" = 1 ] || { cat "$work/lint.log"; fail "lv2lint ended with $status"; }
    echo "lv2lint -S all -E all $which: $(grep -c '\[PASS\]' "$work/lint.log") passed, and only the three notes kept on purpose"
  done
fi

echo "--- Ardour"
quiet() { grep -v -E "^(MIDI Clock|MTC) in new MIDI buffer|Reasonable Synth|call slot|call-slot|Butler drops"; }
lua=$GS_ROOT/tests/tools/ardour
session=$work/session
(
  export HOME=$work/home
  gs_ardour_lua "$work/make.log" "$session" "$lua/make_session.lua" "$session" cab LV2 ||
    { quiet <"$work/make.log"; fail "making the session failed"; }
  grep -q "plugin: Grindstave cab simulator example | Velmarix | Filter Plugin | 1 in 1 out" "$work/make.log" ||
    { quiet <"$work/make.log"; fail "the LV2 plug-in is not on a mono track"; }
  gs_ardour_lua "$work/reopen.log" "$session" "$lua/reopen_session.lua" "$session" cab ||
    { quiet <"$work/reopen.log"; fail "reopening the session failed"; }
  for want in "Cutoff low = 25.000000" "Cutoff high = 75.000000" "Tone = 62.500000"; do
    grep -q -F "$want" "$work/reopen.log" || { quiet <"$work/reopen.log"; fail "the reopened plug-in lost $want"; }
  done
  for port in 'symbol="cutoff_low" value="25"' 'symbol="cutoff_high" value="75"' 'symbol="tone" value="62.5"'; do
    grep -q -F "<Port $port/>" "$session/cab.ardour" || fail "the session does not save $port"
  done
  echo "saved and reopened: 25, 75, 62.5"
  for snapshot in dry cab; do
    gs_ardour_export "$work/export-$snapshot.log" "$work/$snapshot.wav" "$session" "$snapshot" || fail "exporting $snapshot"
  done
) || exit 1
compare=$build/tests/tools/gs_audio_compare
echo -n "plug-in export against the dry export: "
"$compare" --expect-different "$work/cab.wav" 0 0 "$work/dry.wav" 0 0 || fail "the plug-in changed nothing"
"$build/tools/gs_render" --bundle "$build/gs_example_fx_cab.vst3" --cutoff-low 25 --cutoff-high 75 --tone 62.5 \
  --block 1024 "$work/dry.wav" -o "$work/render.wav" 2>/dev/null || fail "the render tool failed"
echo -n "render tool (VST 3) against Ardour's LV2 export: "
"$compare" "$work/render.wav" 0 0 "$work/cab.wav" 0 0 || fail "the render tool and Ardour's LV2 export disagree"

echo "--- Ardour: presets"
own=$GS_ROOT/tests/lv2/ardour
(
  export HOME=$work/home
  gs_ardour_lua "$work/presets.log" "$session" "$own/presets.lua" "$session" cab ||
    { quiet <"$work/presets.log"; fail "loading the presets failed"; }
) || exit 1
grep "^preset " "$work/presets.log"
[ "$(grep -c "^preset " "$work/presets.log")" = "$(echo "$want" | wc -l)" ] || fail "Ardour does not list every preset"
while read -r _ number rest; do
  label=${rest%%: *} got=${rest#*: }
  file=$presets/$label.vstpreset
  [ -f "$file" ] || fail "Ardour lists a preset '$label' that is not a factory preset"
  values=$(od -An -tf4 -j48 -N12 "$file")
  echo "$values $got" | awk '{ for (i = 1; i <= 3; i++) if ((d = $i - $(i + 3)) > 1e-3 || d < -1e-3) exit 1 }' ||
    fail "preset $label: Ardour reads back $got, the preset holds $values"
  ( export HOME=$work/home
    gs_ardour_export "$work/export-preset-$number.log" "$work/preset-$number.wav" "$session" "preset-$number" ) ||
    fail "exporting preset $label"
  "$build/tools/gs_render" --bundle "$build/gs_example_fx_cab.vst3" --preset "$file" --block 1024 "$work/dry.wav" \
    -o "$work/render-preset.wav" 2>/dev/null || fail "the render tool failed on $file"
  echo -n "$label: render tool with the VST 3 preset against Ardour's export with the LV2 one: "
  "$compare" "$work/render-preset.wav" 0 0 "$work/preset-$number.wav" 0 0 || fail "preset $label renders otherwise"
done < <(grep "^preset " "$work/presets.log")

echo "--- Ardour: bypass"
# Off from 2 s, on again from 3 s: Ardour takes the enable port's
# automation once per cycle, so each change lands on the first cycle that
# sees it.
(
  export HOME=$work/home
  gs_ardour_lua "$work/bypass.log" "$session" "$own/bypass.lua" "$session" cab 96000 144000 ||
    { quiet <"$work/bypass.log"; fail "the bypass session failed"; }
  gs_ardour_export "$work/export-bypass.log" "$work/bypass.wav" "$session" bypass || fail "exporting bypass"
) || exit 1
grep "^bypass " "$work/bypass.log"
grep -q -F "bypass bypassed: enabled false, active true, port 0.0" "$work/bypass.log" ||
  fail "Ardour's bypass does not go through the enable port"
grep -q -F "bypass after: enabled true, active true, port 1.0" "$work/bypass.log" || fail "Ardour's bypass does not come back"
# A fade of 20 ms at 48 kHz mixes 959 samples (positions 1 to 959 of 960).
# At its two ends the other signal's share is about 3e-6, so where the two
# signals nearly meet there, the end sample rounds to the one signal and the
# measure finds the fade a sample shorter at that end: 958 samples, or 957
# when it happens at both.  Which it is depends on the recorded take; the
# exact count is pinned with signals of the test's own (tests/lv2).
fade=$build/tests/lv2/gs_lv2_fade_check
for turn in "cab dry 1 120000" "dry cab 120000 100000000"; do
  set -- $turn
  echo -n "$1 to $2: "
  "$fade" "$work/bypass.wav" "$work/$1.wav" "$work/$2.wav" $3 $4 | tee "$work/fade.txt" || fail "the change from $1 to $2 is a click"
  mixed=$(sed -n 's/.*: \([0-9]*\) samples mixed.*/\1/p' "$work/fade.txt")
  [ -n "$mixed" ] && [ "$mixed" -ge 957 ] && [ "$mixed" -le 959 ] || fail "the fade from $1 to $2 is not 20 ms"
done

echo "--- lv2bench beside the VST 3 benchmark"
# Blocks of 512, settled controls; the best of three turns each, taken in
# alternation so that both see the same machine.
frames=4800000
best_lv2="" best_vst3=""
for turn in 1 2 3; do
  seconds=$(lv2bench -b 512 -n $frames "$uri" 2>/dev/null | awk -v u="$uri" '$2 == u {print $1}')
  [ -n "$seconds" ] || fail "lv2bench did not run the plug-in"
  ns=$(awk -v s="$seconds" -v n=$frames 'BEGIN {printf "%.3f", s * 1e9 / n}')
  "$build/bench/gs_bench" --benchmark_filter='^bundle_settled/512$' --benchmark_min_time=0.3 \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1 || fail "gs_bench failed"
  per_second=$(sed -n 's/.*"items_per_second": *\([0-9.e+]*\).*/\1/p' "$work/bench.json" | head -1)
  [ -n "$per_second" ] || fail "gs_bench reported no bundle_settled/512"
  vst3=$(awk -v r="$per_second" 'BEGIN {printf "%.3f", 1e9 / r}')
  best_lv2=$(awk -v a="$ns" -v b="$best_lv2" 'BEGIN {print (b == "" || a < b) ? a : b}')
  best_vst3=$(awk -v a="$vst3" -v b="$best_vst3" 'BEGIN {print (b == "" || a < b) ? a : b}')
done
echo "ns per sample, blocks of 512 (best of three, measured side by side in this run):"
echo "  lv2bench, the LV2 plug-in through lilv:   $best_lv2"
echo "  gs_bench bundle_settled/512, the VST 3"
echo "    bundle through its exports:            $best_vst3"
awk -v a="$best_lv2" -v b="$best_vst3" 'BEGIN {printf "  ratio lv2bench / gs_bench:                %.2f\n", a / b}'
