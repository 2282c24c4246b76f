# A processor without AVX2: the native tree's DSP tests and one render of
# each format run under qemu's user-mode emulator with the CPU model Nehalem
# (SSE4.2, no AVX), where an eight-lane instruction that slipped past the
# CPU check stops the program as an illegal instruction.  Each render must
# have the same sample bytes as the native run's: VST 3 through gs_render
# with automation, CLAP through its same-bits test (which also holds it to
# the VST 3 bundle), LV2 through lv2apply.  lv2apply's controls hold from
# the first sample, so LV2's glides are also rendered on the emulated
# processor by its black-box test, against the VST 3 bundle there.
source "$(dirname "$0")/../lib.sh"
qemu=$(command -v qemu-x86_64-static || command -v qemu-x86_64) || {
  echo "skipped: needs qemu-x86_64 (sudo apt-get install -y qemu-user-static)"
  exit 77
}
gs_need_packages libsndfile1-dev lilv-utils
emulated=("$qemu" -cpu Nehalem)

dir=native
gs_configure "$dir" || exit 1
gs_build "$dir" --target gs_dsp_test gs_render clap_same_bits_test gs_lv2_blackbox_test gs_example_fx_cab \
  gs_example_fx_cab_clap gs_example_fx_cab_lv2 gs_lv2_ttl_files || exit 1
tree=$GS_OUT/$dir
work=$GS_OUT/no-avx2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
ulimit -c 0 # no core files from the emulator
grep -qw avx2 /proc/cpuinfo || echo "(this machine has no AVX2 either: both runs take four lanes)"

# qemu's x86 emulation decides the tininess of a flushed product before
# rounding, as arm64 does and x86 processors do not: that one case of the
# floating-point mode test is the emulator's, and the native suite runs it.
echo "--- DSP tests on the emulated processor"
"${emulated[@]}" "$tree/tests/dsp/gs_dsp_test" --gtest_brief=1 \
  --gtest_filter=-FpMode.FlushesProductsAsThisPlatformDecidesTininess >"$work/dsp.log" 2>&1 || {
  tail -40 "$work/dsp.log"
  fail "the DSP tests on the emulated processor"
}
grep -q "this processor has no AVX2" "$work/dsp.log" || fail "the emulated processor offers AVX2: nothing is shown"
tail -3 "$work/dsp.log"

# same_samples WHAT A B: two renders with the same sample bytes.  The WAV
# writers may stamp a time into a chunk before the samples, so a WAV is
# compared from its data chunk on.
same_samples() {
  local from=1
  if [ "$(head -c 4 "$2")" = RIFF ]; then
    from=$(grep -obUa -m1 data "$2" | head -1 | cut -d: -f1)
    [ "$from" = "$(grep -obUa -m1 data "$3" | head -1 | cut -d: -f1)" ] || fail "the $1 renders' layouts differ"
    from=$((from + 1))
  fi
  cmp <(tail -c +"$from" "$2") <(tail -c +"$from" "$3") >/dev/null || fail "the $1 render differs on the emulated processor"
  echo "$1: identical renders ($(stat -c %s "$2") bytes)"
}

bundle=$tree/gs_example_fx_cab.vst3
automation=(--block 1000 --cutoff-high 20 --automate 0.3:cutoff-low:95 --automate 0.6:cutoff-high:90
  --automate 0.9:tone:0)
for side in native emulated; do
  runner=()
  [ $side = emulated ] && runner=("${emulated[@]}")
  "${runner[@]}" "$tree/tools/gs_render" --bundle "$bundle" "${automation[@]}" -o "$work/vst3-$side.wav" ||
    fail "the VST 3 render ($side)"

  GS_BUNDLE_DIR=$bundle GS_CLAP_MODULE=$tree/gs_example_fx_cab.clap GS_RENDER_OUT=$work/clap-$side.f32 \
    "${runner[@]}" "$tree/tests/clap/clap_same_bits_test" --gtest_brief=1 \
    --gtest_filter=SameBits.AnAutomatedRenderThroughBothFormats >"$work/clap-$side.log" 2>&1 ||
    { cat "$work/clap-$side.log"; fail "the CLAP render ($side)"; }

  # LV2_PATH names a folder with the built LV2 bundle alone.
  mkdir -p "$work/lv2"
  ln -sfn "$tree/gs_example_fx_cab.lv2" "$work/lv2/gs_example_fx_cab.lv2"
  LV2_PATH=$work/lv2 "${runner[@]}" "$(command -v lv2apply)" -i "$work/vst3-native.wav" -o "$work/lv2-$side.wav" \
    -c cutoff_low 80 -c cutoff_high 10 -c tone 70 https://www.velmarix.example/plugins/gs_example_fx_cab \
    >"$work/lv2-$side.log" 2>&1 || { cat "$work/lv2-$side.log"; fail "the LV2 render ($side)"; }
done
echo "--- LV2 against VST 3 with glides, on the emulated processor"
GS_BUNDLE_DIR=$bundle "${emulated[@]}" "$tree/tests/lv2/gs_lv2_blackbox_test" --gtest_brief=1 \
  --gtest_filter='Cases/Lv2MatchesVst3.*' >"$work/lv2-glides.log" 2>&1 ||
  { cat "$work/lv2-glides.log"; fail "LV2 against VST 3 on the emulated processor"; }
tail -2 "$work/lv2-glides.log"
same_samples "VST 3" "$work/vst3-native.wav" "$work/vst3-emulated.wav"
same_samples CLAP "$work/clap-native.f32" "$work/clap-emulated.f32"
same_samples LV2 "$work/lv2-native.wav" "$work/lv2-emulated.wav"
