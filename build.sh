#!/usr/bin/env bash
# Builds the plug-in bundles (Linux x86-64; Linux arm64, Windows and macOS
# when their toolchains are there, saying which it skipped and why),
# installs the Linux bundle and the factory presets where hosts look
# (~/.vst3, ~/.vst3/presets/) and the CLAP module where CLAP hosts look
# (~/.clap), and renders the demo through the installed bundle; ends with
# the release archive in out/dist.
set -eu
source "$(dirname "$0")/scripts/lib.sh"
source "$GS_ROOT/scripts/cross.sh"
mkdir -p "$GS_OUT"
gs_install_packages || echo "(continuing with what is installed)"

gs_configure release
gs_build release
cmake --install "$GS_OUT/release" --component bundle
cmake --install "$GS_OUT/release" --component presets
cmake --install "$GS_OUT/release" --component clap
# The LV2 bundle goes beside them, into ~/.lv2, when lv2-dev was there to build it.
if [ -d "$GS_OUT/release/gs_example_fx_cab.lv2" ]; then echo "LV2 bundle: $HOME/.lv2/gs_example_fx_cab.lv2"; fi

if command -v x86_64-w64-mingw32-g++-win32 >/dev/null; then
  # The build runs gs_moduleinfo under wine, in this tree's own prefix
  # (the toolchain's): made here first, quietly.
  if [ -x /usr/lib/wine/wine64 ]; then gs_wine_prefix "${WINEPREFIX:-$GS_OUT/windows/wineprefix}"; fi
  gs_configure windows
  gs_build windows
  echo "Windows bundle: $GS_OUT/windows/gs_example_fx_cab.vst3"
  echo "Windows CLAP module: $GS_OUT/windows/gs_example_fx_cab.clap"
else
  echo "skipped the Windows bundle: no x86_64-w64-mingw32-g++-win32 (Debian g++-mingw-w64-x86-64)"
fi

if ! command -v aarch64-linux-gnu-g++ >/dev/null; then
  echo "skipped the Linux arm64 bundle: no aarch64-linux-gnu-g++ (Debian g++-aarch64-linux-gnu)"
else
  # Without qemu its moduleinfo.json comes from the x86-64 module, whose
  # factory answers the same.
  gs_configure linux-arm64-release \
    -DGS_MODULEINFO_JSON="$GS_OUT/release/gs_example_fx_cab.vst3/Contents/Resources/moduleinfo.json" \
    -DGS_LV2_TTL_DIR="$GS_OUT/release/gs_example_fx_cab.lv2"
  gs_build linux-arm64-release
  echo "Linux arm64 bundle: $GS_OUT/linux-arm64-release/gs_example_fx_cab.vst3"
fi

missing=$(gs_macos_missing)
zig=0
[ -n "$missing" ] || gs_zig_install || zig=$?
if [ -n "$missing" ]; then
  echo "skipped the macOS bundle: no $missing (Debian lld-14, llvm-14, npm)"
elif [ "$zig" = 2 ]; then
  echo "skipped the macOS bundle: npm could not install $GS_ZIG_PACKAGE@$GS_ZIG_VERSION ($(gs_zig_why); its log: $GS_ZIG_DIR/npm.log)"
elif [ "$zig" != 0 ]; then
  echo "skipped the macOS bundle: no Zig $GS_ZIG_VERSION"
else
  gs_macos_build macos-release \
    -DGS_MODULEINFO_JSON="$GS_OUT/release/gs_example_fx_cab.vst3/Contents/Resources/moduleinfo.json"
  gs_macos_release
  echo "macOS bundle (universal, x86_64 and arm64): $GS_OUT/macos/gs_example_fx_cab.vst3"
  echo "macOS CLAP bundle: $GS_OUT/macos/gs_example_fx_cab.clap"
  echo "macOS Audio Unit: $GS_OUT/macos/gs_example_fx_cab.component"
fi

# The demo riff and the response picture, both made through the installed
# bundle as a host loads it.
tools=$GS_OUT/release/tools
installed=$HOME/.vst3/gs_example_fx_cab.vst3
if [ -x "$tools/gs_render" ]; then
  "$tools/gs_render" --bundle "$installed" -o "$GS_OUT/demo.wav"
  echo "demo: $GS_OUT/demo.wav"
else
  echo "no render tool (it needs libsndfile1-dev): no demo"
fi
if [ -x "$tools/gs_response" ]; then
  if "$tools/gs_response" --bundle "$installed" -o "$GS_OUT/response.png"; then
    echo "response: $GS_OUT/response.png"
  else
    echo "the response plot failed (it needs gnuplot)"
  fi
else
  echo "no response tool (it needs libsndfile1-dev and libfftw3-dev): no response picture"
fi

# The release archive from every bundle built above (scripts/dist.sh).
"$GS_ROOT/scripts/dist.sh"
