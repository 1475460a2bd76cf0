// The project media window's part in file drops: media dropped on it become
// media of the current project and go into the media pool's current bin
// (mediapool/mediapoolcurrentbin.h). The frame installs this handler for the
// project media kind when it registers its drop target, unless that window
// installed its own; the window itself (its bin tree, showing where a drop
// lands) is not built yet, so its pane stays empty and the root bin stays
// current until a caller sets another.
#pragma once

#include <windows.h>

struct OpenList;

// The project media window's tool-window kind.
constexpr int kDockKindProjectMedia = 5;

// Over and query: accepted when the list holds media. Drops: every media
// entry is added to the current project and its current bin; the first
// failure is shown in the error box naming the file, the others still go in.
LRESULT FileDrop_ProjectMediaPaneHandler(HWND pane, OpenList* list, int x, int y, int mode);
