#!/usr/bin/env python3
"""Checks that the libraries depend on each other one way only.

Builds two graphs over the top-level library folders of a source tree:
  - the include graph: folder A -> folder B when a non-test source of A has
    #include "B/..." (tests/ folders and bench/ are left out);
  - the library graph: library A -> library B when A's tavro_library() call in
    A/CMakeLists.txt lists B under PUBLIC_LIBS or LIBS.
Any cycle in either graph fails the check (exit 1); each cycle is printed with
one example include or CMake line per edge. An include that goes upward in
the layer table below (a folder including a later one) fails it too.

Three more rules fail it:
  - a window call in an engine folder (ENGINE_FOLDERS): a call of a window
    function (WINDOW_CALL: windows, device contexts, the kernel's message and
    error boxes) outside tests/ folders; posting a message stays allowed, and
    a function of the file's own with such a name is not one;
  - an include of a kernel/ui/ header in an engine folder;
  - a cycle between the sub-folders of any folder of a library, at every
    depth (a folder's own files are the node "."; tests/ folders and library
    folders inside it are left out), printed with one example include per edge.

  check-layers.py ROOT      check the tree at ROOT
  check-layers.py --self-test
"""

import os
import re
import sys
import tempfile
from collections import defaultdict, deque, namedtuple

# Lowest first: a folder may include the folders before it. Folders that are
# not listed are reported once as unplaced. The motion data libraries (pan/crop,
# masks, track motion) sit below the render engine that reads them, their
# windows in motion/ above it; the captions of a project (render/captions),
# which read the model, sit above it and below the render engine, the caption
# engine (captions/) below the media it reads with.
LAYERS = [
    "kernel", "dv", "mpeg2", "disc/mpeg", "framework", "captions", "media", "model", "render/captions", "motion/masks", "motion/trackmotion", "motion/pancrop",
    "persistence", "ui", "skins", "timeline", "midi",
    "audio/engine", "audio", "audio/mixer", "plumeengine", "video", "preview", "render", "render/makemovie", "render/cmdtemplates", "disc", "mediapool", "motion", "effectsui",
    "controlsurface", "interchange/edl", "interchange/bwf", "interchange/aaf", "interchange/open", "interchange", "prefs", "scripting", "shell",
]

# Folders whose code runs without windows: they call no window function (a
# message posted to a window handle a caller gave stays allowed). The later
# motion data folders count as soon as they exist. In kernel/ only the UI
# controls in kernel/ui/ may.
ENGINE_FOLDERS = ["model", "persistence", "captions", "media", "audio/engine", "dv", "mpeg2", "disc/mpeg", "video", "motion/pancrop", "motion/masks",
                  "motion/trackmotion", "kernel"]
KERNEL_UI_FOLDER = "kernel/ui"
# Window functions: creating, registering, showing, moving, measuring,
# painting and destroying windows and dialogs, sending them messages, their
# timers, the focus, the capture and the cursor.
WINDOW_CALL = re.compile(
    r"(?:CreateWindow|CreateDialog|DialogBox|MessageBox|SendMessage|SendDlgItemMessage|SendNotifyMessage|"
    r"SetDlgItemText|GetDlgItemText|SetWindowText|TrackPopupMenu|LoadCursor|SetWindowLong|GetWindowLong|"
    r"PropertySheet|RegisterClass|DefWindowProc|CallWindowProc|SetWindowsHook)\w*|"
    r"SetFocus|GetFocus|GetDlgItem|SetDlgItemInt|CheckDlgButton|SetCursor|InvalidateRect|InvalidateRgn|"
    r"ValidateRect|UpdateWindow|RedrawWindow|ShowWindow|SetWindowPos|MoveWindow|DestroyWindow|EndDialog|"
    r"EnableWindow|SetCapture|ReleaseCapture|GetCapture|SetForegroundWindow|SetActiveWindow|GetActiveWindow|"
    r"GetForegroundWindow|IsWindow|IsWindowVisible|IsWindowEnabled|GetClientRect|GetWindowRect|"
    r"ScreenToClient|ClientToScreen|MapWindowPoints|WindowFromPoint|SetTimer|KillTimer|GetDC|GetDCEx|"
    r"GetWindowDC|ReleaseDC|BeginPaint|EndPaint|"
    # Device contexts and drawing text into them, screen or memory alike.
    r"CreateCompatibleDC|CreateDC\w*|CreateIC\w*|DeleteDC|GetTextExtent\w*|GetTextMetrics\w*|ExtTextOut\w*|"
    r"TextOut\w*|DrawText\w*|"
    # The kernel's message-box and error-box wrappers (kernel/ui).
    r"QzErrorHandler_MsgBox|QzErrorHandler_ShowText|QzMsgBox_CustomCheck|QzMsgBox_AskOnce")
