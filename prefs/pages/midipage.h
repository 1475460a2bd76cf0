// The MIDI page of the Preferences sheet: which MIDI output and input ports
// of the preferences' driver type the program uses. OK or Apply commits the
// flags and lists the ports again.
#pragma once

#include <windows.h>

INT_PTR CALLBACK MidiPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
