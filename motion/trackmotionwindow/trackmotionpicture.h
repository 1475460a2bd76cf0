// The track's picture on the box of the Track Motion window's views.
#pragma once

struct TrackMotionWindow;

// Reads the frame of the track's event under the cursor when it is not the
// one the views show, and hands it to every view; no frame there clears it.
void TrackMotionWindow_UpdatePicture(TrackMotionWindow* w);
// Hands the picture the window holds to every view (after views are made anew).
void TrackMotionWindow_ShowPicture(TrackMotionWindow* w);
