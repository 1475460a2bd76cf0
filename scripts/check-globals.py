#!/usr/bin/env python3
"""Checks that the engine folders keep no undocumented mutable global state.

Lists every mutable variable of file scope (namespace scope, an unnamed
namespace's included, a class's static data member, a `thread_local`) in the
non-test sources of the engine folders (check-layers.py's ENGINE_FOLDERS;
kernel/ui/ and tests/ folders are left out) and fails (exit 1) on each that is
none of:
  - a service slot: its type is a `QzService<...>`;
  - an atomic or a lock: `std::atomic...`, a mutex, a condition variable, a
    once flag, a critical section, a slim reader/writer lock, the kernel's
    `QzSectionLock`;
  - a row of its library's table of process-wide state: the "Process-wide
    state" section of the nearest README.md at or above the library folder,
    a table with the columns Name, File, Holds, Written by, Thread, one row
    per variable (`name` and the file's path inside the library folder, both
    in backticks), no cell empty.
A row that names no such variable fails too, so the tables stay true.
Constants (`const` on the object itself, `constexpr`) and `extern`
declarations are not state; a variable whose pointer points to constant data
but can itself be set again is. Each finding is printed as path:line: name.

  check-globals.py ROOT            check the tree at ROOT
  check-globals.py --list ROOT     print every mutable file-scope variable, allowed or not
  check-globals.py --self-test
"""

import importlib.util
import os
import re
import sys
import tempfile
from collections import namedtuple

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(_here, "check-layers.py"))
layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(layers)

ENGINE_FOLDERS = layers.ENGINE_FOLDERS
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl")
SECTION = "process-wide state"
COLUMNS = ["name", "file", "holds", "written by", "thread"]

SLOT_TYPE = re.compile(r"^QzService$")
SYNC_TYPE = re.compile(
    r"^(?:atomic\w*|mutex|recursive_mutex|timed_mutex|recursive_timed_mutex|shared_mutex|shared_timed_mutex|"
    r"condition_variable\w*|once_flag|CRITICAL_SECTION|SRWLOCK|CONDITION_VARIABLE|INIT_ONCE|QzSectionLock)$")

Variable = namedtuple("Variable", "path line name kind")  # kind: "slot", "sync" or "state"

TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|\"[^\"\n]*\"|'[^'\n]*'|::|->|\.\.\.|\S")
CLASS_KEYS = {"class", "struct", "union", "enum"}
SKIPPED_STARTS = {"using", "typedef", "static_assert", "friend", "template", "namespace", "extern", "return"}
LITERAL_WORDS = {"nullptr", "true", "false", "NULL"}
AFTER_PARAMETERS = {";", "const", "noexcept", "override", "final", "->", "=", "&", "&&", "throw", "__attribute__"}
NOT_TYPE_WORDS = {"static", "inline", "thread_local", "volatile", "mutable", "constinit", "typename", "unsigned",
                  "signed", "struct", "class", "union", "enum", "register"}


def blank_preprocessor(text):
    """The text with preprocessor lines (and their continuations) blanked."""
    lines, out, carry = text.split("\n"), [], False
    for line in lines:
        if carry or line.lstrip().startswith("#"):
            carry = line.rstrip().endswith("\\")
            out.append("")
        else:
            out.append(line)
    return "\n".join(out)


def tokens_of(text):
    """[(token, line)] of a source, comments, literals' contents and preprocessor lines gone."""
    code = blank_preprocessor(layers.strip_comments_and_literals(text))
    found, line, last = [], 1, 0
    for match in TOKEN.finditer(code):
        line += code.count("\n", last, match.start())
        last = match.start()
        found.append((match.group(0), line))
    return drop_attributes(found)


