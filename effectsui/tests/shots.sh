#!/usr/bin/env bash
# Pictures of the Transitions, Video FX and Media Generators panes showing the
# plug-in host's test plug-ins, under Xvfb with Wine's X11 driver, as PNG
# files in OUTDIR.
# Usage: effectsui/tests/shots.sh OUTDIR [build]
set -euo pipefail
out=$(realpath -m "${1:?output folder}")
build=$(realpath "${2:-$(dirname "$0")/../../build}")
mkdir -p "$out"
. "$(dirname "$0")/../../scripts/xvfb.sh"
xvfb_start "$build" 1024x800
TAVRO_POOL_SHOTS="Z:${out//\//\\}" /usr/lib/wine/wine64 explorer /desktop=Shots,1024x800 \
  "$build/effectsui/effectsui_tests.exe" --gtest_filter='*ForTheShots*' >/dev/null 2>&1 || true
python3 "$(dirname "$0")/../../scripts/bmp-to-png.py" "$out"
