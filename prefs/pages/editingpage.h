// The Editing page: looping and pitch of new events, the audio quick fade
// and the length and alignment of the overlap a cut is converted to.
#pragma once

#include <windows.h>

INT_PTR CALLBACK EditingPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
