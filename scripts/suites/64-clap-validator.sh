# The CLAP project's own validator (clap-validator, found on PATH) on the
# Linux CLAP module of the native suite's tree: every test must pass, or be
# skipped because it needs an extension (or a port feature) that the plug-in
# does not offer; the one warning allowed is the denormal test's timing.
# Both plug-ins of the module (mono and stereo) are validated, each test
# once for each.
# The three preset tests run one at a time in the validator's own process,
# each bounded, so that one that never returns leaves nothing running and
# fails the suite like any other failure.  Prints each test's result.  The validator is an x86-64 program: it cannot load the arm64
# module, not even under qemu, and the suite says so.  Without the
# validator the suite is skipped.
source "$(dirname "$0")/../lib.sh"
validator=$(command -v clap-validator) || {
  echo "skipped: clap-validator is not installed (not on PATH)"
  exit 77
}
gs_need_packages jq

gs_configure native || exit 1
gs_build native --target gs_example_fx_cab_clap || exit 1
module=$GS_OUT/native/gs_example_fx_cab.clap

# Its scratch files in a folder of this run's own.
work=$GS_OUT/clap-validator
rm -rf "$work" && mkdir -p -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/run

# What the plug-in offers: a skip that names one of these is a fault.
offered="plugin-factory audio-ports params state latency preset-discovery-factory preset-load"
presetTests="preset-discovery-crawl preset-discovery-descriptor-consistency preset-discovery-load"

timeout 900 "$validator" validate --json -x '^preset-discovery-' "$module" >"$work/results.json" 2>"$work/stderr.txt"
rc=$?
# A plug-in's test is named with its plug-in's id.
jq -r '.results[] | [(.test[] | .test + (if .plugin_id then " " + .plugin_id else "" end)), .status.code,
  (.status.details // "" | gsub("\n"; " "))] | @tsv' "$work/results.json" >"$work/results.tsv" 2>/dev/null
status=0
[ -s "$work/results.tsv" ] || { cat "$work/stderr.txt"; echo "FAIL: the validator gave no results (exit $rc)"; exit 1; }
[ "$rc" = 0 ] || { echo "FAIL: the validator exits with $rc"; status=1; }
version=$("$validator" --version | awk '{print $2}')
for test in $presetTests; do
  timeout 30 "$validator" validate --in-process --json -t "^$test\$" "$module" >"$work/$test.json" 2>"$work/$test.stderr.txt"
  case $? in
    124) echo -e "$test\tfailed\tdid not finish within 30 s" >>"$work/results.tsv" ;;
    *) jq -r '.results[] | [(.test[].test), .status.code, (.status.details // "" | gsub("\n"; " "))] | @tsv' \
         "$work/$test.json" >>"$work/results.tsv" 2>/dev/null ;;
  esac
  grep -q "^$test	" "$work/results.tsv" || { echo "FAIL: $test gave no result"; status=1; }
done
passed=0 skipped=0 failed=0
while IFS=$'\t' read -r test code details; do
  case $code in
    success)
      passed=$((passed + 1))
      echo "passed   $test"
      ;;
    skipped)
      skipped=$((skipped + 1))
      echo "skipped  $test: $details"
      name=$(sed -n "s/.*does not implement the '\([^']*\)' \(extension\|factory\).*/\1/p" <<<"$details")
      name=${name#clap.}
      name=${name%/[0-9]*}
      if [ -z "$name" ] && [[ $details == *"does not support 64-bit floating point audio"* ]]; then
        continue  # the ports do not declare 64-bit samples
      fi
      if [ -z "$name" ] || [[ " $offered " == *" $name "* ]] || [[ " $presetTests " == *" $test "* ]]; then
        echo "FAIL: $test is skipped for a reason other than an extension the plug-in does not offer"
        status=1
      fi
      ;;
    warning)
      # A time measured on a shared machine, which the validator itself
      # does not count as a failure; any other warning is a fault.
      if [[ $details == "The plugin took "*"x longer to process denormals"* ]]; then
        passed=$((passed + 1))
        echo "passed   $test (warning, a timing: $details)"
        continue
      fi
      failed=$((failed + 1))
      echo "FAIL: $test: $code: $details"
      status=1
      ;;
    *)
      failed=$((failed + 1))
      echo "FAIL: $test: $code: $details"
      status=1
      ;;
  esac
done <"$work/results.tsv"
echo "clap-validator $version: $passed passed, $skipped skipped, $failed failed"

# Every plug-in of the module, the mono and the stereo one, is validated:
# each id that the validator lists has its own plug-in tests, and the
# module lists both.
ids=$("$validator" list plugins --json "$module" 2>/dev/null | jq -r '.[].plugins[].id')
[ "$(wc -w <<<"$ids")" = 2 ] || { echo "FAIL: the validator lists the plug-ins \"$ids\", not two"; status=1; }
for id in $ids; do
  n=$(jq --arg id "$id" '[.results[] | select(.test[].plugin_id? == $id)] | length' "$work/results.json")
  echo "$id: $n plug-in tests"
  [ "$n" -gt 0 ] || { echo "FAIL: no plug-in test ran for $id"; status=1; }
done

# The arm64 module, where the arm64 suite built it: the validator's loader
# refuses it, and qemu-aarch64 cannot run the x86-64 validator.
arm64=$GS_OUT/linux-arm64/gs_example_fx_cab.clap
tried=""
if [ -f "$arm64" ]; then
  "$validator" validate "$arm64" >"$work/arm64.txt" 2>&1 && tried=" (yet it loaded $arm64)" ||
    tried=" (tried: it does not load $arm64)"
fi
echo "arm64: not validated: clap-validator is an x86-64 program and cannot load an arm64 module$tried"
exit $status
