#!/usr/bin/env python3
"""Moves sources and headers to another folder and mends the tree around them.

  move-sources.py [--root DIR] [--dry-run] [--no-mentions] DEST FILE...
  move-sources.py --self-test

Each FILE (a path from the tree's root, or a pattern such as 'ui/propgrid*.h',
which is expanded here when the shell left it alone) goes into the folder
DEST with its name kept, by `git mv`, so its history follows it. Then:

  - every quoted #include in the tree that names a moved file is rewritten:
    an include written from the tree's root keeps that form; one written
    from the including file's folder stays relative to it (with "../" where
    needed). A moved file's own relative includes are mended the same way.
  - every source path in a CMakeLists.txt or a cmake/*.cmake file that names
    a moved file is rewritten in place (a CMakeLists.txt's paths are read
    from its own folder, those of cmake/*.cmake, such as the unity-skip
    list, from the root; ${CMAKE_CURRENT_SOURCE_DIR}/, ${CMAKE_CURRENT_LIST_DIR}/,
    ${PROJECT_SOURCE_DIR}/ and ${CMAKE_SOURCE_DIR}/ prefixes are understood).
    The order of the lists is kept, so the unity batches hold what they held.
  - unless --no-mentions, every other mention of a moved file's path from the
    root (in comments, READMEs, NOT-DONE.md, scripts, an #include <...>)
    names its new path.

The tree must be a git work tree. Nothing is written with --dry-run: the moves
and the number of rewrites are printed. Exit 1 on a bad request (a file that
is not in the tree, a name already taken in DEST, two files of one name).
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".ipp", ".rc", ".rc2", ".manifest")
CMAKE_NAMES = ("CMakeLists.txt",)
TEXT_SUFFIXES = SOURCE_SUFFIXES + (".md", ".txt", ".py", ".sh", ".cmake", ".in", ".yml", ".yaml", ".json", ".ps1", "")
INCLUDE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(")', re.M)
CMAKE_PREFIXES = {
    "${CMAKE_CURRENT_SOURCE_DIR}/": "here",
    "${CMAKE_CURRENT_LIST_DIR}/": "here",
    "${PROJECT_SOURCE_DIR}/": "root",
    "${CMAKE_SOURCE_DIR}/": "root",
}
CMAKE_TOKEN = re.compile(r'(\$\{(?:CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR|PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/)?'
                         r'([A-Za-z0-9_.+\-/]+)')


def posix(path):
    return path.replace(os.sep, "/")


def norm(path):
    """A path from the root, normalised; None when it leaves the root."""
    path = posix(os.path.normpath(path))
    if path == ".." or path.startswith("../") or os.path.isabs(path):
        return None
    return path


def tree_files(root):
    """The tree's files git knows or would add (tracked, and untracked but not ignored)."""
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout.decode("utf-8", "replace")
    return sorted({name for name in out.split("\0") if name and os.path.isfile(os.path.join(root, name))})


def expand(root, patterns):
    """The files the arguments name, from the root, in order and once each."""
    files, bad = [], []
    for pattern in patterns:
        relative = norm(os.path.relpath(os.path.abspath(pattern), root)) if os.path.isabs(pattern) else norm(pattern)
        if relative and os.path.isfile(os.path.join(root, relative)):
            matched = [relative]
        elif relative and any(c in relative for c in "*?["):
            matched = sorted(posix(os.path.relpath(p, root)) for p in glob.glob(os.path.join(root, relative))
                             if os.path.isfile(p))
        else:
            matched = []
        if not matched:
            bad.append(pattern)
        for name in matched:
            if name not in files:
                files.append(name)
    return files, bad


