#!/bin/sh
# The compiler launcher of a build configured with TAVRO_COMPILE_TIMES: runs
# the rest of its command line (the compiler cache and the compiler, or the
# linker) and adds "SECONDS OUTPUT" to the file named first, OUTPUT being what
# follows -o. Exits with the command's status.
#   timed-compile.sh LOG COMMAND...
log=$1
shift
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
start=$(date +%s.%N)
"$@"
status=$?
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v o="${out:-$*}" 'BEGIN { printf "%.1f %s\n", e - s, o }' >>"$log"
exit $status
