#!/usr/bin/env bash
# Reads a built macOS bundle and checks what a Mac's loader and a host see:
#   check_bundle.sh BUNDLE EXECUTABLE IDENTIFIER VERSION MINIMUM MODULEINFO SYMBOL...
#                   [--library INSTALL-NAME=STUB]... [--audio-component KEY=VALUE]...
# - Contents/MacOS/EXECUTABLE is a universal file of exactly an x86_64 and
#   an arm64 slice; each slice is an MH_BUNDLE for macOS MINIMUM and later,
#   exports exactly SYMBOL..., links exactly the libraries named by
#   --library (by default /usr/lib/libSystem.B.dylib alone, with no stub to
#   read), each at the compatibility version its text stub STUB (tbd v4)
#   gives, binds every imported symbol to one of them and only a symbol
#   that library's stub lists for the slice's architecture, and has no
#   fused multiply-add; the arm64 slice carries its code signature (macOS
#   refuses it without one).
# - Contents/Info.plist names EXECUTABLE, IDENTIFIER, package type BNDL,
#   VERSION as both versions, the signature ???? and MINIMUM.  With
#   --audio-component, it has one AudioComponents entry whose keys type,
#   subtype, manufacturer, name, factoryFunction and tags (comma-separated)
#   hold the VALUEs given; its version is VERSION as Audio Units count it
#   (0xMMMMmmpp), its factoryFunction one of the SYMBOLs (without the
#   underscore) and sandboxSafe is true; the codes are four ASCII
#   characters, the manufacturer's with an upper-case letter, the
#   subtype's first letter upper-case and the rest lower-case, and the
#   name is "maker: unit".
# - Contents/PkgInfo holds BNDL????.
# - Contents/Resources/moduleinfo.json has the bytes of MODULEINFO (a path,
#   or - for a bundle without one).
# Every fault found is printed as a FAIL line; the exit status is 1 if any.
set -u
objdump=${LLVM_OBJDUMP:-llvm-objdump-14}
lipo=${LLVM_LIPO:-llvm-lipo-14}
here=$(cd "$(dirname "$0")" && pwd)

# The options may come anywhere among the other arguments.
libraries=() stubs=() component=() args=()
while [ $# -gt 0 ]; do
  case $1 in
    --library) libraries+=("${2%%=*}") stubs+=("${2#*=}") && shift ;;
    --audio-component) component+=("$2") && shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
set -- "${args[@]}"
if [ ${#libraries[@]} = 0 ]; then
  libraries=(/usr/lib/libSystem.B.dylib) stubs=("")
fi
for stub in "${stubs[@]}"; do
  [ -z "$stub" ] || [ -f "$stub" ] || { echo "no text stub $stub" >&2; exit 2; }
done
[ $# -ge 7 ] || {
  echo "usage: $0 [--library INSTALL-NAME=STUB]... [--audio-component KEY=VALUE]..." \
    "BUNDLE EXECUTABLE IDENTIFIER VERSION MINIMUM MODULEINFO SYMBOL..." >&2
  exit 2
}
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

# short_name INSTALL-NAME: the name bind tables give a library by
# (/usr/lib/libSystem.B.dylib: libSystem; a framework: its name).
short_name() {
  local name=${1##*/}
  name=${name%.dylib}
  echo "${name%.[A-Z]}"
}

# tbd_symbols STUB TARGET: the symbols (functions and data, weak ones too)
# that the text stub STUB exports or re-exports for TARGET (arm64-macos, say),
# from every document in it (libSystem's stub carries the libraries it
# re-exports as documents of their own).  Lists in [ ] may span lines.
tbd_symbols() {
  awk -v want="$2" '
    function items(text, out,   n, i, parts) {
      sub(/^[^[]*\[/, "", text); sub(/\].*$/, "", text)
      n = split(text, parts, /[ ,\047]+/)
      for (i = 1; i <= n; i++) if (parts[i] != "") out[parts[i]] = 1
    }
    {
      line = line $0
      opened = gsub(/\[/, "[", line); closed = gsub(/\]/, "]", line)
      if (opened > closed) { line = line " "; next }
      if (line ~ /^---/) section = ""
      else if (line ~ /^[a-z-]+:/) { section = line; sub(/:.*/, "", section) }
      if (section == "exports" || section == "reexports") {
        if (line ~ /^ *- *targets:/) { split("", t); items(line, t); active = (want in t) }
        else if (active && line ~ /^ *(symbols|weak-symbols):/) {
          split("", s); items(line, s); for (name in s) print name
        }
      }
      line = ""
    }' "$1"
}

# tbd_compatibility STUB: the compatibility version the text stub gives
# (1.0 when it gives none), as a load command shows it (150.0.0).
tbd_compatibility() {
  local v
  v=$(awk '/^---/ && n++ { exit } /^compatibility-version:/ { print $2; exit }' "$1" | tr -d "'")
  v=${v:-1}
  while [ "$(echo "$v" | tr -cd . | wc -c)" -lt 2 ]; do v=$v.0; done
  echo "$v"
}

# au_value KEY: the AudioComponents entry's KEY as "TYPE VALUE" (TYPE the
# plist element: string, integer, true, false, array of strings joined by
# commas), or nothing when the entry has no KEY.
au_entry="/plist/dict/key[.='AudioComponents']/following-sibling::*[1]"
au_value() {
  local node="$au_entry/dict[1]/key[.='$1']/following-sibling::*[1]" type
  type=$(xmllint --xpath "name($node)" "$bundle/Contents/Info.plist" 2>/dev/null) || return 0
  case $type in
    '') ;;
    array) echo "array $(xmllint --xpath "$node/string" "$bundle/Contents/Info.plist" 2>/dev/null |
      sed 's|</string>|\n|g; s|<string>||g' | grep -v '^$' | paste -sd,)" ;;
    *) echo "$type $(xmllint --xpath "string($node)" "$bundle/Contents/Info.plist")" ;;
  esac
}

