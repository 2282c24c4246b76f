# The release archive as a user gets it: ./build.sh makes it (with a HOME
# of its own, so that nothing is installed for whoever runs the suites),
# scripts/dist-check.sh unpacks it into a fresh folder and loads every
# module in it, and each planted fault below must make that check fail for
# its own reason.
source "$(dirname "$0")/../lib.sh"
source "$GS_ROOT/scripts/cross.sh"
gs_need_packages zip unzip
work=$GS_OUT/archive
rm -rf "$work" && mkdir -p "$work/home"
fail() { echo "FAIL: $*"; exit 1; }

HOME=$work/home "$GS_ROOT/build.sh" >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "./build.sh"; }
grep -A 20 '^archive:' "$work/build.log"

# The host programs that load the unpacked modules, and the presets and the
# manual to compare.
gs_configure native || exit 1
gs_build native --target processor_blackbox_test gs_moduleinfo gs_render gs_factory_presets_files gs_manual_files \
  clap_same_bits_test gs_lv2_blackbox_test gs_planted_newer_glibc >/dev/null || exit 1
# What the archive holds: a partial one (a build skipped for want of its
# toolchain) is checked for what it has.
listing=$(unzip -Z1 "$GS_OUT"/dist/*.zip) || fail "cannot list the archive"
holds() { grep -q -F -- "$1" <<<"$listing"; }
windows=
holds /x86_64-win/ && windows=yes
if [ -n "$windows" ]; then
  gs_configure windows-test || exit 1
  gs_build windows-test --target processor_blackbox_test gs_moduleinfo clap_same_bits_test >/dev/null || exit 1
fi

if holds /aarch64-linux/; then
  gs_configure linux-arm64 || exit 1
  gs_build linux-arm64 --target processor_blackbox_test gs_moduleinfo clap_same_bits_test gs_lv2_blackbox_test \
    >/dev/null || exit 1
fi

check() { bash "$GS_ROOT/scripts/dist-check.sh" "$1"; }
check "$GS_OUT/dist" || fail "the archive"

# Planted faults: what | what the check must say | the change, made in a
# copy of out/dist ($zip is the archive's name there; resum rewrites
# SHA256SUMS, so that the check gets past the checksum to the fault).
resum() { sha256sum "$zip" >SHA256SUMS; }
# replace PATH FILE: the archive's PATH (below its one folder) is now FILE.
replace() {
  local top=${zip%-partial.zip}
  top=${top%.zip}
  mkdir -p "stage/$top/$(dirname "$1")" && cp "$2" "stage/$top/$1" && (cd stage && zip -q "../$zip" "$top/$1")
}
# A fault in a module the archive does not hold is not planted; the check
# already requires its README to name the module as missing.
while IFS='|' read -r what expect change; do
  lacks=
  case $what in
    *macOS*) holds /Contents/MacOS/ || lacks=macOS ;;
    *Windows*) [ -n "$windows" ] || lacks=Windows ;;
    *arm64*) holds /aarch64-linux/ || lacks="Linux arm64" ;;
  esac
  if [ -n "$lacks" ]; then
    echo "not planted: $what (the archive has no $lacks module)"
    continue
  fi
  rm -rf "$work/fault" && cp -r "$GS_OUT/dist" "$work/fault"
  (cd "$work/fault" && zip=$(awk '{print $2}' SHA256SUMS) && eval "$change") || fail "planting: $what"
  out=$(check "$work/fault") && fail "planted fault passed the check: $what"
  [[ $out == *"$expect"* ]] || fail "planted fault ($what) failed for another reason: $out"
  echo "planted fault caught: $what: ${out##*$'\n'}"
done <<'EOF'
a wrong checksum|wrong checksum|sed -i 's/^[0-9a-f]*/0000000000000000000000000000000000000000000000000000000000000000/' SHA256SUMS
a changed byte in the archive|wrong checksum|printf x >>"$zip"
no Linux module|vst3-linux-x86_64: the archive lacks|zip -q -d "$zip" '*/x86_64-linux/*' && resum
no Windows module|vst3-windows-x86_64: the archive lacks|zip -q -d "$zip" '*/x86_64-win/*' && resum
no Linux arm64 module|vst3-linux-aarch64: the archive lacks|zip -q -d "$zip" '*/Contents/aarch64-linux/*' && resum
an x86-64 module as the arm64 LV2 one|lv2-linux-aarch64: the LV2 module does not render|replace LV2/aarch64-linux/gs_example_fx_cab.lv2/gs_example_fx_cab.so "$GS_OUT/release/gs_example_fx_cab.lv2/gs_example_fx_cab.so" && resum
no macOS Info.plist|vst3-macos: the archive lacks|zip -q -d "$zip" '*/Contents/Info.plist' && resum
a macOS module without its arm64 slice|vst3-macos: FAIL: slices differ|lipo=${GS_LIPO:-llvm-lipo-14} && unzip -q "$zip" '*/MacOS/*' -d stage && $lipo stage/*/*/Contents/MacOS/gs_example_fx_cab -extract x86_64 -output thin && replace gs_example_fx_cab.vst3/Contents/MacOS/gs_example_fx_cab thin && resum
a macOS Audio Unit without its Info.plist|au-macos: FAIL: no Contents/Info.plist|zip -q -d "$zip" '*/gs_example_fx_cab.component/Contents/Info.plist' && resum
a macOS Audio Unit with an x86-64 executable only|au-macos: FAIL: slices differ|lipo=${GS_LIPO:-llvm-lipo-14} && unzip -q "$zip" '*/gs_example_fx_cab.component/*' -d stage && $lipo stage/*/AudioUnit/macOS/gs_example_fx_cab.component/Contents/MacOS/gs_example_fx_cab -extract x86_64 -output thin && replace AudioUnit/macOS/gs_example_fx_cab.component/Contents/MacOS/gs_example_fx_cab thin && resum
no license|lacks the LICENSE|zip -q -d "$zip" '*/LICENSE' && resum
a Linux module that does not load|vst3-linux-x86_64: the module does not load|replace gs_example_fx_cab.vst3/Contents/x86_64-linux/gs_example_fx_cab.so "$GS_ROOT/LICENSE" && resum
a CLAP module that does not load|clap-linux-x86_64: the CLAP module does not render|replace CLAP/x86_64-linux/gs_example_fx_cab.clap "$GS_ROOT/LICENSE" && resum
an LV2 module that does not load|lv2-linux-x86_64: the LV2 module does not render|replace LV2/x86_64-linux/gs_example_fx_cab.lv2/gs_example_fx_cab.so "$GS_ROOT/LICENSE" && resum
an LV2 module asking for a newer glibc|lv2-linux-x86_64: FAIL: asks glibc for GLIBC_2.29|replace LV2/x86_64-linux/gs_example_fx_cab.lv2/gs_example_fx_cab.so "$GS_OUT/native/tests/vst3/libgs_planted_newer_glibc.so" && resum
an LV2 description not the build's|lv2-linux-x86_64: LV2/x86_64-linux/gs_example_fx_cab.lv2/gs_example_fx_cab.ttl is not the build's|sed 's/50.0/60.0/' "$GS_OUT/release/gs_example_fx_cab.lv2/gs_example_fx_cab.ttl" >lv2.ttl && replace LV2/x86_64-linux/gs_example_fx_cab.lv2/gs_example_fx_cab.ttl lv2.ttl && resum
a moduleinfo.json the factory does not give|the factory answers other than|sed 's/velmarix.example/velmarix.invalid/' "$GS_OUT/release/gs_example_fx_cab.vst3/Contents/Resources/moduleinfo.json" >info.json && replace gs_example_fx_cab.vst3/Contents/Resources/moduleinfo.json info.json && resum
a manual picture that is not the build tree's|manual: Manual/images/preset-telephone.png is not the build tree's|replace Manual/images/preset-telephone.png "$GS_ROOT/docs/response.png" && resum
a changelog opening with an entry not the archive's version|CHANGELOG.md: its top entry is [Unreleased], not the archive's version|sed '0,/^## \[/s/^## \[[^]]*\]/## [Unreleased]/' "$GS_ROOT/CHANGELOG.md" >changes.md && replace CHANGELOG.md changes.md && resum
a Windows install note copying from a relative path|INSTALL-Windows.txt: Copy-Item takes gs_example_fx_cab.vst3, a path that is neither absolute nor from $archive|unzip -q "$zip" '*/INSTALL-Windows.txt' -d stage && sed 's/"\$archive\\gs_example_fx_cab.vst3"/gs_example_fx_cab.vst3/' stage/*/INSTALL-Windows.txt >note.txt && replace INSTALL-Windows.txt note.txt && resum
a Windows install note copying into a folder it does not make|INSTALL-Windows.txt: Copy-Item copies into C:\Program Files\Common Files\CLAP, which no New-Item before it makes|unzip -q "$zip" '*/INSTALL-Windows.txt' -d stage && grep -v 'New-Item -ItemType Directory -Force "C:.Program Files.Common Files.CLAP"' stage/*/INSTALL-Windows.txt >note.txt && replace INSTALL-Windows.txt note.txt && resum
a preset that is not the build tree's|presets: Telephone.vstpreset is not the build tree's|replace Presets/Telephone.vstpreset "$GS_ROOT/LICENSE" && resum
EOF

# A skipped build is never silent: from the Linux x86-64 trees alone the
# archive is named partial, its README names what is missing (the Windows
# module among it), and it still passes the check.
skip=$work/skipped-windows
mkdir -p "$skip" && ln -s "$GS_OUT/release" "$skip/release" && ln -s "$GS_OUT/native" "$skip/native"
GS_OUT=$skip "$GS_ROOT/scripts/dist.sh" >"$skip.log" 2>&1 || { cat "$skip.log"; fail "dist.sh without the Windows tree"; }
[ -f "$skip/dist/$(awk '{print $2}' "$skip/dist/SHA256SUMS")" ] && ls "$skip"/dist/*-partial.zip >/dev/null ||
  fail "without the Windows tree the archive is not named partial: $(ls "$skip/dist")"
unzip -p "$skip"/dist/*.zip '*/README.txt' | sed -n '/^This archive lacks/,$p' | grep -q '^  the VST 3 plug-in for Windows (64-bit)$' ||
  fail "the partial archive's README does not name the Windows module"
unzip -p "$skip"/dist/*.zip '*/README.txt' | sed -n '/^This archive lacks/,$p' | grep -q '^  the Audio Unit for macOS (Intel and Apple silicon)$' ||
  fail "the partial archive's README does not name the Audio Unit"
out=$(GS_OUT=$skip check "$skip/dist") || fail "the partial archive: $out"
echo "$out" | tail -n 2
