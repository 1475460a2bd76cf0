#!/usr/bin/env bash
# Installs the npm packages the host-side peer checks read with (time codes,
# broadcast-wave chunks, compound files) into the folder given, unless they are
# there.
set -euo pipefail
out="$1"
mkdir -p "$out"
want=(smpte-timecode@1.3.6 wavefile@11.0.0 cfb@1.2.2)
have=1
for p in "${want[@]}"; do
  name=${p%@*}
  version=${p##*@}
  grep -q "\"version\": \"$version\"" "$out/node_modules/$name/package.json" 2>/dev/null || have=0
done
[ "$have" = 1 ] && exit 0
npm install --prefix "$out" --no-audit --no-fund --no-save --loglevel=error "${want[@]}"
