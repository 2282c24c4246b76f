# The macOS bundles, built here: Zig (from npm, pinned) compiles, ld64.lld-14
# links, one tree per architecture, and llvm-lipo-14 joins the two
# executables into one universal file.  Nothing of it can run here, so the
# checks read the built files (tests/macos/check_bundle.sh): slices, file
# type, minimum version, exports, libraries and their versions, every
# imported name against its library's stub, code signature, Info.plist,
# PkgInfo, and moduleinfo.json against what the Linux module's factory
# answers; for the Audio Unit also its AudioComponents entry against the
# identity.  Then the same checks must fail on planted faults.
source "$(dirname "$0")/../lib.sh"
source "$GS_ROOT/scripts/cross.sh"
gs_need_packages lld-14 llvm-14 npm libxml2-utils
gs_need_zig

# What the Linux module's own factory answers, asked afresh.
gs_configure native || exit 1
gs_build native --target gs_moduleinfo_json || exit 1
linux_moduleinfo=$GS_OUT/macos-linux-moduleinfo.json
"$GS_OUT/native/tools/moduleinfo/gs_moduleinfo" "$GS_OUT/native/gs_example_fx_cab.vst3" "$linux_moduleinfo" || exit 1

gs_macos_build macos-test \
  -DGS_MODULEINFO_JSON="$GS_OUT/native/gs_example_fx_cab.vst3/Contents/Resources/moduleinfo.json" || exit 1
bundle=$GS_OUT/macos-test/gs_example_fx_cab.vst3
gs_macos_universal "$bundle" "$GS_OUT/macos-test-x86_64/gs_example_fx_cab.vst3" \
  "$GS_OUT/macos-test-arm64/gs_example_fx_cab.vst3" || exit 1

gs_macos_check "$bundle" "$linux_moduleinfo" || exit 1
gs_macos_expect "$linux_moduleinfo"
bash "$GS_ROOT/tests/macos/planted_faults.sh" "$GS_OUT/macos-test/planted" "$bundle" \
  "$GS_OUT/macos-test-x86_64" "$GS_OUT/macos-test-arm64" "${gs_macos_expected[@]}" || exit 1

# The CLAP bundle of the same trees, made universal and read the same way.
clap=$GS_OUT/macos-test/gs_example_fx_cab.clap
gs_macos_universal "$clap" "$GS_OUT/macos-test-x86_64/gs_example_fx_cab.clap" \
  "$GS_OUT/macos-test-arm64/gs_example_fx_cab.clap" || exit 1
gs_macos_check_clap "$clap" || exit 1

# The Audio Unit's bundle of the same trees, and its own planted faults.
component=$GS_OUT/macos-test/gs_example_fx_cab.component
gs_macos_universal "$component" "$GS_OUT/macos-test-x86_64/gs_example_fx_cab.component" \
  "$GS_OUT/macos-test-arm64/gs_example_fx_cab.component" || exit 1
gs_macos_check_component "$component" || exit 1
gs_macos_expect_component
bash "$GS_ROOT/tests/macos/planted_faults.sh" "$GS_OUT/macos-test/planted-component" "$component" \
  "$GS_OUT/macos-test-x86_64" "$GS_OUT/macos-test-arm64" "${gs_macos_expected_component[@]}"
