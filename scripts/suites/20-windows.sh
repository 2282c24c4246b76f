# Windows cross build (mingw-w64) with its tests, run under wine: the
# bundle's DLL through the same black-box tests as on Linux, the Windows
# entry code, and the export and import checks.
source "$(dirname "$0")/../lib.sh"
gs_need_packages g++-mingw-w64-x86-64-win32 wine64

# One quiet prefix of our own, made before anything runs in it: the build
# already runs the test programs under wine to list their tests.
export WINEPREFIX="$GS_OUT/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi
# One server and one set of wine's own services for the whole run, started
# here with no pipe of ours: services started by a test program would hold
# its output pipe open after it ends, and ctest would wait for them.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

gs_configure windows-test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/toolchain-mingw-w64-x86_64.cmake" || exit 1
gs_build windows-test || exit 1
# A test that fails is run once more and counts only if it fails again:
# under a full parallel load a test program under wine has, rarely, failed
# once and passed on every rerun.  The tests themselves are deterministic,
# so a fault of the module fails both times.
gs_ctest windows-test --repeat until-pass:2
