// Files dragged over the trimmer pane: the inverted frames over the strip's
// event area that show where the dropped files go (one row per file, from
// the time under the pointer over the file's length, read once a drag),
// drawn and taken away
// again with the same inversion. GUI thread only.
#pragma once

#include <windows.h>

struct TrimmerPane;

// Frames for the files at the screen point (a file that does not open
// reaches the visible end); drawn again only when they move. With no files
// or a point outside the event area the frames go.
void TrimmerDrop_ShowFeedback(TrimmerPane* pane, const wchar_t* const* paths, int count, POINT screen);
void TrimmerDrop_RemoveFeedback(TrimmerPane* pane);
// The frames shown now (strip client coordinates); their number.
int TrimmerDrop_FeedbackRects(RECT* rects, int capacity);
