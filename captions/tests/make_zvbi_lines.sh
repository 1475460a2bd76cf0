#!/usr/bin/env bash
# The line-21 peer lines: libzvbi (Debian's libzvbi0) draws caption lines at
# every run-in position the decoder looks at. Usage: make_zvbi_lines.sh <folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib.sh"
tavro_install libzvbi0 python3
mkdir -p "$1"
python3 "$here/zvbi_lines.py" "$1"