# check_audio_component KEY=VALUE...: the AudioComponents entry.
check_audio_component() {
  local plist=$bundle/Contents/Info.plist pair key want got code
  xmllint --noout "$plist" 2>/dev/null || { fail "Info.plist is not well-formed XML"; return; }
  expect "AudioComponents entries" "$(xmllint --xpath "name($au_entry)" "$plist" 2>/dev/null) $(xmllint --xpath \
    "count($au_entry/dict)" "$plist" 2>/dev/null)" "array 1"
  for pair in "$@" version="$(au_version "$version")" sandboxSafe=; do
    key=${pair%%=*} want=${pair#*=}
    case $key in
      version) want="integer $want" ;;
      sandboxSafe) want="true " ;;
      tags) want="array $want" ;;
      *) want="string $want" ;;
    esac
    got=$(au_value "$key")
    if [ -z "$got" ]; then
      fail "AudioComponents entry has no $key"
    else
      expect "AudioComponents $key values" "$got" "$want"
    fi
  done
  for key in type subtype manufacturer; do
    code=$(au_value "$key")
    code=${code#string }
    [[ $code =~ ^[\ -~]{4}$ ]] || fail "AudioComponents $key '$code' is not four ASCII characters"
  done
  code=$(au_value manufacturer)
  [[ ${code#string } =~ [A-Z] ]] || fail "AudioComponents manufacturer '${code#string }' has no upper-case letter"
  code=$(au_value subtype)
  [[ ${code#string } =~ ^[A-Z][a-z]{3}$ ]] ||
    fail "AudioComponents subtype '${code#string }' is not an upper-case letter and three lower-case ones"
  got=$(au_value name)
  [[ ${got#string } =~ ^[^:]+:\ [^:]+$ ]] || fail "AudioComponents name '${got#string }' is not 'maker: unit'"
  got=$(au_value factoryFunction)
  grep -qx "_${got#string }" <<<"$symbols" || fail "AudioComponents factoryFunction '${got#string }' is not exported"
  [ -z "$(au_value resourceUsage)" ] || fail "AudioComponents resourceUsage beside sandboxSafe"
}

# au_version VERSION: 1.2.3[.4] as Audio Units count it, 0xMMMMmmpp.
au_version() {
  local major minor patch
  IFS=. read -r major minor patch _ <<<"$1"
  echo $(((major << 16) | (minor << 8) | patch))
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
  # The libraries by install name, each with its compatibility version.
  local linked
  linked=$("$objdump" --macho --arch="$arch" --dylibs-used "$file" |
    awk -F'\t' 'NF > 1 { split($2, p, " [(]compatibility version "); split(p[2], v, ","); print p[1], v[1] }')
  expect "$arch: linked libraries" "$(echo "$linked" | cut -d' ' -f1 | sort)" "$(printf '%s\n' "${libraries[@]}" | sort)"
  local i want got
  for i in "${!libraries[@]}"; do
    [ -n "${stubs[$i]}" ] || continue
    got=$(echo "$linked" | awk -v lib="${libraries[$i]}" '$1 == lib { print $2 }')
    want=$(tbd_compatibility "${stubs[$i]}")
    [ -z "$got" ] || [ "$got" = "$want" ] ||
      fail "$arch: ${libraries[$i]} at compatibility version $got, not its stub's $want"
  done
  # Rows of the bind tables start with a segment name; the library is the
  # column before the symbol (flat-namespace for a symbol looked up anywhere).
  local binds short
  binds=$("$objdump" --macho --arch="$arch" --bind --lazy-bind "$file" |
    awk '$1 ~ /^__/ { if ($NF == "(weak_import)") print $(NF - 2), $(NF - 1); else print $(NF - 1), $NF }' | sort -u)
  expect "$arch: libraries symbols are bound from" "$(echo "$binds" | cut -d' ' -f1 | sort -u)" \
    "$(for i in "${!libraries[@]}"; do short_name "${libraries[$i]}"; done | sort -u)"
  "$objdump" --macho --arch="$arch" --weak-bind "$file" | awk '$1 ~ /^__/ { found = 1 } END { exit found }' ||
    fail "$arch: weak bindings, which name no library"
  for i in "${!libraries[@]}"; do
    [ -n "${stubs[$i]}" ] || continue
    short=$(short_name "${libraries[$i]}")
    got=$(comm -23 <(echo "$binds" | awk -v lib="$short" '$1 == lib { print $2 }' | LC_ALL=C sort -u) \
      <(tbd_symbols "${stubs[$i]}" "$arch-macos" | LC_ALL=C sort -u))
    [ -z "$got" ] || fail "$arch: imports that $short's stub does not list: $(echo $got)"
  done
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
  [ ${#component[@]} = 0 ] || check_audio_component "${component[@]}"
fi

expect "PkgInfo contents" "$(cat "$bundle/Contents/PkgInfo" 2>/dev/null)" 'BNDL????'
if [ "$moduleinfo" != - ] && ! cmp -s "$moduleinfo" "$bundle/Contents/Resources/moduleinfo.json"; then
  fail "Contents/Resources/moduleinfo.json is not the same as $moduleinfo"
fi

[ "$faults" = 0 ] || exit 1
echo "ok: macOS bundle $bundle"
