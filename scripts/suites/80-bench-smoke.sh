# Runs the cabinet benchmark once, briefly, to show that it builds and runs to
# its ratio table.  Nothing here is timed or compared: the figures only mean
# something from a full run on a quiet machine.
source "$(dirname "$0")/../lib.sh"
gs_need_packages libbenchmark-dev
dir=bench
gs_configure "$dir" || exit 1
gs_build "$dir" --target gs_bench || exit 1
out=$("$GS_OUT/$dir/bench/gs_bench" --benchmark_min_time=0.001 --benchmark_color=false 2>&1)
rc=$?
echo "$out" | sed -n '/^ns per sample/,$p'
[ $rc = 0 ] || exit 1
echo "$out" | grep -q "^ratios" || { echo "the ratio table is missing"; exit 1; }
# The bundle cases load the module built in this tree through its exports.
echo "$out" | grep -q "ERROR OCCURRED" && { echo "a benchmark case failed"; exit 1; }
exit 0
