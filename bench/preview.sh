#!/usr/bin/env bash
# The Video Preview window playing 1080p25 timelines (bench/preview.cpp): makes
# the media (the preview tests' two DV clips and two 1080p H.264 clips of the
# same photographs) and runs the cases, two passes each.
# Usage: [SECONDS_A_PASS=S] bench/preview.sh [build folder]   the figures
#            (each pass S seconds long, 10 by default, over media as long)
#        RUNS=3 CORES=2,3 BEFORE=old/preview.exe bench/preview.sh [build]
#            RUNS runs on the processors CORES (taskset), each taking turns
#            with BEFORE (another build's bench/preview.exe) when given, then
#            the medians of each case's pass: frames dropped, frames shown
#            a second and the median lateness
#        bench/preview.sh --shots OUTDIR [build]   screenshots under Xvfb of a
#            DV clip with the grid and a two-track cross-fade with safe areas
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=""
if [ "${1:-}" = --shots ]; then shots=$(realpath -m "$2"); shift 2; fi
build=$(realpath "${1:-$root/build}")
pass_seconds=${SECONDS_A_PASS:-10}
# The bench plays 10 s passes for anything shorter than 4 s: media made shorter would run out.
[[ "$pass_seconds" =~ ^[0-9]+$ ]] && [ "$pass_seconds" -ge 4 ] ||
  { echo "SECONDS_A_PASS must be a whole number of seconds, 4 or more (given: $pass_seconds)" >&2; exit 2; }
frames=$(( pass_seconds * 25 ))
export PREVIEW_BENCH_SECONDS=$pass_seconds
media=${PREVIEW_BENCH_MEDIA:-$build/bench/preview_media}
[ "$pass_seconds" = 10 ] || media=${media}_${pass_seconds}s
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
if [ ! -f "$media/hB.mp4" ]; then
  PREVIEW_FIXTURE_FRAMES=$frames bash "$root/preview/tests/make_preview_fixtures.sh" "$media"
  bg=/usr/share/backgrounds
  pan() { echo "scale=$(( $1 * 3 )):-2,crop=$1:$2:x='mod(n*$3\,iw-$1)':y='(ih-$2)/3',setsar=1"; }
  ff -loop 1 -framerate 25 -i "$bg/Kleiber_by_Lukas_Baubkus.jpg" -vf "$(pan 1920 1080 9)" -frames:v $frames \
     -c:v libx264 -preset fast -crf 18 -g 25 -pix_fmt yuv420p "$media/hA.mp4"
  ff -loop 1 -framerate 25 -i "$bg/Picture_1A_by_freespace.jpg" -vf "$(pan 1920 1080 7)" -frames:v $frames \
     -c:v libx264 -preset fast -crf 18 -g 25 -pix_fmt yuv420p "$media/hB.mp4"
fi
export TAVRO_FRAME_FIXTURES="Z:${media//\//\\}"
exe="$build/bench/preview.exe"
if [ -z "$shots" ] && [ -z "${RUNS:-}" ]; then
  exec "$build/wine-exec.sh" "$exe" --gtest_filter=-*.Shot
fi
if [ -z "$shots" ]; then
  log=$(mktemp)
  errors=$(mktemp)
  trap 'rm -f "$log" "$errors"' EXIT
  run() {  # label exe; a run that fails is reported with its last messages and the others still make the medians
    local status=0
    taskset -c "${CORES:-0,1}" "$build/wine-exec.sh" "$2" --gtest_filter=-*.Shot 2>"$errors" |
      grep -E 'pass [12]:|rendered at|working set' | sed "s/^/$1 /" | tee -a "$log" || status=$?
    if [ "$status" != 0 ]; then
      echo "$1: a run ended with status $status (its cases after the last shown are missing); its last messages:" >&2
      grep -v '^ALSA lib' "$errors" | tail -n 40 >&2
    fi
  }
  for r in $(seq "$RUNS"); do
    run ours "$exe"
    if [ -n "${BEFORE:-}" ]; then run before "$BEFORE"; fi
  done
  echo "medians of $RUNS runs on processors ${CORES:-0,1}:"
  # "LABEL CASE... pass N: F frames/s shown (...), D dropped; lateness ms min A median B max C; ..."
  awk '/pass [12]:/ {
      label = $1; line = $0; sub(/^[a-z]+ /, "", line)
      name = substr(line, 1, index(line, " pass") - 1); gsub(/ +$/, "", name)
      match(line, /pass [12]/); pass = substr(line, RSTART + 5, 1)
      match(line, /[0-9.]+ frames\/s/); fps = substr(line, RSTART, RLENGTH - 9)
      match(line, /[0-9]+ dropped/); dropped = substr(line, RSTART, RLENGTH - 8)
      match(line, /median [0-9.]+ max/); late = substr(line, RSTART + 7, RLENGTH - 11)
      k = label "|" name "|" pass; n[k]++; F[k, n[k]] = fps; D[k, n[k]] = dropped; L[k, n[k]] = late
      if (!(k in seen)) { seen[k] = 1; order[++count] = k }
    }
    function med(A, k, m,   i, j, t, v) {
      for (i = 1; i <= m; ++i) v[i] = A[k, i] + 0
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return v[int((m + 1) / 2)]
    }
    END {
      for (i = 1; i <= count; ++i) {
        k = order[i]; split(k, p, "|")
        printf "%-7s %-26s pass %s: %5.1f frames/s, %3d dropped, lateness median %.1f ms\n", p[1], p[2], p[3],
               med(F, k, n[k]), med(D, k, n[k]), med(L, k, n[k])
      }
    }' "$log"
  exit 0
fi
# Screenshots: a prefix of its own with the X11 driver, on an Xvfb display.
mkdir -p "$shots"
. "$root/scripts/xvfb.sh"
xvfb_start "$build" 1024x800
for which in dv crossfade; do
  TAVRO_PREVIEW_SHOT=$which TAVRO_PREVIEW_SHOT_SECONDS=12 \
    /usr/lib/wine/wine64 explorer /desktop=Preview,1024x800 "$exe" --gtest_filter=*.Shot >/dev/null 2>&1 &
  app=$!
  sleep "${PREVIEW_SHOT_DELAY:-9}"
  xvfb_grab "$shots/preview-$which.png"
  echo "saved $shots/preview-$which.png"
  wait "$app" 2>/dev/null || true
done
