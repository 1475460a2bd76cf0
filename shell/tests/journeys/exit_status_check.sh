#!/usr/bin/env bash
# The program opened with each kind of media and told to exit ends by itself
# and its Wine process ends with status 0: a crash while the process is torn
# down (after the program gave its exit code, which is all a Windows caller
# sees) shows only in the Wine process's own status.
# Usage: exit_status_check.sh WINE_EXEC PROGRAM MEDIA_FOLDER
set -u
exec_wine=${1:?wine-exec.sh} program=${2:?tavro.exe} media=${3:?media folder}
failed=0
for name in tone.wav render_ntsc.dv render_hd.mp4 render_still.png; do
  windows="Z:$(printf '%s' "$media/$name" | tr '/' '\\')"
  timeout 180 "$exec_wine" "$program" -NOLOGO "$windows" -EXIT >/dev/null 2>&1
  status=$?
  echo "$name: exit status $status"
  [ "$status" -eq 0 ] || failed=1
done
exit $failed
