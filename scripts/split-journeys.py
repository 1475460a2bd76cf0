#!/usr/bin/env python3
"""Sorts the journeys' sources into sub-folders by what they are about.

  split-journeys.py [--root DIR] [--dry-run]
  split-journeys.py --self-test

Every source and header straight in shell/tests/journeys/ goes into the
sub-folder of the first row of FOLDERS whose pattern its name (without the
extension) matches, by `git mv` through scripts/move-sources.py, which mends
the includes, the CMake source lists (the journey program's list in
shell/tests/CMakeLists.txt, the unity-skip list in cmake/) and every mention
of the old path in the tree. The lists keep their order, so the unity batches
and the journey entries' parts (they filter by suite, not by file) hold what
they held. A file a sub-folder holds already stays where it is, and a name no
row matches stays in the folder itself (printed, so that a row can be given
to it). Then shell/tests/journeys/README.md is written from the table: the
sub-folders, what each holds, and the files left in the folder itself.

Run again it moves only what came since, and where code merged after a run
still names a sorted file by its former path (an include, a mention, the
journey program's list), it names the file's path now; so it can follow the
branches that add journeys. Exit 1 when a folder of the journeys still holds more than
MAX_FILES sources and headers, or on a bad move (a name already taken).
"""

import argparse
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

JOURNEYS = "shell/tests/journeys"
SOURCE_SUFFIXES = (".cpp", ".h", ".inl")
MAX_FILES = 100

# (sub-folder, what it holds, the name patterns it takes), first match first.
# A pattern is a regular expression matched at the start of the name.
FOLDERS = [
    ("harness", "what drives the running program: its start and settings, keys, dialogs and windows, the screen, "
     "and the projects the journeys make and read",
     [r"runningprogram$", r"freshstart$", r"settingsstore$", r"keyinput$", r"dialogcontrols$", r"opendialog$",
      r"poolwindow$", r"screenpixels$", r"journeypackages$", r"projectmaker$", r"projectcontents$",
      r"matchedproject$", r"hostmixerforedits$", r"journeyplugins$"]),
    ("peers", "readers of what the program wrote, beside ffmpeg, ffprobe, sox and the MIDI loopback device",
     [r".*peer$", r"soundfiles$", r"midicapture$", r"dvdvideoobject$", r"programstreamindex$", r"mpeg2stream$"]),
    ("captions", "closed captions: import, export, line 21, the caption file formats", [r"caption"]),
    ("prefs", "the Preferences dialog and its pages", [r"prefs", r"devicepages", r"audiopage"]),
    ("scripts", "scripts run in the program", [r"script"]),
    ("skins", "skins: files, the skin dialog, a change of skin, skinned controls and bars", [r"skin"]),
    ("disc", "audio CDs and disc output: burning, CD sectors, Make Movie's discs", [r"audiocd", r"datacd", r"cdsector",
                                                                                    r"makemovie"]),
    ("render", "renders: Render As, render formats and templates, MPEG-2, the render context, prerendering",
     [r"render", r"mpeg2", r"prerender", r"storedtemplate"]),
    ("preview", "the Video Preview and the trimmer: levels, size, toolbar, undo while previewing",
     [r"preview", r"undopreview", r"trimmer"]),
    ("video", "the video engine as the user sees it: compositing, transitions and cross-fades, levels, colours, "
     "motion, OpenFX plug-ins, stereoscopic pairs", [r"compositing", r"transition", r"samefile", r"levels",
                                                     r"fadecolour", r"generatedcolour", r"motion", r"openfx",
                                                     r"stereopair", r"multicam"]),
    ("interchange", "other programs' files: opening files, EDLs, broadcast waves, AAF", [r"open", r"edl", r"bwf",
                                                                                         r"aaf"]),
    ("audio", "sound: the mixer, live changes, FX sends, envelopes, recording", [r"audio", r"livemix", r"mixer",
                                                                                 r"fxsend", r"envelope",
                                                                                 r"recording"]),
    ("midi", "MIDI devices and MIDI sync in and out", [r"midi"]),
    ("surfaces", "control surfaces and their drivers", [r"surface"]),
    ("timeline", "the timeline: cuts and their playback, tracks and their keys, the ruler, the time display, "
     "the selection's time and where a play stops", [r"cut", r"track", r"ruler", r"timedisplay", r"selectiontime",
                                                  r"delayedclick", r"thumbnail", r"playend"]),
    ("projects", "project files: their formats and rates, damaged files and records, metadata, the media they hold",
     [r"project", r"damaged", r"metadata", r"mediapool", r"decodercheck"]),
    ("program", "the program as a new user meets it: the first run, the window layout and look, toolbars that fit, "
     "stored settings, the about box, crash recovery, the file association",
     [r"firstrun", r"layout", r"programlook", r"toolbarfit", r"storedsettings", r"explorer", r"aboutbox",
      r"crashrecovery", r"fileassociation"]),
]
# The first journey, which goes through the program end to end, stays in the folder itself.
STAYS = [r"journeys_test$"]


