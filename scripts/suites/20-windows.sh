# Windows cross build (mingw-w64) with its tests, run under wine: the
# bundle's DLL through the same black-box tests as on Linux, the Windows
# entry code, and the export and import checks.
source "$(dirname "$0")/../lib.sh"
source "$GS_ROOT/scripts/cross.sh"
gs_need_packages g++-mingw-w64-x86-64-win32 wine64

gs_wine_session

gs_configure windows-test || exit 1
gs_build windows-test || exit 1
# A test that fails is run once more and counts only if it fails again:
# under a full parallel load a test program under wine has, rarely, failed
# once and passed on every rerun.  The tests themselves are deterministic,
# so a fault of the module fails both times.
gs_ctest windows-test --repeat until-pass:2
