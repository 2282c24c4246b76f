# Linux arm64, cross-built with g++-aarch64-linux-gnu: the DSP, parameter,
# processor and controller tests, the same black-box tests as on x86-64
# (the CLAP, LV2 and Audio Unit modules' among them, the Audio Unit's test
# module driven as Apple's validator drives it and its renders against the
# arm64 VST 3 bundle's) and the modules' export, dependency and
# no-fused-arithmetic checks, all run under qemu; then the arm64 module renders one automated script to the same
# bytes as the x86-64 module of the native suite's tree.
source "$(dirname "$0")/../lib.sh"
source "$GS_ROOT/scripts/cross.sh"
gs_need_packages g++-aarch64-linux-gnu qemu-user-static

gs_configure linux-arm64 || exit 1
gs_build linux-arm64 || exit 1
# Each format's tests must be in the tree, not left out by its CMake.
for format in Clap Au; do
  ctest --test-dir "$GS_OUT/linux-arm64" -N -R "^$format" | grep -q '^ *Test *#' ||
    { echo "FAIL: the linux-arm64 tree has no tests of ${format}*"; exit 1; }
done
gs_ctest linux-arm64 || exit 1

gs_configure native || exit 1
gs_render_automated native "$GS_OUT/render-linux.f32" || exit 1
gs_render_automated linux-arm64 "$GS_OUT/render-linux-arm64.f32" "${GS_QEMU_ARM64[@]}" || exit 1
gs_same_render "Linux arm64" "$GS_OUT/render-linux.f32" "$GS_OUT/render-linux-arm64.f32"
