// Record arming of tracks as the track headers do it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

enum : UINT {
  IDS_RECORD_ARM_NOT_AUDIO = 46700,
};

// Asks the user for the project's record folder (the record folder dialog):
// S_OK when one was chosen (the project's folder is set and confirmed),
// QZ_E_CANCELLED when the user cancelled.
using RecordFolderPrompt = HRESULT (*)(QZPROJECT* project);
// Installs the prompt; null takes it back. Stand-in: until the shell installs
// its record folder dialog none is installed, and arming then keeps the
// project's folder as it is.
void RecordArm_SetFolderPrompt(RecordFolderPrompt prompt);
// "Do not prompt for Record Files Path": arming asks only when the folder
// is not usable (or Shift is held). Kept here until the preference block has it.
struct RecordArmSettings {
  int32_t noFolderPrompt = 0;
};
extern RecordArmSettings g_recordArmSettings;

// Arms or disarms an audio track for recording (track flag 0x80) and reports
// the change to the control surfaces. Other tracks get an error box and 1.
// Arming first makes sure of the record folder: with Shift held, or while
// the folder was never confirmed (unless the settings say not to ask), or
// when it is not usable, the prompt asks; its cancel is QZ_E_CANCELLED with
// the track left as it was and no error box.
HRESULT RecordArm_SetTrack(QZPROJECT* project, QZTRACK* track, BOOL arm);
// Re-applies the inputs of the armed tracks. The view may be null.
HRESULT RecordArm_RefreshInputs(QZPROJECT* project, void* view);
