# The LV2 plug-in as the LV2 world's own tools and Ardour see it:
#  1. lv2_validate (sord_validate against the installed LV2 vocabularies)
#     accepts the bundle's two .ttl files;
#  2. lv2ls finds it through LV2_PATH alone; lv2info lists its name, class,
#     author, features and the three controls with their symbols, names,
#     ranges and defaults, and its Turtle dump gives each control its unit;
#  3. headless Ardour: a mono track with the LV2 plug-in, three values set,
#     saved, reopened (the values come back) and exported; the export equals
#     the render tool's output for the dry export, bit for bit;
#  4. lv2bench runs it; its figure is printed beside the benchmark's VST 3
#     bundle driven through its exports (settled, blocks of 512), both
#     measured here, side by side.
# The bit-for-bit comparisons with the VST 3 bundle, gs_render and lv2apply
# run with the CTest suites (tests/lv2).
source "$(dirname "$0")/../lib.sh"
gs_need_packages lv2-dev lilv-utils sordi libsndfile1-dev libbenchmark-dev ardour
dir=lv2
gs_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGS_BENCH=ON || exit 1
gs_build "$dir" --target gs_example_fx_cab_lv2 gs_example_fx_cab gs_render gs_audio_compare gs_bench || exit 1
build=$GS_OUT/$dir
work=$build/suite
rm -rf "$work" && mkdir -p "$work/lv2" "$work/home"
cp -r "$build/gs_example_fx_cab.lv2" "$work/lv2/"
bundle=$work/lv2/gs_example_fx_cab.lv2
uri=https://www.velmarix.example/plugins/gs_example_fx_cab
fail() { echo "FAIL: $*"; exit 1; }

echo "--- lv2_validate"
lv2_validate "$bundle"/*.ttl >"$work/validate.log" 2>&1 || { cat "$work/validate.log"; fail "lv2_validate refused the bundle"; }
grep "^Found" "$work/validate.log"

echo "--- lv2ls, lv2info"
found=$(LV2_PATH=$work/lv2 lv2ls 2>/dev/null)
[ "$found" = "$uri" ] || fail "lv2ls through LV2_PATH found '$found'"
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
4|tone|Tone|0.000000|100.000000|50.000000"
[ "$ports" = "$expected" ] || { printf 'lv2info ports:\n%s\n' "$ports"; fail "the ports differ from the parameters"; }
echo "$ports"
# Units from the Turtle dump, as triples: each control's node has units:pc.
lv2info -p "$work/described.ttl" "$uri" >/dev/null 2>&1 || fail "lv2info wrote no description"
sordi "$work/described.ttl" >"$work/described.nt" 2>/dev/null || fail "sordi cannot read lv2info's dump"
for symbol in cutoff_low cutoff_high tone; do
  node=$(grep -F "<http://lv2plug.in/ns/lv2core#symbol> \"$symbol\"" "$work/described.nt" | cut -d' ' -f1)
  grep -q -F "$node <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#pc>" \
    "$work/described.nt" || fail "$symbol has no percent unit"
done
echo "units: percent for cutoff_low, cutoff_high, tone"

echo "--- Ardour"
quiet() { grep -v -E "^(MIDI Clock|MTC) in new MIDI buffer|Reasonable Synth|call slot|call-slot|Butler drops"; }
lua=$GS_ROOT/tests/tools/ardour
session=$work/session
(
  export HOME=$work/home
  timeout 300 ardour7-lua "$lua/make_session.lua" "$session" cab LV2 >"$work/make.log" 2>&1 ||
    { quiet <"$work/make.log"; fail "making the session failed"; }
  grep -q "plugin: Grindstave cab simulator example | Velmarix | Filter Plugin | 1 in 1 out" "$work/make.log" ||
    { quiet <"$work/make.log"; fail "the LV2 plug-in is not on a mono track"; }
  timeout 300 ardour7-lua "$lua/reopen_session.lua" "$session" cab >"$work/reopen.log" 2>&1 ||
    { quiet <"$work/reopen.log"; fail "reopening the session failed"; }
  for want in "Cutoff low = 25.000000" "Cutoff high = 75.000000" "Tone = 62.500000"; do
    grep -q -F "$want" "$work/reopen.log" || { quiet <"$work/reopen.log"; fail "the reopened plug-in lost $want"; }
  done
  for port in 'symbol="cutoff_low" value="25"' 'symbol="cutoff_high" value="75"' 'symbol="tone" value="62.5"'; do
    grep -q -F "<Port $port/>" "$session/cab.ardour" || fail "the session does not save $port"
  done
  echo "saved and reopened: 25, 75, 62.5"
  for snapshot in dry cab; do
    timeout 300 ardour7-export -b float -o "$work/$snapshot.wav" "$session" "$snapshot" >"$work/export-$snapshot.log" 2>&1 ||
      { cat "$work/export-$snapshot.log"; fail "ardour7-export $snapshot failed"; }
  done
) || exit 1
compare=$build/tests/tools/gs_audio_compare
echo -n "plug-in export against the dry export: "
"$compare" --expect-different "$work/cab.wav" 0 0 "$work/dry.wav" 0 0 || fail "the plug-in changed nothing"
"$build/tools/gs_render" --bundle "$build/gs_example_fx_cab.vst3" --cutoff-low 25 --cutoff-high 75 --tone 62.5 \
  --block 1024 "$work/dry.wav" -o "$work/render.wav" 2>/dev/null || fail "the render tool failed"
echo -n "render tool (VST 3) against Ardour's LV2 export: "
"$compare" "$work/render.wav" 0 0 "$work/cab.wav" 0 0 || fail "the render tool and Ardour's LV2 export disagree"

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