# A word before a function name that leaves it a call, not a declaration.
CALL_KEYWORDS = {"return", "else", "do", "case", "throw", "co_return", "co_await", "co_yield", "not", "and", "or"}

NOT_LIBRARIES = {"bench", "build", "cmake", "scripts", "tests"}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".rc")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"(([A-Za-z0-9_]+)/[^"]*)"')
LIBRARY_CALL = re.compile(r"\btavro_library\s*\(([^)]*)\)", re.S)
LIBRARY_KEYWORDS = {"SOURCES", "PUBLIC_LIBS", "LIBS"}


def library_folders(root):
    """Top-level folders with a CMakeLists.txt, apart from the build and tool folders."""
    folders = set()
    for name in os.listdir(root):
        path = os.path.join(root, name)
        if name.startswith(".") or name in NOT_LIBRARIES or name.startswith("build"):
            continue
        if os.path.isdir(path) and os.path.isfile(os.path.join(path, "CMakeLists.txt")):
            folders.add(name)
            # A library folder may hold further library folders one level down.
            for sub in sorted(os.listdir(path)):
                if sub in NOT_LIBRARIES or sub.startswith("."):
                    continue
                if os.path.isfile(os.path.join(path, sub, "CMakeLists.txt")):
                    folders.add(f"{name}/{sub}")
    return folders


def include_target(header, folders):
    """The library folder an include path names: its longest folder prefix."""
    parts = header.split("/")
    for count in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:count])
        if candidate in folders:
            return candidate
    return parts[0]


def include_graph(root, folders):
    """{from: {to: [include, ...]}} over the folders, from the non-test sources."""
    edges = defaultdict(lambda: defaultdict(list))
    for folder in sorted(folders):
        for directory, subdirs, files in os.walk(os.path.join(root, folder)):
            below = os.path.relpath(directory, root).replace(os.sep, "/")
            subdirs[:] = sorted(d for d in subdirs if d != "tests" and f"{below}/{d}" not in folders)
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE_LINE.match(line)
                        if not match:
                            continue
                        header = match.group(1)
                        target = include_target(header, folders)
                        if target == folder or target not in folders:
                            continue
                        edges[folder][target].append(f'{relative}:{number} includes "{header}"')
    return edges


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def library_graph(root, folders):
    """{from: {to: example}} between the tavro_library() targets of the folders."""
    declared = {}  # library -> (folder, [(keyword, dependency)])
    for folder in sorted(folders):
        with open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as lists:
            text = strip_cmake_comments(lists.read())
        for call in LIBRARY_CALL.finditer(text):
            words = call.group(1).split()
            if not words:
                continue
            keyword, dependencies = None, []
            for word in words[1:]:
                if word in LIBRARY_KEYWORDS:
                    keyword = word
                elif keyword in ("PUBLIC_LIBS", "LIBS"):
                    dependencies.append((keyword, word))
            declared[words[0]] = (folder, dependencies)
    edges = defaultdict(lambda: defaultdict(list))
    for library, (folder, dependencies) in declared.items():
        for keyword, dependency in dependencies:
            if dependency in declared and dependency != library:
                edges[library][dependency].append(f"{folder}/CMakeLists.txt: {library} {keyword} {dependency}")
    return edges


def strongly_connected(edges):
    """The components of more than one node, each as a sorted list."""
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        # Iterative Tarjan: (node, iterator over its successors).
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter[0]
                    counter[0] += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, {})))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(components)


def shortest_path(edges, start, goal, allowed):
    previous = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        if node == goal:
            path = []
            while node is not None:
                path.append(node)
                node = previous[node]
            return path[::-1]
        for successor in sorted(edges.get(node, {})):
            if successor in allowed and successor not in previous:
                previous[successor] = node
                queue.append(successor)
    return None


def cycles(edges):
    """Cycles that together use every edge inside each strongly connected component."""
    found = []
    for component in strongly_connected(edges):
        members = set(component)
        uncovered = {(a, b) for a in component for b in edges.get(a, {}) if b in members}
        while uncovered:
            a, b = min(uncovered)
            back = shortest_path(edges, b, a, members)
            cycle = [a] + back  # a -> b -> ... -> a
            found.append(cycle)
            uncovered -= set(zip(cycle, cycle[1:]))
    return found


