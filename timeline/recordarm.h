// Record arming of tracks as the track headers do it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

enum : UINT {
  IDS_RECORD_ARM_NOT_AUDIO = 46700,
};

// Asks the user for the project's record folder (the record folder dialog),
// a seam the program's start-up installs (shell/startup/programservices.cpp):
// S_OK when one was chosen (the project's folder is set and confirmed),
// QZ_E_CANCELLED when the user cancelled. While none is installed, arming
// keeps the project's folder as it is.
class IRecordFolderPrompt {
 public:
  virtual HRESULT Prompt(QZPROJECT* project) = 0;

 protected:
  ~IRecordFolderPrompt() = default;
};
// Installs the prompt (null takes it back) and returns the one it replaces.
IRecordFolderPrompt* RecordArm_InstallFolderPrompt(IRecordFolderPrompt* prompt);
// What the MIDI side does when a MIDI track is armed or disarmed: its track
// object opens or closes its recording. Installed by the MIDI side; without
// it nothing is opened (S_OK).
class IMidiTrackArming {
 public:
  virtual HRESULT Arm(QZTRACK* track, BOOL arm) = 0;

 protected:
  ~IMidiTrackArming() = default;
};
// Installs the MIDI side's arming (null takes it back).
void RecordArm_InstallMidiArming(IMidiTrackArming* arming);

// Makes sure of the project's record folder before a recording: with Shift
// held, or while the folder was never confirmed (unless "Do not prompt for
// Record Files Path" is on), or when it cannot be written to, the prompt asks. S_OK when the folder
// may be used, QZ_E_CANCELLED when the user cancelled.
HRESULT RecordArm_EnsureFolder(QZPROJECT* project);

// Arms or disarms an audio or MIDI track for recording (track flag 0x80) and
// reports the change to the control surfaces. A MIDI track is armed only
// while the host mixer has an enabled MIDI input port (else S_FALSE, no box).
// Other tracks get an error box over the main frame and S_FALSE.
// Arming an audio track first makes sure of the record folder
// (RecordArm_EnsureFolder); its cancel is QZ_E_CANCELLED with the track left
// as it was and no error box.
HRESULT RecordArm_SetTrack(QZPROJECT* project, QZTRACK* track, BOOL arm);
// True when an audio track of the project is armed.
bool RecordArm_AnyAudioArmed(const QZPROJECT* project);
// True when a track of the project (audio or MIDI) is armed.
bool RecordArm_AnyArmed(const QZPROJECT* project);
// Whether arm states may change now: never without an audio input; while an
// audio track is armed only with the transport standing; with none armed
// when it stands or records.
bool RecordArm_CanChange(const QZPROJECT* project);
// The record-arm button: the track's state the other way. A selected track
// (unless `thisTrackOnly`) takes every selected audio and MIDI track whose state
// differs along, stopping at the first failure or cancel. Refused (S_FALSE)
// while arming may not change, or while the transport runs without
// punch-in allowed.
HRESULT RecordArm_Toggle(QZPROJECT* project, QZTRACK* track, BOOL thisTrackOnly);
// Re-applies the inputs of the armed tracks. The view may be null.
HRESULT RecordArm_RefreshInputs(QZPROJECT* project, void* view);
