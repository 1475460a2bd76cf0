#!/usr/bin/env python3
"""python3-olefile and gsf on the compound files kernel_cfb_peer_files
wrote: the same root class id, the same streams with the same sizes and
SHA-256 values as our reader's manifest beside each file, and every
storage's sibling tree at most 2 log2(n + 1) deep (olefile); the same
entries as olefile lists and the manifest's streams with their sizes and
SHA-256 values (`gsf list`, `gsf cat`).
Usage: cfbpeer_check.py FOLDER"""
import hashlib
import math
import os
import subprocess
import sys

import olefile

NOSTREAM = 0xFFFFFFFF


def depth(entries, sid):
    if sid == NOSTREAM:
        return 0
    e = entries[sid]
    return 1 + max(depth(entries, e.sid_left), depth(entries, e.sid_right))


def gsf_check(path, ole_entries, want):
    """What gsf reads of the file, against olefile's entries and our manifest."""
    problems = []
    listed = subprocess.run(['gsf', 'list', path], capture_output=True, text=True)
    if listed.returncode != 0:
        return ['gsf list failed: ' + listed.stderr.strip()]
    sizes = {}
    for line in listed.stdout.splitlines()[1:]:
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[2] != '*root*':
            sizes[parts[2]] = int(parts[1])
    if set(sizes) != ole_entries:
        problems.append('entries differ: gsf only %s, olefile only %s' %
                        (sorted(set(sizes) - ole_entries)[:5], sorted(ole_entries - set(sizes))[:5]))
    streams = [line[len('stream '):].rsplit(' ', 2) for line in want[1:]]
    for name, size, _ in streams:
        if sizes.get(name) != int(size):
            problems.append('gsf: %s is %s bytes, ours %s' % (name, sizes.get(name), size))
    if problems:
        return problems
    # One gsf run writes all the streams one after another: cut at their sizes.
    data = subprocess.run(['gsf', 'cat', path] + [name for name, _, _ in streams], capture_output=True).stdout
    at = 0
    for name, size, digest in streams:
        if hashlib.sha256(data[at:at + int(size)]).hexdigest() != digest:
            problems.append('gsf: %s reads other bytes' % name)
        at += int(size)
    if at != len(data):
        problems.append('gsf wrote %d bytes for streams of %d' % (len(data), at))
    return problems


def check(path):
    problems = []
    want = open(path + '.manifest').read().splitlines()
    ole = olefile.OleFileIO(path)
    seen = ['root ' + ole.root.clsid]
    streams = []
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        streams.append('stream %s %d %s' % ('/'.join(entry), len(data), hashlib.sha256(data).hexdigest()))
    seen += sorted(streams)
    if seen[0] != want[0]:
        problems.append('root class: olefile %s, ours %s' % (seen[0], want[0]))
    if sorted(seen[1:]) != sorted(want[1:]):
        only_theirs = sorted(set(seen[1:]) - set(want[1:]))[:5]
        only_ours = sorted(set(want[1:]) - set(seen[1:]))[:5]
        problems.append('streams differ: olefile only %s, ours only %s' % (only_theirs, only_ours))
    names = {'/'.join(e) for e in ole.listdir(streams=True, storages=True)}
    problems += gsf_check(path, names, want)
    entries = ole.direntries
    for e in entries:
        if e is None or e.entry_type not in (olefile.STGTY_STORAGE, olefile.STGTY_ROOT):
            continue
        children = len(e.kids)
        d = depth(entries, e.sid_child)
        if children and d > 2 * math.log2(children + 1):
            problems.append('%s: %d children in a tree %d deep' % (e.name, children, d))
    ole.close()
    return len(streams), problems


def main():
    folder = sys.argv[1]
    files = sorted(f for f in os.listdir(folder) if f.endswith('.cfb'))
    if not files:
        print('no files in ' + folder)
        return 1
    failed = 0
    for name in files:
        count, problems = check(os.path.join(folder, name))
        print('%s: %d streams, %s' % (name, count, 'same as ours' if not problems else 'DIFFERENT'))
        for p in problems:
            print('  ' + p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
