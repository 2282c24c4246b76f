#!/usr/bin/env bash
# scripts/dist-check.sh DIST_DIR: takes the archive in DIST_DIR as a user
# gets it (SHA256SUMS and the zip it names), unpacks it into a fresh folder
# and checks every piece of scripts/dist/contents.txt that it holds: each
# module loaded from there through its entry points, its factory asked for
# moduleinfo.json (which must be the archive's), and one automated render,
# which must equal the build tree's to the byte; each Linux module needs only
# the libraries and glibc versions that the build's checks allow.  A piece
# the archive lacks must be named as missing by its README.txt and its
# -partial name.
#
# The host programs and the presets to compare with come from the test build
# trees (native, windows-test, linux-arm64, ...), whose processor_blackbox_test,
# gs_moduleinfo and (native) gs_render, gs_factory_presets_files and
# gs_manual_files must be built; the arm64 ones run under qemu.  Nothing runs the macOS module here:
# its parts of the bundle are read (tests/macos/check_bundle.sh).
set -u
source "$(dirname "$0")/lib.sh"
source "$GS_ROOT/scripts/cross.sh"
source "$GS_ROOT/scripts/dist/pieces.sh"
dist=$(cd "${1:?usage: dist-check.sh DIST_DIR}" && pwd)
product=gs_example_fx_cab
render_test=BlackBoxProcessor.AutomatedRenderEqualsTheDspDrivenDirectly
fail() { echo "dist-check: $*"; exit 1; }

[ -f "$dist/SHA256SUMS" ] || fail "no SHA256SUMS in $dist"
[ "$(wc -l <"$dist/SHA256SUMS")" = 1 ] || fail "SHA256SUMS names more than one file"
zip=$(awk '{print $2}' "$dist/SHA256SUMS")
(cd "$dist" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1) || fail "wrong checksum: $zip is not what SHA256SUMS says"
[[ $zip =~ ^$product-([0-9.]+)(-partial)?\.zip$ ]] || fail "$zip is not named $product-VERSION.zip"
version=${BASH_REMATCH[1]} partial=${BASH_REMATCH[2]}

