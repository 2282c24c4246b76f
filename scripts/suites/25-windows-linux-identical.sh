# The Windows module under wine and the Linux module render the same
# automated script to the same bytes, and the two builds write the same
# factory presets.  Each render is also checked against
# the DSP instance driven directly, by the test that writes it.  Uses the
# build trees of the native and the Windows suites, building what is missing.
source "$(dirname "$0")/../lib.sh"
source "$GS_ROOT/scripts/cross.sh"
gs_need_packages g++-mingw-w64-x86-64-win32 wine64
export WINEPREFIX="$GS_OUT/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

gs_configure native || exit 1
gs_render_automated native "$GS_OUT/render-linux.f32" || exit 1
gs_configure windows-test || exit 1
gs_render_automated windows-test "$GS_OUT/render-windows.f32" /usr/lib/wine/wine64 || exit 1
gs_same_render Windows "$GS_OUT/render-linux.f32" "$GS_OUT/render-windows.f32" || exit 1

gs_build native --target gs_factory_presets_files || exit 1
gs_build windows-test --target gs_factory_presets_files || exit 1
diff -r "$GS_OUT/native/presets" "$GS_OUT/windows-test/presets" || {
  echo "the Windows build writes other factory presets than the Linux build"
  exit 1
}
echo "identical factory presets: $(ls "$GS_OUT/native/presets" | paste -sd , -)"
