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

  check-layers.py ROOT      check the tree at ROOT
  check-layers.py --self-test
"""

import os
import re
import sys
import tempfile
from collections import defaultdict, deque

# Lowest first: a folder may include the folders before it. Folders that are
# not listed are reported once as unplaced.
LAYERS = [
    "kernel", "dv", "framework", "media", "model", "persistence", "ui", "skins", "timeline", "midi",
    "audio/engine", "audio", "plumeengine", "video", "preview", "render", "mediapool", "motion", "effectsui",
    "controlsurface", "interchange", "shell",
]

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


def check(root, layers=LAYERS, out=sys.stdout):
    """Prints the report; returns (include cycles, library cycles, upward includes)."""
    folders = library_folders(root)
    includes = include_graph(root, folders)
    libraries = library_graph(root, folders)
    include_cycles = cycles(includes)
    library_cycles = cycles(libraries)
    upward = upward_includes(includes, layers)

    for name in sorted(folders - set(layers)):
        print(f"warning: folder {name} has no place in the layer table", file=out)
    for source, target, example in upward:
        print(f"error: upward include {source} -> {target}: {example}", file=out)
    for kind, found, graph in (("include", include_cycles, includes), ("library", library_cycles, libraries)):
        for cycle in found:
            print(f"error: {kind} cycle: {' -> '.join(cycle)}", file=out)
            for a, b in zip(cycle, cycle[1:]):
                print(f"  {a} -> {b}: {graph[a][b][0]}", file=out)
    failed = bool(include_cycles or library_cycles or upward)
    print(f"library_layers: {'FAILED' if failed else 'PASSED'}: {len(include_cycles)} include cycle(s), "
          f"{len(library_cycles)} library cycle(s), {len(upward)} upward include(s), "
          f"{len(folders)} folders", file=out)
    return include_cycles, library_cycles, upward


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


def self_test():
    failures = 0
    for name, files, include_expected, library_expected, upward_expected, *layers in SELF_TESTS:
        with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
            write_tree(root, files)
            report = open(os.devnull, "w")
            try:
                include_found, library_found, upward = check(root, layers=layers[0] if layers else LAYERS, out=report)
            finally:
                report.close()
        got = (members(include_found), members(library_found), len(upward))
        expected = (include_expected, library_expected, upward_expected)
        if got != expected:
            failures += 1
            print(f"FAILED: {name}: expected (include cycles, library cycles, upward) {expected}, got {got}")
        else:
            print(f"ok: {name}")
    print(f"library_layers_self_test: {'FAILED' if failures else 'PASSED'}: "
          f"{len(SELF_TESTS) - failures} of {len(SELF_TESTS)} cases")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    include_cycles, library_cycles, upward = check(argv[1])
    return 1 if include_cycles or library_cycles or upward else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
