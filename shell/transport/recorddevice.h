// Recording needs a sound input. Before a recording starts, the armed audio
// tracks (or, with none armed, the track a recording from a standing
// transport adds, which records from the default input) must record from an
// input device that is there. The clocked test-signal input of a machine
// without devices (kernel/audio/qzaudioinput.h) counts only for a track that
// chose it as its own input: on the default input it would record a tone
// where the user expects a recording.
#pragma once

#include <windows.h>

struct QZPROJECT;

enum : UINT {
  IDS_NO_RECORDING_DEVICE = 48207,  // "No recording device is present ..."
};

// True when every armed audio track of the project records from an input
// that is present (a system recording device, or an input the track chose
// by name) and, when no audio track is armed, the default input is a system
// recording device.
bool RecordDevice_InputsPresent(const QZPROJECT* project);

// The check before a recording: true when it may go on; otherwise the box
// that says no recording device is present, over `owner`, and false.
bool RecordDevice_CheckBeforeRecording(HWND owner, const QZPROJECT* project);
