// The main toolbar's button states from the program's state: the frame's
// refresh fills the record from the application, the timeline and the
// transport, and the toolbar's buttons are checked, enabled or shown
// indeterminate from it (the pressed bit kept).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

// Commands whose checked and enabled states follow a setting, in this order in
// QZMAINTOOLBARSTATE::settingOn.
constexpr int kSettingCommands[] = {CMD_OPTIONS_METRONOME, CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS, CMD_OPTIONS_IGNORE_EVENT_GROUPING, CMD_OPTIONS_SLIP_ALL_TAKES, CMD_OPTIONS_AUTO_CROSSFADE, CMD_OPTIONS_DO_AUTO_RIPPLE, CMD_OPTIONS_ENABLE_SNAPPING, CMD_OPTIONS_SNAP_TO_GRID,
                                    CMD_OPTIONS_SNAP_TO_MARKERS, CMD_OPTIONS_SNAP_TO_ALL_EVENTS, CMD_OPTIONS_QUANTIZE_TO_FRAMES, CMD_OPTIONS_QUICKFADE_AUDIO_EDITS, CMD_VIEW_DOCK_AUTO_MINIMIZE, CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS, CMD_VIEW_EVENT_MEDIA_MARKERS, CMD_VIEW_SHOW_ENVELOPES};
constexpr int kSettingCommandCount = static_cast<int>(sizeof(kSettingCommands) / sizeof(kSettingCommands[0]));

struct QZMAINTOOLBARSTATE {
  BOOL whatIsThisHelp;
  uint32_t envelopeBits;    // bits 0, 1 volume and pan; 3 to 6 busses A to D; 29, 30 composite and fade; 31 (CMD_VIEW_ENVELOPE_TRACK_MUTE, CMD_VIEW_ENVELOPE_VIDEO_MUTE)
  uint32_t fxEnvelopeBits;  // bits 0 to 3
  uint32_t keyframeBits;    // bit 0 project keyframes (CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES), bit 1 track keyframes (CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES)
  int busCount;
  BOOL masterStereo;
  int fxSendCount;
  // The timeline strip and its selection.
  BOOL timelineFocused, canCutCopy, canPaste, hasTimeSelection, eventsSelected, selectedEventLocked;
  BOOL selectedVideoTrack, musicGeneratorAvailable, focusTrackIsAudio;
  int editTool;  // 0 to 4: commands CMD_EDIT_TOOL_NORMAL + 0 to + 4
  BOOL settingOn[kSettingCommandCount];
  BOOL loopOn, playing, recording, audioFxBypassed;
  BYTE midiSyncStates[3];  // toolbar states of CMD_SYNC_LISTEN_TO_MTC, CMD_SYNC_GENERATE_MTC and CMD_SYNC_GENERATE_MIDI
  int trackMuteMode;       // 0 none, 2 video muted, 3 audio muted
  BOOL projectHasTracks, projectHasLength, projectUntitled;
  BOOL modeFlag;  // the frame's mode flag from the preferences
  BOOL audioTracksBelowLimit, videoTracksBelowLimit;
  BOOL imageAcquisitionAvailable;
};

// Sets each button's state with TB_SETSTATE, keeping its pressed bit; buttons
// the toolbar does not hold are left alone.
void MainToolbar_UpdateButtonStates(HWND toolbar, const QZMAINTOOLBARSTATE& state);
