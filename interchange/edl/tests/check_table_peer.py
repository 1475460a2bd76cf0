#!/usr/bin/env python3
"""Reads the EDL table the test program wrote with Python's csv module and
checks it against the values the program's model held: the header is the 30
quoted column names, every row has 30 fields, every time column is the
model's 100-ns value / 10,000 exactly, and the file is ANSI text with CR LF
line ends."""

import csv
import decimal
import io
import sys

HEADER = ["ID", "Track", "StartTime", "Length", "PlayRate", "Locked", "Normalized", "StretchMethod", "Looped",
          "OnRuler", "MediaType", "FileName", "Stream", "StreamStart", "StreamLength", "FadeTimeIn", "FadeTimeOut",
          "SustainGain", "CurveIn", "GainIn", "CurveOut", "GainOut", "Layer", "Color", "CurveInR", "CurveOutR",
          "PlayPitch", "LockPitch", "FirstChannel", "Channels"]
TIME_COLUMNS = [2, 3, 13, 14, 15, 16]


def main(folder):
    raw = open(folder + "/table.txt", "rb").read()
    expected_lines = open(folder + "/expected.txt", encoding="ascii").read().split("\n")
    codepage = int(expected_lines[0])
    expected = [line.split() for line in expected_lines[1:] if line.strip()]
    failures = []
    if raw.replace(b"\r\n", b"").count(b"\n") or raw.replace(b"\r\n", b"").count(b"\r"):
        failures.append("a line end other than CR LF")
    text = raw.decode("cp%d" % codepage)
    first = text.split("\r\n", 1)[0]
    if first != ";".join('"%s"' % name for name in HEADER):
        failures.append("header: " + first)
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", skipinitialspace=True))
    if rows[0] != HEADER:
        failures.append("csv header: %r" % rows[0])
    body = rows[1:]
    if len(body) != len(expected):
        failures.append("%d rows, the model has %d events" % (len(body), len(expected)))
    for number, (row, values) in enumerate(zip(body, expected), start=1):
        if len(row) != 30:
            failures.append("row %d has %d fields" % (number, len(row)))
            continue
        for column, value in zip(TIME_COLUMNS, values[:len(TIME_COLUMNS)]):
            units = decimal.Decimal(row[column]) * 10000
            if units != decimal.Decimal(value):
                failures.append("row %d column %s: %s x 10000 != %s" % (number, HEADER[column], row[column], value))
        if row[11] != values[-1].replace("|", " "):
            failures.append("row %d file %r != %r" % (number, row[11], values[-1]))
    for failure in failures[:20]:
        print(failure)
    print("%d rows checked, %d failures" % (len(body), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
