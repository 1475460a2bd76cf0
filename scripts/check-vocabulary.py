#!/usr/bin/env python3
"""Checks that the code names its command ids and its own result codes.

The vocabulary (kernel/vocabulary/) defines every command id once, in
commandlist.h, and every own result code (facility 4: 0x8004xxxx failures and
0x0004xxxx successes) and every QZ_E_ / QZ_S_ name once, in results.h. Outside
kernel/vocabulary/, a non-test source (.cpp, .h, .c, .inl, .rc; tests/ folders
and bench/ are left out) fails the check (exit 1) for:
  - a decimal literal in the command range (30000 to 44999) that is a command
    id of the vocabulary: one of its own ids or one inside one of its blocks;
  - a literal 0x8004xxxx, or a literal 0x0004xxxx on a line about a result
    (it names HRESULT, hr, SUCCEEDED, FAILED, S_OK, S_FALSE or a QZ_E_ /
    QZ_S_ name; elsewhere such a number is a flag or a packed value), or a
    QzFail(...) / QzSuccess(...) call (those build the codes; results.h
    names them);
  - a QZ_E_ or QZ_S_ name declared (given a value, defined or declared
    extern): results.h declares them all.
Comments and string literals are not looked at. A number in the command range
that is something else (a string id, a system cursor, a hash constant) stays
raw on a line that says "not a command" (in a comment); a comment line saying
"not command ids" does the same for the lines after it up to the next blank
line. Each finding is printed as path:line: text.

  check-vocabulary.py ROOT      check the tree at ROOT
  check-vocabulary.py --self-test
"""

import os
import re
import sys
import tempfile

COMMAND_LIST = "kernel/vocabulary/commandlist.h"
VOCABULARY = "kernel/vocabulary"
SKIPPED_FOLDERS = {"bench", "build", "cmake", "scripts", "tests", "Testing"}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".rc")
COMMAND_RANGE = (30000, 44999)
LINE_EXEMPTION = "not a command"
BLOCK_EXEMPTION = "not command ids"

DEFINE = re.compile(r"^\s*#\s*define\s+(CMD_\w+)\s+(\w+)")
RANGE = re.compile(r"^\s*TAVRO_COMMAND_RANGE\(\s*(\w+)\s*,\s*(\w+)\s*,")
DECIMAL = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
OWN_FAILURE = re.compile(r"(?<![\w.])0x8004[0-9A-Fa-f]{4}(?![0-9A-Fa-f])")
OWN_SUCCESS = re.compile(r"(?<![\w.])0x0004[0-9A-Fa-f]{4}(?![0-9A-Fa-f])")
RESULT_LINE = re.compile(r"\bHRESULT\b|\bhr\b|\bSUCCEEDED\b|\bFAILED\b|\bS_OK\b|\bS_FALSE\b|\bQZ_[ES]_\w")
DECLARED_NAME = re.compile(r"#\s*define\s+(QZ_[ES]_\w+)|\b(QZ_[ES]_\w+)\s*=(?!=)|\bextern\b[^;]*\b(QZ_[ES]_\w+)\s*;")
BUILDER = re.compile(r"\bQz(Fail|Success)\s*\(")


def command_ids(text):
    """The ids of a command list: a set of single ids and a list of (first, last) blocks."""
    values = {}
    ranges = []
    for line in text.splitlines():
        match = DEFINE.match(line)
        if match:
            name, value = match.groups()
            values[name] = int(value) if value.isdigit() else values.get(value)
            continue
        match = RANGE.match(line)
        if match:
            first, last = (values.get(n) for n in match.groups())
            if first is not None and last is not None:
                ranges.append((first, last))
    singles = {v for v in values.values() if v is not None}
    return singles, ranges


def is_command(value, singles, ranges):
    if not COMMAND_RANGE[0] <= value <= COMMAND_RANGE[1]:
        return False
    return value in singles or any(first <= value <= last for first, last in ranges)


TOKEN = re.compile(
    r"//[^\n]*"                                              # a line comment
    r"|/\*.*?\*/"                                           # a block comment
    r"|(?<![\w])(?:u8|[uUL])?R\"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)\""  # a raw string
    r"|(?<![\w])(?:u8|[uUL])?\"(?:\\.|[^\"\\\n])*\""     # a string
    r"|(?<![\w])(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'",          # a character (not a digit separator)
    re.S)


