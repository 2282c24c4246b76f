# Two clean builds of the same sources give byte-identical modules and a
# byte-identical archive: ./build.sh in two copies of the tree, in folders
# of different names and depths, one after the other (so at different
# times, the second with fresh file times) and under different umasks.
# The archive's time is the commit's in both.
source "$(dirname "$0")/../lib.sh"
gs_need_packages zip unzip
work=$GS_OUT/reproducible
rm -rf "$work"
fail() { echo "FAIL: $*"; exit 1; }
SOURCE_DATE_EPOCH=$(git -C "$GS_ROOT" log -1 --format=%ct) || fail "no commit to take the time from"
export SOURCE_DATE_EPOCH

# The toolchains are the machine's, as for any two builds on it: the copies
# take this tree's Zig (installed here once if missing) and its compile
# cache, rather than fetching and warming their own.  Where the macOS
# tools are there but npm cannot install Zig, the suite is skipped.
source "$GS_ROOT/scripts/cross.sh"
[ -n "$(gs_macos_missing)" ] || gs_need_zig

# build DIR UMASK [tar options]: a copy of the tree as it stands (tracked
# and new files alike, nothing ignored) built in DIR.
build() {
  local dir=$1 mask=$2
  mkdir -p "$dir/home"
  if [ -x "$GS_ZIG" ]; then
    mkdir -p "$dir/out/zig" "$GS_ZIG_DIR/cache"
    ln -s "$GS_ZIG_DIR/node_modules" "$GS_ZIG_DIR/cache" "$dir/out/zig/"
  fi
  (cd "$GS_ROOT" && git ls-files -z -co --exclude-standard) | (cd "$GS_ROOT" && tar --null -T - -c) |
    tar -x -C "$dir" "${@:3}" || fail "copying the tree into $dir"
  (umask "$mask" && cd "$dir" && env -u GS_ROOT -u GS_OUT HOME="$dir/home" ./build.sh) >"$dir.log" 2>&1 ||
    { tail -n 30 "$dir.log"; fail "./build.sh in $dir"; }
}
a=$work/a
b=$work/second/build-b
build "$a" 022
build "$b" 002 --touch

# Every module and bundle file of every tree, then the archive.
(cd "$a/out" && find ./*/gs_example_fx_cab.* -type f | LC_ALL=C sort) >"$work/files"
[ -s "$work/files" ] || fail "no bundles in $a/out"
differ=0
while read -r f; do
  cmp -s "$a/out/$f" "$b/out/$f" || { echo "differs: $f"; differ=1; }
done <"$work/files"
for f in "$a"/out/dist/* "$b"/out/dist/*; do echo "$(sha256sum <"$f" | cut -c1-64)  ${f#$work/}"; done
cmp -s "$a/out/dist/SHA256SUMS" "$b/out/dist/SHA256SUMS" || { echo "the archives differ"; differ=1; }
[ "$differ" = 0 ] || fail "the two builds differ"
echo "identical: $(wc -l <"$work/files") bundle files and $(cut -d' ' -f3 "$a/out/dist/SHA256SUMS")"
