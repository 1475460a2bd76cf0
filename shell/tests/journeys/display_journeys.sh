#!/usr/bin/env bash
# Runs journeys under a display, as a user's machine shows the program: Xvfb
# with Wine's X11 driver, in a copy of the build's prefix of its own
# (BUILD/wineprefixes/journey_display, its system folders linked) given that
# driver, the test program on a desktop of its own. TAVRO_JOURNEY_DISPLAY
# tells the journeys to read what they check from the screen.
# Usage: display_journeys.sh BUILD TESTS.exe GTEST_FILTER [PREFIX_NAME]
# PREFIX_NAME (journey_display unless given) names the prefix, so that two
# entries under displays of their own can run at once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(realpath "${1:?build folder}")
tests=$(realpath "${2:?test program}")
filter=${3:?gtest filter}
prefix_name=${4:-journey_display}
export TAVRO_BUILD=$build
. "$root/scripts/lib.sh"
. "$root/scripts/xvfb.sh"
prefix=$build/wineprefixes/$prefix_name
tavro_wine_prefix_copy "$prefix"
xvfb_start "$build" 1280x1024 "$prefix"
"$TAVRO_WINE64" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
# The prefix's desktop keeps the driver it started with: a server started anew.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
export TAVRO_JOURNEY_DISPLAY=1
status=0
"$TAVRO_WINE64" "$build/tavro_owndesktop.exe" "$tests" --gtest_brief=1 --gtest_filter="$filter" || status=$?
exit $status
