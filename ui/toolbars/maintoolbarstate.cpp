/*
 * Turns one snapshot of program state into button states on a toolbar.
 * MainToolbar_UpdateButtonStates works through the record group by group, derives the flags for
 * each command and sends them through StateSetter, which first looks the command up on the
 * toolbar. Nothing is remembered between calls, so a call writes every group it reaches afresh.
 * Two cases leave some buttons as they were: a mute mode the switch does not list, and the early
 * return when modeFlag is set.
 */
#include "ui/toolbars/maintoolbarstate.h"

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

constexpr UINT kChecked = TBSTATE_CHECKED, kEnabled = TBSTATE_ENABLED, kIndeterminate = TBSTATE_INDETERMINATE;
constexpr int kBusEnvelopeCommands[] = {CMD_VIEW_ENVELOPE_BUS_A, CMD_VIEW_ENVELOPE_BUS_B, CMD_VIEW_ENVELOPE_BUS_C, CMD_VIEW_ENVELOPE_BUS_D};
constexpr int kFxEnvelopeCommands[] = {CMD_VIEW_ENVELOPE_FX_SEND_FIRST, CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 1, CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 2, CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 3};
constexpr int kTransportStepCommands[] = {CMD_TRANSPORT_STEP_BACK, CMD_TRANSPORT_STEP_FORWARD, CMD_TRANSPORT_REWIND, CMD_TRANSPORT_FAST_FORWARD, CMD_CURSOR_TO_LEFT_BY_FRAME, CMD_CURSOR_TO_RIGHT_BY_FRAME};
constexpr int kFirstEditTool = CMD_EDIT_TOOL_NORMAL, kEditToolCount = 5;

// bit must be 0 to 31. The word is unsigned, so bit 31 shifts down to a plain 1 without sign
// extension.
bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

class StateSetter {
 public:
  explicit StateSetter(HWND toolbar) : toolbar_(toolbar) {}
  // state is the complete new state apart from the pressed bit, so a flag the caller leaves out is
  // cleared. TB_COMMANDTOINDEX answers -1 for a command that is not on the toolbar.
  void Set(int command, UINT state) const {
    if (SendMessageW(toolbar_, TB_COMMANDTOINDEX, command, 0) >= 0)
      ToolbarButton_SetStateKeepPressed(toolbar_, static_cast<UINT>(command), state);
  }
  void Flags(int command, bool enabled, bool checked) const {
    Set(command, (enabled ? kEnabled : 0) | (checked ? kChecked : 0));
  }

 private:
  HWND toolbar_;
};

}  // namespace