def code_only(text):
    """The text with comments and string and character literals blanked (lines kept)."""
    return TOKEN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def check_text(path, text, singles, ranges):
    """[(line number, reason, line)] for one source."""
    findings = []
    raw_lines = text.splitlines()
    exempt_block = False
    for number, (raw, code) in enumerate(zip(raw_lines, code_only(text).splitlines()), 1):
        if not raw.strip():
            exempt_block = False
        if BLOCK_EXEMPTION in raw and not code.strip():
            exempt_block = True
            continue
        if not (exempt_block or LINE_EXEMPTION in raw):
            for match in DECIMAL.finditer(code):
                if is_command(int(match.group(1)), singles, ranges):
                    findings.append((number, f"raw command id {match.group(1)}", raw.strip()))
        for match in OWN_FAILURE.finditer(code):
            findings.append((number, f"raw result code {match.group(0)}", raw.strip()))
        if RESULT_LINE.search(code):
            for match in OWN_SUCCESS.finditer(code):
                findings.append((number, f"raw result code {match.group(0)}", raw.strip()))
        for match in DECLARED_NAME.finditer(code):
            name = next(group for group in match.groups() if group)
            findings.append((number, f"{name} declared outside kernel/vocabulary/results.h", raw.strip()))
        for match in BUILDER.finditer(code):
            findings.append((number, f"Qz{match.group(1)}() outside the vocabulary", raw.strip()))
    return findings


def sources(root):
    for directory, subdirs, files in os.walk(root):
        below = os.path.relpath(directory, root).replace(os.sep, "/")
        subdirs[:] = sorted(d for d in subdirs
                            if not d.startswith(".") and not d.startswith("build") and d not in SKIPPED_FOLDERS
                            and (below + "/" + d).lstrip("./") != VOCABULARY)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check(root, out=sys.stdout):
    """The findings of the tree at root, printed to out."""
    with open(os.path.join(root, COMMAND_LIST), encoding="utf-8") as f:
        singles, ranges = command_ids(f.read())
    findings = []
    for relative in sources(root):
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
            for number, reason, line in check_text(relative, f.read(), singles, ranges):
                findings.append((relative, number, reason))
                print(f"{relative}:{number}: {reason}: {line}", file=out)
    if findings:
        print(f"{len(findings)} raw command ids or result codes; name them from kernel/vocabulary/", file=out)
    return findings


LIST = (
    "#define CMD_FILE_SAVE 32132\n"
    "TAVRO_COMMAND(CMD_FILE_SAVE, L\"File.Save\")\n"
    "#define CMD_GRID_FIRST 32280\n"
    "#define CMD_GRID_LAST 32296\n"
    "TAVRO_COMMAND_RANGE(CMD_GRID_FIRST, CMD_GRID_LAST, nullptr)\n"
    "#define CMD_HELP_FIRST CMD_FILE_SAVE\n"
)

