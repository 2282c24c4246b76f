# The whole native test suite built and run under ThreadSanitizer: the lock
# between the audio thread and the state calls, and everything else that
# runs on more than one thread.
source "$(dirname "$0")/../lib.sh"
gs_configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGS_SANITIZE=thread -DGS_BENCH=OFF || exit 1
gs_build tsan || exit 1
# Fail on the first report rather than letting a race pass as a warning.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" gs_ctest tsan
