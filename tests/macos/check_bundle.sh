#!/usr/bin/env bash
# Reads a built macOS bundle and checks what a Mac's loader and a host see:
#   check_bundle.sh BUNDLE EXECUTABLE IDENTIFIER VERSION MINIMUM MODULEINFO SYMBOL...
# - Contents/MacOS/EXECUTABLE is a universal file of exactly an x86_64 and
#   an arm64 slice; each slice is an MH_BUNDLE for macOS MINIMUM and later,
#   exports exactly SYMBOL..., links only /usr/lib/libSystem.B.dylib and
#   binds every imported symbol there, and has no fused multiply-add; the
#   arm64 slice carries its code signature (macOS refuses it without one).
# - Contents/Info.plist names EXECUTABLE, IDENTIFIER, package type BNDL,
#   VERSION as both versions, the signature ???? and MINIMUM.
# - Contents/PkgInfo holds BNDL????.
# - Contents/Resources/moduleinfo.json has the bytes of MODULEINFO (a path,
#   or - for a bundle without one).
# Every fault found is printed as a FAIL line; the exit status is 1 if any.
set -u
objdump=${LLVM_OBJDUMP:-llvm-objdump-14}
lipo=${LLVM_LIPO:-llvm-lipo-14}
here=$(cd "$(dirname "$0")" && pwd)

[ $# -ge 7 ] || { echo "usage: $0 BUNDLE EXECUTABLE IDENTIFIER VERSION MINIMUM MODULEINFO SYMBOL..." >&2; exit 2; }
bundle=$1 executable=$2 identifier=$3 version=$4 minimum=$5 moduleinfo=$6
shift 6
symbols=$(printf '%s\n' "$@" | sort)

faults=0
fail() {
  echo "FAIL: $*"
  faults=$((faults + 1))
}

# expect WHAT GOT WANT: two texts (sorted lists) must be equal.
expect() {
  [ "$2" = "$3" ] && return 0
  fail "$1 differ: expected [$(echo $3)], found [$(echo $2)]"
}

plist_string() {
  awk -v key="<key>$1</key>" 'index($0, key) { getline; if (match($0, /<string>[^<]*<\/string>/))
    print substr($0, RSTART + 8, RLENGTH - 17); exit }' "$bundle/Contents/Info.plist"
}

check_slice() {
  local arch=$1 file=$2 headers
  headers=$("$objdump" --macho --arch="$arch" --private-headers "$file") || { fail "$arch: unreadable slice"; return; }
  # The header's fifth column is the file type.
  expect "$arch: file types" "$(echo "$headers" | awk '$1 ~ /^MH_MAGIC/ { print $5 }')" BUNDLE
  expect "$arch: minimum macOS versions" \
    "$(echo "$headers" | awk '/cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; b = 0 }')" "$minimum"
  if [ "$arch" = arm64 ] && ! echo "$headers" | grep -q 'cmd LC_CODE_SIGNATURE'; then
    fail "$arch: no code signature (LC_CODE_SIGNATURE)"
  fi
  expect "$arch: exported symbols" \
    "$("$objdump" --macho --arch="$arch" --exports-trie "$file" | awk '$1 ~ /^0x/ { print $2 }' | sort)" "$symbols"
  expect "$arch: linked libraries" \
    "$("$objdump" --macho --arch="$arch" --dylibs-used "$file" | awk -F'\t' 'NF > 1 { sub(/ \(.*/, "", $2); print $2 }')" \
    /usr/lib/libSystem.B.dylib
  # Rows of the bind tables start with a segment name; the library is the
  # column before the symbol (flat-namespace for a symbol looked up anywhere).
  expect "$arch: libraries symbols are bound from" \
    "$("$objdump" --macho --arch="$arch" --bind --lazy-bind --weak-bind "$file" |
      awk '$1 ~ /^__/ { print ($NF == "(weak_import)" ? $(NF - 2) : $(NF - 1)) }' | sort -u)" libSystem
  bash "$here/../host/check_module.sh" no-fused "$objdump" "$file" --macho --arch="$arch" >/dev/null ||
    fail "$arch: fused multiply-add instructions"
}

exe=$bundle/Contents/MacOS/$executable
if [ ! -f "$exe" ]; then
  fail "no executable Contents/MacOS/$executable"
else
  expect "MacOS folder entries" "$(ls "$bundle/Contents/MacOS")" "$executable"
  "$lipo" -info "$exe" | grep -q '^Architectures in the fat file' || fail "not a universal file: $exe"
  expect "slices" "$("$lipo" -archs "$exe" | xargs -n1 | sort)" "$(printf 'arm64\nx86_64')"
  for arch in x86_64 arm64; do
    "$lipo" -archs "$exe" | grep -qw "$arch" && check_slice "$arch" "$exe"
  done
fi

if [ ! -f "$bundle/Contents/Info.plist" ]; then
  fail "no Contents/Info.plist"
else
  while read -r key want; do
    expect "Info.plist $key values" "$(plist_string "$key")" "$want"
  done <<EOF
CFBundleExecutable $executable
CFBundleIdentifier $identifier
CFBundlePackageType BNDL
CFBundleShortVersionString $version
CFBundleVersion $version
CFBundleSignature ????
LSMinimumSystemVersion $minimum
EOF
fi

expect "PkgInfo contents" "$(cat "$bundle/Contents/PkgInfo" 2>/dev/null)" 'BNDL????'
if [ "$moduleinfo" != - ] && ! cmp -s "$moduleinfo" "$bundle/Contents/Resources/moduleinfo.json"; then
  fail "Contents/Resources/moduleinfo.json is not the same as $moduleinfo"
fi

[ "$faults" = 0 ] || exit 1
echo "ok: macOS bundle $bundle"