work=$(mktemp -d "${TMPDIR:-/tmp}/gs-dist-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$dist/$zip" -d "$work" || fail "$zip does not unpack"
top=$work/$product-$version
bundle=$top/$product.vst3
[ -d "$top" ] && [ "$(ls "$work")" = "$product-$version" ] || fail "$zip does not hold the one folder $product-$version"
cmp -s "$top/LICENSE" "$GS_ROOT/LICENSE" || fail "$zip lacks the LICENSE"
[ -f "$top/README.txt" ] || fail "$zip lacks its README.txt"
# The changelog's top entry is this archive's version, so that what it lists
# first is what the archive holds.
[ -f "$top/CHANGELOG.md" ] || fail "$zip lacks its CHANGELOG.md"
entry=$(grep -m 1 '^## ' "$top/CHANGELOG.md" | sed -n 's/^## \[\([^]]*\)\].*/\1/p')
[ "$entry" = "$version" ] ||
  fail "CHANGELOG.md: its top entry is [${entry:-no version}], not the archive's version $version"
info=$bundle/Contents/Resources/moduleinfo.json

# The one automated render of the build tree's own module, the reference.
native=$GS_OUT/native
GS_BUNDLE_DIR=$native/$product.vst3 GS_RENDER_OUT=$work/reference.f32 \
  "$native/tests/vst3/processor_blackbox_test" --gtest_filter=$render_test >"$work/log" 2>&1 ||
  fail "no reference render from $native: $(tail -n 3 "$work/log")"

# check_elf LABEL FILE: a Linux module of the archive needs no library and
# no glibc version beyond what the build's own checks allow.  A file that is
# no ELF object at all is left to the loader, which refuses it.
check_elf() {
  readelf -h "$2" >/dev/null 2>&1 || return 0
  bash "$GS_ROOT/tests/host/check_module.sh" needed-elf readelf nm "$2" >"$work/log" 2>&1 ||
    fail "$1: $(grep FAIL "$work/log")"
}

# check_module LABEL MODULEINFO_PROGRAM RENDER_PROGRAM [LAUNCHER...]: the
# factory's moduleinfo.json and the render, each through the unpacked bundle.
check_module() {
  local label=$1 moduleinfo=$2 render=$3
  shift 3
  "$@" "$moduleinfo" "$bundle" "$work/$label.json" </dev/null >"$work/log" 2>&1 ||
    fail "$label: the module does not load: $(tail -n 3 "$work/log")"
  cmp -s "$work/$label.json" "$info" || fail "$label: the factory answers other than the archive's moduleinfo.json"
  GS_BUNDLE_DIR=$bundle GS_RENDER_OUT=$work/$label.f32 "$@" "$render" --gtest_filter=$render_test \
    </dev/null >"$work/log" 2>&1 || fail "$label: the automated render fails: $(tail -n 3 "$work/log")"
  cmp -s "$work/$label.f32" "$work/reference.f32" || fail "$label: the automated render differs from the build tree's"
  echo "$label: factory and automated render as in the build tree"
}

# check_clap LABEL FOLDER TEST_PROGRAM [LAUNCHER...]: the unpacked CLAP
# module renders the automated script to the bytes of the unpacked VST 3
# bundle and takes its state.
check_clap() {
  local label=$1 module=$top/$2/$product.clap program=$3
  [ -f "$module" ] || fail "$label: no $2/$product.clap"
  [[ $2 == *-win ]] || check_elf "$label" "$module"
  shift 3
  GS_BUNDLE_DIR=$bundle GS_CLAP_MODULE=$module "$@" "$program" </dev/null >"$work/log" 2>&1 ||
    fail "$label: the CLAP module does not render as the VST 3 bundle: $(tail -n 3 "$work/log")"
  echo "$label: automated render as the VST 3 bundle's"
}

# check_lv2 LABEL FOLDER TEST_PROGRAM [LAUNCHER...]: the unpacked LV2
# bundle holds the build tree's description, and its module renders as the
# unpacked VST 3 bundle.
check_lv2() {
  local label=$1 folder=$2/$product.lv2 program=$3 f
  local lv2=$top/$folder
  shift 3
  for f in manifest.ttl $product.ttl ${product}_stereo.ttl presets.ttl; do
    cmp -s "$lv2/$f" "$GS_OUT/release/$product.lv2/$f" || fail "$label: $folder/$f is not the build's"
  done
  check_elf "$label" "$lv2/$product.so"
  GS_BUNDLE_DIR=$bundle GS_LV2_BUNDLE_DIR=$lv2 "$@" "$program" --gtest_filter='*Lv2MatchesVst3*' </dev/null \
    >"$work/log" 2>&1 || fail "$label: the LV2 module does not render as the VST 3 bundle: $(tail -n 3 "$work/log")"
  echo "$label: renders as the VST 3 bundle"
}

check_piece() {
  case $1 in
  vst3-resources)
    [ -f "$info" ] || fail "vst3-resources: no moduleinfo.json"
    # The VST 3 factory's classes carry their own version, not the archive's.
    local vst3_version
    vst3_version=$(gs_identity Vst3Version)
    grep -q "\"Version\": \"$vst3_version\"" "$info" ||
      fail "vst3-resources: moduleinfo.json does not give $vst3_version"
    ;;
  manual)
    # The build tree's manual, and every picture it shows.
    local picture
    cmp -s "$top/Manual/manual.md" "$native/manual/manual.md" || fail "manual: Manual/manual.md is not the build tree's"
    for picture in $(grep -o '(images/[^)]*\.png)' "$top/Manual/manual.md" | tr -d '()'); do
      cmp -s "$top/Manual/$picture" "$native/manual/$picture" || fail "manual: Manual/$picture is not the build tree's"
    done
    echo "manual: as in the build tree, with its pictures"
    ;;
  presets)
    # The build tree's presets, each of the processor's class.
    local preset n=0 cid
    cid=$(grep -m 1 '"CID"' "$info" | sed 's/.*"CID": "\([0-9A-F]*\)".*/\1/')
    for preset in "$top"/Presets/*.vstpreset; do
      [ -f "$preset" ] || continue
      cmp -s "$preset" "$native/presets/${preset##*/}" || fail "presets: ${preset##*/} is not the build tree's"
      [ "$(head -c 4 "$preset")$(tail -c +9 "$preset" | head -c 32)" = "VST3$cid" ] ||
        fail "presets: ${preset##*/} is not a preset of the processor $cid"
      # Taken by the archive's Linux module as by the build tree's.
      "$native/tools/gs_render" --bundle "$bundle" --preset "$preset" -o "$work/preset.wav" >"$work/log" 2>&1 &&
        "$native/tools/gs_render" --bundle "$native/$product.vst3" --preset "$preset" -o "$work/want.wav" \
          >>"$work/log" 2>&1 && cmp -s "$work/preset.wav" "$work/want.wav" ||
        fail "presets: ${preset##*/} does not render through the archive's module as through the build tree's: $(tail -n 1 "$work/log")"
      n=$((n + 1))
    done
    [ "$n" != 0 ] && [ "$n" = "$(ls "$native/presets" | wc -l)" ] || fail "presets: $n presets, not the build tree's"
    echo "presets: $n, as in the build tree, each of the processor's class and rendering as there"
    ;;
  vst3-linux-x86_64)
    check_elf "$1" "$bundle/Contents/x86_64-linux/$product.so"
    check_module "$1" "$native/tools/moduleinfo/gs_moduleinfo" "$native/tests/vst3/processor_blackbox_test"
    ;;
  vst3-windows-x86_64)
    local tree=$GS_OUT/windows-test
    check_module "$1" "$tree/tools/moduleinfo/gs_moduleinfo.exe" "$tree/tests/vst3/processor_blackbox_test.exe" \
      "$gs_wine"
    ;;
  clap-linux-x86_64)
    check_clap "$1" CLAP/x86_64-linux "$native/tests/clap/clap_same_bits_test"
    ;;
  clap-windows-x86_64)
    check_clap "$1" CLAP/x86_64-win "$GS_OUT/windows-test/tests/clap/clap_same_bits_test.exe" "$gs_wine"
    ;;
  lv2-linux-x86_64)
    check_lv2 "$1" LV2/x86_64-linux "$native/tests/lv2/gs_lv2_blackbox_test"
    ;;
  vst3-linux-aarch64)
    local tree=$GS_OUT/linux-arm64
    check_elf "$1" "$bundle/Contents/aarch64-linux/$product.so"
    check_module "$1" "$tree/tools/moduleinfo/gs_moduleinfo" "$tree/tests/vst3/processor_blackbox_test" \
      "${GS_QEMU_ARM64[@]}"
    ;;
  lv2-linux-aarch64)
    check_lv2 "$1" LV2/aarch64-linux "$GS_OUT/linux-arm64/tests/lv2/gs_lv2_blackbox_test" "${GS_QEMU_ARM64[@]}"
    ;;
  vst3-macos)
    gs_macos_check "$bundle" "$info" >"$work/log" || fail "vst3-macos: $(grep FAIL "$work/log" | head -n 3)"
    echo "$1: universal executable, Info.plist and PkgInfo as built"
    ;;
  clap-linux-aarch64)
    check_clap "$1" CLAP/aarch64-linux "$GS_OUT/linux-arm64/tests/clap/clap_same_bits_test" "${GS_QEMU_ARM64[@]}"
    ;;
  clap-macos)
    gs_macos_check_clap "$top/CLAP/macOS/$product.clap" >"$work/log" ||
      fail "clap-macos: $(grep FAIL "$work/log" | head -n 3)"
    echo "$1: universal executable, Info.plist and PkgInfo as built"
    ;;
  au-macos)
    gs_macos_check_component "$top/AudioUnit/macOS/$product.component" >"$work/log" ||
      fail "au-macos: $(grep FAIL "$work/log" | head -n 3)"
    # The bundle as built, file for file: the check above reads its parts,
    # this leaves nothing of it unread.
    diff -r -q "$GS_OUT/macos/$product.component" "$top/AudioUnit/macOS/$product.component" >"$work/log" ||
      fail "au-macos: the bundle is not the build's: $(head -n 3 "$work/log")"
    echo "$1: universal executable, Info.plist with its AudioComponents entry and PkgInfo as built"
    ;;
  *) fail "no check for the piece $1" ;;
  esac
}

