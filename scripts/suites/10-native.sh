# Native Linux build (warnings are errors) and every CTest suite in it.
source "$(dirname "$0")/../lib.sh"
gs_configure native || exit 1
gs_build native || exit 1
gs_ctest native
