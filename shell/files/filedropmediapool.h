// The project media window's part in file drops: media dropped on it become
// media of the current project and go into the bin under the point on the
// pool's bin tree (marked while the drag is over it), or elsewhere into the
// media pool's current bin (mediapool/mediapoolcurrentbin.h). The frame
// installs this handler for the project media kind when it registers its
// drop target, unless that window installed its own.
#pragma once

#include <windows.h>

struct OpenList;

// The project media window's tool-window kind.
constexpr int kDockKindProjectMedia = 5;

// Over and query: accepted when the list holds media (over the tree only
// where a bin is). Drops: every media entry is added to the current project
// and the bin; the first failure is shown in the error box naming the file,
// the others still go in.
LRESULT FileDrop_ProjectMediaPaneHandler(HWND pane, OpenList* list, int x, int y, int mode);
