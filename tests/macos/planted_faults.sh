#!/usr/bin/env bash
# The bundle checks against planted faults: copies of a good universal
# bundle, each with one fault, must each fail naming that fault.
#   planted_faults.sh WORK GOOD-BUNDLE X86_64-TREE ARM64-TREE CHECK-ARGUMENT...
# CHECK-ARGUMENT...: what check_bundle.sh takes after BUNDLE (options first,
# if any, then the executable's name and the rest).  The two build trees hold the
# modules with planted faults that tests/macos/CMakeLists.txt links: the
# VST 3 module's, or for a .component bundle the Audio Unit's (planted_au_*).
set -u
lipo=${LLVM_LIPO:-llvm-lipo-14}
here=$(cd "$(dirname "$0")" && pwd)
work=$1 good=$2 x86_tree=$3 arm_tree=$4
shift 4
check=("$@")
while [ $# -gt 0 ] && [ "${1#--}" != "$1" ]; do shift 2; done
executable=${1:?no executable name among the arguments for the check}
prefix=planted_
[ "${good%.component}" = "$good" ] || prefix=planted_au_

planted() { echo "$1/tests/macos/$prefix$2/Contents/MacOS/$executable"; }

# plant NAME BUNDLE: puts fault NAME into the copy BUNDLE.
plant() {
  local exe=$2/Contents/MacOS/$executable plist=$2/Contents/Info.plist
  case $1 in
    extra-export) "$lipo" "$exe" -replace arm64 "$(planted "$arm_tree" extra_export)" -output "$exe" ;;
    second-library) "$lipo" "$exe" -replace x86_64 "$(planted "$x86_tree" second_library)" -output "$exe" ;;
    unsigned-arm64) "$lipo" "$exe" -replace arm64 "$(planted "$arm_tree" unsigned)" -output "$exe" ;;
    unknown-import) "$lipo" "$exe" -replace arm64 "$(planted "$arm_tree" unknown_import)" -output "$exe" ;;
    newer-framework) "$lipo" "$exe" -replace x86_64 "$(planted "$x86_tree" newer_framework)" -output "$exe" ;;
    missing-slice) "$lipo" "$exe" -extract x86_64 -output "$exe" ;;
    thin-file) "$lipo" "$exe" -thin x86_64 -output "$exe" ;;
    wrong-executable-name) sed -i "/<key>CFBundleExecutable<\/key>/{n;s|>$executable<|>${executable}_x<|}" "$plist" ;;
    no-minimum-version) sed -i '/<key>LSMinimumSystemVersion<\/key>/,+1d' "$plist" ;;
    second-executable) cp "$exe" "$exe.old" ;;
    other-moduleinfo) echo " " >>"$2/Contents/Resources/moduleinfo.json" ;;
    no-sandbox-safe) sed -i '/<key>sandboxSafe<\/key>/,+1d' "$plist" ;;
    no-factory-function) sed -i '/<key>factoryFunction<\/key>/,+1d' "$plist" ;;
    lower-case-manufacturer)
      grep -q '<key>manufacturer</key>' "$plist" &&
        sed -i '/<key>manufacturer<\/key>/{n;s|<string>\(.*\)</string>|<string>\L\1\E</string>|}' "$plist" ;;
    name-without-maker) sed -i '/<key>name<\/key>/{n;s|<string>[^:]*: |<string>|}' "$plist" ;;
    upper-case-subtype)
      grep -q '<key>subtype</key>' "$plist" &&
        sed -i '/<key>subtype<\/key>/{n;s|<string>\(.*\)</string>|<string>\U\1\E</string>|}' "$plist" ;;
    version-as-text) sed -i '/<key>version<\/key>/{n;s|<integer>\(.*\)</integer>|<string>\1</string>|}' "$plist" ;;
    second-entry) sed -i '/<key>AudioComponents<\/key>/{n;s|<array>|<array><dict/>|}' "$plist" ;;
    *) return 1 ;;
  esac
}

# fault | what the check must say
cases=(
  "extra-export|arm64: exported symbols differ"
  "second-library|x86_64: linked libraries differ"
  "unsigned-arm64|arm64: no code signature"
  "missing-slice|slices differ"
  "thin-file|not a universal file"
  "wrong-executable-name|Info.plist CFBundleExecutable values differ"
  "no-minimum-version|Info.plist LSMinimumSystemVersion values differ"
  "second-executable|MacOS folder entries differ"
)
if [ "$prefix" = planted_au_ ]; then
  cases+=(
    "unknown-import|arm64: imports that CoreFoundation's stub does not list: _CFPlantedNotInTheLibrary"
    "newer-framework|x86_64: /System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation at compatibility version 9999.0.0, not its stub's 150.0.0"
    "no-sandbox-safe|AudioComponents entry has no sandboxSafe"
    "no-factory-function|AudioComponents entry has no factoryFunction"
    "lower-case-manufacturer|AudioComponents manufacturer 'vlmx' has no upper-case letter"
    "name-without-maker|AudioComponents name 'Grindstave cab simulator example' is not 'maker: unit'"
    "upper-case-subtype|AudioComponents subtype 'GCAB' is not an upper-case letter and three lower-case ones"
    "version-as-text|AudioComponents version values differ"
    "second-entry|AudioComponents entries differ"
  )
else
  cases+=("other-moduleinfo|Contents/Resources/moduleinfo.json is not the same")
fi

status=0
for c in "${cases[@]}"; do
  name=${c%%|*} want=${c#*|}
  copy=$work/$name/$(basename "$good")
  rm -rf "$work/$name" && mkdir -p "$work/$name" && cp -R "$good" "$copy"
  if ! plant "$name" "$copy"; then
    echo "FAIL: could not plant $name"
    status=1
    continue
  fi
  report=$(bash "$here/check_bundle.sh" "$copy" "${check[@]}")
  if [ $? = 0 ]; then
    echo "FAIL: the checks pass a bundle with $name"
    status=1
  elif ! grep -qF "FAIL: $want" <<<"$report"; then
    echo "FAIL: for $name the checks did not say '$want' but:"
    echo "$report" | sed 's/^/  /'
    status=1
  else
    echo "caught $name: $(grep -F "FAIL: $want" <<<"$report" | head -1)"
  fi
done
exit $status
