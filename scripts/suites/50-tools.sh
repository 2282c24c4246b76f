# The render and response tools run as a user runs them, on the built
# bundle: the demo render, a long render with its progress bar on a terminal
# and without it into a file, their versions, a factory preset used and one
# saved, the response picture (the README's docs/response.png, to the byte),
# and the bundle's moduleinfo.json.  Their
# black-box tests (bit-exact against a host of the tests' own, bad input)
# run with the native CTest suites.
source "$(dirname "$0")/../lib.sh"
gs_need_packages libsndfile1-dev libfftw3-dev gnuplot-nox
dir=tools
gs_configure "$dir" || exit 1
gs_build "$dir" --target gs_render gs_response gs_moduleinfo_json gs_factory_presets_files || exit 1
bundle=$GS_OUT/$dir/gs_example_fx_cab.vst3
tools=$GS_OUT/$dir/tools
work=$GS_OUT/$dir/suite
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$tools/gs_render" --bundle "$bundle" -o "$work/demo.wav" || fail "the demo render"
[ -s "$work/demo.wav" ] || fail "no demo file"
echo "demo: $(stat -c %s "$work/demo.wav") bytes"

# 30 s of 16-bit silence at 48 kHz: long enough for the bar.
le32() { printf '%b' "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
bytes=$((30 * 48000 * 2))
{
  printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x01\x00'; le32 48000; le32 96000; printf '\x02\x00\x10\x00'
  printf 'data'; le32 $bytes; head -c $bytes /dev/zero
} >"$work/long.wav"
"$tools/gs_render" --bundle "$bundle" "$work/long.wav" -o "$work/long-cab.wav" 2>"$work/pipe.err" || fail "the long render"
[ -s "$work/pipe.err" ] && fail "a progress bar went into a file: $(cat "$work/pipe.err")"
if command -v script >/dev/null; then
  script -qec "'$tools/gs_render' --bundle '$bundle' '$work/long.wav' -o '$work/long-tty.wav'" /dev/null >"$work/tty.out" ||
    fail "the long render on a terminal"
  grep -q "100 %" "$work/tty.out" || fail "no progress bar on a terminal: $(cat "$work/tty.out")"
  echo "progress bar: $(tr '\r' '\n' <"$work/tty.out" | grep . | tail -1)"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$GS_OUT/$dir/CMakeCache.txt")
for tool in gs_render gs_response; do
  [ "$("$tools/$tool" --version)" = "$tool $version" ] || fail "$tool --version does not say $version"
done
echo "versions: $version"

preset="$GS_OUT/$dir/presets/Dark Vintage.vstpreset"
"$tools/gs_render" --bundle "$bundle" --preset "$preset" -o "$work/dark.wav" || fail "the demo with a factory preset"
"$tools/gs_render" --bundle "$bundle" --preset "$preset" --tone 80 --save-preset "$work/Brighter.vstpreset" ||
  fail "saving a preset"
echo "presets: $(ls "$GS_OUT/$dir/presets" | paste -sd , -); saved one of $(stat -c %s "$work/Brighter.vstpreset") bytes"

"$tools/gs_response" --bundle "$bundle" -o "$work/response.png" || fail "the response tool"
head -c 8 "$work/response.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || fail "response.png is not a PNG"
echo "response: $(stat -c %s "$work/response.png") bytes"
# The README shows docs/response.png: it is the picture the tool draws now.
cmp -s "$work/response.png" "$GS_ROOT/docs/response.png" ||
  fail "docs/response.png is not what gs_response draws now: cp $work/response.png $GS_ROOT/docs/response.png"
echo "docs/response.png: as gs_response draws it"

info=$bundle/Contents/Resources/moduleinfo.json
[ -s "$info" ] || fail "no $info"
grep -q '"Vendor": "Velmarix"' "$info" || fail "moduleinfo.json names another vendor"
echo "moduleinfo.json: $(grep -c '"CID"' "$info") classes"
