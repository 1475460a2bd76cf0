/*
 * Maps a filled state record onto toolbar buttons in one pass, computing each state afresh from
 * the record. Every change goes through StateSetter, which passes over commands the toolbar lacks,
 * so the same pass suits toolbars with different sets of buttons. Nothing is remembered between
 * calls; a button that a branch skips keeps the state it had.
 */
#include "ui/maintoolbarstate.h"

#include <commctrl.h>

#include "ui/toolbarhelpers.h"

namespace {

constexpr UINT kChecked = TBSTATE_CHECKED, kEnabled = TBSTATE_ENABLED, kIndeterminate = TBSTATE_INDETERMINATE;
constexpr int kBusEnvelopeCommands[] = {40136, 40137, 40138, 40139};
constexpr int kFxEnvelopeCommands[] = {40103, 40104, 40105, 40106};
constexpr int kTransportStepCommands[] = {31005, 31006, 31004, 31007, 30102, 30106};
constexpr int kFirstEditTool = 32178, kEditToolCount = 5;

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

class StateSetter {
 public:
  explicit StateSetter(HWND toolbar) : toolbar_(toolbar) {}
  void Set(int command, UINT state) const {
    // TB_COMMANDTOINDEX answers -1 for a command that is not on the toolbar.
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
  set.Flags(32651, true, s.whatIsThisHelp != 0);

  set.Flags(40100, true, Bit(s.envelopeBits, 0));
  set.Flags(40101, true, Bit(s.envelopeBits, 1));
  // Bus buttons need a stereo master and at least two busses. With busCount 3 the first three are
  // enabled and the fourth is not; with busCount 1 none is.
  const int busses = s.masterStereo && s.busCount > 1 ? s.busCount : 0;
  // The checked flag follows its bit even while the button is disabled. Bus i uses bit 3 + i.
  for (int i = 0; i < 4; ++i) set.Flags(kBusEnvelopeCommands[i], i < busses, Bit(s.envelopeBits, 3 + i));
  for (int i = 0; i < 4; ++i) set.Flags(kFxEnvelopeCommands[i], i < s.fxSendCount, Bit(s.fxEnvelopeBits, i));
  set.Flags(40162, true, Bit(s.envelopeBits, 29));
  set.Flags(40163, true, Bit(s.envelopeBits, 30));
  set.Flags(40102, true, Bit(s.envelopeBits, 31));
  set.Flags(40166, true, Bit(s.envelopeBits, 31));
  // The ids run against the bits here: bit 0 belongs to 40195 and bit 1 to 40194.
  set.Flags(40195, true, Bit(s.keyframeBits, 0));
  set.Flags(40194, true, Bit(s.keyframeBits, 1));

  // Without timeline focus the whole group below is disabled, whatever is selected.
  const bool focus = s.timelineFocused != 0;
  set.Flags(32162, focus && s.canCutCopy, false);
  set.Flags(32163, focus && s.canCutCopy, false);
  set.Flags(32166, focus && s.canCutCopy, false);
  set.Flags(32164, focus && s.canPaste, false);
  set.Flags(32165, focus && s.hasTimeSelection, false);
  // Checked only when also enabled, so a stale lock flag without a selection does not show.
  set.Flags(32173, focus && s.eventsSelected, focus && s.eventsSelected && s.selectedEventLocked);
  set.Flags(32369, focus && s.selectedVideoTrack, false);
  set.Flags(33093, focus && s.musicGeneratorAvailable && s.focusTrackIsAudio, false);

  // One tool is checked at most: editTool 2 checks 32180, and a value outside 0 to 4 checks none.
  for (int i = 0; i < kEditToolCount; ++i) set.Flags(kFirstEditTool + i, true, i == s.editTool);
  // settingOn is matched by position, so its order must follow kSettingCommands.
  for (int i = 0; i < kSettingCommandCount; ++i) set.Flags(kSettingCommands[i], true, s.settingOn[i] != 0);
  set.Flags(31015, true, s.loopOn != 0);
  set.Flags(31001, true, s.playing != 0);
  set.Flags(31010, true, s.recording != 0);
  set.Flags(32314, true, s.audioFxBypassed != 0);
  // While recording, the indeterminate state replaces the enabled one, so these buttons take no
  // clicks.
  for (int command : kTransportStepCommands) set.Set(command, s.recording ? kIndeterminate : kEnabled);

  // These bytes are complete toolbar states and bypass Flags. The third goes to 32683; the ids are
  // not consecutive.
  set.Set(32680, s.midiSyncStates[0]);
  set.Set(32681, s.midiSyncStates[1]);
  set.Set(32683, s.midiSyncStates[2]);

  switch (s.trackMuteMode) {
    case 0:
      set.Flags(32303, true, false);
      set.Flags(32302, true, false);
      break;
    case 2:
      set.Flags(32303, true, true);
      set.Flags(32302, true, false);
      break;
    case 3:
      set.Flags(32303, true, false);
      set.Flags(32302, true, true);
      break;
    // Any other mode leaves both mute buttons as they were.
    default:
      break;
  }

  const bool hasProject = s.projectHasTracks && s.projectHasLength;
  set.Flags(33241, hasProject, false);
  const bool untitled = s.projectUntitled != 0;
  // In this mode an untitled project does not disable the track buttons, and the buttons handled
  // after the return are not touched.
  if (s.modeFlag) {
    set.Flags(32169, s.audioTracksBelowLimit != 0, false);
    set.Flags(32170, s.videoTracksBelowLimit != 0, false);
    set.Flags(32862, s.imageAcquisitionAvailable != 0, false);
    return;
  }
  set.Flags(32155, false, false);
  set.Flags(32169, s.audioTracksBelowLimit && !untitled, false);
  set.Flags(32170, s.videoTracksBelowLimit && !untitled, false);
  for (int command : {32863, 32141, 32132, 32133, 32868, 32186, 40047, 32619}) set.Flags(command, !untitled, false);
  set.Flags(32862, s.imageAcquisitionAvailable && !untitled, false);
  // Needs tracks, a length and a project that is not untitled.
  const bool renderable = hasProject && !untitled;
  for (int command : {32134, 33213, 33271, 32620}) set.Flags(command, renderable, false);
}
