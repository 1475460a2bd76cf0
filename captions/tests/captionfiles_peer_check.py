#!/usr/bin/env python3
"""ffmpeg reads the caption files that captions_files_peer_files wrote (its
srt, sami, realtext, mcc and scc demuxers, the last two through its 608
decoder; the SCC files are those converted from our caption text files, the
"v.mcc" files hold the CDPs of our VANC packet builder, the "xw.scc" files
are the side files of our VANC text stream) and writes them as
SubRip, a batch of files a run; each caption's text (tags and layout dropped,
rows and runs of spaces as one space) must equal our reader's and its start
lie within one frame at 29.97 (33.4 ms). The SubRip files are read by the
srt library (Debian's python3-srt) too, with the same rule. Usage: captionfiles_peer_check.py <folder>"""
import collections
import os
import re
import subprocess
import sys
import tempfile

try:
    import srt
except ImportError:  # a Python of its own, beside Debian's (where python3-srt installs)
    sys.path.append("/usr/lib/python3/dist-packages")
    import srt

FRAME_TICKS = 334000  # 33.4 ms in 100-ns units


# Files converted by one ffmpeg run (each input to a SubRip file of its own):
# its start-up, which is most of a small file's time, is paid once a batch.
BATCH = 200


def subrip_texts(paths):
    """ffmpeg's SubRip of each file, in their order."""
    texts = []
    with tempfile.TemporaryDirectory() as out:
        for first in range(0, len(paths), BATCH):
            batch = paths[first:first + BATCH]
            inputs, outputs = [], []
            for i, path in enumerate(batch):
                inputs += ["-i", path]
                outputs += ["-map", str(i), "-f", "srt", os.path.join(out, "%d.srt" % i)]
            done = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y"] + inputs + outputs,
                                  capture_output=True)
            if done.returncode != 0:
                # One file at a time, so that the failure names its file.
                for path in batch:
                    subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "srt", "-"], check=True,
                                   capture_output=True)
                done.check_returncode()
            for i in range(len(batch)):
                with open(os.path.join(out, "%d.srt" % i), "rb") as f:
                    texts.append(f.read().decode("utf-8"))
    return texts


def plain(text):
    """A caption's text without tags and layout, rows and runs of spaces as one space."""
    text = re.sub(r"<[^>]*>", "", text)
    text = re.sub(r"\{[^}]*\}", "", text)
    return " ".join(text.replace("\u00a0", " ").split())


def peer_captions(subrip):
    captions = []
    lines = subrip.splitlines()
    for i, line in enumerate(lines):
        timing = re.match(r"(\d+):(\d+):(\d+),(\d+) -->", line)
        if not timing:
            continue
        h, m, s, ms = timing.groups()
        start = ((int(h) * 3600 + int(m) * 60 + int(s)) * 1000 + int(ms)) * 10000
        rows = []
        for row in lines[i + 1:]:
            if not row.strip():
                break
            rows.append(row)
        text = plain(" ".join(rows))
        if text:
            captions.append((start, text))
    return captions


def main():
    folder = sys.argv[1]
    ours = collections.OrderedDict()
    with open(os.path.join(folder, "captionfiles_ours.txt"), encoding="utf-8") as f:
        for line in f:
            name, time, text = line.rstrip("\n").split("\t", 2)
            ours.setdefault(name, []).append((int(time), text))
    failures = []
    checked = 0
    names = [name for name in sorted(os.listdir(folder))
             if re.match(r"seed\d+(\.(srt|smi|rt|mcc)|xw?\.scc|v\.mcc)$", name)]
    for name, subrip in zip(names, subrip_texts([os.path.join(folder, name) for name in names])):
        mine = ours.get(name, [])
        peer = peer_captions(subrip)
        checked += 1
        if len(mine) != len(peer):
            failures.append("%s: ours %d captions, ffmpeg %d: %r / %r" % (name, len(mine), len(peer), mine, peer))
            continue
        for i, ((t1, x1), (t2, x2)) in enumerate(zip(mine, peer)):
            if x1 != x2:
                failures.append("%s caption %d: ours %r, ffmpeg %r" % (name, i, x1, x2))
            if abs(t1 - t2) > FRAME_TICKS:
                failures.append("%s caption %d: ours at %.4f s, ffmpeg at %.4f s" % (name, i, t1 / 1e7, t2 / 1e7))
    # The SubRip files also through the srt library (Debian's python3-srt).
    for name in [name for name in names if name.endswith(".srt")]:
        with open(os.path.join(folder, name), encoding="utf-8-sig") as f:
            library = [(int(cue.start.total_seconds() * 1000 + 0.5) * 10000, plain(cue.content))
                       for cue in srt.parse(f.read())]
        library = [cue for cue in library if cue[1]]
        mine = ours.get(name, [])
        checked += 1
        if len(mine) != len(library):
            failures.append("%s: ours %d captions, srt %d" % (name, len(mine), len(library)))
            continue
        for i, ((t1, x1), (t2, x2)) in enumerate(zip(mine, library)):
            if x1 != x2:
                failures.append("%s caption %d: ours %r, srt %r" % (name, i, x1, x2))
            if abs(t1 - t2) > FRAME_TICKS:
                failures.append("%s caption %d: ours at %.4f s, srt at %.4f s" % (name, i, t1 / 1e7, t2 / 1e7))
    for failure in failures[:20]:
        print(failure, file=sys.stderr)
    if checked == 0:
        print("no caption files in " + folder, file=sys.stderr)
        return 1
    print("%d files checked, %d differences" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
