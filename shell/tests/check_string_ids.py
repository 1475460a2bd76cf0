#!/usr/bin/env python3
"""Every string id of a resource script is defined once per language.

The resource compiler keeps the last of two definitions of one id without a
word, so a window that shows the first text shows another's. The script is
run through the C preprocessor as the resource compiler runs it (symbolic ids
and id arithmetic resolved), then its string tables are read.

Usage: check_string_ids.py CC SOURCE_ROOT SCRIPT.rc [-D... | -I...]
Exit 1 names each id defined more than once and where, and each entry whose
id cannot be read (an id it cannot read could be a second definition).
"""
import re
import subprocess
import sys

LINE_MARK = re.compile(r'^#\s*(?:line\s+)?(\d+)\s+"([^"]*)"')
LANGUAGE = re.compile(r'^\s*LANGUAGE\s(.*)$')
ENTRY = re.compile(r'^\s*([^"]+?)\s*,?\s*"')


def preprocess(cc, root, script, flags):
    command = [cc, '-E', '-xc', '-DRC_INVOKED', '-I', root] + flags + [script]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def string_ids(text):
    """(id, language) -> the places it is defined, in the order met; and the
    places of the entries whose id cannot be read."""
    places, unread = {}, []
    file, line, language, in_table, in_body = '?', 0, '', False, False
    language_words = None  # a LANGUAGE statement's words while its macros run over lines
    for raw in text.splitlines():
        mark = LINE_MARK.match(raw)
        if mark:
            line, file = int(mark.group(1)) - 1, mark.group(2)
            continue
        line += 1
        stripped = raw.strip()
        if language_words is not None:
            language_words += stripped
            if len([part for part in language_words.split(',') if part]) >= 2:
                language, language_words = language_words, None
            continue
        if not in_table:
            found = LANGUAGE.match(raw + ' ')
            if found:
                language_words = found.group(1).replace(' ', '')
                if len([part for part in language_words.split(',') if part]) >= 2:
                    language, language_words = language_words, None
            elif stripped.split(' ')[0] == 'STRINGTABLE':
                in_table = True
            continue
        if not in_body:
            in_body = stripped in ('BEGIN', '{')
            continue
        if stripped in ('END', '}'):
            in_table = in_body = False
            continue
        entry = ENTRY.match(raw)
        if not entry:
            continue
        expression = re.sub(r'(?<=[0-9a-fA-F])[uUlL]+\b', '', entry.group(1))
        try:
            number = int(eval(expression, {'__builtins__': {}})) & 0xFFFF
        except Exception:
            print(f'{file}:{line}: cannot read the string id "{entry.group(1)}"')
            unread.append(f'{file}:{line}')
            number = None
        if number is not None:
            places.setdefault((number, language), []).append(f'{file}:{line}')
    return places, unread


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    cc, root, script, flags = argv[1], argv[2], argv[3], argv[4:]
    places, unread = string_ids(preprocess(cc, root, script, flags))
    twice = {key: where for key, where in places.items() if len(where) > 1}
    for (number, language), where in sorted(twice.items()):
        print(f'string {number} ({language or "no language"}) is defined {len(where)} times: ' + ', '.join(where))
    print(f'{len(places)} string ids read from {script}; {len(twice)} defined more than once; '
          f'{len(unread)} not read')
    return 1 if twice or unread else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