def drop_attributes(tokens):
    """Without `[[...]]`, `alignas(...)`, `__declspec(...)` and `__attribute__((...))`."""
    out, i = [], 0
    while i < len(tokens):
        word = tokens[i][0]
        if word == "[" and i + 1 < len(tokens) and tokens[i + 1][0] == "[":
            depth, i = 0, i
            while i < len(tokens):
                depth += {"[": 1, "]": -1}.get(tokens[i][0], 0)
                i += 1
                if depth == 0:
                    break
            continue
        if word in ("alignas", "__declspec", "__attribute__", "DECLSPEC_ALIGN") and i + 1 < len(tokens) and tokens[i + 1][0] == "(":
            i = matching(tokens, i + 1) + 1
            continue
        out.append(tokens[i])
        i += 1
    return out


def matching(tokens, start):
    """The index of the bracket closing the one at `start`."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    opener, closer, depth = tokens[start][0], pairs[tokens[start][0]], 0
    for i in range(start, len(tokens)):
        if tokens[i][0] == opener:
            depth += 1
        elif tokens[i][0] == closer:
            depth -= 1
            if depth == 0:
                return i
    return len(tokens) - 1


def file_variables(text):
    """[(line, name, type words)] of the mutable variables a source defines at file scope."""
    tokens = tokens_of(text)
    found = []
    parse_scope(tokens, 0, len(tokens), False, found)
    return found


def parse_scope(tokens, start, end, in_class, found):
    """Reads the statements of a namespace (or, with in_class, a class body) between start and end."""
    statement, i = [], start
    while i < end:
        word, line = tokens[i]
        if word == "{":
            close = matching(tokens, i)
            kind = brace_kind(statement)
            if kind == "namespace":
                parse_scope(tokens, i + 1, close, False, found)
                statement = []
            elif kind == "class":
                parse_scope(tokens, i + 1, close, True, found)
                statement.append(("{}", line))
            elif kind == "body":
                statement = []
            else:
                statement.append(("{}", line))
            i = close + 1
            continue
        if word in ("(", "["):
            close = matching(tokens, i)
            statement.extend(tokens[i:close + 1])
            i = close + 1
            continue
        if word == ";":
            found.extend(statement_variables(statement, in_class))
            statement = []
        elif in_class and word == ":" and len(statement) == 1 and statement[0][0] in ("public", "private", "protected"):
            statement = []
        elif word == "}":
            statement = []  # a stray closer (a block a macro opened): start again after it
        else:
            statement.append(tokens[i])
        i += 1


def top_level(statement):
    """The words of a statement outside brackets (bracket groups stay as their first token)."""
    words, depth = [], 0
    for word, _ in statement:
        if word in ("(", "["):
            if depth == 0:
                words.append(word)
            depth += 1
        elif word in (")", "]"):
            depth -= 1
        elif depth == 0:
            words.append(word)
    return words


def without_template_head(words):
    if words[:1] == ["template"] and len(words) > 1 and words[1] == "<":
        depth = 0
        for i in range(1, len(words)):
            depth += {"<": 1, ">": -1}.get(words[i], 0)
            if words[i] == ">>":
                depth -= 2
            if depth <= 0:
                return words[i + 1:]
    return words


def brace_kind(statement):
    """What a `{` opens after the statement so far: namespace, class, body or an initializer."""
    words = without_template_head(top_level(statement))
    if not words or words[0] == "namespace" or words[:2] == ["inline", "namespace"]:
        return "namespace" if words else "body"
    if words[0] == "extern" and len(words) == 2 and words[1].startswith('"'):
        return "namespace"
    if "=" in words:
        return "init"
    heads = [w for w in words if w not in ("typedef", "static", "inline", "constexpr", "const")]
    if heads and heads[0] in CLASS_KEYS and "(" not in words:
        return "class"
    if ")" in [w for w, _ in statement[-1:]] or words[-1] in ("const", "noexcept", "override", "final", "mutable", "try"):
        return "body"
    if "(" in words and ("->" in words or ":" in words):
        return "body"  # a trailing return type or a constructor's initializers
    return "init"


def statement_variables(statement, in_class):
    """The mutable variables a statement declares: [(line, name, type words)]."""
    words = without_template_head(top_level(statement))
    if not words or words[0] in SKIPPED_STARTS or words[0].startswith('"'):
        return []
    if "operator" in words or "~" in words:
        return []
    if in_class and "static" not in words:
        return []
    if "constexpr" in words or "consteval" in words:
        return []
    heads = [w for w in words if w not in ("typedef", "static", "inline")]
    if heads and heads[0] in CLASS_KEYS:
        if "{}" not in heads:
            return []  # a forward declaration
        after = heads[heads.index("{}") + 1:]
        if not after:
            return []
        return declarators(statement[[w for w, _ in statement].index("{}") + 1:], ["struct"], in_class)
    return declarators(statement, [], in_class)


def split_top_commas(items, word=lambda item: item):
    """The items split at the commas outside brackets (`word` gives an item's text)."""
    parts, current, depth = [], [], 0
    for item in items:
        text = word(item)
        if text in ("(", "[", "<", "{"):
            depth += 1
        elif text in (")", "]", ">", "}"):
            depth -= 1
        elif text == ">>":
            depth -= 2
        if text == "," and depth == 0:
            parts.append(current)
            current = []
        else:
            current.append(item)
    parts.append(current)
    return parts


def declarators(statement, type_prefix, in_class):
    """Reads `type name [init], name [init]...` and returns the mutable ones."""
    parts = split_top_commas(statement, lambda token: token[0])
    first = parts[0]
    found = []
    parsed = declarator(first, type_prefix)
    if parsed is None:
        return []
    type_words, name, line, const, is_pointer = parsed
    if name is not None and not const:
        found.append((line, name, type_words))
    base = [w for w in type_words if w not in ("*", "&", "&&")]
    for part in parts[1:]:
        extra = declarator([(w, line) for w in base] + part, type_prefix)
        if extra and extra[1] is not None and not extra[3]:
            found.append((extra[2], extra[1], extra[0]))
    return found


def declarator(part, type_prefix):
    """(type words, name, line, const, pointer) of one declarator, or None when it declares no variable."""
    # Where the initializer starts: `=`, a brace init or a paren init.
    words = [w for w, _ in part]
    cut = len(part)
    for index, word in enumerate(words):
        if word == "=" or word == "{}":
            cut = index
            break
    head = part[:cut]
    head_words = [w for w, _ in head]
    # A pointer to a function: `R (*name)(...)`.
    depth = 0
    for index in range(len(head_words) - 2):
        opens = head_words[index] in ("(", "[")
        depth += 1 if opens else -1 if head_words[index] in (")", "]") else 0
        if not opens or depth != 1:
            continue
        if head_words[index] != "(" or head_words[index + 1] != "*":
            break  # the first group at depth 0 is a name's parameters or bounds
        inner = head_words[index + 2:]
        const = inner[:1] == ["const"]
        if const:
            inner = inner[1:]
        if inner and re.fullmatch(r"[A-Za-z_][\w:]*", inner[0]) and inner[1:2] == [")"]:
            return type_prefix + head_words[:index], inner[0], head[index + 2][1], const, True
        return None
    # The name: the last identifier before a paren group or array brackets at depth 0.
    depth, name_index = 0, None
    for index, word in enumerate(head_words):
        if word in ("(", "["):
            if depth == 0 and name_index is None:
                name_index = index - 1
                if word == "(":
                    close, inner = index, 0
                    for close in range(index, len(head_words)):
                        inner += {"(": 1, ")": -1}.get(head_words[close], 0)
                        if inner == 0:
                            break
                    if not arguments(head_words[index + 1:close]):
                        return None  # a function's declaration
            depth += 1
        elif word in (")", "]"):
            depth -= 1
    if name_index is None:
        name_index = len(head_words) - 1
    while name_index >= 0 and head_words[name_index] in ("const", "volatile"):
        name_index -= 1
    if name_index < (0 if type_prefix else 1) or not re.fullmatch(r"[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*", head_words[name_index]):
        return None
    name = head_words[name_index]
    qualified = name_index >= 2 and head_words[name_index - 1] == "::"
    if qualified:  # `Type Owner::s_member`
        start = name_index
        while start >= 2 and head_words[start - 1] == "::":
            start -= 2
        name = "".join(head_words[start:name_index + 1])
        name_index = start
    type_words = type_prefix + head_words[:name_index]
    if not [w for w in type_words if re.fullmatch(r"[A-Za-z_]\w*", w) and w not in NOT_TYPE_WORDS] and not type_prefix:
        return None  # a macro's call, not a declaration
    # `const` on the object itself: after the last `*`, or anywhere outside template arguments when no pointer.
    depth, last_star, const_at = 0, -1, []
    for index, word in enumerate(type_words):
        if word == "<":
            depth += 1
        elif word == ">":
            depth -= 1
        elif word == ">>":
            depth -= 2
        elif depth == 0 and word in ("*", "&", "&&"):
            last_star = index
        elif depth == 0 and word == "const":
            const_at.append(index)
    if last_star >= 0 and type_words[last_star] in ("&", "&&"):
        const = bool(const_at)  # a reference is bound once: state when what it names can change
    else:
        const = any(index > last_star for index in const_at)
    return type_words, name, head[name_index][1] if name_index < len(head) else head[-1][1], const, last_star >= 0


def arguments(words):
    """Whether the words in a paren group after a name are a constructor's arguments, not parameters.

    Parameters name a type: two words in a row (`int count`), a word before
    `*`, `&` or `::`, a `const`, or a lone word (`(HWND)`, `(void)`); nothing at all
    is no argument either."""
    items = split_top_commas(words)
    if not words:
        return False
    identifier = re.compile(r"[A-Za-z_]\w*")
    for item in items:
        if len(item) == 1 and identifier.fullmatch(item[0]) and item[0] not in LITERAL_WORDS:
            return False
        for a, b in zip(item, item[1:]):
            if identifier.fullmatch(a) and (identifier.fullmatch(b) or b in ("*", "&", "&&", "<")):
                return False
        if "const" in item or "..." in item:
            return False
    return True


def kind_of(type_words):
    names = [w for w in type_words if re.fullmatch(r"[A-Za-z_]\w*", w)]
    if any(SLOT_TYPE.match(w) for w in names):
        return "slot"
    outer = [w for w in names if w not in ("std", "static", "inline", "thread_local", "volatile", "mutable", "constinit")]
    if outer and SYNC_TYPE.match(outer[0]):
        return "sync"
    return "state"


def engine_sources(root):
    """[relative path] of the engine folders' non-test sources."""
    paths = []
    for engine in ENGINE_FOLDERS:
        base = os.path.join(root, engine)
        if not os.path.isdir(base):
            continue
        for directory, subdirs, files in os.walk(base):
            subdirs[:] = sorted(d for d in subdirs if d != "tests")
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                relative = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                if any(relative.startswith(e + "/") for e in ENGINE_FOLDERS if e != engine and e.startswith(engine + "/")):
                    continue  # counted under the deeper engine folder
                if layers.is_engine_path(relative):
                    paths.append(relative)
    return paths


def engine_of(relative):
    return max((e for e in ENGINE_FOLDERS if relative.startswith(e + "/")), key=len)


def mutable_variables(root):
    found = []
    for relative in engine_sources(root):
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            for line, name, type_words in file_variables(source.read()):
                found.append(Variable(relative, line, name, kind_of(type_words)))
    return found


def readme_of(root, engine):
    """The README.md that documents an engine folder: its own, else the nearest one above it."""
    parts = engine.split("/")
    for count in range(len(parts), 0, -1):
        path = os.path.join(root, *parts[:count], "README.md")
        if os.path.isfile(path):
            return "/".join(parts[:count]) + "/README.md"
    return None


Row = namedtuple("Row", "readme line name file cells")


def documented_rows(root, readme):
    """[Row] of the "Process-wide state" table of a README, and [problem] with its form."""
    rows, problems = [], []
    with open(os.path.join(root, readme), encoding="utf-8", errors="replace") as text:
        lines = text.read().split("\n")
    inside, header = False, None
    for number, line in enumerate(lines, 1):
        if line.startswith("#"):
            inside = line.lstrip("#").strip().lower() == SECTION
            header = None
            continue
        if not inside or not line.strip().startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if header is None:
            header = [cell.lower() for cell in cells]
            if header != COLUMNS:
                problems.append(f"{readme}:{number}: the table's columns are {' | '.join(COLUMNS)}")
            continue
        if all(set(cell) <= set("-: ") for cell in cells):
            continue
        if len(cells) != len(COLUMNS) or any(not cell for cell in cells):
            problems.append(f"{readme}:{number}: a row fills all of {' | '.join(COLUMNS)}")
            continue
        name = re.fullmatch(r"`([^`]+)`", cells[0])
        file = re.fullmatch(r"`([^`]+)`", cells[1])
        if not name or not file:
            problems.append(f"{readme}:{number}: the name and the file stand in backticks")
            continue
        rows.append(Row(readme, number, name.group(1), file.group(1), cells))
    return rows, problems


Findings = namedtuple("Findings", "variables undocumented stale problems")


def check(root, out=sys.stdout):
    variables = mutable_variables(root)
    readmes = sorted({readme_of(root, e) for e in ENGINE_FOLDERS if os.path.isdir(os.path.join(root, e))} - {None})
    rows, problems = [], []
    for readme in readmes:
        found, wrong = documented_rows(root, readme)
        rows.extend(found)
        problems.extend(wrong)
    documented = set()
    for row in rows:
        folder = os.path.dirname(row.readme)
        documented.add((f"{folder}/{row.file}" if folder else row.file, row.name))
    undocumented = [v for v in variables if v.kind == "state" and (v.path, v.name) not in documented]
    present = {(v.path, v.name) for v in variables if v.kind == "state"}
    stale = []
    for row in rows:
        folder = os.path.dirname(row.readme)
        key = (f"{folder}/{row.file}" if folder else row.file, row.name)
        if key not in present:
            stale.append(row)
    for v in undocumented:
        print(f"{v.path}:{v.line}: {v.name}: mutable global state that is neither a service slot, an atomic or "
              f"lock, nor a row of {readme_of(root, engine_of(v.path))}'s process-wide state", file=out)
    for row in stale:
        print(f"{row.readme}:{row.line}: `{row.name}` in `{row.file}`: no such mutable variable", file=out)
    for problem in problems:
        print(problem, file=out)
    findings = Findings(variables, undocumented, stale, problems)
    if failed(findings):
        print(f"engine_globals: FAILED: {len(undocumented)} undocumented, {len(stale)} stale rows, "
              f"{len(problems)} malformed rows", file=out)
    else:
        print(f"engine_globals: PASSED: {sum(v.kind == 'state' for v in variables)} documented, "
              f"{sum(v.kind != 'state' for v in variables)} slots, atomics and locks", file=out)
    return findings


def failed(findings):
    return bool(findings.undocumented or findings.stale or findings.problems)


def list_all(root):
    for v in mutable_variables(root):
        print(f"{v.path}:{v.line}: {v.name} [{v.kind}]")
    return 0


# ---------------------------------------------------------------- self-test

def library(name):
    return f"tavro_library({name} SOURCES a.cpp)\n"


TABLE = "## Process-wide state\n\n| Name | File | Holds | Written by | Thread |\n|---|---|---|---|---|\n"

# name, files, expected (name -> kind) of the mutable variables found in "model/a.cpp"
SCAN_SELF_TESTS = [
    ("state, slots, atomics and locks are told apart", (
        "QzService<IFoo, QuietFoo> g_foo;\n"
        "static std::atomic<int> g_live{0};\n"
        "std::mutex g_lock;\n"
        "CRITICAL_SECTION g_section;\n"
        "static QzSectionLock s_guard;\n"
        "int g_counter = 0;\n"
        "static UndoSettings g_settings;\n"
        "std::vector<std::wstring> g_paths;\n"),
     {"g_foo": "slot", "g_live": "sync", "g_lock": "sync", "g_section": "sync", "s_guard": "sync",
      "g_counter": "state", "g_settings": "state", "g_paths": "state"}),
    ("constants, declarations and functions are not state", (
        "#define LIMIT 4\n"
        "const int kSize = 4;\n"
        "constexpr wchar_t kName[] = L\"name\";\n"
        "const wchar_t* const kTitles[] = {L\"a\", L\"b\"};\n"
        "static const std::array<int, 2> kTable{1, 2};\n"
        "extern int g_elsewhere;\n"
        "HRESULT Foo_Open(int count, const wchar_t* path);\n"
        "static void Tick();\n"
        "int Count() { static int s_inFunction = 0; return ++s_inFunction; }\n"
        "void Reset(int a) noexcept { int g_local = a; }\n"
        "struct Settings { int level = 0; static constexpr int kMax = 3; };\n"
        "class Forward;\n"
        "enum class Mode : int { kA, kB };\n"
        "using Callback = void (*)(int);\n"
        "typedef struct { int x; } Point;\n"
        "QZ_DEFINE_THING(Name, 0x1234);\n"
        "template <class T> T Twice(T value) { return value + value; }\n"
        "Foo::Foo(int a) : value_(a) {}\n"
        "auto Foo::Size() const -> int { return 1; }\n"
        "static_assert(sizeof(int) == 4);\n"),
     {}),
    ("the forms mutable state takes", (
        "namespace {\n"
        "int g_inUnnamed = 0;\n"
        "namespace inner { Tracker g_nested; }\n"
        "}  // namespace\n"
        "extern \"C\" { int g_inExtern; }\n"
        "const wchar_t* g_title = L\"a\";\n"
        "const char* kNames[] = {\"a\", \"b\"};\n"
        "static HRESULT (*g_failHook)(int) = nullptr;\n"
        "static void (* const kFixed)(int) = &Tick;\n"
        "int g_first = 0, g_second = 1;\n"
        "Profile g_profile(L\"path\", 3);\n"
        "struct { int depth; } g_anonymous;\n"
        "thread_local int t_depth;\n"
        "int Owner::s_count = 0;\n"
        "inline Registry g_registry{};\n"
        "class Holder { public: static int s_member; static const int kConst; static void Call(); int field_; };\n"
        "alignas(16) float g_aligned[4];\n"
        "[[maybe_unused]] static bool g_flag = false;\n"),
     {"g_inUnnamed": "state", "g_nested": "state", "g_inExtern": "state", "g_title": "state", "kNames": "state",
      "g_failHook": "state", "g_first": "state", "g_second": "state", "g_profile": "state", "g_anonymous": "state",
      "t_depth": "state", "Owner::s_count": "state", "g_registry": "state", "s_member": "state",
      "g_aligned": "state", "g_flag": "state"}),
]

# name, files, (undocumented [(path, name)], stale [name], malformed count)
CHECK_SELF_TESTS = [
    ("undocumented state in an engine folder fails; tests, kernel/ui and other folders are left out", {
        "model/CMakeLists.txt": library("model"),
        "model/README.md": "# model\n",
        "model/core/event.cpp": "static int g_liveEvents = 0;\nQzService<IA> g_a;\n",
        "model/core/tests/event_test.cpp": "int g_fake = 0;\n",
        "kernel/CMakeLists.txt": library("kernel"),
        "kernel/README.md": "# kernel\n",
        "kernel/ui/qzmeter.cpp": "int g_meterCount = 0;\n",
        "kernel/base/qzlist.cpp": "int g_lists = 0;\n",
        "shell/CMakeLists.txt": library("shell"),
        "shell/frame.cpp": "int g_frame = 0;\n",
    }, ([("kernel/base/qzlist.cpp", "g_lists"), ("model/core/event.cpp", "g_liveEvents")], [], 0)),
    ("a row of the library's table documents it; a row of a variable that is gone fails", {
        "model/CMakeLists.txt": library("model"),
        "model/README.md": "# model\n\n" + TABLE +
            "| `g_liveEvents` | `core/event.cpp` | events alive | MakeEvent, FreeEvent | any, under the project lock |\n"
            "| `g_gone` | `core/event.cpp` | nothing now | nobody | none |\n"
            "\n## Where is\n\n| `g_other` | `core/other.cpp` | not the table | - | - |\n",
        "model/core/event.cpp": "static int g_liveEvents = 0;\n",
        "model/core/other.cpp": "static int g_other = 0;\n",
    }, ([("model/core/other.cpp", "g_other")], ["g_gone"], 0)),
    ("a library folder without a README is documented in the nearest one above it; rows fill every cell", {
        "audio/CMakeLists.txt": library("audio"),
        "audio/README.md": "# audio\n\n" + TABLE +
            "| `g_voices` | `engine/voices.cpp` | voices | the mixer | audio |\n"
            "| `g_rate` | `engine/rate.cpp` | | the mixer | audio |\n",
        "audio/engine/CMakeLists.txt": library("audioengine"),
        "audio/engine/voices.cpp": "int g_voices = 0;\n",
        "audio/engine/rate.cpp": "int g_rate = 0;\n",
    }, ([("audio/engine/rate.cpp", "g_rate")], [], 1)),
]


MUTATION_SEEDS = range(1, 41)


def mutation_failures():
    """[(seed, error)] of the scans that raised on a damaged source: cut, doubled and dropped brackets."""
    import random
    text = "".join(source for _, source, _ in SCAN_SELF_TESTS)
    failures = []
    for seed in MUTATION_SEEDS:
        chance = random.Random(seed)
        damaged = list(text)
        for _ in range(chance.randint(1, 12)):
            at = chance.randrange(len(damaged))
            damaged[at:at + 1] = chance.choice([[], [damaged[at]] * 2, [chance.choice("{}()[]<>;,=*\"'")]])
        damaged = "".join(damaged)[:chance.randrange(1, len(damaged) + 1)]
        try:
            file_variables(damaged)
        except Exception as error:  # a damaged source may be misread, never crash the check
            failures.append((seed, repr(error)))
    return failures


def self_test():
    results = [("damaged sources are scanned without an error (seeded)", "failures (seed, error)", [],
                mutation_failures())]
    for name, source, expected in SCAN_SELF_TESTS:
        got = {n: kind_of(t) for _, n, t in file_variables(source)}
        results.append((name, "mutable variables", expected, got))
    for name, files, expected in CHECK_SELF_TESTS:
        with tempfile.TemporaryDirectory(prefix="check-globals-") as root:
            layers.write_tree(root, files)
            with open(os.devnull, "w") as report:
                found = check(root, out=report)
        got = (sorted((v.path, v.name) for v in found.undocumented), sorted(r.name for r in found.stale),
               len(found.problems))
        expected = (sorted(expected[0]), sorted(expected[1]), expected[2])
        results.append((name, "(undocumented, stale, malformed)", expected, got))
    return layers.report_self_test("engine_globals_self_test", results)


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) == 3 and argv[1] == "--list" and os.path.isdir(argv[2]):
        return list_all(argv[2])
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 1 if failed(check(argv[1])) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
