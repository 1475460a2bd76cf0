// The Audio page of the Preferences sheet: waveforms while recording, the
// normalise peak level, importing at the project tempo, broadcast wave
// recording, the two send behaviours and the preferred audio editor. It
// commits on its own audio-changed mark, once an opening.
#pragma once

#include <windows.h>

INT_PTR CALLBACK AudioPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
