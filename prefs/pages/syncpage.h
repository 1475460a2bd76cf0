// The Sync page of the Preferences sheet: the MIDI ports and frame rates of
// the time code output, the clock output and the time code input the
// transport chases; its Advanced button opens the advanced sync sheet.
// OK or Apply commits them and hands them to the transport and generators.
#pragma once

#include <windows.h>

INT_PTR CALLBACK SyncPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