def upward_includes(include_edges, layers):
    rank = {name: position for position, name in enumerate(layers)}
    upward = []
    for source in sorted(include_edges):
        for target, includes in sorted(include_edges[source].items()):
            if source in rank and target in rank and rank[target] > rank[source]:
                upward.extend((source, target, include) for include in includes)
    return upward


def strip_comments_and_literals(text):
    """The text with comments, strings and character literals blanked; lines keep their numbers."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == "'" and i and text[i - 1].isdigit() and i + 1 < n and text[i + 1].isalnum():
            out.append(c)  # a digit separator
            i += 1
        elif c in "\"'":
            raw = re.match(r'R"([^(\s]*)\(', text[i - 1:i + 20]) if c == '"' and i and text[i - 1] == "R" else None
            if raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, i)
                end = n if end < 0 else end + len(close)
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            out.append(c + "".join(ch if ch == "\n" else " " for ch in text[i + 1:end - 1]) + (c if end - i > 1 else ""))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


WINDOW_NAME = re.compile(r"\b(" + WINDOW_CALL.pattern + r")\s*\(")


def window_calls_in(text):
    """[(line, name)] of the window-function calls in a source text."""
    code = strip_comments_and_literals(text)
    found, own = [], set()
    for match in WINDOW_NAME.finditer(code):
        name, start = match.group(1), match.start(1)
        if not re.fullmatch(WINDOW_CALL.pattern, name):
            continue
        before = code[:start].rstrip()
        if before.endswith((".", "->")):
            continue  # a member of an object of ours
        if before.endswith("::"):
            qualifier = re.search(r"(\w*)\s*::$", before)
            if qualifier and qualifier.group(1):
                continue  # a member of a class or namespace of ours
        else:
            word = re.search(r"(\w+)$", before)
            if word and word.group(1) not in CALL_KEYWORDS:
                own.add(name)  # declared or defined here: the file's own function
                continue
        found.append((code.count("\n", 0, start) + 1, name))
    return [(line, name) for line, name in found if name not in own]


def is_engine_path(relative):
    """Whether a source path lies in an engine folder (tests and the kernel's UI controls are not)."""
    parts = relative.split("/")
    if "tests" in parts[:-1]:
        return False
    engine = next((e for e in ENGINE_FOLDERS if relative.startswith(e + "/")), None)
    if engine is None:
        return False
    if engine == "kernel" and relative.startswith(KERNEL_UI_FOLDER + "/"):
        return False
    return True


def engine_window_calls(root):
    """[(path, line, name)] of the window calls in the engine folders' sources."""
    calls = []
    for engine in ENGINE_FOLDERS:
        base = os.path.join(root, engine)
        if not os.path.isdir(base):
            continue
        for directory, subdirs, files in os.walk(base):
            subdirs[:] = sorted(d for d in subdirs if d != "tests")
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES) or name.endswith(".rc"):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if any(relative.startswith(e + "/") for e in ENGINE_FOLDERS if e != engine and e.startswith(engine + "/")):
                    continue  # counted under the deeper engine folder
                if not is_engine_path(relative):
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for line, call in window_calls_in(source.read()):
                        calls.append((relative, line, call))
    return calls


def subfolder_graphs(root, folders):
    """{folder: {from: {to: [include, ...]}}} between the sub-folders of every folder of each library.

    At every depth of a library, a folder's own files are the node "." and each
    sub-folder (with everything below it) is one node: an include from
    A/x/... to A/y/... is an edge x -> y of folder A, the folder where the two
    paths part. The tests/ folders and the library folders inside a library
    are left out."""
    graphs = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
    for library in sorted(folders):
        base = os.path.join(root, library)
        for directory, subdirs, files in os.walk(base):
            below = os.path.relpath(directory, root).replace(os.sep, "/")
            subdirs[:] = sorted(d for d in subdirs if d != "tests" and f"{below}/{d}" not in folders)
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE_LINE.match(line)
                        if not match:
                            continue
                        header = match.group(1)
                        if not header.startswith(library + "/") or include_target(header, folders) != library:
                            continue
                        parted = parting_folder(relative, header)
                        if parted is None:
                            continue
                        folder, source_node, target_node = parted
                        graphs[folder][source_node][target_node].append(f'{relative}:{number} includes "{header}"')
    return graphs


def parting_folder(source, header):
    """(folder, source node, target node) where the two paths part, or None within one folder."""
    source_dirs, header_dirs = source.split("/")[:-1], header.split("/")[:-1]
    common = 0
    while common < min(len(source_dirs), len(header_dirs)) and source_dirs[common] == header_dirs[common]:
        common += 1
    if common == len(source_dirs) and common == len(header_dirs):
        return None
    folder = "/".join(source_dirs[:common])
    source_node = source_dirs[common] if common < len(source_dirs) else "."
    target_node = header_dirs[common] if common < len(header_dirs) else "."
    return folder, source_node, target_node


