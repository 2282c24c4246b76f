# The DSP and parameter tests built without and with optimisation: both must
# pass, and a long render must give the same bits at both levels, so that no
# optimisation, contraction or reassociation changes a result.
source "$(dirname "$0")/../lib.sh"
targets=(gs_dsp_test gs_engine_test gs_dsp_digest)
declare -A digest
for level in O0 O2; do
  dir=dsp-$level
  gs_configure "$dir" || exit 1
  gs_build "$dir" --target "${targets[@]}" || exit 1
  for t in dsp/gs_dsp_test engine/gs_engine_test; do
    echo "--- -$level $t"
    "$GS_OUT/$dir/tests/$t" --gtest_brief=1 || exit 1
  done
  digest[$level]=$("$GS_OUT/$dir/tests/dsp/gs_dsp_digest") || exit 1
  echo "--- -$level render digest ${digest[$level]}"
done
if [ "${digest[O0]}" != "${digest[O2]}" ]; then
  echo "the render differs between -O0 and -O2"
  exit 1
fi
