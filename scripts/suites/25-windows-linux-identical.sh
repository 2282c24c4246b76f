# The Windows module under wine and the Linux module render the same
# automated script to the same bytes, and the two builds write the same
# factory presets.  Each render is also checked against
# the DSP instance driven directly, by the test that writes it.  Uses the
# build trees of the native and the Windows suites, building what is missing.
source "$(dirname "$0")/../lib.sh"
gs_need_packages g++-mingw-w64-x86-64-win32 wine64
export WINEPREFIX="$GS_OUT/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
test_name=BlackBoxProcessor.AutomatedRenderEqualsTheDspDrivenDirectly
linux_out=$GS_OUT/render-linux.f32
windows_out=$GS_OUT/render-windows.f32
rm -f "$linux_out" "$windows_out"

gs_configure native -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
gs_build native --target processor_blackbox_test || exit 1
GS_BUNDLE_DIR=$GS_OUT/native/gs_example_fx_cab.vst3 GS_RENDER_OUT=$linux_out \
  "$GS_OUT/native/tests/processor/processor_blackbox_test" --gtest_filter=$test_name || exit 1

gs_configure windows-test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/toolchain-mingw-w64-x86_64.cmake" || exit 1
gs_build windows-test --target processor_blackbox_test || exit 1
GS_BUNDLE_DIR=$GS_OUT/windows-test/gs_example_fx_cab.vst3 GS_RENDER_OUT=$windows_out \
  /usr/lib/wine/wine64 "$GS_OUT/windows-test/tests/processor/processor_blackbox_test.exe" --gtest_filter=$test_name ||
  exit 1

if ! cmp "$linux_out" "$windows_out"; then
  echo "the Windows render differs from the Linux render"
  exit 1
fi
echo "identical renders: $(stat -c %s "$linux_out") bytes"

gs_build native --target gs_factory_presets_files || exit 1
gs_build windows-test --target gs_factory_presets_files || exit 1
diff -r "$GS_OUT/native/presets" "$GS_OUT/windows-test/presets" || {
  echo "the Windows build writes other factory presets than the Linux build"
  exit 1
}
echo "identical factory presets: $(ls "$GS_OUT/native/presets" | paste -sd , -)"