def engine_ui_includes(root):
    """[(path, line, include)] of the includes of kernel/ui/ headers in engine folders' sources."""
    found = []
    for engine in ENGINE_FOLDERS:
        base = os.path.join(root, engine)
        if not os.path.isdir(base):
            continue
        for directory, subdirs, files in os.walk(base):
            subdirs[:] = sorted(d for d in subdirs if d != "tests")
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if any(relative.startswith(e + "/") for e in ENGINE_FOLDERS if e != engine and e.startswith(engine + "/")):
                    continue  # counted under the deeper engine folder
                if not is_engine_path(relative):
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE_LINE.match(line)
                        if match and match.group(1).startswith(KERNEL_UI_FOLDER + "/"):
                            found.append((relative, number, match.group(1)))
    return found


def check(root, layers=LAYERS, out=sys.stdout):
    """Prints the report; returns a Report of everything found."""
    folders = library_folders(root)
    includes = include_graph(root, folders)
    libraries = library_graph(root, folders)
    include_cycles = cycles(includes)
    library_cycles = cycles(libraries)
    upward = upward_includes(includes, layers)
    window_calls = engine_window_calls(root)
    ui_includes = engine_ui_includes(root)
    subfolder_cycles = []
    subgraphs = subfolder_graphs(root, folders)
    for library, graph in sorted(subgraphs.items()):
        for cycle in cycles(graph):
            subfolder_cycles.append((library, cycle))

    for name in sorted(folders - set(layers)):
        print(f"warning: folder {name} has no place in the layer table", file=out)
    for source, target, example in upward:
        print(f"error: upward include {source} -> {target}: {example}", file=out)
    for kind, found, graph in (("include", include_cycles, includes), ("library", library_cycles, libraries)):
        for cycle in found:
            print(f"error: {kind} cycle: {' -> '.join(cycle)}", file=out)
            for a, b in zip(cycle, cycle[1:]):
                print(f"  {a} -> {b}: {graph[a][b][0]}", file=out)
    for path, line, name in window_calls:
        print(f"error: window call in an engine folder: {path}:{line}: {name}", file=out)
    for path, line, header in ui_includes:
        print(f"error: kernel/ui include in an engine folder: {path}:{line}: \"{header}\"", file=out)
    for folder, cycle in subfolder_cycles:
        print(f"error: sub-folder cycle in {folder}: {' -> '.join(cycle)}", file=out)
        for a, b in zip(cycle, cycle[1:]):
            print(f"  {folder}/{a} -> {folder}/{b}: {subgraphs[folder][a][b][0]}", file=out)
    failed = bool(include_cycles or library_cycles or upward or window_calls or ui_includes or subfolder_cycles)
    print(f"library_layers: {'FAILED' if failed else 'PASSED'}: {len(include_cycles)} include cycle(s), "
          f"{len(library_cycles)} library cycle(s), {len(upward)} upward include(s), "
          f"{len(window_calls)} window call(s) in engine folders, {len(ui_includes)} kernel/ui include(s) in engine "
          f"folders, {len(subfolder_cycles)} sub-folder cycle(s), "
          f"{len(folders)} folders", file=out)
    return Report(include_cycles, library_cycles, upward, window_calls, subfolder_cycles, ui_includes)


Report = namedtuple("Report", "include_cycles library_cycles upward window_calls subfolder_cycles ui_includes")


def failed(report):
    return bool(report.include_cycles or report.library_cycles or report.upward or report.window_calls or
                report.subfolder_cycles or report.ui_includes)


# ---- self-test ----

def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def library(name, *libs, public=()):
    text = f"tavro_library({name}\n  SOURCES\n    {name}.cpp\n"
    if public:
        text += "  PUBLIC_LIBS " + " ".join(public) + "\n"
    if libs:
        text += "  LIBS " + " ".join(libs) + " user32\n"
    return text + ")\n"


def members(found):
    return sorted(sorted(set(cycle)) for cycle in found)


