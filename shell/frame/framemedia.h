// The frame's side of new media records: a media list that adds a record on
// the GUI thread posts WM_QZ_MEDIAADDED to the frame, which then builds the
// record's audio proxies in the open project.
#pragma once

#include <windows.h>

// Makes the frame the window the media lists post to, from this (the GUI) thread.
void FrameMedia_Attach(HWND frame);
// The media lists post to no window once the frame goes.
void FrameMedia_Detach(HWND frame);

// WM_QZ_MEDIAADDED: wParam the project (0 for the open one), lParam the media
// id (0 for every media of the project). Only the open project is touched: a
// posted project that is no longer the open one may be gone and is left alone.
LRESULT Frame_OnMediaAdded(WPARAM project, LPARAM mediaId);
