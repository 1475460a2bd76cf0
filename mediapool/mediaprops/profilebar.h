// The media page's one-button toolbar that saves the selected video stream's
// settings as a video media profile: placed just right of the Stream list,
// vertically centred on it, its button sending the save command to the page
// and its tooltip naming what it does.
#pragma once

#include <windows.h>

// Makes the toolbar on the page; null when it cannot be made.
HWND ProfileBar_Create(HWND page);
// The page's WM_NOTIFY: answers the button's tooltip text; true when handled.
bool ProfileBar_OnNotify(const NMHDR* header);
