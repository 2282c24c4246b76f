#!/usr/bin/env bash
# Runs every test suite: the native build and its tests, the Windows build
# under wine, and the suites in scripts/suites/ in order.  Installs missing
# Debian packages when run as root; otherwise says which suites it skips.
# Usage: ./test.sh [suite-name-pattern]
set -u
source "$(dirname "$0")/scripts/lib.sh"
mkdir -p "$GS_OUT"
gs_install_packages || echo "(suites that need the missing packages will be skipped)"

pattern=${1:-}
passed=0 failed=0 skipped=0 failures=()
for suite in "$GS_ROOT"/scripts/suites/[0-9]*.sh; do
  name=$(basename "$suite" .sh)
  [ -n "$pattern" ] && [[ $name != *$pattern* ]] && continue
  echo "=== $name"
  start=$(date +%s)
  bash "$suite"
  rc=$?
  took=$(($(date +%s) - start))
  case $rc in
    0) passed=$((passed + 1)); echo "=== $name: passed (${took}s)" ;;
    77) skipped=$((skipped + 1)); echo "=== $name: skipped" ;;
    *) failed=$((failed + 1)); failures+=("$name"); echo "=== $name: FAILED (rc $rc, ${took}s)" ;;
  esac
done

[ ${#failures[@]} -gt 0 ] && echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
