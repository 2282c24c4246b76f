# The whole native CTest suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (LeakSanitizer included): any report fails the
# test that caused it (the tree's tests run with the options that
# cmake/gs.cmake gives them).
source "$(dirname "$0")/../lib.sh"
dir=asan
gs_configure "$dir" || exit 1
gs_build "$dir" || exit 1
gs_ctest "$dir"
