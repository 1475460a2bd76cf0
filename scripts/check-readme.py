#!/usr/bin/env python3
"""The top README stays one screen per concern, and the maps name what is there.

Checks, from the repository root given:
  - README.md is at most 220 lines and 25 KB;
  - each folder's bullet of its Layout section is at most 200 characters;
  - each library folder has its README.md;
  - every path the Where-is rows of README.md, MAP.md and the library
    READMEs name (a backticked name with a slash, or a file name with a
    suffix) exists, from the root (or, failing that, from the README's folder).
Prints each fault and exits 1 when there is one.

Usage:
  check-readme.py ROOT
  check-readme.py --self-test
"""

import os
import re
import sys
import tempfile

MAX_LINES = 220
MAX_BYTES = 25 * 1024
MAX_FOLDER_CHARS = 200
LIBRARIES = ["plumeengine", "video", "preview", "render", "mediapool", "motion", "effectsui", "timeline", "audio",
             "kernel", "shell"]

BULLET = re.compile(r"^- `[^`]+/`")
TICKED = re.compile(r"`([^`\s]+)`")
FILE_SUFFIX = re.compile(r"\.(?:cpp|h|py|sh|md|txt|cmake|rc|json)$")


def sections(text):
    """The '## ' sections of a Markdown text: title -> list of lines."""
    found, title = {}, None
    for line in text.splitlines():
        if line.startswith("## "):
            title = line[3:].strip()
            found[title] = []
        elif title is not None:
            found[title].append(line)
    return found


def named_paths(row):
    """The paths a table row names: backticked names with a slash or a file suffix."""
    paths = []
    for name in TICKED.findall(row):
        name = name.rstrip(",.;:")
        if any(c in name for c in "*<>{}$|") or name.startswith(("-", "/")) or "(" in name:
            continue
        if "/" in name or FILE_SUFFIX.search(name):
            paths.append(name)
    return paths


def where_is_faults(root, readme):
    text = open(os.path.join(root, readme), encoding="utf-8").read()
    faults = []
    base = os.path.dirname(readme)
    for title, lines in sections(text).items():
        if not title.lower().startswith("where is"):
            continue
        for line in lines:
            if not line.startswith("|") or line.startswith("|---") or line.startswith("| what"):
                continue
            for path in named_paths(line):
                plain = path.split("#")[0]
                if os.path.exists(os.path.join(root, plain)) or os.path.exists(os.path.join(root, base, plain)):
                    continue
                # A bare file or folder name ("tests/") is looked for under the README's folder.
                bare = plain.rstrip("/")
                if "/" not in bare and any(bare in files or bare in dirs
                                           for _, dirs, files in os.walk(os.path.join(root, base))):
                    continue
                faults.append(f"{readme}: the Where-is row names {path}, which does not exist")
    return faults


def check(root):
    faults = []
    top = os.path.join(root, "README.md")
    if not os.path.exists(top):
        return ["README.md is missing"]
    data = open(top, "rb").read()
    text = data.decode("utf-8")
    lines = text.splitlines()
    if len(lines) > MAX_LINES:
        faults.append(f"README.md has {len(lines)} lines, more than {MAX_LINES}")
    if len(data) > MAX_BYTES:
        faults.append(f"README.md has {len(data)} bytes, more than {MAX_BYTES}")
    for line in sections(text).get("Layout", []):
        if BULLET.match(line) and len(line) > MAX_FOLDER_CHARS:
            folder = line.split("`")[1]
            faults.append(f"README.md: the Layout gives {folder} {len(line)} characters, more than {MAX_FOLDER_CHARS}")
    for library in LIBRARIES:
        if not os.path.exists(os.path.join(root, library, "README.md")):
            faults.append(f"{library}/README.md is missing")
    readmes = ["README.md", "MAP.md"] + [f"{library}/README.md" for library in LIBRARIES]
    for readme in readmes:
        if os.path.exists(os.path.join(root, readme)):
            faults += where_is_faults(root, readme)
    return faults


# ---------------------------------------------------------------- self-test

GOOD_README = ("# X\n\n## Layout\n\n- `kernel/` — our layer under everything. Includes nothing else.\n\n"
               "## Where is ...\n\n| what | where |\n|---|---|\n| the base | `kernel/base.cpp` (`Base_Make`) |\n")

# name, files written over the good tree, the fault expected (a part of its text), or None
SELF_TESTS = [
    ("the good tree passes", {}, None),
    ("a long folder bullet fails", {"README.md": GOOD_README.replace("our layer", "x" * 200)},
     "the Layout gives kernel/"),
    ("a long README fails", {"README.md": GOOD_README + "line\n" * MAX_LINES}, "lines, more than"),
    ("a big README fails", {"README.md": GOOD_README + ("y" * 100 + "\n") * 260}, "bytes, more than"),
    ("a missing library README fails", {"video/README.md": None}, "video/README.md is missing"),
    ("a Where-is row naming a missing file fails",
     {"MAP.md": "## Where is ...\n\n| what | where |\n|---|---|\n| a thing | `kernel/gone.cpp` |\n"},
     "names kernel/gone.cpp"),
    ("a row naming the tests' folder beside the code passes",
     {"MAP.md": "## Where is ...\n\n| what | where |\n|---|---|\n| tests | in `tests/` beside it |\n",
      "kernel/tests/a_test.cpp": ""}, None),
    ("a library's row naming a file of its own folder passes",
     {"shell/README.md": "## Where is ...\n\n| what | where |\n|---|---|\n| start | `startup/start.cpp` |\n",
      "shell/startup/start.cpp": ""}, None),
]


def self_test():
    failed = 0
    for name, files, expected in SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            tree = {"README.md": GOOD_README, "MAP.md": "# Map\n", "kernel/base.cpp": ""}
            tree.update({f"{library}/README.md": f"# {library}\n" for library in LIBRARIES})
            tree.update(files)
            for path, content in tree.items():
                if content is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(content)
            faults = check(root)
            ok = not faults if expected is None else any(expected in fault for fault in faults)
            if not ok:
                failed += 1
                print(f"FAIL {name}: {faults}")
    print(f"{len(SELF_TESTS) - failed} of {len(SELF_TESTS)} self-test cases pass")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