# A piece is in when its paths are; one that is not must be named, in the
# README's words, among what the archive lacks, and the archive named partial.
lacks=$(sed -n '/^This archive lacks/,$p' "$top/README.txt")
[ -z "$partial" ] || [ -n "$lacks" ] || fail "$zip is named partial but its README names nothing missing"
[ -n "$partial" ] || [ -z "$lacks" ] || fail "its README names missing pieces but $zip is not named partial"
in_archive=" "
while read -r name platform tree from to; do
  if [ -e "$top/${to:-$from}" ]; then
    [[ $in_archive == *" $name "* ]] || in_archive+="$name "
  else
    grep -q -F "  $(piece_for_people "$name")" <<<"$lacks" ||
      fail "$name: the archive lacks ${to:-$from}, and its README does not say so"
  fi
done < <(grep -v -E '^\s*(#|$)' "$GS_ROOT/scripts/dist/contents.txt")
for name in $in_archive; do
  ! grep -q -F "  $(piece_for_people "$name")" <<<"$lacks" || fail "$name is in the archive, but its README says it lacks it"
done
# The README speaks of folders, not of pieces: no piece's name ("clap-macos")
# stands in it.
while read -r name _; do
  [[ $name == *-* ]] || continue
  ! grep -q -w -F -- "$name" "$top/README.txt" || fail "its README.txt names the piece $name"
done < <(grep -v -E '^\s*(#|$)' "$GS_ROOT/scripts/dist/contents.txt")
# The Windows note's commands, read against the archive's layout.
if [ -f "$top/INSTALL-Windows.txt" ]; then
  bash "$GS_ROOT/scripts/dist/check-windows-note.sh" "$top/INSTALL-Windows.txt" "$top" >"$work/log" ||
    fail "$(grep FAIL "$work/log" | head -n 3)"
  cat "$work/log"
fi
if [[ $in_archive == *" vst3-windows-x86_64 "* || $in_archive == *" clap-windows-x86_64 "* ]]; then
  gs_wine_session
  trap '"$gs_wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
fi
for name in $in_archive; do check_piece "$name"; done
[ -z "$partial" ] || echo "partial archive, lacking: $(sed 1d <<<"$lacks" | sed "s/^  //" | paste -sd ";" - | sed "s/;/; /g")"
echo "dist-check: $zip passes"
