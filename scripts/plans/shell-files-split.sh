#!/usr/bin/env bash
# Cuts shell/files/ into sub-folders by concept, included one way:
#   filedialog/ (the open and save dialogs and their pages) < captions/ and
#   projectproperties/ < the folder itself (project files, import, media,
#   new projects) < render/ (Render As, render jobs, render to new track,
#   take render, interchange outputs, non-real-time effects, preview in the
#   player, templates, prerendered files) < scripts/ (running scripts).
# Each line is one scripts/move-sources.py call (git mv; includes, CMake lists,
# the unity-skip list and mentions mended), so the move can be run again on
# another tree that still holds the files in shell/files/.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
move() { python3 scripts/move-sources.py --root "$root" "$@"; }
f=shell/files

move $f/filedialog        $f/filedialog.* $f/filedialogpage.* $f/bwfdialogpage.* $f/fileinfopane.* \
                          $f/recentfolders.* $f/savedialogpage.*
move $f/captions          $f/captionexport.* $f/captionexportcommand.cpp $f/captionimport.*
move $f/projectproperties $f/projectpropertiesapply.cpp $f/projectpropertiesinternal.* $f/projectpropertiespage.* \
                          $f/projectpropertiesruler.* $f/projectpropertiessheet.*
move $f/render            $f/renderasdialog.* $f/renderdialogdone.* $f/renderjob.* $f/renderjobwindow.* \
                          $f/renderprogressdialog.h $f/rendertonewtrack.* $f/takerender.* $f/nonrealtimefxdialog.* \
                          $f/previewinplayer.* $f/previewformatdialog.* $f/templateeditor.* $f/interchangerender.* \
                          $f/publishmetadata.* $f/prerendercleanup.*
move $f/scripts           $f/scriptcommand.cpp $f/scriptprogramservice.*