SELF_TESTS = [
    # name, files, include cycles, library cycles, upward include count
    ("no cycle", {
        "kernel/CMakeLists.txt": library("kernel"),
        "kernel/a.h": '#include "kernel/b.h"\n',
        "framework/CMakeLists.txt": library("framework", public=["kernel"]),
        "framework/f.cpp": '#include "framework/f.h"\n#include "kernel/a.h"\n',
        "shell/CMakeLists.txt": library("shell", "kernel", "framework"),
        "shell/s.cpp": '#include "framework/f.h"\n#include "kernel/a.h"\n',
    }, [], [], 0),
    ("two-folder cycle", {
        "kernel/CMakeLists.txt": library("kernel"),
        "framework/CMakeLists.txt": library("framework", "kernel"),
        "kernel/k.cpp": '#include "framework/f.h"\n',
        "framework/f.cpp": '#include "kernel/k.h"\n',
    }, [["framework", "kernel"]], [], 1),
    ("three-folder cycle", {
        "kernel/CMakeLists.txt": library("kernel"),
        "framework/CMakeLists.txt": library("framework", "kernel"),
        "media/CMakeLists.txt": library("media", "framework"),
        "framework/f.h": '#include "kernel/k.h"\n',
        "media/m.h": '  #  include "framework/f.h"\n',
        "kernel/sub/k.cpp": '#include "media/m.h"\n',
    }, [["framework", "kernel", "media"]], [], 1),
    ("upward includes are counted one by one", {
        "kernel/CMakeLists.txt": library("kernel"),
        "framework/CMakeLists.txt": library("framework", "kernel"),
        "shell/CMakeLists.txt": library("shell", "framework"),
        "kernel/k.cpp": '#include "shell/s.h"\n#include "shell/t.h"\n',
        "framework/f.h": '#include "shell/s.h"\n',
    }, [], [], 3),
    ("CMake-only cycle", {
        "kernel/CMakeLists.txt": library("kernel", public=["framework"]),
        "framework/CMakeLists.txt": "# LIBS shell is only a comment\n" + library("framework", "kernel"),
        "shell/CMakeLists.txt": library("shell"),
        "framework/f.cpp": '#include "kernel/k.h"\n',
    }, [], [["framework", "kernel"]], 0),
    ("test and bench folders are ignored", {
        "kernel/CMakeLists.txt": library("kernel"),
        "framework/CMakeLists.txt": library("framework", "kernel"),
        "framework/f.cpp": '#include "kernel/k.h"\n',
        "kernel/tests/k_test.cpp": '#include "framework/f.h"\n',
        "kernel/tests/deeper/more_test.cpp": '#include "framework/f.h"\n',
        "kernel/k.cpp": '// #include "framework/f.h" is not a line of code\n',
        "bench/CMakeLists.txt": library("bench", "framework"),
        "bench/b.cpp": '#include "framework/f.h"\n',
        "tests/t.cpp": '#include "framework/f.h"\n',
    }, [], [], 0),
    ("a library folder inside a library folder is its own layer", {
        "kernel/CMakeLists.txt": library("kernel"),
        "audio/CMakeLists.txt": library("audio", "audioengine", "kernel"),
        "audio/a.cpp": '#include "audio/engine/e.h"\n#include "kernel/k.h"\n',
        "audio/engine/CMakeLists.txt": library("audioengine", "kernel"),
        "audio/engine/e.cpp": '#include "kernel/k.h"\n#include "audio/a.h"\n',
    }, [["audio", "audio/engine"]], [], 1),
    # A case may bring its own layer table (a sixth element): here a data
    # library inside motion/ sits below video/ while motion/'s own library
    # (the windows) sits above it.
    ("data libraries of a folder rank apart from the folder's own library", {
        "kernel/CMakeLists.txt": library("kernel"),
        "video/CMakeLists.txt": library("video", "motionpancrop", "kernel"),
        "video/v.cpp": '#include "motion/pancrop/p.h"\n#include "kernel/k.h"\n',
        "motion/CMakeLists.txt": "add_subdirectory(pancrop)\n" + library("motion", "motionpancrop", "video"),
        "motion/w.cpp": '#include "motion/pancrop/p.h"\n#include "video/v.h"\n',
        "motion/pancrop/CMakeLists.txt": library("motionpancrop", "kernel"),
        "motion/pancrop/p.cpp": '#include "kernel/k.h"\n',
    }, [], [], 0, ["kernel", "motion/pancrop", "video", "motion"]),
    ("a data library may not include its folder's windows", {
        "kernel/CMakeLists.txt": library("kernel"),
        "video/CMakeLists.txt": library("video", "kernel"),
        "motion/CMakeLists.txt": "add_subdirectory(pancrop)\n" + library("motion", "motionpancrop", "video"),
        "motion/w.cpp": '#include "video/v.h"\n',
        "motion/pancrop/CMakeLists.txt": library("motionpancrop", "kernel"),
        "motion/pancrop/p.cpp": '#include "kernel/k.h"\n#include "motion/w.h"\n',
    }, [], [], 1, ["kernel", "motion/pancrop", "video", "motion"]),
]


