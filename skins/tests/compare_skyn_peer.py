#!/usr/bin/env python3
"""The skin peer's judge: runs the C++ dump (the command after "--", under
Wine) over the seeded skins make_skyn_peer.py wrote into FOLDER, then
compares its dumps with what the generator worked out:
- every line of "peer-N.expected" comes back in "peer-N.dump" with the same
  value (the registry's answer to the same question);
- the elements the skin set are exactly those the expectations name, and
  every other element of the registry is still the built-in one and dumps
  as in the built-in skin ("builtin.dump"; colours and fills aside, which
  follow the colours the skin sets);
- after the empty skin the registry is the built-in one again ("empty.dump").
Every difference is printed with its seed; the exit status is 1 when there
is one. Usage: compare_skyn_peer.py FOLDER COUNT [-- COMMAND ...]"""
import os
import subprocess
import sys


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def registry(lines):
    """NAME -> (kind, set, value) of the dump's registry lines."""
    out = {}
    for line in lines:
        if line.startswith("registry "):
            fields = line.split(" ", 4)
            out[fields[1].lower()] = (fields[2], fields[3], fields[4] if len(fields) > 4 else "")
    return out


# Kinds whose built-in value follows the colours a skin sets (the built-in
# fills and colours are made of the system colours' elements): colour 4 and
# fill 0 are not compared, and of a control (6) only whether it has state 1.
FOLLOW_COLOURS = {"0", "4"}


def same_untouched(kind, value, builtin_value):
    """Whether an element the skin leaves alone dumps as in the built-in skin."""
    if kind in FOLLOW_COLOURS:
        return True
    if kind == "6":
        return value.split()[0] == builtin_value.split()[0]
    return value == builtin_value


def compare_seed(folder, seed, builtin):
    """The differences of one seed's dump, as text lines."""
    name = "peer-%d" % seed
    expected = read(os.path.join(folder, name + ".expected"))
    dump_path = os.path.join(folder, name + ".dump")
    if not os.path.exists(dump_path):
        return ["seed %d: no dump" % seed]
    dump = read(dump_path)
    answers = [line for line in dump if not line.startswith(("registry ", "message "))]
    problems = []
    if len(answers) != len(expected):
        problems.append("seed %d: %d answers to %d expectations" % (seed, len(answers), len(expected)))
    for want, got in zip(expected, answers):
        if want != got:
            problems.append("seed %d: expected '%s', the registry gives '%s'" % (seed, want, got))
    named = {line.split()[1].lower() for line in expected}
    elements = registry(dump)
    for element in sorted(named - set(elements)):
        problems.append("seed %d: %s is not in the registry" % (seed, element))
    for element, (kind, set_, value) in sorted(elements.items()):
        if element in named:
            if set_ != "1":
                problems.append("seed %d: %s named by the skin but not set" % (seed, element))
        elif set_ != "0":
            problems.append("seed %d: %s set, though the skin does not name it" % (seed, element))
        elif builtin.get(element, ("",))[0] != kind or not same_untouched(kind, value, builtin[element][2]):
            problems.append("seed %d: %s dumps %s, the built-in skin %s" % (seed, element, (kind, set_, value),
                                                                            builtin.get(element)))
    if problems:
        problems += ["seed %d: the load's %s" % (seed, line) for line in dump if line.startswith("message ")]
    return problems


def main(argv):
    command = argv[argv.index("--") + 1:] if "--" in argv else []
    args = argv[:argv.index("--")] if "--" in argv else argv
    folder, count = args[0], int(args[1])
    if command:
        for stale in [f for f in os.listdir(folder) if f.endswith(".dump")]:
            os.remove(os.path.join(folder, stale))
        run = subprocess.run(command, env=dict(os.environ, TAVRO_SKYN_PEER_DUMP="1"))
        if run.returncode != 0:
            print("the dump failed (exit status %d)" % run.returncode)
            return 1
    builtin_path = os.path.join(folder, "builtin.dump")
    if not os.path.exists(builtin_path):
        print("no built-in dump")
        return 1
    builtin = registry(read(builtin_path))
    problems = []
    for seed in range(1, count + 1):
        problems += compare_seed(folder, seed, builtin)
    empty_path = os.path.join(folder, "empty.dump")
    if not os.path.exists(empty_path):
        problems.append("no dump after the empty skin")
    elif registry(read(empty_path)) != builtin:
        after = registry(read(empty_path))
        for element in sorted(set(after) | set(builtin)):
            if after.get(element) != builtin.get(element):
                problems.append("after the empty skin %s dumps %s, the built-in skin %s" %
                                (element, after.get(element), builtin.get(element)))
    for line in problems:
        print(line)
    compared = sum(len(read(os.path.join(folder, "peer-%d.expected" % s))) for s in range(1, count + 1))
    print("%d skins, %d values and %d registry elements each compared: %d differences" %
          (count, compared, len(builtin), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
