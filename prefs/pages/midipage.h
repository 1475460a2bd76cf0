// The MIDI page of the Preferences sheet: which MIDI output and input ports
// of the preferences' driver type the program uses. OK or Apply commits the
// flags and lists the ports again: the MIDI input then listens to the inputs
// switched on and the metronome clicks on the outputs switched on.
#pragma once

#include <windows.h>

INT_PTR CALLBACK MidiPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The host's port lists made again from the committed flags, the MIDI input
// and the sync outputs given their ports (whichever page applies the MIDI
// ports mark first runs it).
void MidiPage_RefreshPorts();