# name, files, window calls expected as (path, line, function)
WINDOW_SELF_TESTS = [
    ("window calls in an engine folder fail; posting stays allowed", {
        "model/CMakeLists.txt": library("model"),
        "model/core/project.cpp": (
            "void CloseTools(HWND frame) {\n"
            "  SendMessageW(frame, WM_CLOSE, 0, 0);\n"
            "  PostMessageW(frame, WM_APP, 0, 0);\n"
            "  if (frame) ::SetFocus(frame);\n"
            "  HWND was = GetFocus ();\n"
            "  InvalidateRect(\n      frame, nullptr, FALSE);\n"
            "  return MessageBoxW(frame, L\"text\", L\"caption\", MB_OK);\n"
            "}\n"
            "void Measure(HWND frame, RECT* area) { if (IsWindow(frame)) GetClientRect(frame, area); }\n"
            "void Tick(HWND frame) { SetTimer(frame, 1, 10, nullptr); HDC dc = GetDC(frame); ReleaseDC(frame, dc); }\n"),
    }, [("model/core/project.cpp", 2, "SendMessageW"), ("model/core/project.cpp", 4, "SetFocus"),
        ("model/core/project.cpp", 5, "GetFocus"), ("model/core/project.cpp", 6, "InvalidateRect"),
        ("model/core/project.cpp", 8, "MessageBoxW"), ("model/core/project.cpp", 10, "IsWindow"),
        ("model/core/project.cpp", 10, "GetClientRect"), ("model/core/project.cpp", 11, "SetTimer"),
        ("model/core/project.cpp", 11, "GetDC"), ("model/core/project.cpp", 11, "ReleaseDC")]),
    ("mentions, members and the file's own functions are not window calls", {
        "media/CMakeLists.txt": library("media"),
        "media/reader.cpp": (
            "// SendMessageW(frame, WM_CLOSE, 0, 0) would block the reader.\n"
            "/* SetCursor(LoadCursorW(nullptr, IDC_WAIT)); */\n"
            "const wchar_t* kText = L\"ShowWindow(window, SW_HIDE)\";\n"
            "const char* kRaw = R\"x(UpdateWindow(w);\n DestroyWindow(w);)x\";\n"
            "int Mask() { return 1'000 + 'S'; }\n"
            "void Seek(Cursor* cursor, View& view) { cursor->SetCursor(4); view.ShowWindow(1); Ui::SetFocus(2); }\n"
            "HRESULT MoveWindow(Buffer* b, int64_t at) { return S_OK; }\n"
            "HRESULT Read(Buffer* b) { return MoveWindow(b, 0); }\n"
            "void MySendMessageW(int);\n"),
        "media/tests/reader_test.cpp": "TEST(Reader, Box) { MessageBoxW(nullptr, L\"\", L\"\", MB_OK); }\n",
        "media/readers/tests/deeper/more_test.cpp": "void F() { SetFocus(nullptr); }\n",
    }, []),
    ("device contexts and the kernel's message and error boxes are window calls", {
        "model/CMakeLists.txt": library("model"),
        "model/video/rows.cpp": (
            "int Height() { HDC dc = CreateCompatibleDC(nullptr); TEXTMETRICW m{}; GetTextMetricsW(dc, &m);\n"
            "  SIZE s{}; GetTextExtentPoint32W(dc, L\"x\", 1, &s); DeleteDC(dc); return m.tmHeight; }\n"
            "void Ask() { if (QzErrorHandler_ShowText(nullptr, nullptr, L\"?\", MB_YESNO) == IDYES) {} }\n"
            "void Note(HRESULT hr) { QzErrorHandler_DetailsAddString(hr, L\"a detail is no box\"); }\n"),
        "persistence/CMakeLists.txt": library("persistence"),
        "persistence/save.cpp": (
            "void Fail(HRESULT hr) { QzErrorHandler_MsgBox(nullptr, MB_OK, 1, hr, L\"\", 0); }\n"
            "int Once() { return QzMsgBox_AskOnce(nullptr, nullptr, 1, L\"\", L\"\", MB_YESNO); }\n"),
        "video/CMakeLists.txt": library("video"),
        "video/label.cpp": "void Draw(HDC dc) { ExtTextOutW(dc, 0, 0, 0, nullptr, L\"\", 0, nullptr); }\n",
    }, [("model/video/rows.cpp", 1, "CreateCompatibleDC"), ("model/video/rows.cpp", 1, "GetTextMetricsW"),
        ("model/video/rows.cpp", 2, "GetTextExtentPoint32W"), ("model/video/rows.cpp", 2, "DeleteDC"),
        ("model/video/rows.cpp", 3, "QzErrorHandler_ShowText"), ("persistence/save.cpp", 1, "QzErrorHandler_MsgBox"),
        ("persistence/save.cpp", 2, "QzMsgBox_AskOnce"), ("video/label.cpp", 1, "ExtTextOutW")]),
    ("only the engine folders; in kernel/ not its UI folder", {
        "kernel/CMakeLists.txt": library("kernel"),
        "kernel/ui/qzmeter.cpp": "void Paint(HWND w) { InvalidateRect(w, nullptr, FALSE); }\n",
        "kernel/ui/qzbutton.cpp": "void Press(HWND w) { SetCapture(w); }\n",
        "kernel/text/qzuifont.cpp": "void Font(HWND w) { SendMessageW(w, WM_SETFONT, 0, 0); }\n",
        "kernel/qzmixer.cpp": "void Fail() { MessageBoxW(nullptr, L\"\", L\"\", MB_OK); }\n",
        "kernel/fileio/qzformatinfo.cpp": "void Tell(HWND w) { MessageBoxA(w, \"\", \"\", MB_OK); }\n",
        "audio/CMakeLists.txt": library("audio", "audioengine"),
        "audio/transport.cpp": "void Wait() { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }\n",
        "audio/engine/CMakeLists.txt": library("audioengine"),
        "audio/engine/recorder.cpp": "void Report(HWND w) { PostMessageW(w, WM_APP, 0, 0); UpdateWindow(w); }\n",
        "motion/CMakeLists.txt": library("motion"),
        "motion/motionwindow.cpp": "void Show(HWND w) { ShowWindow(w, SW_SHOW); }\n",
        "motion/pancrop/pancropdata.cpp": "void Show(HWND w) { ShowWindow(w, SW_SHOW); }\n",
        "shell/CMakeLists.txt": library("shell"),
        "shell/frame.cpp": "void Close(HWND w) { DestroyWindow(w); }\n",
    }, [("audio/engine/recorder.cpp", 1, "UpdateWindow"), ("kernel/fileio/qzformatinfo.cpp", 1, "MessageBoxA"),
        ("kernel/qzmixer.cpp", 1, "MessageBoxW"), ("kernel/text/qzuifont.cpp", 1, "SendMessageW"),
        ("motion/pancrop/pancropdata.cpp", 1, "ShowWindow")]),
]

