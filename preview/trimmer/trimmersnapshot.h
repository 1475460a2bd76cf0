// The trimmer's snapshots of the frame at its cursor: a copy on the
// clipboard or an image file (the save dialog, or Shift for the next free
// name in the project's snapshot folder, which then joins the project
// media). The request is the preview's shared one, marked as the trimmer's,
// so that the preview object takes it from the next frame of output 1.
#pragma once

#include <windows.h>

struct TrimmerPane;

// Whether the trimmer can take one now (its video is shown on output 1).
bool TrimmerSnapshot_Available(const TrimmerPane* pane);
// The two snapshot commands; true when `id` was one of them. `shift`: save
// under the proposed name without the dialog.
bool TrimmerSnapshot_Command(TrimmerPane* pane, UINT id, bool shift);
