#!/usr/bin/env bash
# Merges what the platform builds made into one release archive,
#   out/dist/gs_example_fx_cab-VERSION.zip, and beside it SHA256SUMS.
# The pieces are the lines of scripts/dist/contents.txt; a piece whose build
# was skipped stays out, and the archive is then named ...-VERSION-partial.zip
# and its README.txt names what is missing.  ./build.sh runs this at its end;
# run alone, it first brings every build tree it takes from up to date.
#
# The archive is reproducible: its times are the commit's (SOURCE_DATE_EPOCH,
# from git unless set), its entries sorted, its modes fixed, and it records
# no owner, no extra times and no folders of its own.
set -eu
source "$(dirname "$0")/lib.sh"
source "$GS_ROOT/scripts/cross.sh"
source "$GS_ROOT/scripts/dist/pieces.sh"
dist_dir=$GS_ROOT/scripts/dist
product=gs_example_fx_cab
fail() { echo "dist: $*" >&2; exit 1; }
command -v zip >/dev/null || fail "needs zip (sudo apt-get install -y zip)"

release=$GS_OUT/release
[ -f "$release/CMakeCache.txt" ] || fail "no build tree $release: run ./build.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $release/CMakeCache.txt"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$GS_ROOT" log -1 --format=%ct 2>/dev/null) ||
    fail "no commit to take the archive's time from: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

# The pieces: "name platform tree from to" per line, comments dropped.
pieces() {
  grep -v -E '^\s*(#|$)' "$dist_dir/contents.txt" | while read -r name platform tree from to; do
    echo "$name $platform $tree $from ${to:-$from}"
  done
}

# Every tree a piece comes from, brought up to date, so that nothing stale
# from an earlier build goes in; a tree that was never configured is a
# skipped build.
for tree in $(pieces | awk '{print $3}' | sort -u); do
  [ -f "$GS_OUT/$tree/CMakeCache.txt" ] && { gs_build "$tree" >/dev/null || fail "the build tree $tree fails to build"; }
done
# The universal macOS bundle is made from two trees of its own.
if [ -f "$GS_OUT/macos-release-x86_64/CMakeCache.txt" ] && [ -f "$GS_OUT/macos-release-arm64/CMakeCache.txt" ]; then
  gs_macos_release >/dev/null || fail "the macOS release trees fail to build"
fi

# A piece is in when all its paths are there: files, or folders with files.
declare -A missing=()
while read -r name platform tree from to; do
  [ -n "$(find "$GS_OUT/$tree/$from" -type f -print -quit 2>/dev/null)" ] || missing[$name]="not built (no $tree/$from)"
done < <(pieces)
included=() skipped=() platforms=()
for name in $(pieces | awk '{print $1}' | awk '!seen[$0]++'); do
  if [ -n "${missing[$name]:-}" ]; then
    skipped+=("$name: ${missing[$name]}")
  else
    included+=("$name")
  fi
done
while read -r name platform tree from to; do
  if [ "$platform" = all ] && [ -n "${missing[$name]:-}" ]; then fail "$name is needed: ${missing[$name]}"; fi
done < <(pieces)

# Every module's factory answers the same: the trees' moduleinfo.json files
# agree.  The VST 3 factory's classes carry their own version, not the
# archive's.
info=$release/$product.vst3/Contents/Resources/moduleinfo.json
vst3_version=$(gs_identity Vst3Version)
grep -q "\"Version\": \"$vst3_version\"" "$info" || fail "$info does not give the VST 3 class version $vst3_version"
for tree in $(pieces | awk '{print $3}' | sort -u); do
  other=$GS_OUT/$tree/$product.vst3/Contents/Resources/moduleinfo.json
  [ ! -f "$other" ] || cmp -s "$info" "$other" || fail "$tree's moduleinfo.json differs from release's"
done

