#!/usr/bin/env bash
# The bundle checks against planted faults: copies of a good universal
# bundle, each with one fault, must each fail naming that fault.
#   planted_faults.sh WORK GOOD-BUNDLE X86_64-TREE ARM64-TREE CHECK-ARGUMENT...
# CHECK-ARGUMENT...: what check_bundle.sh takes after BUNDLE, the first of
# them the executable's name.  The two build trees hold the modules with
# planted faults that tests/macos/CMakeLists.txt links.
set -u
lipo=${LLVM_LIPO:-llvm-lipo-14}
here=$(cd "$(dirname "$0")" && pwd)
work=$1 good=$2 x86_tree=$3 arm_tree=$4
shift 4
executable=$1

planted() { echo "$1/tests/macos/$2/Contents/MacOS/$executable"; }

# plant NAME BUNDLE: puts fault NAME into the copy BUNDLE.
plant() {
  local exe=$2/Contents/MacOS/$executable
  case $1 in
    extra-export) "$lipo" "$exe" -replace arm64 "$(planted "$arm_tree" planted_extra_export)" -output "$exe" ;;
    second-library) "$lipo" "$exe" -replace x86_64 "$(planted "$x86_tree" planted_second_library)" -output "$exe" ;;
    unsigned-arm64) "$lipo" "$exe" -replace arm64 "$(planted "$arm_tree" planted_unsigned)" -output "$exe" ;;
    missing-slice) "$lipo" "$exe" -extract x86_64 -output "$exe" ;;
    thin-file) "$lipo" "$exe" -thin x86_64 -output "$exe" ;;
    wrong-executable-name) sed -i "/<key>CFBundleExecutable<\/key>/{n;s|>$executable<|>${executable}_x<|}" \
      "$2/Contents/Info.plist" ;;
    no-minimum-version) sed -i '/<key>LSMinimumSystemVersion<\/key>/,+1d' "$2/Contents/Info.plist" ;;
    second-executable) cp "$exe" "$exe.old" ;;
    other-moduleinfo) echo " " >>"$2/Contents/Resources/moduleinfo.json" ;;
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
  "other-moduleinfo|Contents/Resources/moduleinfo.json is not the same"
)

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
  report=$(bash "$here/check_bundle.sh" "$copy" "$@")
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