# name, files, sub-folder cycles expected, each as (library, members)
SUBFOLDER_SELF_TESTS = [
    ("sub-folders in a circle fail; one way is fine", {
        "model/CMakeLists.txt": library("model"),
        "model/core/project.h": '#include "model/services/jobs.h"\n',
        "model/services/jobs.h": "",
        "model/edit/ripple.cpp": '#include "model/core/project.h"\n',
        "model/core/project.cpp": '#include "model/edit/ripple.h"\n',
    }, [("model", ["core", "edit"])]),
    ("root files are one node; deeper folders belong to their sub-folder", {
        "media/CMakeLists.txt": library("media"),
        "media/medialist.cpp": '#include "media/readers/wavreader.h"\n',
        "media/readers/wav/wavreader.cpp": '#include "media/mediarecord.h"\n',
        "model/CMakeLists.txt": library("model"),
        "model/storage/records/eventrecords.h": '#include "model/core/event.h"\n',
        "model/core/event.cpp": '#include "model/storage/subrecordstream.h"\n',
    }, [("media", [".", "readers"]), ("model", ["core", "storage"])]),
    ("circles between sub-folders deeper down fail too", {
        "kernel/CMakeLists.txt": library("kernel"),
        "kernel/fileio/qzfileiomgr.cpp": '#include "kernel/fileio/writers/builtinwriters.h"\n',
        "kernel/fileio/writers/aviwriter.cpp": '#include "kernel/fileio/formats/aviformat.h"\n',
        "kernel/fileio/formats/aviformat.cpp": '#include "kernel/fileio/qzfileiomgr.h"\n#include "kernel/base/list.h"\n',
        "kernel/audio/one/a.cpp": '#include "kernel/audio/two/b.h"\n#include "kernel/audio/c.h"\n',
        "kernel/audio/two/b.cpp": '#include "kernel/audio/c.h"\n',
        "timeline/CMakeLists.txt": library("timeline"),
        "timeline/edit/busrows/busrowpaint.cpp": '#include "timeline/edit/maintimeline.h"\n',
        "timeline/edit/maintimeline.cpp": '#include "timeline/edit/busrows/busrowpaint.h"\n',
    }, [("kernel/fileio", [".", "formats", "writers"]), ("timeline/edit", [".", "busrows"])]),
    ("tests are left out", {
        "model/CMakeLists.txt": library("model"),
        "model/core/project.cpp": '#include "model/edit/ripple.h"\n',
        "model/edit/tests/ripple_test.cpp": '#include "model/core/project.h"\n',
        "model/tests/model_fixture.h": '#include "model/core/project.h"\n',
    }, []),
    ("a library folder inside a library is no sub-folder of it and has sub-folders of its own", {
        "audio/CMakeLists.txt": library("audio", "audioengine"),
        "audio/transport/client.cpp": '#include "audio/engine/graph/enginehost.h"\n',
        "audio/engine/CMakeLists.txt": library("audioengine"),
        "audio/engine/graph/enginehost.cpp": '#include "audio/engine/mix/mixrun.h"\n',
        "audio/engine/mix/mixrun.cpp": '#include "audio/engine/render/trackrender.h"\n',
        "audio/engine/render/trackrender.cpp": '#include "audio/engine/mix/mixrun.h"\n',
    }, [("audio/engine", ["mix", "render"])]),
]