# The systems of the included pieces of one format, joined by commas.
systems_of() { for piece in "${included[@]}"; do [[ $piece == "$1"-* ]] && piece_system "$piece"; done | grep . | paste -sd, - | sed 's/,/, /g'; }
# entry NAME TEXT: a folder or file of the archive, and below it what it is for.
entry() { echo "  $1"; fold -s -w 70 <<<"$2" | sed 's/ *$//; s/^/      /'; }
readme_entries() {
  local vst3 clap lv2 au
  vst3=$(systems_of vst3) clap=$(systems_of clap) lv2=$(systems_of lv2) au=$(systems_of au)
  [ -z "$vst3" ] || entry "$product.vst3" \
    "the VST 3 plug-in for $vst3, in one folder: copy the whole folder into your VST 3 folder."
  [ -z "$clap" ] || entry "CLAP/" \
    "the CLAP plug-ins for $clap, the mono one and \"Grindstave cab simulator example (stereo)\" in one module per system, in a folder of its own (on Linux and Windows the module is a file, on macOS a bundle folder): copy the one for your computer into your CLAP folder."
  [ -z "$lv2" ] || entry "LV2/" \
    "the LV2 plug-ins for $lv2, the mono one and \"Grindstave cab simulator example (stereo)\" in one bundle folder per system, with the factory presets built in: copy the one for your computer into your LV2 folder."
  [ -z "$au" ] || entry "AudioUnit/" \
    "the Audio Unit for $au, for Logic Pro and GarageBand, one bundle folder for mono and stereo tracks, in a folder of its own: copy it into your Components folder."
  [ ! -d "$top/Presets" ] || entry "Presets/" \
    "the factory presets as .vstpreset files, for VST 3 hosts: copy them into your preset folder."
  [ ! -d "$top/Manual" ] || entry "Manual/" \
    "the manual (manual.md, Markdown: plain text with a few marks, which a Markdown viewer shows with its tables and pictures), with a picture of each preset's sound in images/."
  entry "INSTALL-*.txt" "how to install, upgrade and uninstall, one note per system."
  entry "LICENSE, CHANGELOG.md" "the licence (MIT) and what changed from version to version."
}

name=$product-$version
[ ${#skipped[@]} = 0 ] || name=$name-partial
stage=$GS_OUT/dist/.stage
top=$stage/$product-$version
rm -rf "$stage" && mkdir -p "$top"
while read -r piece platform tree from to; do
  [[ " ${included[*]} " == *" $piece "* ]] || continue
  mkdir -p "$(dirname "$top/$to")"
  cp -R "$GS_OUT/$tree/$from" "$top/$to"
  [ "$platform" = all ] || [[ " ${platforms[*]} " == *" $platform "* ]] || platforms+=("$platform")
done < <(pieces)
cp "$GS_ROOT/LICENSE" "$GS_ROOT/CHANGELOG.md" "$top/"

# One install note per platform in the archive; its lines marked [NAME] stay
# (unmarked) when the piece NAME is in and go when it is not.
keep=$(printf '%s\n' "${included[@]}")
for platform in "${platforms[@]}"; do
  awk -v keep="$keep" -v version="$version" '
    BEGIN { n = split(keep, k, "\n"); for (i = 1; i <= n; i++) in_archive[k[i]] = 1 }
    { gsub(/@VERSION@/, version) }
    /^\[[^]]*\]/ { piece = substr($0, 2, index($0, "]") - 2); if (!(piece in in_archive)) next
                   $0 = substr($0, index($0, "]") + 2) }
    { print }' "$dist_dir/INSTALL-$platform.txt" >"$top/INSTALL-$platform.txt"
done
{
  echo "Grindstave cab simulator example $version, a loudspeaker-cabinet simulator"
  echo "plug-in by Velmarix, for guitar, bass and anything else that should sound"
  echo "as if it came out of a speaker cabinet."
  echo
  echo "Start with the install note for your computer: $(cd "$top" && ls INSTALL-*.txt | paste -sd " ")."
  echo "Each tells how to install, upgrade and uninstall the plug-in.  The manual,"
  echo "Manual/manual.md, says what the controls do and what each preset sounds like."
  echo "The tools gs_render and gs_response that the manual names come with the"
  echo "plug-in's source code, not with this archive."
  echo
  echo "In this folder:"
  echo
  readme_entries
  if [ ${#skipped[@]} != 0 ]; then
    echo
    echo "This archive lacks (their builds were skipped):"
    for piece in $(printf '%s\n' "${skipped[@]}" | sed 's/:.*//'); do echo "  $(piece_for_people "$piece")"; done
  fi
} >"$top/README.txt"

# Fixed modes and times, sorted entries, no owners, no extra fields.
chmod -R u+rwX,go+rX,go-w "$stage"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$GS_OUT/dist"
rm -f "$GS_OUT/dist/$product"-*.zip "$GS_OUT/dist/SHA256SUMS"
(cd "$stage" && find "$product-$version" -type f | LC_ALL=C sort |
  TZ=UTC zip -X -D -q -@ "$GS_OUT/dist/$name.zip")
(cd "$GS_OUT/dist" && sha256sum "$name.zip" >SHA256SUMS)
rm -rf "$stage"

echo "archive: $GS_OUT/dist/$name.zip"
cat "$GS_OUT/dist/SHA256SUMS"
[ ${#skipped[@]} = 0 ] || printf 'not in the archive: %s\n' "${skipped[@]}"
