// The main toolbar's button states from the program's state: the frame's
// refresh fills the record from the application, the timeline and the
// transport, and the toolbar's buttons are checked, enabled or shown
// indeterminate from it (the pressed bit kept).
#pragma once

#include <windows.h>

#include <cstdint>

// Commands whose checked and enabled states follow a setting, in this order in
// QZMAINTOOLBARSTATE::settingOn.
constexpr int kSettingCommands[] = {32783, 32176, 32177, 32199, 32174, 32550, 32309, 32310,
                                    32311, 32312, 32305, 32315, 33037, 33038, 33039, 33087};
constexpr int kSettingCommandCount = static_cast<int>(sizeof(kSettingCommands) / sizeof(kSettingCommands[0]));

struct QZMAINTOOLBARSTATE {
  BOOL whatIsThisHelp;
  uint32_t envelopeBits;    // bits 0, 1 volume and pan; 3 to 6 busses A to D; 29, 30 composite and fade; 31 (40102, 40166)
  uint32_t fxEnvelopeBits;  // bits 0 to 3
  uint32_t keyframeBits;    // bit 0 project keyframes (40195), bit 1 track keyframes (40194)
  int busCount;
  BOOL masterStereo;
  int fxSendCount;
  // The timeline strip and its selection.
  BOOL timelineFocused, canCutCopy, canPaste, hasTimeSelection, eventsSelected, selectedEventLocked;
  BOOL selectedVideoTrack, musicGeneratorAvailable, focusTrackIsAudio;
  int editTool;  // 0 to 4: commands 32178 to 32182
  BOOL settingOn[kSettingCommandCount];
  BOOL loopOn, playing, recording, audioFxBypassed;
  BYTE midiSyncStates[3];  // toolbar states of 32680, 32681 and 32683
  int trackMuteMode;       // 0 none, 2 video muted, 3 audio muted
  BOOL projectHasTracks, projectHasLength, projectUntitled;
  BOOL modeFlag;  // the frame's mode flag from the preferences
  BOOL audioTracksBelowLimit, videoTracksBelowLimit;
  BOOL imageAcquisitionAvailable;
};

// Sets each button's state with TB_SETSTATE, keeping its pressed bit; buttons
// the toolbar does not hold are left alone.
void MainToolbar_UpdateButtonStates(HWND toolbar, const QZMAINTOOLBARSTATE& state);