def plan_moves(root, dest, files):
    """{old: new} or raises ValueError naming what is wrong."""
    dest = norm(dest.rstrip("/"))
    if not dest:
        raise ValueError("the destination must be a folder inside the tree")
    moves, names = {}, {}
    for old in files:
        new = f"{dest}/{os.path.basename(old)}"
        if new == old:
            continue
        base = os.path.basename(old)
        if base in names:
            raise ValueError(f"{old} and {names[base]} have one name")
        names[base] = old
        if os.path.exists(os.path.join(root, new)):
            raise ValueError(f"{new} exists already")
        moves[old] = new
    return moves


def resolve_include(including, written, existing):
    """(target from the root, 'here' or 'root') of a quoted include, or (None, None)."""
    here = norm(os.path.join(os.path.dirname(including), written))
    if here and here in existing:
        return here, "here"
    fromroot = norm(written)
    if fromroot and fromroot in existing:
        return fromroot, "root"
    return None, None


def rewrite_includes(text, old_path, new_path, moves, existing):
    """The text with its includes mended for the moves; and how many changed."""
    count = 0

    def mend(match):
        nonlocal count
        written = match.group(2)
        target, form = resolve_include(old_path, written, existing)
        if target is None or (target not in moves and old_path == new_path):
            return match.group(0)
        moved_target = moves.get(target, target)
        if form == "root":
            wanted = moved_target
        else:
            wanted = posix(os.path.relpath(moved_target, os.path.dirname(new_path) or "."))
        if wanted == written:
            return match.group(0)
        count += 1
        return match.group(1) + wanted + match.group(3)

    return INCLUDE.sub(mend, text), count


def rewrite_cmake(text, cmake_path, moves):
    """The text with the paths of moved files mended; and how many changed."""
    here = os.path.dirname(cmake_path)
    in_cmake_folder = not os.path.basename(cmake_path) in CMAKE_NAMES
    count = 0

    def mend(match):
        nonlocal count
        prefix, path = match.group(1) or "", match.group(2)
        if "/" not in path and "." not in path:
            return match.group(0)
        if prefix:
            base = here if CMAKE_PREFIXES[prefix] == "here" else ""
            bases = [base]
        else:
            bases = ["", here] if in_cmake_folder else [here]
        for base in bases:
            target = norm(os.path.join(base, path)) if base else norm(path)
            if target in moves:
                new = moves[target]
                written = posix(os.path.relpath(new, base)) if base else new
                count += 1
                return prefix + written
        return match.group(0)

    # Comments are left as they are (a "#" outside a quoted argument starts one).
    lines = text.split("\n")
    for i, line in enumerate(lines):
        code, hash_, comment = line.partition("#")
        lines[i] = CMAKE_TOKEN.sub(mend, code) + hash_ + comment
    return "\n".join(lines), count


def rewrite_mentions(text, moves, skip_includes):
    """The text with each root path of a moved file (not inside an include) named anew; and how many."""
    if not moves:
        return text, 0
    pattern = re.compile(r"(?<![A-Za-z0-9_./\-])(" + "|".join(re.escape(old) for old in sorted(moves, key=len, reverse=True))
                         + r")(?![A-Za-z0-9_\-]|/[A-Za-z0-9_])")
    count = 0

    def mend(match):
        nonlocal count
        count += 1
        return moves[match.group(1)]

    lines = text.split("\n")
    for i, line in enumerate(lines):
        if skip_includes and INCLUDE.match(line):
            continue
        lines[i] = pattern.sub(mend, line)
    return "\n".join(lines), count


def is_text_candidate(path):
    name = os.path.basename(path)
    return name in CMAKE_NAMES or os.path.splitext(name)[1].lower() in TEXT_SUFFIXES


def read_text(root, path):
    try:
        with open(os.path.join(root, path), "rb") as handle:
            data = handle.read()
    except OSError:
        return None
    if b"\0" in data[:8192]:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def move(root, dest, patterns, dry_run=False, mentions=True, out=sys.stdout):
    files, bad = expand(root, patterns)
    if bad:
        raise ValueError("not in the tree: " + ", ".join(bad))
    moves = plan_moves(root, dest, files)
    return apply_moves(root, moves, dry_run=dry_run, mentions=mentions, out=out)


