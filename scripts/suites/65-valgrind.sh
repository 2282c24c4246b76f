# The black-box host tests (the programs that load the built bundle or the
# CLAP module) once
# each under valgrind's memcheck: no invalid access, no use of undefined
# values, no leak of any kind but memory still reachable at exit.  The
# stress programs are left out: they bring their own allocator, and the
# ASan+UBSan suite runs them.  valgrind does not emulate the SSE flush-to-
# zero and denormals-are-zero modes, so the cases about them stay with the
# native suite.
source "$(dirname "$0")/../lib.sh"
gs_need_packages valgrind
dir=valgrind
gs_configure "$dir" || exit 1
gs_build "$dir" || exit 1

build=$GS_OUT/$dir
export GS_BUNDLE_DIR=$build/gs_example_fx_cab.vst3
export GS_CLAP_MODULE=$build/gs_example_fx_cab.clap
programs=()
while IFS= read -r listing; do
  grep -qE 'GS_BUNDLE_DIR|GS_CLAP_MODULE' "$listing" || continue
  name=$(basename "$listing")
  name=${name%\[*}
  program=$(dirname "$listing")/$name
  case $program in */tests/stress/*) continue ;; esac
  [ -x "$program" ] && programs+=("$program")
done < <(find "$build/tests" -name '*_tests.cmake' | sort)
[ ${#programs[@]} -gt 0 ] || { echo "no black-box test programs found in $build/tests"; exit 1; }

logs=$build/valgrind
rm -rf "$logs" && mkdir -p "$logs"
no_valgrind='-*Denormal*:*FlushToZero*'
run() {
  local program=$1 log=$logs/$(basename "$1")
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-fds=no --log-file="$log.log" \
    "$program" --gtest_brief=1 --gtest_filter="$no_valgrind" >"$log.out" 2>&1
}
pids=()
for program in "${programs[@]}"; do
  run "$program" &
  pids+=($!)
  gs_wait_for_slot
done
status=0
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  if wait "${pids[$i]}"; then
    echo "$name: $(grep -m1 'ERROR SUMMARY' "$logs/$name.log" | sed 's/^==[0-9]*== //')"
  else
    status=1
    echo "$name: FAILED under valgrind"
    tail -30 "$logs/$name.out"
    grep -B2 -A25 -m3 -E 'Invalid|uninitialised|definitely lost|indirectly lost|possibly lost' "$logs/$name.log" | head -120
  fi
done
exit $status
