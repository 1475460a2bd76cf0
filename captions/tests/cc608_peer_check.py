#!/usr/bin/env python3
"""ffmpeg's cc_dec decodes the SCC files that cc608_peer_captions wrote through
the caption side file, one a caption style. Pop-on and paint-on: each
caption's text (its rows joined by "[br]") must equal the 608 codec's plain
text of the same pairs. Roll-up (two, three and four rows): each caption is one
row, which must be the screen's last row, the captions before it the rows
above, as many as the window holds. ffmpeg
must start each within a frame of the drop-frame time code of the frame the
generator gives.
ffmpeg times a line's pairs at its time code read as a clock (hours, minutes,
seconds and frames of 33 ms); its ASS times are centiseconds: the tolerance
adds both.
Usage: cc608_peer_check.py <folder>"""
import re
import subprocess
import sys

# Where our character table deliberately departs from the peer's: the block
# of code 0x7F is the lower half block, the mark of 0x12 0x2C U+2117.
PEER_TO_OURS = {"\u2588": "\u2584", "\u2120": "\u2117"}
FRAME = 1001 / 30000
TOLERANCE = FRAME + 0.010 + 29 * (1 / 30 - 0.033)


def drop_frame_clock(frame):
    """The seconds the 29.97 drop-frame time code of a frame reads as a clock:
    frame numbers 0 and 1 are skipped at each minute but every tenth."""
    tens, rest = divmod(frame, 17982)
    number = frame + 18 * tens + (2 * ((rest - 2) // 1798) if rest >= 2 else 0)
    return number // 30 + (number % 30) / 30


def seconds(ass_time):
    h, m, s = ass_time.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def peer_events(scc):
    ass = subprocess.run(["ffmpeg", "-v", "error", "-i", scc, "-f", "ass", "-"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    events = []
    for line in ass.splitlines():
        if not line.startswith("Dialogue:"):
            continue
        fields = line.split(",", 9)
        text = fields[9]
        # Style tags and the hard blanks of the row's indent are layout, not text.
        rows = [re.sub(r"^(\\h)+", "", re.sub(r"\{\\[^}]*\}", "", row)) for row in text.split("\\N")]
        text = "[br]".join(rows)
        events.append((seconds(fields[1]), "".join(PEER_TO_OURS.get(c, c) for c in text)))
    return events


ROLL_UP_ROWS = {"rollup": 2, "rollup3": 3, "rollup4": 4}


def expected_screen(style, ours, i):
    """The text cc_dec's screen must hold for our caption i."""
    rows = ROLL_UP_ROWS.get(style)
    if rows is None:
        return ours[i][2]
    return "[br]".join(text for _, _, text in ours[max(0, i + 1 - rows):i + 1])


def check_style(folder, name, style):
    ours = []
    with open("%s/%s_text.txt" % (folder, name), encoding="utf-8") as f:
        for line in f:
            seed, shown, text = line.rstrip("\n").split("\t", 2)
            ours.append((seed, drop_frame_clock(int(shown)), text))
    events = peer_events("%s/%s.scc" % (folder, name))
    mismatches = [(seed, shown, expected_screen(style, ours, i), peer)
                  for i, ((seed, shown, _), peer) in enumerate(zip(ours, events))
                  if expected_screen(style, ours, i) != peer[1] or abs(shown - peer[0]) > TOLERANCE]
    for seed, shown, text, peer in mismatches[:10]:
        print("%s seed %s: ours %r at %.3f s, cc_dec %r at %.3f s" % (style, seed, text, shown, peer[1], peer[0]),
              file=sys.stderr)
    if len(events) != len(ours):
        print("%s: cc_dec gave %d captions for our %d" % (style, len(events), len(ours)), file=sys.stderr)
        return False
    if mismatches:
        print("%s: %d of %d captions differ" % (style, len(mismatches), len(ours)), file=sys.stderr)
        return False
    worst = max(abs(shown - peer[0]) for (_, shown, _), peer in zip(ours, events))
    print("%s: cc_dec's text of all %d captions equals ours, shown at most %.1f ms from ours"
          % (style, len(ours), worst * 1000))
    return True


STYLES = (("cc608_peer", "popon"), ("cc608_peer_rollup", "rollup"), ("cc608_peer_rollup3", "rollup3"),
          ("cc608_peer_rollup4", "rollup4"), ("cc608_peer_painton", "painton"))


def main():
    folder = sys.argv[1]
    results = [check_style(folder, name, style) for name, style in STYLES]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
