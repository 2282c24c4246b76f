# Debian's Qtractor plug-in scanner loads the CLAP module as Qtractor does,
# creates and initialises the plug-in, asks its ports and parameters, and
# must print its line: 1:1 audio, 0:0 MIDI, 3:0 controls.  Uses the native
# suite's build tree, building what is missing.
source "$(dirname "$0")/../lib.sh"
gs_need_packages qtractor
scanner=/usr/lib/$(gcc -print-multiarch)/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "no scanner at $scanner"; exit 1; }

gs_configure native || exit 1
gs_build native --target gs_example_fx_cab_clap || exit 1
module=$GS_OUT/native/gs_example_fx_cab.clap

line=$(echo "CLAP:$module" | timeout 60 "$scanner" 2>"$GS_OUT/qtractor-scan.err")
echo "$line"
IFS='|' read -r kind name audio midi controls _flags file index _id <<<"$line"
status=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1 is '$2', expected '$3'"
    status=1
  fi
}
check format "$kind" CLAP
check name "$name" "Grindstave cab simulator example"
check audio "$audio" 1:1
check midi "$midi" 0:0
check controls "$controls" 3:0
check file "$file" "$module"
check index "$index" 0
[ $status = 0 ] || cat "$GS_OUT/qtractor-scan.err"
exit $status
