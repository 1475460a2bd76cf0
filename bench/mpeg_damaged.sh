#!/usr/bin/env bash
# Damaged MPEG streams through the disc library's readers, each timed
# (bench/mpeg_damaged.cpp): the readers' fixtures made by ffmpeg as their
# tests make them (disc/mpeg/tests/make_fixtures.sh), STREAMS of each kind.
# Usage: bench/mpeg_damaged.sh [build folder] [streams (10000)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
streams=${2:-10000}
source "$root/scripts/lib.sh"
tavro_install ffmpeg
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash "$root/disc/mpeg/tests/make_fixtures.sh" "$tmp" >/dev/null
WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/mpeg_damaged.exe" "Z:${tmp//\//\\}" "$streams"