# name, files, kernel/ui includes expected as (path, line, header)
UI_INCLUDE_SELF_TESTS = [
    ("engine folders include no kernel/ui header; the UI folders, kernel/ui itself and tests may", {
        "kernel/CMakeLists.txt": library("kernel"),
        "kernel/ui/qzmsgboxcheck.cpp": '#include "kernel/ui/qzerrorbox.h"\n',
        "kernel/audio/qzaudiopeak.cpp": '#include "kernel/text/qzerrortext.h"\n#include "kernel/ui/qzerrorbox.h"\n',
        "kernel/tests/fakebox.h": '#include "kernel/ui/qzerrorbox.h"\n',
        "model/CMakeLists.txt": library("model"),
        "model/video/videooutputfx.cpp": '// #include "kernel/ui/qzuifont.h" once\n#include "kernel/ui/qzuifont.h"\n',
        "model/tests/model_fixture.h": '#include "kernel/ui/qzerrorbox.h"\n',
        "timeline/CMakeLists.txt": library("timeline"),
        "timeline/edit/eventkeys.cpp": '#include "kernel/ui/qzmenumanager.h"\n',
    }, [("kernel/audio/qzaudiopeak.cpp", 2, "kernel/ui/qzerrorbox.h"),
        ("model/video/videooutputfx.cpp", 2, "kernel/ui/qzuifont.h")]),
]


def run_check(files, **arguments):
    with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
        write_tree(root, files)
        with open(os.devnull, "w") as report:
            return check(root, out=report, **arguments)


def self_test():
    results = []
    for name, files, include_expected, library_expected, upward_expected, *layers in SELF_TESTS:
        found = run_check(files, layers=layers[0] if layers else LAYERS)
        got = (members(found.include_cycles), members(found.library_cycles), len(found.upward))
        expected = (include_expected, library_expected, upward_expected)
        results.append((name, "(include cycles, library cycles, upward)", expected, got))
    for name, files, calls_expected in WINDOW_SELF_TESTS:
        found = run_check(files)
        results.append((name, "(window calls, failed)", (sorted(calls_expected), bool(calls_expected)),
                        (sorted(found.window_calls), failed(found))))
    for name, files, cycles_expected in SUBFOLDER_SELF_TESTS:
        found = run_check(files)
        def by_library(cycles):
            return sorted((library, sorted(set(cycle))) for library, cycle in cycles)
        results.append((name, "(sub-folder cycles, failed)", (sorted(cycles_expected), bool(cycles_expected)),
                        (by_library(found.subfolder_cycles), failed(found))))
    for name, files, includes_expected in UI_INCLUDE_SELF_TESTS:
        found = run_check(files)
        results.append((name, "(kernel/ui includes, failed)", (sorted(includes_expected), bool(includes_expected)),
                        (sorted(found.ui_includes), failed(found))))
    return report_self_test("library_layers_self_test", results)


def report_self_test(title, results):
    """Prints each (name, what, expected, got) case and the total; 1 when one failed."""
    failures = 0
    for name, what, expected, got in results:
        if got != expected:
            failures += 1
            print(f"FAILED: {name}: expected {what} {expected}, got {got}")
        else:
            print(f"ok: {name}")
    print(f"{title}: {'FAILED' if failures else 'PASSED'}: {len(results) - failures} of {len(results)} cases")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 1 if failed(check(argv[1])) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
