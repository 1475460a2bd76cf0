#!/usr/bin/env bash
# Runs the system decoder tests under Wine. When a damaged file stalled a
# decoder call, the test program says so and ends; Wine then takes the
# process down with signal 11 while it unloads the stalled decoder (a fault of
# Wine's, after every test has run). That one case counts as the tests'
# result; any other crash fails.
# Usage: run_systemdecoder_tests.sh WINE_EXEC PROGRAM [gtest arguments]
set -uo pipefail
exec_wine=$1 program=$2
shift 2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$exec_wine" "$program" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 139 ] && grep -q "stalled decoder call(s) given up; ending without unloading" "$log" &&
   ! grep -q "^\[  FAILED  \]" "$log" && grep -q "^\[  PASSED  \]" "$log"; then
  echo "(the process ended by signal 11 while Wine unloaded a stalled decoder; every test passed)"
  exit 0
fi
exit "$status"
