#!/usr/bin/env bash
# Installs mux.js 7 from the npm registry (once, into the build folder) and
# runs cc708_peer_check.js on the captions cc708_peer_captions wrote.
# Usage: cc708_peer_check.sh <folder> <npm folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib.sh"
# npm comes with the nodejs package.
tavro_install nodejs
folder=$1
modules=$2
if [ ! -f "$modules/node_modules/mux.js/package.json" ]; then
  mkdir -p "$modules"
  (cd "$modules" && npm install --no-audit --no-fund --silent --prefix "$modules" mux.js@7 >/dev/null)
fi
node "$here/cc708_peer_check.js" "$folder" "$modules/node_modules/mux.js"
