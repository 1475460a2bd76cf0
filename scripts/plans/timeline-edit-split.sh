#!/usr/bin/env bash
# Cuts timeline/edit/ into sub-folders by concept, included one way:
#   trims/ < snapping/ < keyframes/; clipboard/; openers/; the folder itself
#   (the Tracks window and its event area) above them all.
# Each line is one scripts/move-sources.py call (git mv; includes, CMake lists,
# the unity-skip list and mentions mended), so the move can be run again on
# another tree that still holds the files in timeline/edit/.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
move() { python3 scripts/move-sources.py --root "$root" "$@"; }
e=timeline/edit

move $e/trims     $e/edgetrim.* $e/edgetrimsession.h $e/edgetrimsteps.cpp $e/edgetrimstretch.cpp $e/editcontext.*
move $e/snapping  $e/snapping.* $e/snapoffset.*
move $e/keyframes $e/keyframehosts.* $e/hostkeyframerows.* $e/keyframerows.*
move $e/clipboard $e/eventcopy.* $e/envelopetool.* $e/clipboardmedia.* $e/pasteplace.* $e/pastetargets.* \
                  $e/pastegenerated.* $e/pastedialogs.* $e/clipplacement.* $e/clipvideoattributes.* $e/eventmapper.* \
                  $e/rangeedits.* $e/rangeenvelopes.*
move $e/openers   $e/editorcommands.* $e/eventopeners.h $e/takechooser.*
