# The whole native CTest suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (LeakSanitizer included): any report fails the
# test that caused it.
source "$(dirname "$0")/../lib.sh"
dir=asan
gs_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGS_SANITIZE=address -DGS_BENCH=OFF || exit 1
gs_build "$dir" || exit 1
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
gs_ctest "$dir"