def load_move_sources():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "move-sources.py")
    spec = importlib.util.spec_from_file_location("move_sources", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def folder_of(stem, folders=FOLDERS, stays=STAYS):
    """The sub-folder of a name by the table, or None when it stays in the folder itself."""
    if any(re.match(p, stem) for p in stays):
        return None
    for folder, _, patterns in folders:
        if any(re.match(p, stem) for p in patterns):
            return folder
    return None


def is_source(name):
    return name.endswith(SOURCE_SUFFIXES)


def plan(root, journeys=JOURNEYS, folders=FOLDERS, stays=STAYS):
    """({old: new}, [names left in the folder itself]) for the sources straight in the journeys' folder."""
    here = os.path.join(root, journeys)
    moves, left = {}, []
    for name in sorted(os.listdir(here)):
        if not os.path.isfile(os.path.join(here, name)) or not is_source(name):
            continue
        folder = folder_of(os.path.splitext(name)[0], folders, stays)
        if folder is None:
            left.append(name)
            continue
        new = f"{journeys}/{folder}/{name}"
        if os.path.exists(os.path.join(root, new)):
            raise ValueError(f"{new} exists already")
        moves[f"{journeys}/{name}"] = new
    return moves, left


def counts(root, journeys=JOURNEYS):
    """{folder from the root: number of sources and headers} for the journeys' folder and those below it."""
    found = {}
    for folder, _, files in os.walk(os.path.join(root, journeys)):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        found[relative] = sum(1 for f in files if is_source(f))
    return found


def readme(root, journeys=JOURNEYS, folders=FOLDERS):
    """The journeys' map: each sub-folder that holds files, what it holds, and the folder's own sources."""
    here = os.path.join(root, journeys)
    lines = ["# The journeys", "",
             "`tavro.exe` run as a user runs it, under Wine (the ctest entries `journey_tests_N`, parted by suite in",
             "`shell/tests/CMakeLists.txt`). Sorted into these folders by `scripts/split-journeys.py`, whose table",
             "says which names go where.", "", "| folder | what it holds |", "|---|---|"]
    described = {folder: text for folder, text, _ in folders}
    subfolders = sorted(d for d in os.listdir(here) if os.path.isdir(os.path.join(here, d)))
    order = [f for f, _, _ in folders if f in subfolders] + [d for d in subfolders if d not in described]
    for folder in order:
        lines.append(f"| `{folder}/` | {described.get(folder, 'journeys sorted here by hand')} |")
    own = sorted(n for n in os.listdir(here) if os.path.isfile(os.path.join(here, n)) and n != "README.md")
    lines += ["", "The folder itself (its media scripts make what the journeys open, with ffmpeg and sox, before the",
              "first entry runs):"]
    line = ""
    for name in own:
        word = f"`{name}`"
        if line and len(line) + len(word) + 2 > 118:
            lines.append(line + ",")
            line = ""
        line = f"{line}, {word}" if line else word
    lines += [line + ".", ""]
    return "\n".join(lines)


def former_paths(root, journeys=JOURNEYS):
    """{former path: path} of the sub-folders' sources whose name is free in the folder itself: the paths that
    code written before the sort (a branch merged after it) still names. A name two sub-folders hold is left out."""
    here = os.path.join(root, journeys)
    found, seen = {}, set()
    for folder in sorted(os.listdir(here)):
        if not os.path.isdir(os.path.join(here, folder)):
            continue
        for name in sorted(os.listdir(os.path.join(here, folder))):
            if not is_source(name) or os.path.exists(os.path.join(here, name)):
                continue
            former = f"{journeys}/{name}"
            if former in seen:
                found.pop(former, None)
                continue
            seen.add(former)
            found[former] = f"{journeys}/{folder}/{name}"
    return found


def mend_former_paths(root, journeys=JOURNEYS, dry_run=False, out=sys.stdout):
    """Names the sorted sources by their paths where the tree still names them by their former ones: includes and
    mentions from the root, and the journey program's list (from its CMakeLists.txt's folder)."""
    tools = load_move_sources()
    former = former_paths(root, journeys)
    if not former:
        return
    lists_folder = os.path.dirname(journeys)
    listed = {os.path.relpath(old, lists_folder): os.path.relpath(new, lists_folder) for old, new in former.items()}
    mended = 0
    for path in tools.tree_files(root):
        if not tools.is_text_candidate(path):
            continue
        text = tools.read_text(root, path)
        if text is None:
            continue
        result, _ = tools.rewrite_mentions(text, former, False)
        if path == f"{lists_folder}/CMakeLists.txt":
            result, _ = tools.rewrite_mentions(result, listed, False)
        if result != text:
            mended += 1
            if not dry_run:
                with open(os.path.join(root, path), "w", encoding="utf-8", newline="") as handle:
                    handle.write(result)
    if mended:
        print(f"{mended} file(s) named sorted journeys by their former paths: mended", file=out)


def split(root, dry_run=False, out=sys.stdout, journeys=JOURNEYS, folders=FOLDERS, stays=STAYS):
    """Moves, mends former paths, writes the map and checks the counts; the exit code."""
    moves, left = plan(root, journeys, folders, stays)
    if moves:
        load_move_sources().apply_moves(root, moves, dry_run=dry_run, out=out)
    else:
        print("nothing to move", file=out)
    if not dry_run:
        mend_former_paths(root, journeys, out=out)
    for name in left:
        print(f"stays in {journeys}/: {name}", file=out)
    if dry_run:
        return 0
    text = readme(root, journeys, folders)
    path = os.path.join(root, journeys, "README.md")
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    if old != text:
        with open(path, "w", encoding="utf-8", newline="") as handle:
            handle.write(text)
        subprocess.run(["git", "-C", root, "add", "--", f"{journeys}/README.md"], check=True)
    status = 0
    for folder, count in sorted(counts(root, journeys).items()):
        if count > MAX_FILES:
            print(f"error: {folder} holds {count} sources and headers (at most {MAX_FILES})", file=out)
            status = 1
    return status


def self_test():
    """Splits a small tree and checks the moves, the rewrites, the map, a second run and a late branch's paths."""
    tools = load_move_sources()
    failures = []
    check, write, read = tools.checker(failures), tools.write, tools.read
    j = JOURNEYS
    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["git", "init", "-q", root], check=True)
        write(root, f"{j}/runningprogram.h", "#pragma once\n")
        write(root, f"{j}/runningprogram.cpp", f'#include "{j}/runningprogram.h"\n')
        write(root, f"{j}/renderjourneys_test.cpp", f'#include "{j}/runningprogram.h"\n#include "{j}/framepeer.h"\n')
        write(root, f"{j}/framepeer.h", "#pragma once\n")
        write(root, f"{j}/journeys_test.cpp", f'#include "{j}/runningprogram.h"\n')
        write(root, f"{j}/newthingjourney_test.cpp", f'#include "{j}/runningprogram.h"\n')
        write(root, f"{j}/prefs/midipagejourney_test.cpp", f'#include "{j}/runningprogram.h"\n')
        write(root, f"{j}/make_media.sh", "true\n")
        write(root, "shell/tests/CMakeLists.txt",
              "tavro_test(journey_tests\n  SOURCES\n    journeys/runningprogram.cpp\n    journeys/journeys_test.cpp\n"
              "    journeys/renderjourneys_test.cpp\n    journeys/newthingjourney_test.cpp\n"
              "    journeys/prefs/midipagejourney_test.cpp)\n"
              "add_test(NAME media COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/journeys/make_media.sh)\n")
        write(root, "cmake/Skip.cmake", f"set(SKIP\n  {j}/renderjourneys_test.cpp\n)\n")
        write(root, "shell/README.md", f"The render journeys: `{j}/renderjourneys_test.cpp`.\n")
        tools.commit_all(root)
        quiet = open(os.devnull, "w")
        check("the first run's status", split(root, out=quiet), 0)
        check("the moved sources", sorted(os.path.relpath(os.path.join(d, f), os.path.join(root, j))
                                          for d, _, fs in os.walk(os.path.join(root, j)) for f in fs),
              ["README.md", "harness/runningprogram.cpp", "harness/runningprogram.h", "journeys_test.cpp",
               "make_media.sh", "newthingjourney_test.cpp", "peers/framepeer.h", "prefs/midipagejourney_test.cpp",
               "render/renderjourneys_test.cpp"])
        check("a moved journey's includes", read(root, f"{j}/render/renderjourneys_test.cpp"),
              f'#include "{j}/harness/runningprogram.h"\n#include "{j}/peers/framepeer.h"\n')
        check("a journey already in a sub-folder", read(root, f"{j}/prefs/midipagejourney_test.cpp"),
              f'#include "{j}/harness/runningprogram.h"\n')
        check("the program's list", read(root, "shell/tests/CMakeLists.txt"),
              "tavro_test(journey_tests\n  SOURCES\n    journeys/harness/runningprogram.cpp\n"
              "    journeys/journeys_test.cpp\n    journeys/render/renderjourneys_test.cpp\n"
              "    journeys/newthingjourney_test.cpp\n    journeys/prefs/midipagejourney_test.cpp)\n"
              "add_test(NAME media COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/journeys/make_media.sh)\n")
        check("the skip list", read(root, "cmake/Skip.cmake"), f"set(SKIP\n  {j}/render/renderjourneys_test.cpp\n)\n")
        check("a mention", read(root, "shell/README.md"),
              f"The render journeys: `{j}/render/renderjourneys_test.cpp`.\n")
        map_text = read(root, f"{j}/README.md")
        check("the map's rows", [l.split("|")[1].strip() for l in map_text.splitlines() if l.startswith("| `")],
              ["`harness/`", "`peers/`", "`prefs/`", "`render/`"])
        check("the map names the folder's own files",
              "`journeys_test.cpp`, `make_media.sh`, `newthingjourney_test.cpp`." in map_text, True)
        tools.commit_all(root, "split")
        check("the second run's status", split(root, out=quiet), 0)
        changed = subprocess.run(["git", "-C", root, "status", "--porcelain"], check=True, capture_output=True,
                                 text=True).stdout
        check("a second run changes nothing", changed, "")
        # A branch merged after the sort names the sorted files by their former paths.
        write(root, f"{j}/prefs/latejourney_test.cpp", f'#include "{j}/runningprogram.h"\n')
        write(root, "shell/tests/CMakeLists.txt",
              read(root, "shell/tests/CMakeLists.txt") + "# journeys/prefs/latejourney_test.cpp\n"
              "target_sources(journey_tests PRIVATE journeys/runningprogram.cpp)\n")
        check("a late branch's run", split(root, out=quiet), 0)
        check("a late journey's include", read(root, f"{j}/prefs/latejourney_test.cpp"),
              f'#include "{j}/harness/runningprogram.h"\n')
        check("a late list entry", read(root, "shell/tests/CMakeLists.txt").splitlines()[-1],
              "target_sources(journey_tests PRIVATE journeys/harness/runningprogram.cpp)")
        write(root, f"{j}/trimmerjourney_test.cpp", "\n")
        write(root, f"{j}/preview/trimmerjourney_test.cpp", "\n")
        subprocess.run(["git", "-C", root, "add", "-A"], check=True)
        try:
            plan(root)
            failures.append("a name taken in its sub-folder was not refused")
        except ValueError:
            pass
        for i in range(MAX_FILES + 1):
            write(root, f"{j}/many/m{i}.cpp", "\n")
        os.remove(os.path.join(root, j, "trimmerjourney_test.cpp"))
        check("a folder over the limit fails", split(root, out=quiet), 1)
    return tools.report(failures, "split_journeys")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", help="the tree's root (default: the git work tree of the current folder)")
    parser.add_argument("--dry-run", action="store_true", help="print the moves, write nothing")
    parser.add_argument("--self-test", action="store_true", help="check the tool on a small tree of its own")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    root = load_move_sources().work_tree_root(args.root)
    os.chdir(root)
    try:
        return split(root, dry_run=args.dry_run)
    except ValueError as error:
        print("split-journeys:", error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