def apply_moves(root, moves, dry_run=False, mentions=True, out=sys.stdout):
    """Moves each file of {old: new} (paths from the root) and mends the tree, as move() does."""
    existing = set(tree_files(root))
    for old in moves:
        if old not in existing:
            raise ValueError(f"{old} is not a file git knows")
    changed = {}  # old path -> new text
    totals = {"includes": 0, "cmake": 0, "mentions": 0}
    for path in sorted(existing):
        if not is_text_candidate(path):
            continue
        text = read_text(root, path)
        if text is None:
            continue
        new_path = moves.get(path, path)
        result = text
        ext = os.path.splitext(path)[1].lower()
        if ext in SOURCE_SUFFIXES:
            result, n = rewrite_includes(result, path, new_path, moves, existing)
            totals["includes"] += n
        if os.path.basename(path) in CMAKE_NAMES or ext == ".cmake":
            result, n = rewrite_cmake(result, path, moves)
            totals["cmake"] += n
        if mentions:
            result, n = rewrite_mentions(result, moves, ext in SOURCE_SUFFIXES)
            totals["mentions"] += n
        if result != text:
            changed[path] = result
    for old, new in moves.items():
        print(f"{old} -> {new}", file=out)
    print(f"{len(moves)} file(s) moved; {totals['includes']} include(s), {totals['cmake']} CMake path(s), "
          f"{totals['mentions']} mention(s) rewritten in {len(changed)} file(s)", file=out)
    homes = {old: cmake_home(root, old) for old in moves}
    for old, new in moves.items():
        if cmake_home(root, new) != homes[old]:
            print(f"note: {new} now lies under another CMakeLists.txt than {old}", file=out)
    if dry_run:
        return moves
    for old, new in moves.items():
        os.makedirs(os.path.dirname(os.path.join(root, new)) or root, exist_ok=True)
        subprocess.run(["git", "-C", root, "mv", old, new], check=True)
    for path, text in changed.items():
        with open(os.path.join(root, moves.get(path, path)), "w", encoding="utf-8", newline="") as handle:
            handle.write(text)
    return moves


def cmake_home(root, path):
    """The nearest folder above the path that holds a CMakeLists.txt."""
    folder = os.path.dirname(path)
    while True:
        if os.path.isfile(os.path.join(root, folder, "CMakeLists.txt")):
            return folder
        if not folder:
            return ""
        folder = os.path.dirname(folder)


# ---- for the self-tests (this tool's and those of the tools built on it) ----

def checker(failures):
    """check(what, got, wanted): notes a failure in `failures` when got is not wanted."""
    def check(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}:\n  got    {got!r}\n  wanted {wanted!r}")
    return check


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as handle:
        handle.write(text)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as handle:
        return handle.read()


def commit_all(root, message="t"):
    """Adds and commits everything in the test tree at `root`."""
    subprocess.run(["git", "-C", root, "add", "-A"], check=True)
    subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", message],
                   check=True)