SELF_TESTS = [
    # name, files, findings expected as (path, line)
    ("named ids and codes pass", {
        "shell/a.cpp": "#include \"kernel/vocabulary/commandids.h\"\nUINT id = CMD_FILE_SAVE;\nHRESULT hr = QZ_E_FAIL;\n",
    }, []),
    ("a raw single id and a raw id inside a block fail", {
        "shell/a.cpp": "UINT a = 32132;\nUINT b = 32290;\nUINT c = 32297;\nint rate = 44100;\n",
    }, [("shell/a.cpp", 1), ("shell/a.cpp", 2)]),
    ("comments and strings are not code", {
        "ui/b.h": "// command 32132\n/* 32280\n 32281 */\nconst char* s = \"32132\";\nwchar_t w = L'3';\n",
    }, []),
    ("raw strings, quote characters and digit separators", {
        "ui/e.cpp": "auto r = R\"x(32132 \" 32280)x\";\nint big = 200'000; char q = '\"'; int id = 32132;\n",
    }, [("ui/e.cpp", 2)]),
    ("raw result codes and their builders fail", {
        "media/c.cpp": "HRESULT a = 0x8004E007;\nHRESULT b = static_cast<HRESULT>(0x0004e012);\n"
                       "HRESULT c = QzFail(0x2C);\nHRESULT d = 0x80070057;  // 0x8004E001\n",
    }, [("media/c.cpp", 1), ("media/c.cpp", 2), ("media/c.cpp", 3)]),
    ("every own code of facility 4 fails, not only E0xx; other numbers pass", {
        "motion/k.h": "constexpr HRESULT QZ_E_X = static_cast<HRESULT>(0x8004E704L);\n"
                      "HRESULT a = 0x80041203; HRESULT b = 0x00041203;\n"
                      "if (hr == 0x0004F001) return;\n"
                      "constexpr uint32_t kMeter44 = 0x00040004;  // denominator << 16 | numerator\n"
                      "uint32_t flags = 0x00040000; int64_t big = 0x80040000123;\n"
                      "HRESULT c = 0x80070057; HRESULT d = 0x8004;\n",
    }, [("motion/k.h", 1), ("motion/k.h", 1), ("motion/k.h", 2), ("motion/k.h", 2), ("motion/k.h", 3)]),
    ("QZ_E_ and QZ_S_ names are declared in results.h only; using them passes", {
        "model/a.h": "constexpr HRESULT QZ_E_LOCKTIMEOUT = HRESULT_FROM_WIN32(ERROR_TIMEOUT);\n"
                     "#define QZ_S_OLDSTYLE ((HRESULT)1)\n"
                     "extern const HRESULT QZ_E_ELSEWHERE;\n"
                     "enum : HRESULT { QZ_S_MEMBER = S_FALSE };\n"
                     "namespace { const HRESULT QZ_E_CUTSHORT = QZ_E_SHORTRECORD; }\n",
        "model/b.cpp": "HRESULT f(HRESULT code = QZ_E_FAIL) { hr = QZ_E_FAIL; return hr == QZ_S_NOTRUN ? S_OK : code; }\n"
                       "const HRESULT kMine = QZ_E_NOTFOUND;  // a name of its own for a vocabulary code\n",
        "kernel/vocabulary/results.h": "constexpr HRESULT QZ_E_NOTFOUND = QzFail(0x0A);\n",
        "model/tests/a_test.cpp": "constexpr HRESULT QZ_E_FAKE = E_FAIL;\n",
    }, [("model/a.h", 1), ("model/a.h", 2), ("model/a.h", 3), ("model/a.h", 4), ("model/a.h", 5)]),
    ("the exemptions", {
        "timeline/d.h": "int cursor = 32132;  // IDC_ARROW, not a command\n"
                        "// Texts of the log, not command ids:\n{32132, L\"Copy\"},\n{32290, L\"Help\"},\n\n"
                        "int after = 32290;\nHRESULT e = 0x8004E001;  // not a command\n",
    }, [("timeline/d.h", 6), ("timeline/d.h", 7)]),
    ("the vocabulary, tests and bench are left out; .rc files are checked", {
        "kernel/vocabulary/results.h": "constexpr HRESULT QZ_E_FAIL = QzFail(0x00);\n",
        "kernel/vocabulary/other.h": "#define X 32132\n",
        "shell/tests/t_test.cpp": "EXPECT_EQ(32132u, CMD_FILE_SAVE);\n",
        "bench/b.cpp": "int x = 32132;\n",
        "shell/menu.rc": "MENUITEM \"&Save\", 32132\nMENUITEM \"&Open\", CMD_FILE_OPEN\n",
    }, [("shell/menu.rc", 1)]),
]


def self_test():
    failures = 0
    for name, files, expected in SELF_TESTS:
        with tempfile.TemporaryDirectory(prefix="check-vocabulary-") as root:
            for path, text in dict(files, **{COMMAND_LIST: LIST}).items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.devnull, "w") as report:
                got = sorted((path, line) for path, line, _ in check(root, out=report))
        if got != sorted(expected):
            failures += 1
            print(f"FAILED: {name}: expected {sorted(expected)}, got {got}")
        else:
            print(f"ok: {name}")
    print(f"vocabulary_self_test: {'FAILED' if failures else 'PASSED'}: "
          f"{len(SELF_TESTS) - failures} of {len(SELF_TESTS)} cases")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 1 if check(argv[1]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
