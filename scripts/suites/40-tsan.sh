# The whole native test suite built and run under ThreadSanitizer: the lock
# between the audio thread and the state calls, and everything else that
# runs on more than one thread.
source "$(dirname "$0")/../lib.sh"
gs_configure tsan || exit 1
gs_build tsan || exit 1
# The tree's tests fail on the first report rather than letting a race pass
# as a warning (the options that cmake/gs.cmake gives them).
gs_ctest tsan
