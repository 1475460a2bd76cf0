#!/usr/bin/env python3
"""ffmpeg's cc_dec decodes the SCC file that cc608_peer_captions wrote; each
caption's text (its rows joined by "[br]") must equal the 608 codec's plain
text of the same pairs. Usage: cc608_peer_check.py <folder>"""
import re
import subprocess
import sys

# Where our character table deliberately departs from the peer's: the block
# of code 0x7F is the lower half block, the mark of 0x12 0x2C U+2117.
PEER_TO_OURS = {"\u2588": "\u2584", "\u2120": "\u2117"}


def peer_events(scc):
    ass = subprocess.run(["ffmpeg", "-v", "error", "-i", scc, "-f", "ass", "-"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    events = []
    for line in ass.splitlines():
        if not line.startswith("Dialogue:"):
            continue
        text = line.split(",", 9)[9]
        # Style tags and the hard blanks of the row's indent are layout, not text.
        rows = [re.sub(r"^(\\h)+", "", re.sub(r"\{\\[^}]*\}", "", row)) for row in text.split("\\N")]
        text = "[br]".join(rows)
        events.append("".join(PEER_TO_OURS.get(c, c) for c in text))
    return events


def main():
    folder = sys.argv[1]
    ours = []
    with open(folder + "/cc608_peer_text.txt", encoding="utf-8") as f:
        for line in f:
            seed, text = line.rstrip("\n").split("\t", 1)
            ours.append((seed, text))
    events = peer_events(folder + "/cc608_peer.scc")
    mismatches = [(seed, text, peer) for (seed, text), peer in zip(ours, events) if text != peer]
    for seed, text, peer in mismatches[:10]:
        print("seed %s: ours %r, cc_dec %r" % (seed, text, peer), file=sys.stderr)
    if len(events) != len(ours):
        print("cc_dec gave %d captions for our %d" % (len(events), len(ours)), file=sys.stderr)
        return 1
    if mismatches:
        print("%d of %d captions differ" % (len(mismatches), len(ours)), file=sys.stderr)
        return 1
    print("cc_dec's text of all %d captions equals ours" % len(ours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
