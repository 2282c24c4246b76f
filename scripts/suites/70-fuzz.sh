# Each libFuzzer target of fuzz/targets.txt for a bounded number of
# executions, starting from its seed corpus, which it only reads (new inputs
# go to the run folder).  A crash, a leak, a broken property or an input
# that runs longer than the timeout fails the suite.  Each target gets its
# share (the list's third column) times GS_FUZZ_RUNS executions (default
# 200 000): the text and state targets cost microseconds per input and get
# five times the count of the two process targets.  An input that fails is kept in
# out/fuzz/run/<target>/artifacts/; copied into fuzz/corpus/<target>/
# it becomes a regression case that the normal suite replays.
source "$(dirname "$0")/../lib.sh"
gs_need_packages clang-14 libclang-rt-14-dev

dir=fuzz
runs=${GS_FUZZ_RUNS:-200000}
gs_configure_preset "$GS_ROOT/fuzz" "$dir" || exit 1
gs_build "$dir" || exit 1

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
work=$GS_OUT/$dir/run
rm -rf "$work"
status=0
run_target() {
  local t=$1 n=$(($2 * runs))
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  "$GS_OUT/$dir/fuzz_$t" -runs="$n" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" "$GS_ROOT/fuzz/corpus/$t" >"$work/$t.log" 2>&1
}
targets=() shares=()
while read -r t _room share; do
  targets+=("$t") shares+=("$share")
done < <(grep -E '^[a-z0-9_]+[[:space:]]' "$GS_ROOT/fuzz/targets.txt")
pids=()
for i in "${!targets[@]}"; do
  run_target "${targets[$i]}" "${shares[$i]}" &
  pids+=($!)
  gs_wait_for_slot
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -m1 -E '^Done [0-9]+ runs' "$work/$t.log")"
  else
    status=1
    echo "fuzz_$t: FAILED"
    tail -40 "$work/$t.log"
    ls "$work/$t/artifacts"
  fi
done
exit $status