def self_test():
    """Moves files in a small git tree and checks every kind of rewrite."""
    failures = []
    check = checker(failures)
    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["git", "init", "-q", root], check=True)
        write(root, "lib/grid.h", '#pragma once\n#include "lib/base.h"\n#include "gridtypes.h"\n')
        write(root, "lib/grid.cpp", '#include "lib/grid.h"\n#include "base.h"\n// see lib/grid.h and lib/grid.hpp\n')
        write(root, "lib/gridtypes.h", "#pragma once\n")
        write(root, "lib/base.h", "#pragma once\n")
        write(root, "lib/base.cpp", '#include "lib/base.h"\n#include "grid.h"\n')
        write(root, "app/main.cpp", '#include "lib/grid.h"\n#include "lib/gridtypes.h"\n#include <lib/grid.h>\n')
        write(root, "lib/CMakeLists.txt", "add_library(lib\n  base.cpp\n  grid.cpp  # grid.cpp\n  "
              "${CMAKE_CURRENT_SOURCE_DIR}/grid.cpp\n)\n")
        write(root, "cmake/Skip.cmake", "set(SKIP\n  lib/grid.cpp\n  lib/gridx.cpp\n)\n")
        write(root, "README.md", "The grid: `lib/grid.h`, [code](lib/grid.cpp); not lib/grid.hpp nor xlib/grid.h.\n")
        commit_all(root)
        try:
            move(root, "lib/grid", ["lib/grid*"], mentions=True, out=open(os.devnull, "w"))
        except ValueError as error:
            failures.append(f"the move failed: {error}")
            return report(failures)
        check("a moved header's includes", read(root, "lib/grid/grid.h"),
              '#pragma once\n#include "lib/base.h"\n#include "gridtypes.h"\n')
        check("a moved source's includes and comments", read(root, "lib/grid/grid.cpp"),
              '#include "lib/grid/grid.h"\n#include "../base.h"\n// see lib/grid/grid.h and lib/grid.hpp\n')
        check("a relative include of a moved header", read(root, "lib/base.cpp"),
              '#include "lib/base.h"\n#include "grid/grid.h"\n')
        check("root includes elsewhere", read(root, "app/main.cpp"),
              '#include "lib/grid/grid.h"\n#include "lib/grid/gridtypes.h"\n#include <lib/grid/grid.h>\n')
        check("the library's list", read(root, "lib/CMakeLists.txt"),
              "add_library(lib\n  base.cpp\n  grid/grid.cpp  # grid.cpp\n  ${CMAKE_CURRENT_SOURCE_DIR}/grid/grid.cpp\n)\n")
        check("the skip list", read(root, "cmake/Skip.cmake"), "set(SKIP\n  lib/grid/grid.cpp\n  lib/gridx.cpp\n)\n")
        check("the mentions", read(root, "README.md"),
              "The grid: `lib/grid/grid.h`, [code](lib/grid/grid.cpp); not lib/grid.hpp nor xlib/grid.h.\n")
        status = subprocess.run(["git", "-C", root, "status", "--porcelain"], check=True, capture_output=True,
                                text=True).stdout
        check("git sees renames", [l[0] for l in status.splitlines() if "grid/" in l], ["R", "R", "R"])
        try:
            move(root, "lib/grid", ["lib/missing.h"], out=open(os.devnull, "w"))
            failures.append("a missing file was not refused")
        except ValueError:
            pass
        write(root, "app/base.h", "#pragma once\n")
        try:
            move(root, "lib/all", ["lib/base.h", "app/base.h"], dry_run=True, out=open(os.devnull, "w"))
            failures.append("two files of one name were not refused")
        except ValueError:
            pass
    return report(failures)


def report(failures, tool="move_sources"):
    for failure in failures:
        print("FAIL", failure)
    print(f"{tool} self-test:", "FAILED" if failures else "PASSED")
    return 1 if failures else 0


def work_tree_root(given):
    """The tree's root: the folder given, else the git work tree of the current folder."""
    root = given or subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                                   text=True).stdout.strip()
    return os.path.abspath(root)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", help="the tree's root (default: the git work tree of the current folder)")
    parser.add_argument("--dry-run", action="store_true", help="print the moves and counts, write nothing")
    parser.add_argument("--no-mentions", action="store_true", help="leave mentions outside includes and CMake alone")
    parser.add_argument("--self-test", action="store_true", help="check the tool on a small tree of its own")
    parser.add_argument("dest", nargs="?")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.dest or not args.files:
        parser.error("DEST and at least one FILE are needed")
    root = work_tree_root(args.root)
    # Paths are read from the root, whatever the current folder.
    os.chdir(root)
    try:
        move(root, args.dest, args.files, dry_run=args.dry_run, mentions=not args.no_mentions)
    except ValueError as error:
        print("move-sources:", error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