void MainToolbar_UpdateButtonStates(HWND toolbar, const QZMAINTOOLBARSTATE& s) {
  if (!toolbar) return;
  const StateSetter set(toolbar);
  set.Flags(CMD_HELP_WHATS_THIS, true, s.whatIsThisHelp != 0);

  set.Flags(CMD_VIEW_ENVELOPE_TRACK_VOLUME, true, Bit(s.envelopeBits, 0));
  set.Flags(CMD_VIEW_ENVELOPE_TRACK_PAN, true, Bit(s.envelopeBits, 1));
  // Bus envelopes need a stereo master and at least two busses. With busCount 3 the buttons for A,
  // B and C are enabled and D is disabled; with busCount 1 the result is 0 and all four are
  // disabled. The check marks still follow bits 3 to 6, even on a disabled button.
  const int busses = s.masterStereo && s.busCount > 1 ? s.busCount : 0;
  for (int i = 0; i < 4; ++i) set.Flags(kBusEnvelopeCommands[i], i < busses, Bit(s.envelopeBits, 3 + i));
  for (int i = 0; i < 4; ++i) set.Flags(kFxEnvelopeCommands[i], i < s.fxSendCount, Bit(s.fxEnvelopeBits, i));
  set.Flags(CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL, true, Bit(s.envelopeBits, 29));
  set.Flags(CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR, true, Bit(s.envelopeBits, 30));
  set.Flags(CMD_VIEW_ENVELOPE_TRACK_MUTE, true, Bit(s.envelopeBits, 31));
  set.Flags(CMD_VIEW_ENVELOPE_VIDEO_MUTE, true, Bit(s.envelopeBits, 31));
  set.Flags(CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES, true, Bit(s.keyframeBits, 0));
  set.Flags(CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES, true, Bit(s.keyframeBits, 1));

  // The edit commands act on the timeline, so without its focus they are all disabled, whatever
  // the selection allows.
  const bool focus = s.timelineFocused != 0;
  set.Flags(CMD_EDIT_CUT, focus && s.canCutCopy, false);
  set.Flags(CMD_EDIT_COPY, focus && s.canCutCopy, false);
  set.Flags(CMD_EDIT_DELETE, focus && s.canCutCopy, false);
  set.Flags(CMD_EDIT_PASTE, focus && s.canPaste, false);
  set.Flags(CMD_EDIT_TRIM, focus && s.hasTimeSelection, false);
  // The check mark repeats the enabling condition, so a disabled lock button is never shown
  // checked.
  set.Flags(CMD_EDIT_LOCK_EVENTS, focus && s.eventsSelected, focus && s.eventsSelected && s.selectedEventLocked);
  set.Flags(CMD_INSERT_TEXT_MEDIA, focus && s.selectedVideoTrack, false);
  set.Flags(CMD_INSERT_GENERATED_MUSIC, focus && s.musicGeneratorAvailable && s.focusTrackIsAudio, false);

  // The tools behave as a radio group over consecutive ids: editTool 2 checks CMD_EDIT_TOOL_NORMAL
  // + 2 and clears the other four. A value outside 0 to 4 leaves none checked.
  for (int i = 0; i < kEditToolCount; ++i) set.Flags(kFirstEditTool + i, true, i == s.editTool);
  for (int i = 0; i < kSettingCommandCount; ++i) set.Flags(kSettingCommands[i], true, s.settingOn[i] != 0);
  set.Flags(CMD_TRANSPORT_LOOP_PLAYBACK, true, s.loopOn != 0);
  set.Flags(CMD_TRANSPORT_PLAY, true, s.playing != 0);
  set.Flags(CMD_TRANSPORT_RECORD, true, s.recording != 0);
  set.Flags(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, true, s.audioFxBypassed != 0);
  // The indeterminate state is sent without the enabled bit, so these buttons take no clicks while
  // recording.
  for (int command : kTransportStepCommands) set.Set(command, s.recording ? kIndeterminate : kEnabled);

  // These bytes are already complete toolbar states and go through unchanged, so whoever fills the
  // record must include the enabled bit.
  set.Set(CMD_SYNC_LISTEN_TO_MTC, s.midiSyncStates[0]);
  set.Set(CMD_SYNC_GENERATE_MTC, s.midiSyncStates[1]);
  set.Set(CMD_SYNC_GENERATE_MIDI, s.midiSyncStates[2]);

  // At most one of the two mute buttons is checked. A mode other than 0, 2 or 3 leaves both as
  // they are.
  switch (s.trackMuteMode) {
    case 0:
      set.Flags(CMD_OPTIONS_MUTE_ALL_VIDEO, true, false);
      set.Flags(CMD_OPTIONS_MUTE_ALL_AUDIO, true, false);
      break;
    case 2:
      set.Flags(CMD_OPTIONS_MUTE_ALL_VIDEO, true, true);
      set.Flags(CMD_OPTIONS_MUTE_ALL_AUDIO, true, false);
      break;
    case 3:
      set.Flags(CMD_OPTIONS_MUTE_ALL_VIDEO, true, false);
      set.Flags(CMD_OPTIONS_MUTE_ALL_AUDIO, true, true);
      break;
    default:
      break;
  }

  const bool hasProject = s.projectHasTracks && s.projectHasLength;
  set.Flags(CMD_FILE_UPLOAD, hasProject, false);
  const bool untitled = s.projectUntitled != 0;
  // In this mode an untitled project does not block adding tracks or getting photos. The return
  // skips the file, render and burn commands below, which keep their present states.
  if (s.modeFlag) {
    set.Flags(CMD_INSERT_AUDIO_TRACK, s.audioTracksBelowLimit != 0, false);
    set.Flags(CMD_INSERT_VIDEO_TRACK, s.videoTracksBelowLimit != 0, false);
    set.Flags(CMD_FILE_GET_PHOTO, s.imageAcquisitionAvailable != 0, false);
    return;
  }
  set.Flags(CMD_FILE_NEW_QUICK, false, false);
  set.Flags(CMD_INSERT_AUDIO_TRACK, s.audioTracksBelowLimit && !untitled, false);
  set.Flags(CMD_INSERT_VIDEO_TRACK, s.videoTracksBelowLimit && !untitled, false);
  for (int command : {CMD_FILE_IMPORT_MEDIA, CMD_FILE_PROPERTIES, CMD_FILE_SAVE, CMD_FILE_SAVE_AS, CMD_FILE_IMPORT_CAMCORDER_DISC, CMD_FILE_CAPTURE_VIDEO, CMD_FILE_GET_MEDIA_FROM_WEB, CMD_FILE_EXTRACT_AUDIO_FROM_CD}) set.Flags(command, !untitled, false);
  set.Flags(CMD_FILE_GET_PHOTO, s.imageAcquisitionAvailable && !untitled, false);
  // Rendering and burning need tracks, a length above nothing and a titled project; the upload
  // button above needs only the first two.
  const bool renderable = hasProject && !untitled;
  for (int command : {CMD_FILE_RENDER_AS, CMD_TOOLS_BURN_BLU_RAY_DISC, CMD_TOOLS_BURN_DVD, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD}) set.Flags(command, renderable, false);
}
