// The Stabilize Media dialog: the profile, rolling-shutter correction,
// accuracy, fast camera motion, the motion to stabilize and the two
// smoothings, with a button back to the profile's defaults and a note when
// the settings differ from those the media was analysed with.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/video/stabilization.h"

// Dialog items.
enum : WORD {
  kStabilizeDialogId = 3964,
  kStabilizeNoteText = 2195,
  kStabilizeProfileList = 2204,
  kStabilizeRemoveItem = 2205,
  kStabilizeRollingShutterBox = 2206,
  kStabilizeFastMotionBox = 2216,
  kStabilizeMotionList = 2217,
  kStabilizePanTiltBar = 2218,
  kStabilizeDefaultsButton = 2219,
  kStabilizeRollBar = 2220,
  kStabilizeAccuracyBar = 2221,
  kStabilizePanTiltValue = 2222,
  kStabilizeRollLabel = 2223,
  kStabilizeRollValue = 2224,
};
// The dialog's answers.
enum : int32_t { kStabilizeResultApply = 1, kStabilizeResultCancel = 2, kStabilizeResultRemove = 3 };
constexpr int kStabilizeSmoothingMax = 60;
constexpr int kStabilizeAccuracyMax = 5;
constexpr int kStabilizeProfileCount = 9;

struct StabilizeDialogParams {
  uint8_t hasStabilization;  // some chosen media is stabilized: Remove is offered
  uint8_t fresh;             // the loaded settings are a profile's defaults, not a media's
  StabilizeSettings loaded;
  StabilizeSettings working;
  int32_t result;
};

// The profile listed at a place of the profile list, and the place of a
// stored profile (0 for one not listed; 8 to 13 show as 1 to 6).
int32_t StabilizeDialog_ProfileAt(int index);
int StabilizeDialog_IndexOfProfile(int32_t profile);

INT_PTR CALLBACK StabilizeMedia_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally over the record; the record's result (1 apply, 2
// cancel, 3 remove).
int32_t StabilizeMedia_RunDialog(HWND owner, StabilizeDialogParams* params);
