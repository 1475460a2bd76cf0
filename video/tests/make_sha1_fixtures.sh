#!/usr/bin/env bash
# Makes the inputs of the content-key tests and their digests by sha1sum, the
# peer: empty input, one block, the lengths around the block and padding
# boundaries, a million "a", and long random data from seeds.
# Usage: make_sha1_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
python3 - "$out" <<'PY'
import os, random, sys
out = sys.argv[1]
cases = {"empty": b"", "abc": b"abc", "million_a": b"a" * 1000000}
for n in (1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129):
    cases["len%d" % n] = bytes((i * 31 + 7) & 0xFF for i in range(n))
for seed, n in ((1, 100000), (2, 1000003), (3, 65537), (4, 4096 * 3 + 17)):
    cases["seed%d" % seed] = random.Random(seed).randbytes(n)
for name, data in cases.items():
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(data)
PY
(cd "$out" && sha1sum -- *.bin | sed 's/ \*\?/ /' > digests.txt)
