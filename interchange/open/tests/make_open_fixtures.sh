#!/usr/bin/env bash
# Makes the fixtures of the open-type classifier tests: media made by ffmpeg,
# a project (the file ID the project writer puts first, its ids read from the
# sources), a ZIP holding it, text EDLs of every kind the probe knows, texts at
# the 79-character edge, a script, a UTF-16 EDL, a WAV named ".AAF", and
# `file --brief`'s answer for each in families.tsv (name TAB answer), the peer
# whose family every classification must agree with.
# Usage: make_open_fixtures.sh OUT SOURCE_ROOT
set -euo pipefail
out=${1:?output folder}
src=${2:?source root}
rm -rf "$out"
mkdir -p "$out/seq"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

ff -f lavfi -i "sine=frequency=997:sample_rate=48000:duration=0.1" -c:a pcm_s16le "$out/a.wav"
ff -f lavfi -i "sine=frequency=441:sample_rate=44100:duration=0.1" -ac 2 -c:a pcm_u8 "$out/b_u8.wav"
ff -f lavfi -i "testsrc=size=32x24:rate=10:duration=0.3" -f lavfi -i "sine=duration=0.3" \
   -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -shortest "$out/b.avi"
ff -f lavfi -i "testsrc=size=32x24:rate=10:duration=0.3" "$out/seq/img%04d.png"
cp "$out/seq/img0001.png" "$out/img0001.png"
# A WAV under an interchange file's name.
cp "$out/a.wav" "$out/clip.AAF"

python3 - "$out" "$src" <<'PY'
import re, struct, sys, zipfile, random
out, src = sys.argv[1], sys.argv[2]

def guid(path, name):
    text = open(f"{src}/{path}").read()
    m = re.search(name + r"\s*=\s*\{(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+),\s*\{([^}]*)\}\}", text)
    d4 = bytes(int(x, 16) for x in m.group(4).split(","))
    return struct.pack("<IHH", int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16)) + d4

riff = guid("kernel/fileio/qzriff64.h", "kRiff64FileGuid")
form = guid("persistence/projectchunks.h", "kProjectFileForm")
chunk = guid("persistence/projectchunks.h", "kChunkProject")
payload = bytes(range(256)) * 2
body = chunk + struct.pack("<Q", 24 + len(payload)) + payload
project = riff + struct.pack("<Q", 40 + len(body)) + form + body
open(f"{out}/project.tav", "wb").write(project)
with zipfile.ZipFile(f"{out}/archive.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("inner/project.tav", project)
    z.writestr("inner/readme.txt", "the project of the archive\n")

def w(name, text, encoding="ascii"):
    open(f"{out}/{name}", "wb").write(text.encode(encoding))

events = "".join(f"{i:03d}  AX       V     C        00:00:{i:02d}:00 00:00:{i+1:02d}:00 01:00:{i:02d}:00 01:00:{i+1:02d}:00\n"
                 for i in range(1, 9))
cmx = "TITLE: OPEN FIXTURES\nFCM: NON-DROP FRAME\n\n" + events
w("cmx.edl", cmx)
w("reel.edl", "001  REEL UND  V  C  00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\n" + events)
wide = "EDT   REL   MODE  TYP P S  T     P-VTR IN    P-VTR OUT   R-VTR IN    R-VTR OUT"
narrow = "EDT REL MODE  TYP P S   T     P-VTR IN     P-VTR OUT    R-VTR IN     R-VTR OUT"
w("kqx_wide.txt", "KQX-4400 LIST\n" + wide + "\n" + events)
w("kqx_narrow.txt", "KQX-4400 LIST\n" + narrow + "\n" + events)
w("kqx_narrow_other.txt", "ADOBE PREMIERE LIST\n" + narrow + "\n" + events)
w("kqx_marks.txt", "ADOBE PREMIERE export for the KQX-4400 controller\n" + events)
columns = ["ID"] + [f"Column{i}" for i in range(2, 31)]
rows = [",".join(f'"{c}"' for c in columns)]
for i in range(1, 6):
    rows.append(",".join(f'"{i}"' if c == 0 else f'"{i}.{c}"' for c in range(30)))
csv = "\r\n".join(rows) + "\r\n"
w("table.csv", csv)
w("script.js", csv)
w("utf16.edl", "\ufeff" + cmx, "utf-16-le")
short = "TITLE: SHORT " + "x" * (78 - len("TITLE: SHORT ") - 1) + "\n"
assert len(short) == 78
w("short78.edl", short)
w("edge79.edl", short[:-1] + "y\n")
w("notes.txt", "Plain notes about the session, nothing an editor would read as a list.\n" * 3)
rng = random.Random(7)
open(f"{out}/random.bin", "wb").write(bytes(rng.randrange(256) for _ in range(4096)))
open(f"{out}/peaks.qzk", "wb").write(bytes(rng.randrange(256) for _ in range(2048)))
open(f"{out}/empty.tav", "wb").close()
# Compound files: a header, the allocation table in sector 0 and the
# directory in sector 1 with the root entry, whose class id tells an
# interchange file (the AAF signature) from another compound document.
def compound(root_class):
    head = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + bytes(16)
    head += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(10)
    head += struct.pack("<IIIIIIII", 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    head += struct.pack("<I", 0) + struct.pack("<I", 0xFFFFFFFF) * 108
    fat = struct.pack("<II", 0xFFFFFFFD, 0xFFFFFFFE) + struct.pack("<I", 0xFFFFFFFF) * 126
    name = "Root Entry".encode("utf-16-le") + bytes(2)
    entry = name + bytes(64 - len(name)) + struct.pack("<HBBIII", len(name), 5, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
    entry += root_class + bytes(4 + 16) + struct.pack("<IQ", 0xFFFFFFFE, 0)
    empty = bytes(64) + struct.pack("<HBBIII", 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) + bytes(48)
    return head + fat + entry + empty * 3
aaf_signature = struct.pack("<IHH", 0x42464141, 0x000D, 0x4D4F) + bytes([0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0xFF])
word_document = struct.pack("<IHH", 0x00020906, 0, 0) + bytes([0xC0, 0, 0, 0, 0, 0, 0, 0x46])
open(f"{out}/interchange.aaf", "wb").write(compound(aaf_signature))
open(f"{out}/interchange.dat", "wb").write(compound(aaf_signature))
open(f"{out}/document.aaf", "wb").write(compound(word_document))
PY

cd "$out"
: > families.tsv
for f in *; do
  [ -f "$f" ] && [ "$f" != families.tsv ] || continue
  printf '%s\t%s\n' "$f" "$(file --brief "$f")" >> families.tsv
done

# 20,000 empty files in 20 folders, which the missing-file search journey
# moves onto drive C: (a rename: the fixtures and the Wine prefix lie on one
# file system) so that the walk crosses a drive of at least that many.
mkdir search_filler
for d in $(seq -w 0 19); do
  mkdir "search_filler/f$d"
  (cd "search_filler/f$d" && touch $(seq -f "n%04g.dat" 0 999))
done
