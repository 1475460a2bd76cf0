#!/bin/bash
# The skin archive benchmark: makes the 150-image archive, times Python's
# zipfile opening it and reading every entry (the peer), then runs the program.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d)"
python3 "$here/../skins/tests/make_skin.py" "$work"
python3 - "$work/bench.zip" <<'PY'
import sys, time, zipfile
runs = []
for _ in range(7):
    t = time.perf_counter()
    with zipfile.ZipFile(sys.argv[1]) as z:
        for name in z.namelist():
            z.read(name)
    runs.append((time.perf_counter() - t) * 1000)
runs.sort()
print("peer (Python zipfile open and read all): %.1f ms" % runs[3])
PY
python3 - "$work/bench-described.zip" <<'PY'
import sys, time, zipfile, xml.sax
data = zipfile.ZipFile(sys.argv[1]).read("Skyns.xml")
runs = []
for _ in range(7):
    t = time.perf_counter()
    xml.sax.parseString(data, xml.sax.ContentHandler())
    runs.append((time.perf_counter() - t) * 1000)
runs.sort()
print("peer (Python SAX over the %d KB description): %.1f ms" % (len(data) // 1024, runs[3]))
PY
"$build/wine-exec.sh" "$build/bench/skins.exe" "Z:$(echo "$work/bench.zip" | sed 's#/#\\#g')" \
  "Z:$(echo "$work/bench-described.zip" | sed 's#/#\\#g')"
status=$?
rm -rf "$work"
exit $status
