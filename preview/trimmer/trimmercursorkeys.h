// The trimmer's cursor commands (the key map's "CursorTo" bindings of the
// Trimmer context): nudges by a pixel or a frame of the media, grid steps,
// the media's start and end, the loop's edges, the previous or next marker
// or region edge of the media, following the playback again and swapping
// the selection's ends.
#pragma once

#include <windows.h>

struct TrimmerPane;

// True when the id is one of the cursor commands (then done); `shift` (Shift
// passed on by the binding) extends the selection as the odd ids do.
bool TrimmerCursorKeys_OnCommand(TrimmerPane* pane, UINT id, bool shift);
