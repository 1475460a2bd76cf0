/*
 * Builds the popup menus of the track headers and runs the commands that those menus and the
 * header's buttons send. TrackHeaderMenus_OnCommand is the way in: it offers a command to the
 * meters, handles the track heights itself, and passes what IsHeaderMenuCommand accepts to
 * RunTrackMenuCommand, which asks one group of handlers after another. Menus shown here return the
 * chosen id, which usually goes back through TrackView_OnTrackCommand. An edit opens an undo step,
 * records the track, changes it, marks the step and ends it, in that order. Results are 0 for done
 * or a cancelled menu, 1 for a command that does not apply, or a failing HRESULT.
 */
#include "timeline/headers/trackheadermenus.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "model/mixer/midiports.h"
#include "timeline/recordarm.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/base/qzservice.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/compositing.h"
#include "model/core/keyframerows.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/surroundpanmode.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/recordinputs.h"
#include "model/services/trackmotion.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/envelopes/fxautomationmenu.h"
#include "timeline/headers/headerbuttonhold.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/trackcompositingmode.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/headers/surroundpanneropen.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/controls/colorpicker.h"

namespace {

constexpr int kTrackHeaderMenusMenuTextChars = 160;
// Bus names are cut to this many characters, plus the terminator, before they are formatted into
// an output item.
constexpr int kBusNameChars = 64;
constexpr uint32_t kPhaseInvertBit = 0x1;  // of the audio track's monitor and phase word
// 26 buses take the letters A to Z in the menus, and their envelope keys 3 to 28 end just below
// kKeyCompositeLevel (29). A higher limit would run into that key.
constexpr int32_t kMenuBuses = 26;
// The keys of these sends run from kKeyFxSendFirst (64) to 95.
constexpr int32_t kMenuFxSends = 32;
constexpr int32_t kPanLawCount = 6;
// The highest pan type, kPanLawCount - 1; the pan-law menu clamps a track's stored value to it.
constexpr int32_t kPanLawFilm = 5;

// Envelope keys.
constexpr int32_t kKeyVolume = 0, kKeyPan = 1, kKeyBusFirst = 3, kKeyCompositeLevel = 29, kKeyFadeToColour = 30,
                  kKeyMute = 31, kKeyFxSendFirst = 64;

// Monitor bits of an audio track's monitor and phase word.
constexpr uint32_t kMonitorActive = 0x2, kMonitorModeMask = 0x1C;
// The mode sits in bits 2 to 4 of the word: mode 2 is stored as 0x8, and with the active bit set
// the two fields read 0xA.
constexpr int kMonitorModeShift = 2;

// Colour kinds of a video track's fade colours.
constexpr int kColourFirst = 1, kColourTopFade = 3, kColourBottomFade = 4;

// Program strings.
enum : UINT {
  IDS_ENV_VOLUME = 46954,
  IDS_ENV_PAN = 18059,
  IDS_ENV_SURROUND_PAN = 18060,
  IDS_ENV_MUTE = 46955,
  IDS_ENV_BUS = 46956,
  // Added behind a bus's envelope item when the caller of the envelope menu asks for it with
  // envelopeWord.
  IDS_ENV_WORD = 46957,
  // Sends 1 to 9 are formatted with this text, send 10 has a text of its own without a number, and
  // sends from 11 on use the third.
  IDS_ENV_FX_SEND = 16515,
  IDS_ENV_FX_SEND_TEN = 16516,
  IDS_ENV_FX_SEND_MORE = 16517,
  IDS_ENV_COMPOSITE_LEVEL = 46958,
  IDS_ENV_FADE_TO_COLOUR = 46959,
  IDS_FX_AUTOMATION_CHOOSER = 18082,
  IDS_OUTPUT_MASTER = 17645,
  IDS_OUTPUT_BUS = 16754,
  IDS_INPUT_MONITOR = 17722,
  IDS_INPUT_STEREO = 16756,
  IDS_INPUT_MONO = 2013,
  IDS_INPUT_DEFAULT = 17836,
  IDS_INPUT_PORT = 16755,
  // Left and right serve twice: as whole items while there are fewer than two input ports, and as
  // endings behind a port's name otherwise.
  IDS_INPUT_LEFT = 46960,
  IDS_INPUT_RIGHT = 46961,
  IDS_MONITOR_OFF = 46962,
  IDS_MONITOR_ON = 46963,
  IDS_MONITOR_AUTO = 46964,
  IDS_PAN_LAW_FIRST = 46965,  // six, in the order of the pan-law commands
  IDS_FX_CHOOSER = 46971,
  IDS_FX_BYPASS_ALL = 46972,
  IDS_FX_ENABLE_ALL = 46973,
  IDS_FX_DELETE_ALL = 46974,
  IDS_OPEN_LANE = 46975,
  IDS_FADE_TOP = 46976,
  IDS_FADE_BOTTOM = 46977,
  IDS_EXPAND_LAYERS = 46978,
  IDS_MENU_ENVELOPES = 46979,
  IDS_MENU_OUTPUT = 46980,
  IDS_MENU_INPUT = 46981,
  IDS_MENU_PAN_LAW = 46982,
  IDS_MENU_COMPOSITING = 46983,
  IDS_MENU_FADE_COLOURS = 46984,
  IDS_MENU_PARENT_COMPOSITING = 46985,
  IDS_SURROUND_PANNER = 46986,
  IDS_SURROUND_PAN = 46987,
  IDS_LFE_ONLY = 46988,
  // The captions of the fade colour dialogs, shared with the Video page of the preferences.
  IDS_FADE_TOP_TITLE = 17333,
  IDS_FADE_BOTTOM_TITLE = 17334,
};

// The pan-law items in menu order (constant power after the three balances).
constexpr UINT kPanLawOrder[kPanLawCount] = {kCmdPanLawFirst + 0, kCmdPanLawFirst + 2, kCmdPanLawFirst + 3,
                                             kCmdPanLawFirst + 4, kCmdPanLawFirst + 1, kCmdPanLawFirst + 5};

// A missing string becomes an empty one, so callers can hand the result straight to wsprintfW,
// lstrcpynW or a menu call.
const wchar_t* TrackHeaderMenusText(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// Both ends belong to the range.
bool InRange(UINT v, UINT first, UINT last) { return v >= first && v <= last; }

// Works by command id; CheckMenuItem leaves the menu as it is when it has no item with that id.
void TrackHeaderMenusCheck(HMENU menu, UINT command, bool on) {
  CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Appends a submenu whose item also has a command id. AppendMenuW with MF_POPUP cannot do that,
// because it takes the submenu's handle in place of the id. Once inserted, the submenu belongs to
// `menu` and is destroyed with it. A null `sub` adds no item, so callers may pass the result of a
// create function unchecked.
void AppendSub(HMENU menu, HMENU sub, UINT command, const wchar_t* text) {
  if (!sub) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.wID = command;
  info.hSubMenu = sub;
  info.dwTypeData = const_cast<wchar_t*>(text);
  // TRUE means by position, and the item count as position puts the new item at the end.
  InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}

// Call this after the model has changed. The relayout and hit-test flags are set even without a
// window; the repaint alone depends on one.
void Changed(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

bool Selected(const QZTRACK* t) { return (t->flags & QZTRACK_F_SELECTED) != 0; }

// The track alone, or every selected track of its type when it is selected.
std::vector<QZTRACK*> Targets(TrackViewContext* ctx, QZTRACK* track) {
  // A null track gives an empty list, which EditTracks turns into the answer 1.
  std::vector<QZTRACK*> out;
  if (!track) return out;
  // A command on an unselected track stays on that track, even while others are selected.
  if (!Selected(track)) {
    out.push_back(track);
    return out;
  }
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    // The type test lets callers check the clicked track alone and then use the audio or video
    // part of each target. With two audio tracks and one video track selected, a click on one of
    // the audio tracks gives the two audio tracks.
    if (Selected(t) && t->type == track->type) out.push_back(t);
  }
  return out;
}

// A missing bus and a bus without a name both read as an empty string.
const wchar_t* BusName(const MixerChannel* bus) {
  const wchar_t* name = bus ? bus->GetName() : nullptr;
  return name ? name : L"";
}

// A project without audio properties counts as not in surround.
bool MasterInSurround(const QZPROJECT* project) {
  const QZAUDIOPROPS* props = project ? project->audioProps : nullptr;
  return props && props->masterBusMode == kMasterModeSurround;
}

// Removes the bus and effect-send items an earlier showing left, and its
// effect-automation item with the separator before it.
void RemoveSendItems(HMENU menu) {
  // Runs from the last item to the first, so a deletion moves only items that were already looked
  // at.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id == kCmdFxAutomationChooser) {
      DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      // The separator goes only if it stands directly before the chooser, which is how
      // TrackHeader_UpdateEnvelopeMenu appends the pair.
      if (i > 0 && (GetMenuState(menu, static_cast<UINT>(i - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
        DeleteMenu(menu, static_cast<UINT>(i - 1), MF_BYPOSITION);
        // Accounts for the second deletion: with the chooser at 7 and the separator at 6, `i`
        // becomes 6 here and the loop goes on at 5.
        --i;
      }
      continue;
    }
    // Submenus and separators report ids outside these ranges and stay, as do the fixed envelope
    // items.
    if (InRange(id, kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast) ||
        InRange(id, kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast))
      DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
  }
}

// One edit of every target track inside one undo step.
template <typename Edit>
LRESULT EditTracks(TrackViewContext* ctx, QZTRACK* track, int undoOp, int recordKind, Edit edit) {
  // `edit` is called twice for a track that changes. With false it must alter nothing and answer
  // whether the track would change; with true it makes the change. Tracks that already have the
  // wanted value are left out of the undo step.
  QZPROJECT* project = ctx->project;
  std::vector<QZTRACK*> targets = Targets(ctx, track);
  std::vector<QZTRACK*> changing;
  for (QZTRACK* t : targets)
    if (edit(t, false)) changing.push_back(t);
  // With nothing to change no undo step is opened, and the answer 1 tells callers such as
  // SetPanLaw to send no change notice.
  if (changing.empty()) return 1;
  UndoBegin(project, undoOp, nullptr);
  // The tracks are recorded before the first edit, since the undo step has to hold the values from
  // before it.
  for (QZTRACK* t : changing) UndoRecordTrack(project, t, recordKind, 0);
  for (QZTRACK* t : changing) edit(t, true);
  UndoMarkModified(project);
  // FALSE because the edits here report no failure; functions whose edits can fail pass FAILED(hr)
  // instead.
  UndoEnd(project, FALSE);
  Changed(ctx);
  return 0;
}

// Output: 0 the master, n bus n.
LRESULT SetOutput(TrackViewContext* ctx, QZTRACK* track, int32_t output) {
  // Bus n has the number n, so the bus count itself is still a valid output: with two buses 0, 1
  // and 2 are accepted.
  if (track->type != QZTRACK_AUDIO || output < 0 || output > Project_GetBusCount(ctx->project)) return 1;
  QZPROJECT* project = ctx->project;
  std::vector<QZTRACK*> changing;
  // Tracks already on this output are skipped, so choosing the marked item again opens no undo
  // step.
  for (QZTRACK* t : Targets(ctx, track))
    if (t->audio.outputSelection != output) changing.push_back(t);
  if (changing.empty()) return 1;
  UndoBegin(project, kUndoOpTrackOutput, nullptr);
  for (QZTRACK* t : changing) {
    // The pan envelopes may change their kind with the surround master.
    UndoRecordTrack(project, t, kUndoKindTrackSettings, 0);
    UndoRecordTrack(project, t, kUndoKindEnvelopes, 0);
  }
  for (QZTRACK* t : changing) TrackView_SetTrackOutput(ctx, t, output);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  return 0;
}

// Record input: `input` -1 the default input, else a port; channel mode 0 stereo, 1 left, 2 right.
LRESULT SetRecordInput(TrackViewContext* ctx, QZTRACK* track, int32_t input, int32_t mode, bool keepInput,
                       int32_t kind = kRecordInputDevice) {
  // With `keepInput` the arguments `input` and `kind` are ignored and the channel mode alone
  // changes. Otherwise all three values are set together.
  if (track->type != QZTRACK_AUDIO) return 1;
  // An armed track changes its input disarmed, and is armed again on the new one.
  std::vector<QZTRACK*> rearm;
  for (QZTRACK* t : Targets(ctx, track))
    if (t->type == QZTRACK_AUDIO && (t->flags & QZTRACK_F_ARMED)) {
      // Disarming comes before the undo step is opened; the tracks are noted so that the end of
      // the function can arm them again.
      const HRESULT hr = RecordArm_SetTrack(ctx->project, t, FALSE);
      if (FAILED(hr)) return hr;
      rearm.push_back(t);
    }
  const LRESULT result = EditTracks(ctx, track, kUndoOpRecordInput, kUndoKindTrackSettings, [&](QZTRACK* t, bool apply) {
    // Taken from each track separately, so selected tracks on different ports can get the same
    // channel mode in one step and keep their ports.
    const int32_t newInput = keepInput ? t->audio.recordInput : input;
    const int32_t newKind = keepInput ? t->audio.recordInputKind : kind;
    // Input, channel mode and kind are compared together, because the same number means different
    // sources under different kinds: 1 can be a port, a bus or a synth.
    const bool differs = t->audio.recordInput != newInput || t->audio.recordChannelMode != mode ||
                         t->audio.recordInputKind != newKind;
    if (apply && differs) {
      t->audio.recordInput = newInput;
      t->audio.recordInputKind = newKind;
      t->audio.recordChannelMode = mode;
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskInput, t);
    }
    return differs;
  });
  // This and the arming below run for any result. The tracks were disarmed before it was known
  // whether an input differs, so they must be armed again even when EditTracks answers 1. The
  // ports are applied first, so that arming meets the new input.
  Project_ReapplyInputPorts(ctx->project);
  for (QZTRACK* t : rearm) RecordArm_SetTrack(ctx->project, t, TRUE);
  return result;
}

LRESULT SetMonitor(TrackViewContext* ctx, QZTRACK* track, uint32_t mode) {
  // With record input monitoring switched off the modes do nothing.
  if (track->type != QZTRACK_AUDIO || !g_appPrefs.enableRecordInputMonitoring) return 1;
  // Filled in the applying pass alone, so the engine is touched just for tracks whose word was
  // written.
  std::vector<QZTRACK*> changed;
  const LRESULT result =
      EditTracks(ctx, track, kUndoOpInputMonitor, kUndoKindTrackSettings, [&](QZTRACK* t, bool apply) {
        // Clears the active bit and the mode bits and leaves the phase bit 0x1 as it was. Mode 0
        // keeps both cleared, mode 1 adds 0x6 and mode 2 adds 0xA.
        uint32_t word = t->audio.monitorPhase & ~(kMonitorActive | kMonitorModeMask);
        if (mode) word |= kMonitorActive | (mode << kMonitorModeShift);
        const bool differs = word != t->audio.monitorPhase;
        if (apply) {
          t->audio.monitorPhase = word;
          changed.push_back(t);
        }
        return differs;
      });
  // The engine's input monitor of each armed track follows its new mode.
  for (QZTRACK* t : changed) {
    // Monitoring runs while the mode is active and the track is armed. Mode off and an unarmed
    // track both lead to a stop.
    if ((t->audio.monitorPhase & kMonitorActive) && (t->flags & QZTRACK_F_ARMED))
      AudioEngine_StartTrackInputMonitor(ctx->project, t);
    else
      AudioEngine_StopTrackInputMonitor(ctx->project, t);
  }
  return result;
}

// `law` is the command's offset from kCmdPanLawFirst and is stored unchanged as the pan type.
LRESULT SetPanLaw(TrackViewContext* ctx, QZTRACK* track, int32_t law) {
  if (track->type != QZTRACK_AUDIO) return 1;
  const LRESULT result = EditTracks(ctx, track, kUndoOpPanLaw, kUndoKindAudioTrackData, [&](QZTRACK* t, bool apply) {
    const bool differs = t->audio.panType != law;
    if (apply && differs) {
      t->audio.panType = law;
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, t);
    }
    return differs;
  });
  // Sent once for the whole edit, and not at all when no track changed.
  if (result == 0) Project_SetChanged(ctx->project, QZCHANGE_ENVELOPES);
  return result;
}

// Phase invert, as the clicked track has it switched the other way, on
// every target track; one undo step.
LRESULT TogglePhase(TrackViewContext* ctx, QZTRACK* track) {
  if (track->type != QZTRACK_AUDIO) return 1;
  // The new state is worked out once, from the clicked track, so a mixed selection ends up
  // uniform. If the clicked track is not inverted, `bit` becomes 1, and a selected track that is
  // inverted already does not differ and is left alone.
  const uint32_t bit = (track->audio.monitorPhase & kPhaseInvertBit) ^ kPhaseInvertBit;
  const LRESULT result = EditTracks(ctx, track, kUndoOpPhaseInvert, kUndoKindTrackSettings, [&](QZTRACK* t, bool apply) {
    if (t->type != QZTRACK_AUDIO) return false;
    const bool differs = (t->audio.monitorPhase & kPhaseInvertBit) != bit;
    if (apply && differs) {
      // Exchanges the phase bit alone; the monitor bits share this word and must survive.
      t->audio.monitorPhase = (t->audio.monitorPhase & ~kPhaseInvertBit) | bit;
      t->flags |= QZTRACK_F_DIRTY;
    }
    return differs;
  });
  if (result == 0) Project_SetChanged(ctx->project, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_FLAGS);
  return result;
}

// Routes the track for surround panning (the tracks' default speakers) or to
// the LFE alone, as one undo step that also centres its pan.
LRESULT SetSurroundRouting(TrackViewContext* ctx, QZTRACK* track, bool lfeOnly) {
  if (track->type != QZTRACK_AUDIO) return 1;
  // The view is laid out again only on S_OK; the command counts as handled either way.
  if (Track_SetSurroundPanMode(track, lfeOnly ? CMD_TRACK_LFE_ONLY : CMD_TRACK_SURROUND_PAN) == S_OK) Changed(ctx);
  return 0;
}

// Answers 0 for other track types and for a video track without a chain. A count above 0 therefore
// proves that the chain exists, which EditVideoFxChain relies on.
int VideoFxCount(const QZTRACK* track) {
  return track->type == QZTRACK_VIDEO && track->video.fxChain ? track->video.fxChain->Count() : 0;
}

// Bypasses, enables or removes every effect of a video track's chain in one
// step; the video FX window showing the chain lets go of it first.
LRESULT EditVideoFxChain(TrackViewContext* ctx, QZTRACK* track, UINT command) {
  if (VideoFxCount(track) <= 0) return 1;
  VideoFxTarget shown{};
  // Must come before the edit, because kCmdFxDeleteAll removes the very effects the window may be
  // showing. A window open on another track's chain is left alone.
  if (VideoFxWindow_GetOpenTarget(kVideoFxTrackChain, &shown) && shown.owner == track) {
    const VideoFxTarget none{kVideoFxTrackChain, nullptr, 0};
    VideoFxWindow_SetOpenTarget(&none);
  }
  QZPROJECT* project = ctx->project;
  HRESULT hr = UndoBegin(project, kUndoOpVideoFxChain, nullptr);
  if (FAILED(hr)) return hr;
  hr = UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  // If the track could not be recorded, the chain stays untouched and the step is ended as failed.
  if (SUCCEEDED(hr)) {
    // The lock covers the change to the chain and the revision; it is released at the end of this
    // block, before the undo step is ended and the change notice is sent.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    CVideoEffectChain* chain = track->video.fxChain;
    if (command == kCmdFxDeleteAll) {
      chain->RemoveAll();
    } else {
      // Stops at the first effect that fails. Effects that offer no IVideoPluginKeyframes are
      // passed over and do not count as a failure.
      for (int i = 0; i < chain->Count() && SUCCEEDED(hr); ++i)
        if (IVideoPluginKeyframes* plugin = VideoPlugin_GetKeyframes(chain->GetAt(i)))
          hr = plugin->SetRowBypass(command == kCmdFxBypassAll);
    }
    Revision_Bump(track->revision);
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  // Sent after a failure too, since some effects may have been changed before the one that failed.
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT | QZCHANGE_TRACK_FLAGS);
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// Acts on the given track alone, unlike the routing commands, which take in the selected tracks
// through Targets. Video chains go to EditVideoFxChain; an audio track without effects answers 1
// before an undo step is opened.
LRESULT SetAllFxBypass(TrackViewContext* ctx, QZTRACK* track, BOOL bypass) {
  if (track->type == QZTRACK_VIDEO) return EditVideoFxChain(ctx, track, bypass ? kCmdFxBypassAll : kCmdFxEnableAll);
  if (track->type != QZTRACK_AUDIO || Track_GetAudioFxCount(track) <= 0) return 1;
  QZPROJECT* project = ctx->project;
  UndoBegin(project, kUndoOpFxBypass, nullptr);
  UndoRecordTrack(project, track, kUndoKindTrackFx, 0);
  HRESULT hr = S_OK;
  // Ends at the first effect that cannot be switched; the failure then reaches UndoEnd and the
  // caller.
  for (int i = 0; i < Track_GetAudioFxCount(track) && SUCCEEDED(hr); ++i) hr = Track_SetAudioFxBypass(track, i, bypass);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// Like SetAllFxBypass this acts on the one track, not on the selection.
LRESULT DeleteAllFx(TrackViewContext* ctx, QZTRACK* track) {
  if (track->type == QZTRACK_VIDEO) return EditVideoFxChain(ctx, track, kCmdFxDeleteAll);
  if (track->type != QZTRACK_AUDIO || Track_GetAudioFxCount(track) <= 0) return 1;
  QZPROJECT* project = ctx->project;
  UndoBegin(project, kUndoOpFxDeleteAll, nullptr);
  // Envelopes are recorded along with the effects, so that undoing this one step covers both.
  UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  UndoRecordTrack(project, track, kUndoKindTrackFx, 0);
  HRESULT hr = S_OK;
  // From last to first, so that a removal does not shift the indices still to come: three effects
  // go as 2, 1, 0.
  for (int i = Track_GetAudioFxCount(track) - 1; i >= 0 && SUCCEEDED(hr); --i) {
    const AudioFxRemoveArgs args{project, track, i, FALSE};
    hr = Track_RemoveAudioFx(&args);
  }
  // The chain is committed once, after the last removal, and not at all if a removal failed.
  if (SUCCEEDED(hr)) hr = Track_CommitAudioFxChain(track);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  Project_SetChanged(project, QZCHANGE_AUDIO_FX_REMOVED);
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// Without an installed picker the colour picker dialog asks the user.
class PickWithDialog final : public IFadeColourPicker {
 public:
  // `colour` holds blue, green, red and alpha in that order, going in and coming out. It is
  // written only when the dialog is confirmed; otherwise the caller's values stand.
  BOOL Pick(HWND owner, float colour[4], UINT captionId, FadeColourPreview preview, void* context) override {
    tQZDIBPIXEL pixel{colour[0], colour[1], colour[2], colour[3]};
    Live live{preview, context};
    // The dialog answers 0 for OK. `live` may stay on the stack because the call is modal. Tell is
    // passed only along with a preview, so it need not test the pointer.
    if (ColorPicker_DoModal(owner, &pixel, &live, preview ? Tell : nullptr, captionId, 0) != 0) return FALSE;
    colour[0] = pixel.blue, colour[1] = pixel.green, colour[2] = pixel.red, colour[3] = pixel.alpha;
    return TRUE;
  }

 private:
  // Carries the caller's callback and its context through the single context pointer the dialog
  // offers.
  struct Live {
    FadeColourPreview preview;
    void* context;
  };
  // Turns the dialog's pixel into the four floats a FadeColourPreview takes, in the same order
  // Pick uses.
  static void Tell(void* context, tQZDIBPIXEL pixel) {
    const Live* live = static_cast<const Live*>(context);
    const float colour[4] = {pixel.blue, pixel.green, pixel.red, pixel.alpha};
    live->preview(live->context, colour);
  }
};
// Used by SetFadeColour and TrackHeader_PickFadeColour alike, so an installed picker serves both.
QzService<IFadeColourPicker, PickWithDialog> g_picker;

// Maps the kinds 1, 3 and 4 to the places 0, 1 and 2 in the track's colour array.
int ColourSlot(int kind) { return kind == kColourFirst ? 0 : kind == kColourTopFade ? 1 : 2; }

// The fade colour being edited: each colour tried in the dialog is set on the
// track at once and the timeline and the preview drawn again.
struct FadeColourEdit {
  TrackViewContext* ctx;
  QZTRACK* track;
  int kind;
};
// The preview callback of SetFadeColour. `context` is the FadeColourEdit on that function's stack,
// valid while the picker runs.
void ShowFadeColour(void* context, const float colour[4]) {
  const auto* edit = static_cast<const FadeColourEdit*>(context);
  // Any answer but S_OK ends here, without a change notice or a repaint.
  if (Track_SetVideoColour(edit->ctx->project, edit->track, edit->kind, colour) != S_OK) return;
  Project_SetChanged(edit->ctx->project, QZCHANGE_TRACK_SWITCHES);
  Changed(edit->ctx);
}

// One undo step opened before the dialog and closed after it: marked only
// when OK leaves a colour other than the one the dialog started with. Cancel
// gives the start colour back. The track's change counter counts the whole
// edit as one change.
LRESULT SetFadeColour(TrackViewContext* ctx, QZTRACK* track, int kind) {
  if (track->type != QZTRACK_VIDEO) return 1;
  QZPROJECT* project = ctx->project;
  // A copy and not a reference, because the previews write to this very slot while the dialog is
  // open.
  const QZCOLOR4 start = track->video.colors[ColourSlot(kind)];
  // Kept because the previews set the colour through Track_SetVideoColour again and again; the
  // counter is put back to this value below.
  const int32_t revision = track->video.videoRevision;
  UndoBegin(project, kUndoOpFadeColour, nullptr);
  // Recorded before the dialog opens, since the first preview already changes the track.
  UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  float colour[4] = {start.c[0], start.c[1], start.c[2], start.c[3]};
  // The first colour has no caption of its own here and passes 0.
  const UINT caption = kind == kColourTopFade ? UINT{IDS_FADE_TOP_TITLE} : kind == kColourBottomFade ? UINT{IDS_FADE_BOTTOM_TITLE} : 0u;
  FadeColourEdit edit{ctx, track, kind};
  const BOOL ok = g_picker->Pick(ctx->window, colour, caption, ShowFadeColour, &edit);
  // On cancel the start colour is written again below, which takes back whatever the last preview
  // left on the track.
  if (!ok) std::copy(std::begin(start.c), std::end(start.c), colour);
  // Needed after OK as well: a picker may return a colour without having previewed it.
  Track_SetVideoColour(project, track, kind, colour);
  // The comparison uses what the track holds now, not `colour`, so it is the stored result that
  // decides whether the edit counts.
  const QZCOLOR4& now = track->video.colors[ColourSlot(kind)];
  const bool differs = !std::equal(std::begin(now.c), std::end(now.c), std::begin(start.c));
  // Drops the counting of the previews. The counter ends one bump beyond its start if the colour
  // differs, and at its start if not.
  track->video.videoRevision = revision;
  if (differs) {
    Revision_Bump(track->video.videoRevision);
    UndoMarkModified(project);
  }
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_TRACK_SWITCHES);
  Changed(ctx);
  // A cancelled dialog and an OK on the start colour both answer 1.
  return differs ? 0 : 1;
}

// `key` is one of the envelope keys above. The view is refreshed on failure too, and the failing
// HRESULT is handed on.
LRESULT ToggleEnvelope(TrackViewContext* ctx, QZTRACK* track, int32_t key) {
  const HRESULT hr = Track_ToggleEnvelope(ctx->project, track, key, 0);
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// Takes over `menu` and destroys it, so the caller must not use it afterwards. A null menu answers
// 1, which covers create functions that refuse a track.
LRESULT Popup(TrackViewContext* ctx, QZTRACK* track, HMENU menu, POINT screen) {
  if (!menu) return 1;
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means that
  // nothing was chosen.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return 0;
  // Sends the id through the track view's command path, the same way as the menus of the header's
  // buttons.
  return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, 0, track);
}

// A 5.1 master without buses leaves the output menu nothing to choose.
bool OutputMenuHasChoices(const QZPROJECT* project) {
  return !MasterInSurround(project) || Project_GetBusCount(project) > 0;
}

// The output or record-input menu at the bottom-right of the header's
// button, the button pressed while it is open.

LRESULT ShowRoutingMenu(TrackViewContext* ctx, QZTRACK* track, bool input) {
  if (!ctx->window || track->type != QZTRACK_AUDIO) return 1;
  if (!input && !OutputMenuHasChoices(ctx->project)) return 1;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  // Without a layout for the header the rectangle is empty, and the menu opens at the window's
  // client origin.
  const RECT button = header ? (input ? header->input : header->output) : RECT{};
  POINT at = {button.right, button.bottom};
  ClientToScreen(ctx->window, &at);
  // The input menu holds its own button and refuses to open for an armed track during recording,
  // so it is left to that function.
  if (input) return TrackHeader_ShowRecordInputMenu(ctx, track, at);
  HMENU menu = TrackHeader_CreateOutputBusMenu(ctx, track, FALSE);
  if (!menu) return 1;
  // The lambda limits the hold to the time the menu is open; the button is let go before the
  // chosen command runs.
  const UINT chosen = [&] {
    const HeaderButtonHold hold(ctx, track, kPartOutput);
    return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  }();
  DestroyMenu(menu);
  return chosen ? TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, 0, track) : 0;
}

// Adds one input to both submenus: a stereo item to `stereo`, and a left and a right item to
// `mono`. A negative `port` stands for the default input.
void AddInputItems(const QZPROJECT* project, const QZTRACK* track, int32_t port, HMENU stereo, HMENU mono) {
  wchar_t text[kTrackHeaderMenusMenuTextChars];
  const wchar_t* name = L"";
  UINT stereoId = 0, leftId = 0;
  if (port < 0) {
    // The default input is named for the port recordings take by default.
    name = BusName(Project_GetInputPort(project, g_appPrefs.defaultRecordPort));
    stereoId = kCmdInputDefaultStereo;
    leftId = kCmdInputDefaultLeft;
    wsprintfW(text, TrackHeaderMenusText(IDS_INPUT_DEFAULT), name);
  } else {
    name = BusName(Project_GetInputPort(project, port));
    stereoId = kCmdInputPortStereoFirst + static_cast<UINT>(port);
    // Two ids per port, left and then right: port 3 gets the offsets 6 and 7.
    // RunRecordInputCommand takes them apart with / 2 and % 2, so the two must change together.
    leftId = kCmdInputPortMonoFirst + 2 * static_cast<UINT>(port);
    const int number = port + 1;
    // The number is passed as two characters, with a space for a missing ten: port 4 gives ' ' and
    // '5', port 11 gives '1' and '2'.
    wsprintfW(text, TrackHeaderMenusText(IDS_INPUT_PORT), number >= 10 ? L'0' + number / 10 : L' ', L'0' + number % 10, name);
  }
  AppendMenuW(stereo, MF_STRING, stereoId, text);
  wchar_t channel[kTrackHeaderMenusMenuTextChars];
  wsprintfW(channel, L"%s %s", text, TrackHeaderMenusText(IDS_INPUT_LEFT));
  AppendMenuW(mono, MF_STRING, leftId, channel);
  wsprintfW(channel, L"%s %s", text, TrackHeaderMenusText(IDS_INPUT_RIGHT));
  AppendMenuW(mono, MF_STRING, leftId + 1, channel);
  // Only the input the track records from gets a mark; the function runs once per input, and the
  // others stop here.
  if (track->audio.recordInput != port) return;
  const int32_t mode = track->audio.recordChannelMode;
  // In stereo the mark goes to the one item in `stereo`. In mono it goes to the left or right
  // item, mode 2 being the right one.
  if (mode == 0) CheckMenuRadioItem(stereo, stereoId, stereoId, stereoId, MF_BYCOMMAND);
  else CheckMenuRadioItem(mono, leftId, leftId + 1, leftId + (mode == 2 ? 1 : 0), MF_BYCOMMAND);
}

// Automation texts of the mode menu (the mode names).
constexpr UINT IDS_AUTOMATION_FIRST[4] = {137, 138, 141, 140};
constexpr uint32_t kVideoSwitchBypassBlur = 6;
// The switch is set by its number above but read from the track's switch word through this bit.
constexpr uint32_t kVideoSwitchBypassBlurBit = 0x100;
constexpr int kUndoOpBypassBlur = 1159;

// The event part of a row of `rowHeight` screen pixels.
int BodyHeight(QZTRACK* track, int rowHeight) {
  // The split reports the height the lanes take out of the row; the rest is the event part.
  int offset = 0, lanes = 0;
  Track_SplitRowHeight(track, rowHeight, kLaneKeyframes, &offset, &lanes);
  return rowHeight - lanes;
}

// Shows or hides the layers or the keyframe rows and sizes the row so that
// its event part keeps its height on screen.
LRESULT SetLayersAndRows(TrackViewContext* ctx, QZTRACK* track, uint32_t flag) {
  // Opens no undo step of its own. For a track that has no laid-out row just the flags change, and
  // no height is worked out.
  const int index = Project_FindTrackIndex(ctx->project, track);
  TrackRowLayout row{};
  const bool laid = TrackView_LayoutTrackRow(ctx, index, &row);
  // The group header above the row is taken off, so the height is that of the track's own part.
  const int before = laid ? row.row.bottom - row.row.top - (row.groupHeader.bottom - row.groupHeader.top) : 0;
  // Measured before the flag is switched, because the split of the row depends on the flag.
  const int body = BodyHeight(track, before);
  track->flags ^= flag;
  // Opening the layers or lanes brings a minimized track back to its size; closing them leaves the
  // minimized flags alone.
  if (track->flags & flag) track->flags &= ~(kTrackFlagMinimized | kTrackFlagMinimizedSaved);
  if (laid && before > 0 && !(track->flags & kTrackFlagMinimized)) {
    // Showing layers needs a line for the transition strip; rows one lane each.
    int height = before;
    // Adds what the event part lacks until it has its old height. Lanes may take a different share
    // of a taller row, hence the repeats: if 60 pixels leave 40 of the wanted 60, 80 is tried, and
    // if that leaves 56, 84. Eight rounds at most, so it ends even if no height fits exactly.
    for (int i = 0; i < 8 && BodyHeight(track, height) != body; ++i) height += body - BodyHeight(track, height);
    if (height != before) TrackView_SetTrackRowHeight(ctx, track, height, -1, FALSE);
  }
  Project_SetChanged(ctx->project, QZCHANGE_TRACK_FLAGS);
  Changed(ctx);
  return 0;
}

LRESULT ToggleBypassBlur(TrackViewContext* ctx, QZTRACK* track) {
  if (track->type != QZTRACK_VIDEO) return 1;
  QZPROJECT* project = ctx->project;
  UndoBegin(project, kUndoOpBypassBlur, nullptr);
  UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  // Asks for the opposite of what the switch word shows now.
  const HRESULT hr = Track_SetVideoSwitch(project, track, kVideoSwitchBypassBlur,
                                          (track->video.switches & kVideoSwitchBypassBlurBit) ? FALSE : TRUE);
  // Marked on S_OK alone; a success code other than that ends the step unmarked.
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

LRESULT OpenTrackFx(TrackViewContext* ctx, QZTRACK* track) {
  // A local object, so the FX button is held until this function returns, including while the
  // window is being opened.
  const HeaderButtonHold hold(ctx, track, kPartTrackFx);
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  RECT anchor = header ? header->trackFx : RECT{};
  // Converts both corners of the rectangle from client to screen coordinates in one call, hence
  // the count of 2.
  if (ctx->window) MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  HRESULT hr = S_OK;
  if (track->type == QZTRACK_VIDEO) {
    const VideoFxTarget target{kVideoFxTrackChain, track, 0};
    hr = VideoFxWindow_OpenTarget(&target, ctx->cursor);
  } else {
    hr = FxView_ShowTrackFx(nullptr, track, &anchor, 0, 0, 0, 0, -1);
    if (SUCCEEDED(hr)) Project_SetChanged(ctx->project, QZCHANGE_TRACK_FLAGS);
  }
  return FAILED(hr) ? hr : 0;
}

}  // namespace

// The caller owns the menu. A null track gives the four modes without a mark.
HMENU TrackHeader_CreateAutomationMenu(const QZTRACK* track) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (UINT i = 0; i < 4; ++i) AppendMenuW(menu, MF_STRING, kCmdAutomationModeFirst + i, TrackHeaderMenusText(IDS_AUTOMATION_FIRST[i]));
  if (!track) return menu;
  int32_t state = track->automationValues.state, write = track->automationValues.writeMode;
  // The automation object, when the track has one, tells the current mode; the values stored on
  // the track stand in for it otherwise.
  if (track->automation) {
    state = track->automation->GetAutomationMode();
    write = track->automation->GetWriteMode();
  }
  // Writing in latch mode marks the fourth item and any other write mode the third. A state that
  // is neither read nor write marks the first.
  const UINT mark = state == kAutomationRead    ? kCmdAutomationModeFirst + 1
                    : state == kAutomationWrite ? kCmdAutomationModeFirst + (write == kWriteModeLatch ? 3 : 2)
                                                : kCmdAutomationModeFirst;
  CheckMenuRadioItem(menu, kCmdAutomationModeFirst, kCmdAutomationModeFirst + 3, mark, MF_BYCOMMAND);
  return menu;
}

LRESULT TrackHeader_OnAutomationButton(TrackViewContext* ctx, QZTRACK* track) {
  if (!ctx || !ctx->window || !track) return 1;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  // A button that is pressed already has its menu open, so a second one is not put on top.
  if (!header || header->pressed == kPartAutomationSettings) return 1;
  HMENU menu = TrackHeader_CreateAutomationMenu(track);
  if (!menu) return 1;
  // Places the menu just below the button, a little in from its left edge.
  POINT at = {header->automation.left + 5, header->automation.bottom + 1};
  ClientToScreen(ctx->window, &at);
  const UINT chosen = [&] {
    const HeaderButtonHold hold(ctx, track, kPartAutomationSettings);
    return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  }();
  DestroyMenu(menu);
  return chosen ? TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, 0, track) : 0;
}

void TrackHeader_InstallFadeColourPicker(IFadeColourPicker* picker) { g_picker.Install(picker); }

// A null `colour` answers FALSE without asking the picker. The array is both the start colour and
// the result.
BOOL TrackHeader_PickFadeColour(HWND owner, float colour[4], UINT captionId, FadeColourPreview preview, void* context) {
  return colour ? g_picker->Pick(owner, colour, captionId, preview, context) : FALSE;
}

// Brings an existing envelope menu up to date in place: marks the fixed items, rewrites the pan
// item and builds the bus and send items anew. It can run on the same menu before each showing.
// `track` may be null; the pan item then follows the master alone and stays enabled.
HMENU TrackHeader_UpdateEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track, HMENU menu, BOOL envelopeWord) {
  if (!ctx || !menu) return menu;
  QZPROJECT* project = ctx->project;
  TrackHeaderMenusCheck(menu, kCmdEnvelopeVolume, Track_HasEnvelopeForAll(project, track, kKeyVolume) != 0);
  TrackHeaderMenusCheck(menu, kCmdEnvelopeMute, Track_HasEnvelopeForAll(project, track, kKeyMute) != 0);
  // A track counts as surround only while it goes to the master directly. Under a surround master,
  // a track on bus 2 still shows the plain pan text.
  const bool surround = MasterInSurround(project) &&
                        (!track || (track->type == QZTRACK_AUDIO && track->audio.outputSelection == 0));
  wchar_t pan[kTrackHeaderMenusMenuTextChars];
  // Copied to a buffer first, because the loop below replaces characters in the text.
  lstrcpynW(pan, TrackHeaderMenusText(surround ? IDS_ENV_SURROUND_PAN : IDS_ENV_PAN), kTrackHeaderMenusMenuTextChars);
  for (wchar_t* c = pan; *c; ++c)
    if (*c == L'\t') *c = L'\b';
  // ModifyMenuW sets the item's state anew, so the check mark and the greying have to follow it.
  ModifyMenuW(menu, kCmdEnvelopePan, MF_BYCOMMAND | MF_STRING, kCmdEnvelopePan, pan);
  TrackHeaderMenusCheck(menu, kCmdEnvelopePan, Track_HasEnvelopeForAll(project, track, kKeyPan) != 0);
  EnableMenuItem(menu, kCmdEnvelopePan, MF_BYCOMMAND | (!track || track->type == QZTRACK_AUDIO ? MF_ENABLED : MF_GRAYED));
  // Must come before the appending below, or a second update would show the buses and sends twice.
  RemoveSendItems(menu);
  wchar_t text[kTrackHeaderMenusMenuTextChars];
  const int32_t buses = std::min(Project_GetBusCount(project), kMenuBuses);
  for (int32_t i = 0; i < buses; ++i) {
    // Buses go by letter: index 0 is A, index 2 is C.
    wsprintfW(text, TrackHeaderMenusText(IDS_ENV_BUS), L'A' + i);
    if (envelopeWord) lstrcatW(text, TrackHeaderMenusText(IDS_ENV_WORD));
    // The first bus starts a new column with a dividing line; the first effect send below does the
    // same.
    AppendMenuW(menu, MF_STRING | (i == 0 ? MF_MENUBARBREAK : 0), kCmdEnvelopeBusFirst + static_cast<UINT>(i), text);
    TrackHeaderMenusCheck(menu, kCmdEnvelopeBusFirst + i, Track_HasEnvelopeForAll(project, track, kKeyBusFirst + i) != 0);
  }
  const int32_t sends = std::min(Project_GetFxSendCount(project), kMenuFxSends);
  for (int32_t i = 0; i < sends; ++i) {
    // Send numbers start at 1: index 8 shows 9, index 9 takes the fixed text for ten, and index 10
    // shows 11.
    if (i <= 8) wsprintfW(text, TrackHeaderMenusText(IDS_ENV_FX_SEND), i + 1);
    else if (i == 9) lstrcpynW(text, TrackHeaderMenusText(IDS_ENV_FX_SEND_TEN), kTrackHeaderMenusMenuTextChars);
    else wsprintfW(text, TrackHeaderMenusText(IDS_ENV_FX_SEND_MORE), i + 1);
    AppendMenuW(menu, MF_STRING | (i == 0 ? MF_MENUBARBREAK : 0), kCmdEnvelopeFxSendFirst + static_cast<UINT>(i),
                text);
    TrackHeaderMenusCheck(menu, kCmdEnvelopeFxSendFirst + i, Track_HasEnvelopeForAll(project, track, kKeyFxSendFirst + i) != 0);
  }
  // The chooser of the effect parameters to automate, while the track's
  // effects have parameters that can be.
  if (track && Track_FXSupportsAutomation(track)) {
    // The separator has to stay directly before the chooser, as RemoveSendItems takes the two away
    // together.
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdFxAutomationChooser, TrackHeaderMenusText(IDS_FX_AUTOMATION_CHOOSER));
  }
  return menu;
}

// Adds the fixed items only; the update that follows needs them there, since it finds them by
// command id. The caller owns the menu.
HMENU TrackHeader_CreateEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track, BOOL envelopeWord) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  AppendMenuW(menu, MF_STRING, kCmdEnvelopeVolume, TrackHeaderMenusText(IDS_ENV_VOLUME));
  AppendMenuW(menu, MF_STRING, kCmdEnvelopePan, TrackHeaderMenusText(IDS_ENV_PAN));
  AppendMenuW(menu, MF_STRING, kCmdEnvelopeMute, TrackHeaderMenusText(IDS_ENV_MUTE));
  return TrackHeader_UpdateEnvelopeMenu(ctx, track, menu, envelopeWord);
}

HMENU TrackHeader_CreateVideoEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // The video mute has a command id of its own but shares the key kKeyMute with the audio mute.
  AppendMenuW(menu, MF_STRING, kCmdEnvelopeVideoMute, TrackHeaderMenusText(IDS_ENV_MUTE));
  AppendMenuW(menu, MF_STRING, kCmdEnvelopeCompositeLevel, TrackHeaderMenusText(IDS_ENV_COMPOSITE_LEVEL));
  AppendMenuW(menu, MF_STRING, kCmdEnvelopeFadeToColour, TrackHeaderMenusText(IDS_ENV_FADE_TO_COLOUR));
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  TrackHeaderMenusCheck(menu, kCmdEnvelopeVideoMute, Track_HasEnvelopeForAll(project, track, kKeyMute) != 0);
  TrackHeaderMenusCheck(menu, kCmdEnvelopeCompositeLevel, Track_HasEnvelopeForAll(project, track, kKeyCompositeLevel) != 0);
  TrackHeaderMenusCheck(menu, kCmdEnvelopeFadeToColour, Track_HasEnvelopeForAll(project, track, kKeyFadeToColour) != 0);
  return menu;
}

// Builds two different menus: the outputs, or with `input` the monitor modes and record inputs.
// The caller owns the result, which is null for a track that is not audio.
HMENU TrackHeader_CreateOutputBusMenu(TrackViewContext* ctx, QZTRACK* track, BOOL input) {
  if (!ctx || !track || track->type != QZTRACK_AUDIO) return nullptr;
  const QZPROJECT* project = ctx->project;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  wchar_t text[kTrackHeaderMenusMenuTextChars], name[kBusNameChars + 1];
  if (!input) {
    lstrcpynW(name, BusName(Project_GetMasterBus(project)), kBusNameChars + 1);
    wsprintfW(text, TrackHeaderMenusText(IDS_OUTPUT_MASTER), name);
    AppendMenuW(menu, MF_STRING, kCmdOutputMaster, text);
    const int32_t buses = std::min(Project_GetBusCount(project), kMenuBuses);
    for (int32_t n = 1; n <= buses; ++n) {
      lstrcpynW(name, BusName(Project_GetBus(project, n - 1)), kBusNameChars + 1);
      wsprintfW(text, TrackHeaderMenusText(IDS_OUTPUT_BUS), L'A' + n - 1, name);
      // The bus number is the offset from kCmdOutputMaster, which RunRoutingCommand subtracts
      // again.
      AppendMenuW(menu, MF_STRING, kCmdOutputMaster + static_cast<UINT>(n), text);
    }
    const int32_t output = track->audio.outputSelection;
    // An output that is not among the buses listed leaves the menu without a mark.
    if (output >= 0 && output <= buses)
      CheckMenuRadioItem(menu, kCmdOutputMaster, kCmdOutputLast, kCmdOutputMaster + output, MF_BYCOMMAND);
    return menu;
  }
  if (AudioEngine_IsInputMonitoringEnabled()) {
    HMENU monitor = CreatePopupMenu();
    AppendMenuW(monitor, MF_STRING, kCmdMonitorOff, TrackHeaderMenusText(IDS_MONITOR_OFF));
    AppendMenuW(monitor, MF_STRING, kCmdMonitorOn, TrackHeaderMenusText(IDS_MONITOR_ON));
    AppendMenuW(monitor, MF_STRING, kCmdMonitorAuto, TrackHeaderMenusText(IDS_MONITOR_AUTO));
    const uint32_t mode = (track->audio.monitorPhase & kMonitorModeMask) >> kMonitorModeShift;
    const bool active = (track->audio.monitorPhase & kMonitorActive) != 0;
    // An inactive monitor and a mode other than 1 or 2 both show as off.
    CheckMenuRadioItem(monitor, kCmdMonitorOff, kCmdMonitorAuto,
                       !active ? kCmdMonitorOff : mode == 1 ? kCmdMonitorOn : mode == 2 ? kCmdMonitorAuto : kCmdMonitorOff,
                       MF_BYCOMMAND);
    AppendSub(menu, monitor, 0, TrackHeaderMenusText(IDS_INPUT_MONITOR));
  }
  const int32_t ports = Project_GetInputPortCount(project);
  // With fewer than two ports there is nothing to pick but the channels, so the menu stays flat.
  // These three commands keep the track's present input.
  if (ports < 2) {
    // A separator is wanted only below the monitor submenu, which may have been left out.
    if (GetMenuItemCount(menu) > 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdInputStereo, TrackHeaderMenusText(IDS_INPUT_STEREO));
    AppendMenuW(menu, MF_STRING, kCmdInputStereo + 1, TrackHeaderMenusText(IDS_INPUT_LEFT));
    AppendMenuW(menu, MF_STRING, kCmdInputStereo + 2, TrackHeaderMenusText(IDS_INPUT_RIGHT));
    // The clamped mode doubles as the offset of the item to mark: 0 stereo, 1 left, 2 right.
    const int32_t mode = std::clamp(track->audio.recordChannelMode, 0, 2);
    CheckMenuRadioItem(menu, kCmdInputStereo, kCmdInputRight, kCmdInputStereo + mode, MF_BYCOMMAND);
    return menu;
  }
  HMENU stereo = CreatePopupMenu(), mono = CreatePopupMenu();
  // The default input comes first, set off by a separator from the ports.
  AddInputItems(project, track, kDefaultRecordInput, stereo, mono);
  AppendMenuW(stereo, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(mono, MF_SEPARATOR, 0, nullptr);
  // The second test keeps the ports' ids below kCmdInputDefaultStereo, so that a high port cannot
  // pass for the default input.
  for (int32_t port = 0; port < ports && kCmdInputPortStereoFirst + port < kCmdInputDefaultStereo; ++port)
    AddInputItems(project, track, port, stereo, mono);
  AppendSub(menu, stereo, 0, TrackHeaderMenusText(IDS_INPUT_STEREO));
  AppendSub(menu, mono, 0, TrackHeaderMenusText(IDS_INPUT_MONO));
  // Both submenus were appended with the id 0, so they can be marked by position only. They are
  // the last two items, stereo before mono, wherever the monitor submenu has moved them.
  const int count = GetMenuItemCount(menu);
  const bool isMono = track->audio.recordChannelMode == 1 || track->audio.recordChannelMode == 2;
  CheckMenuItem(menu, static_cast<UINT>(count - 2), MF_BYPOSITION | (isMono ? MF_UNCHECKED : MF_CHECKED));
  CheckMenuItem(menu, static_cast<UINT>(count - 1), MF_BYPOSITION | (isMono ? MF_CHECKED : MF_UNCHECKED));
  return menu;
}

// The caller owns the menu. Texts follow the position in the menu while ids come from
// kPanLawOrder, so the two run in different orders.
HMENU TrackHeader_CreatePanModelMenu(const QZTRACK* track) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (int i = 0; i < kPanLawCount; ++i)
    AppendMenuW(menu, MF_STRING, kPanLawOrder[i], TrackHeaderMenusText(IDS_PAN_LAW_FIRST + static_cast<UINT>(i)));
  // Marked by id, not by position: pan type 1 is the fifth item. A null track or one that is not
  // audio is treated as pan type 0.
  const int32_t law = track && track->type == QZTRACK_AUDIO ? std::clamp(track->audio.panType, 0, kPanLawFilm) : 0;
  CheckMenuRadioItem(menu, kCmdPanLawFirst, kCmdPanLawLast, kCmdPanLawFirst + law, MF_BYCOMMAND);
  return menu;
}

HMENU TrackHeader_CreatePanMenu(const QZTRACK* track) {
  if (!track || track->type != QZTRACK_AUDIO) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // A track that is not on the default speakers goes to the LFE alone. It has nothing to place in
  // the surround field, so the panner item is greyed and is not the default.
  const bool lfeOnly = Track_IsSurroundPanDefault(track) == FALSE;
  AppendMenuW(menu, MF_STRING | (lfeOnly ? MF_GRAYED : 0), kCmdSurroundPanner, TrackHeaderMenusText(IDS_SURROUND_PANNER));
  if (!lfeOnly) SetMenuDefaultItem(menu, kCmdSurroundPanner, FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdSurroundPan, TrackHeaderMenusText(IDS_SURROUND_PAN));
  AppendMenuW(menu, MF_STRING, kCmdLfeOnly, TrackHeaderMenusText(IDS_LFE_ONLY));
  CheckMenuRadioItem(menu, kCmdSurroundPan, kCmdLfeOnly, lfeOnly ? kCmdLfeOnly : kCmdSurroundPan, MF_BYCOMMAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Pan modes 4 and 8 take no pan envelope, so no pan law either.
  const bool panType = Track_IsPlainPanMode(track) != FALSE;
  // The law item is appended in either case, greyed when there is no submenu, so the menu keeps
  // its shape.
  HMENU laws = panType ? TrackHeader_CreatePanModelMenu(track) : nullptr;
  if (laws) {
    AppendSub(menu, laws, kCmdPanTypeMenu, TrackHeaderMenusText(IDS_MENU_PAN_LAW));
  } else {
    AppendMenuW(menu, MF_STRING | MF_GRAYED, kCmdPanTypeMenu, TrackHeaderMenusText(IDS_MENU_PAN_LAW));
  }
  return menu;
}

HMENU TrackHeader_CreateFxMenu(const QZTRACK* track) {
  if (!track || (track->type != QZTRACK_AUDIO && track->type != QZTRACK_VIDEO)) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  AppendMenuW(menu, MF_STRING, kCmdFxBypassAll, TrackHeaderMenusText(IDS_FX_BYPASS_ALL));
  AppendMenuW(menu, MF_STRING, kCmdFxEnableAll, TrackHeaderMenusText(IDS_FX_ENABLE_ALL));
  AppendMenuW(menu, MF_STRING, kCmdFxDeleteAll, TrackHeaderMenusText(IDS_FX_DELETE_ALL));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdFxChooser, TrackHeaderMenusText(IDS_FX_CHOOSER));
  // The three commands for the whole chain need at least one effect; the chooser stays enabled, as
  // it is the way to add the first.
  const bool any = track->type == QZTRACK_VIDEO ? VideoFxCount(track) > 0 : Track_GetAudioFxCount(track) > 0;
  for (UINT id : {kCmdFxBypassAll, kCmdFxEnableAll, kCmdFxDeleteAll})
    EnableMenuItem(menu, id, MF_BYCOMMAND | (any ? MF_ENABLED : MF_GRAYED));
  return menu;
}

LRESULT TrackHeader_ShowFxMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen) {
  if (!ctx || !ctx->window || !track) return 1;
  // For a track that is neither audio nor video the create function gives null, and Popup answers
  // 1.
  return Popup(ctx, track, TrackHeader_CreateFxMenu(track), screen);
}

LRESULT TrackHeader_ShowPanMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen) {
  if (!ctx || !ctx->window || !track || track->type != QZTRACK_AUDIO) return 1;
  return Popup(ctx, track, TrackHeader_CreatePanMenu(track), screen);
}

// `screen` is in screen coordinates; ShowRoutingMenu passes the lower right corner of the input
// button.
LRESULT TrackHeader_ShowRecordInputMenu(TrackViewContext* ctx, QZTRACK* track, POINT screen) {
  if (!ctx || !ctx->window || !track || track->type != QZTRACK_AUDIO) return 1;
  // An armed track keeps its input while recording.
  if ((track->flags & QZTRACK_F_ARMED) && TransportClient_IsRecording()) return 1;
  HMENU menu = TrackHeader_CreateOutputBusMenu(ctx, track, TRUE);
  if (!menu) return 1;
  // The input button is held just while the menu is up, as in ShowRoutingMenu.
  const UINT chosen = [&] {
    const HeaderButtonHold hold(ctx, track, kPartInput);
    return static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  }();
  DestroyMenu(menu);
  return chosen ? TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, 0, track) : 0;
}

HRESULT TrackHeader_OpenSurroundPanner(TrackViewContext* ctx, QZTRACK* track) {
  if (!ctx || !track || track->type != QZTRACK_AUDIO) return E_INVALIDARG;
  // The panner comes from the pan control, or from the header when it has none.
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  RECT anchor = {};
  // An empty rectangle means the header has no pan control at its present size, so the body serves
  // as anchor. Without a header a null anchor is passed.
  if (header) anchor = header->panControl.right > header->panControl.left ? header->panControl : header->body;
  return TimelinePanner_OpenTrack(track, ctx->window, header ? &anchor : nullptr, TrackControl_ShowsAutomation(track));
}

// Lanes are counted through the whole header; Track_MapKeyframeRow turns `lane` into a kind of row
// and an index within that kind. The kind picks the window and the index the effect in its chain.
// A lane that maps to no known kind answers S_FALSE.
HRESULT TrackHeader_OpenKeyframeLane(TrackViewContext* ctx, QZTRACK* track, int lane) {
  if (!ctx || !track || track->type != QZTRACK_VIDEO) return E_INVALIDARG;
  KeyframeRowDescriptor descriptor{};
  KeyframeRows_Describe(track, &descriptor);
  int index = 0;
  switch (Track_MapKeyframeRow(track, lane, &descriptor, &index)) {
    case kKeyframeRowFx: {
      const VideoFxTarget target{kVideoFxTrackChain, track, index};
      return VideoFxWindow_OpenTarget(&target, ctx->cursor);
    }
    case kKeyframeRowCompositor: {
      const VideoFxTarget target{kVideoFxCompositorChain, track, index};
      return VideoFxWindow_OpenTarget(&target, ctx->cursor);
    }
    case kKeyframeRowParentCompositor: {
      const VideoFxTarget target{kVideoFxParentCompositorChain, track, index};
      return VideoFxWindow_OpenTarget(&target, ctx->cursor);
    }
    case kKeyframeRowMotion: return TrackMotionWindow_Open(track, FALSE, ctx->cursor);
    case kKeyframeRowParentMotion: return TrackMotionWindow_Open(track, TRUE, ctx->cursor);
    default: return S_FALSE;
  }
}

LRESULT TrackHeader_ShowKeyframeLaneMenu(TrackViewContext* ctx, QZTRACK* track, int y, POINT screen) {
  if (!ctx || !ctx->window || !track || track->type != QZTRACK_VIDEO) return 1;
  // Lanes are on show only while they are expanded and the track is not minimized.
  if (!Track_AreKeyframeRowsExpanded(track) || (track->flags & kTrackFlagMinimized)) return 1;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  const int lane = TrackHeader_KeyframeLaneAt(header, y);
  // A point below the last lane is on no lane and gets no menu.
  if (lane < 0) return 1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  AppendMenuW(menu, MF_STRING, kCmdOpenKeyframeLane, TrackHeaderMenusText(IDS_OPEN_LANE));
  SetMenuDefaultItem(menu, kCmdOpenKeyframeLane, FALSE);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  // Run here and not sent through TrackView_OnTrackCommand, since the command id cannot say which
  // lane was clicked. RunHeaderPartCommand answers 1 for this id for the same reason.
  if (chosen != kCmdOpenKeyframeLane) return 0;
  const HRESULT hr = TrackHeader_OpenKeyframeLane(ctx, track, lane);
  return FAILED(hr) ? hr : 0;
}

// Appends the track type's submenus to a menu the caller owns; they then belong to it. Submenu
// items carry ids of their own, so they can be found by command later. A track that is neither
// audio nor video gets just the separator.
void TrackHeader_AttachMenus(TrackViewContext* ctx, QZTRACK* track, HMENU menu) {
  if (!ctx || !track || !menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  if (track->type == QZTRACK_AUDIO) {
    AppendSub(menu, TrackHeader_CreateEnvelopeMenu(ctx, track, FALSE), kCmdEnvelopeMenu, TrackHeaderMenusText(IDS_MENU_ENVELOPES));
    AppendSub(menu, TrackHeader_CreateOutputBusMenu(ctx, track, FALSE), kCmdOutputMenu, TrackHeaderMenusText(IDS_MENU_OUTPUT));
    AppendSub(menu, TrackHeader_CreateOutputBusMenu(ctx, track, TRUE), kCmdInputMenu, TrackHeaderMenusText(IDS_MENU_INPUT));
    AppendSub(menu, TrackHeader_CreatePanModelMenu(track), kCmdPanModelMenu, TrackHeaderMenusText(IDS_MENU_PAN_LAW));
    // The menu's command id is also the id of its text.
    AppendSub(menu, TrackMeters_CreateHeaderMenu(ctx, track), kCmdMetersMenu, TrackHeaderMenusText(kCmdMetersMenu));
    return;
  }
  if (track->type != QZTRACK_VIDEO) return;
  AppendSub(menu, TrackHeader_CreateVideoEnvelopeMenu(ctx, track), kCmdEnvelopeMenu, TrackHeaderMenusText(IDS_MENU_ENVELOPES));
  // The track's own compositing mode, not the one for its children, matching what
  // RunCompositingCommand sets.
  const QZCOMPOSITINGBLOCK& own = track->video.blocks[QZCOMPOSITE_OWN];
  AppendSub(menu, CompositingMode_CreateMenu(own.mode, own.compositor), kCmdCompositingMenu,
            TrackHeaderMenusText(IDS_MENU_COMPOSITING));
  HMENU fades = CreatePopupMenu();
  if (fades) {
    AppendMenuW(fades, MF_STRING, kCmdFadeColourTop, TrackHeaderMenusText(IDS_FADE_TOP));
    AppendMenuW(fades, MF_STRING, kCmdFadeColourBottom, TrackHeaderMenusText(IDS_FADE_BOTTOM));
    AppendSub(menu, fades, kCmdFadeColourMenu, TrackHeaderMenusText(IDS_MENU_FADE_COLOURS));
  }
  AppendMenuW(menu, MF_STRING, kCmdExpandLayers, TrackHeaderMenusText(IDS_EXPAND_LAYERS));
  TrackHeaderMenusCheck(menu, kCmdExpandLayers, Track_IsLayersExpanded(track));
}

namespace {

bool IsEnvelopeCommand(UINT command) {
  // One id inside the range, just past the last effect send, is no envelope command. Let through,
  // it would switch the mute envelope, which is what EnvelopeKeyOfCommand falls back to.
  return (InRange(command, kCmdEnvelopeVolume, kCmdEnvelopeBusLast) && command != kCmdEnvelopeFxSendLast + 1) ||
         command == kCmdEnvelopeCompositeLevel || command == kCmdEnvelopeFadeToColour ||
         command == kCmdEnvelopeVideoMute;
}

// The commands of the header's menus and buttons this file runs (beyond the
// track heights and the meters).
bool IsHeaderMenuCommand(UINT command) {
  // Must agree with the Run functions below. An id missing here is refused before it reaches them,
  // and an id listed here that none of them claims ends up in RunCompositingCommand.
  return IsEnvelopeCommand(command) || InRange(command, kCmdOutputMaster, kCmdOutputLast) ||
         InRange(command, kCmdInputPortStereoFirst, kCmdInputRight) ||
         InRange(command, kCmdInputPortMonoFirst, kCmdInputDefaultRight) ||
         InRange(command, kCmdMonitorOff, kCmdMonitorAuto) ||
         InRange(command, kCmdInputBusFirst, kCmdInputSourcesLast) ||
         InRange(command, kCmdPanLawFirst, kCmdPanLawLast) || command == kCmdSurroundPan || command == kCmdLfeOnly ||
         command == kCmdSurroundPanner || command == kCmdTrackSurroundPanner ||
         InRange(command, kCmdFxChooser, kCmdFxDeleteAll) || command == kCmdOpenKeyframeLane ||
         InRange(command, kCmdFadeColourFirst, kCmdFadeColourBottom) || command == kCmdExpandLayers ||
         command == kPartKeyframeButton || command == kPartLayers || command == kPartTrackFx ||
         command == kPartBypassMotionBlur || command == kPartOutput || command == kPartInput ||
         command == kPartPhase || command == kPartParentMotion || command == kPartTrackMotion ||
         InRange(command, kCmdCompositeAdd, kCmdCompositeCustom);
}

// The envelope an envelope command shows or hides (the video mute's by default).
int32_t EnvelopeKeyOfCommand(UINT command) {
  // Turns ids into keys by offset: the third bus gives 3 + 2 = 5, the fifth effect send 64 + 4 =
  // 68. Both mute commands reach the last line.
  if (command == kCmdEnvelopeVolume) return kKeyVolume;
  if (command == kCmdEnvelopePan) return kKeyPan;
  if (InRange(command, kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast))
    return kKeyFxSendFirst + static_cast<int32_t>(command - kCmdEnvelopeFxSendFirst);
  if (InRange(command, kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast))
    return kKeyBusFirst + static_cast<int32_t>(command - kCmdEnvelopeBusFirst);
  if (command == kCmdEnvelopeCompositeLevel) return kKeyCompositeLevel;
  if (command == kCmdEnvelopeFadeToColour) return kKeyFadeToColour;
  return kKeyMute;
}

// The record input menu's commands: a device's channels, the default input,
// an input port (only the project's ports) or another source (only the
// project's: buses count from 1, the others from 0). False for another command.
bool RunRecordInputCommand(TrackViewContext* ctx, QZTRACK* track, UINT command, LRESULT* r) {
  // Writes `*r` only when an edit was tried. A port or source the project lacks is still claimed
  // with true and leaves the caller's value, 1. In this first branch the input 0 is a filler,
  // because the flag keeps each track's own input.
  if (InRange(command, kCmdInputStereo, kCmdInputRight)) {
    *r = SetRecordInput(ctx, track, 0, static_cast<int32_t>(command - kCmdInputStereo), true);
  } else if (command == kCmdInputDefaultStereo) {
    *r = SetRecordInput(ctx, track, kDefaultRecordInput, 0, false);
  } else if (command == kCmdInputDefaultLeft || command == kCmdInputDefaultRight) {
    *r = SetRecordInput(ctx, track, kDefaultRecordInput, command == kCmdInputDefaultLeft ? 1 : 2, false);
  } else if (InRange(command, kCmdInputPortStereoFirst, kCmdInputDefaultStereo - 1)) {
    const int32_t port = static_cast<int32_t>(command - kCmdInputPortStereoFirst);
    if (port < Project_GetInputPortCount(ctx->project)) *r = SetRecordInput(ctx, track, port, 0, false);
  } else if (InRange(command, kCmdInputPortMonoFirst, kCmdInputDefaultLeft - 1)) {
    // Undoes the numbering of AddInputItems: offset 7 gives port 3 and mode 2, the right channel.
    const int32_t port = static_cast<int32_t>(command - kCmdInputPortMonoFirst) / 2;
    const int32_t mode = 1 + static_cast<int32_t>(command - kCmdInputPortMonoFirst) % 2;
    if (port < Project_GetInputPortCount(ctx->project)) *r = SetRecordInput(ctx, track, port, mode, false);
  } else if (InRange(command, kCmdInputBusFirst, kCmdInputSourcesLast)) {
    int32_t device = 0, kind = 0, selection = 0;
    TrackHeader_RecordInputOfCommand(command, &device, &kind, &selection);
    // Bus numbers start at 1, so the bound is one higher: with two buses `count` is 3, and the
    // devices 1 and 2 pass. Bus inputs and synths start at 0 and use their plain counts.
    const int32_t count = kind == kRecordInputBus       ? Project_GetBusCount(ctx->project) + 1
                          : kind == kRecordInputBusInput ? Project_GetInputBusCount(ctx->project)
                                                         : Project_GetSoftSynthCount(ctx->project);
    if (device >= 0 && device < count) *r = SetRecordInput(ctx, track, device, selection, false, kind);
  } else {
    return false;
  }
  return true;
}

// Output, record input, monitor, pan law and surround routing; false for another command.
bool RunRoutingCommand(TrackViewContext* ctx, QZTRACK* track, UINT command, LRESULT* r) {
  // In this function an id's distance from the first of its range is the setting itself: the bus
  // number, the monitor mode or the pan type.
  if (InRange(command, kCmdOutputMaster, kCmdOutputLast)) {
    *r = SetOutput(ctx, track, static_cast<int32_t>(command - kCmdOutputMaster));
    return true;
  }
  if (RunRecordInputCommand(ctx, track, command, r)) return true;
  if (InRange(command, kCmdMonitorOff, kCmdMonitorAuto)) {
    *r = SetMonitor(ctx, track, command - kCmdMonitorOff);
  } else if (InRange(command, kCmdPanLawFirst, kCmdPanLawLast)) {
    *r = SetPanLaw(ctx, track, static_cast<int32_t>(command - kCmdPanLawFirst));
  } else if (command == kCmdSurroundPan || command == kCmdLfeOnly) {
    *r = SetSurroundRouting(ctx, track, command == kCmdLfeOnly);
  } else if (command == kCmdSurroundPanner || command == kCmdTrackSurroundPanner) {
    *r = TrackHeader_OpenSurroundPanner(ctx, track);
  } else {
    return false;
  }
  return true;
}

// The track FX commands: bypass or enable all, delete all, and the chooser
// (a video track's FX window; an audio track's FX view at its FX button).
bool RunTrackFxCommand(TrackViewContext* ctx, QZTRACK* track, UINT command, LRESULT* r) {
  if (command == kCmdFxBypassAll || command == kCmdFxEnableAll) {
    *r = SetAllFxBypass(ctx, track, command == kCmdFxBypassAll);
  } else if (command == kCmdFxDeleteAll) {
    *r = DeleteAllFx(ctx, track);
  } else if (command == kCmdFxChooser && track->type == QZTRACK_VIDEO) {
    *r = OpenTrackFx(ctx, track);
  } else if (command == kCmdFxChooser) {
    // Shows the same view as the audio branch of OpenTrackFx, but without holding the FX button
    // and without sending a change notice.
    const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
    RECT anchor = header ? header->trackFx : RECT{};
    if (ctx->window) MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    const HRESULT hr = FxView_ShowTrackFx(nullptr, track, &anchor, 0, 0, 0, 0, -1);
    *r = FAILED(hr) ? hr : 0;
  } else {
    return false;
  }
  return true;
}

// The fade colours, the layer and keyframe rows, and the header's buttons;
// false for another command.
bool RunHeaderPartCommand(TrackViewContext* ctx, QZTRACK* track, UINT command, LRESULT* r) {
  // Header parts arrive here as commands too: a button sends its part id, which shares one set of
  // numbers with the menu commands.
  if (InRange(command, kCmdFadeColourFirst, kCmdFadeColourBottom)) {
    *r = SetFadeColour(ctx, track, command == kCmdFadeColourFirst ? kColourFirst
                                   : command == kCmdFadeColourTop ? kColourTopFade
                                                                  : kColourBottomFade);
  } else if (command == kCmdExpandLayers || command == kPartLayers) {
    *r = track->type == QZTRACK_VIDEO ? SetLayersAndRows(ctx, track, kTrackFlagLayersExpanded) : 1;
  } else if (command == kPartKeyframeButton) {
    *r = SetLayersAndRows(ctx, track, kTrackFlagKeyframesExpanded);
  } else if (command == kPartTrackFx) {
    *r = OpenTrackFx(ctx, track);
  } else if (command == kPartOutput || command == kPartInput) {
    *r = ShowRoutingMenu(ctx, track, command == kPartInput);
  } else if (command == kPartPhase) {
    *r = TogglePhase(ctx, track);
  } else if (command == kPartBypassMotionBlur) {
    *r = ToggleBypassBlur(ctx, track);
  } else if (command == kPartTrackMotion || command == kPartParentMotion) {
    // Claimed but not run: `*r` keeps the value 1 it was given.
    if (track->type != QZTRACK_VIDEO) return true;
    // The command is the id of the button to hold, so it can be passed on as the part.
    const HeaderButtonHold hold(ctx, track, command);
    const HRESULT hr = TrackMotionWindow_Open(track, command == kPartParentMotion, ctx->cursor);
    *r = FAILED(hr) ? hr : 0;
  } else if (command == kCmdOpenKeyframeLane) {
    *r = 1;
  } else {
    return false;
  }
  return true;
}

// The header menu's compositing items set the track's own mode (its
// argument is the track's flag word); the buttons' menus set the children's
// mode themselves.
LRESULT RunCompositingCommand(TrackViewContext* ctx, QZTRACK* track, UINT command) {
  // Filled in by the mapping when the command stands for a compositor; otherwise it is passed on
  // as the null GUID.
  GUID compositor{};
  const int32_t mode = Compositing_CommandToMode(command, &compositor);
  const HRESULT hr = Track_SetCompositingMode(ctx, track, FALSE, mode, compositor, ctx->window, TRUE);
  // S_OK answers 0, and another success code answers 1.
  return FAILED(hr) ? hr : (hr == S_OK ? 0 : 1);
}

// A command of the header's menus for a track of a project.
LRESULT RunTrackMenuCommand(TrackViewContext* ctx, QZTRACK* track, UINT command) {
  // The value for a command that is claimed but not carried out. The Run functions answer whether
  // a command is theirs, so the first one to claim it ends the search.
  LRESULT r = 1;
  if (IsEnvelopeCommand(command)) return ToggleEnvelope(ctx, track, EnvelopeKeyOfCommand(command));
  if (RunRoutingCommand(ctx, track, command, &r) || RunTrackFxCommand(ctx, track, command, &r) ||
      RunHeaderPartCommand(ctx, track, command, &r))
    return r;
  // Reached by ids that IsHeaderMenuCommand accepted and no function above claimed, which leaves
  // the compositing modes.
  return RunCompositingCommand(ctx, track, command);
}

}  // namespace

// TRUE means that the command belongs to the headers, even if it could not be carried out; FALSE
// leaves it to the caller's other handlers. `result` may be null.
BOOL TrackHeaderMenus_OnCommand(TrackViewContext* ctx, UINT command, LPARAM, QZTRACK* track, LRESULT* result) {
  // The meters come first, and a command they take does not reach the switch.
  if (TrackMeters_OnHeaderCommand(ctx, command, track, result)) return TRUE;
  LRESULT r = 1;
  switch (command) {
    // The height commands act on the whole view, so they run without a track.
    case kCmdMinTrackHeight: TrackView_SetAllTracksMinimized(ctx, TRUE); r = 0; break;
    case kCmdMaxTrackHeight: TrackView_SetAllTracksMinimized(ctx, FALSE); r = 0; break;
    case kCmdDefaultTrackHeight: TrackView_ChangeTrackHeight(ctx, 0, FALSE); r = 0; break;
    case kCmdLessTrackHeight: TrackView_ChangeTrackHeight(ctx, -1, FALSE); r = 0; break;
    case kCmdLessTrackHeightBy1: TrackView_ChangeTrackHeight(ctx, -1, TRUE); r = 0; break;
    case kCmdMoreTrackHeight: TrackView_ChangeTrackHeight(ctx, 1, FALSE); r = 0; break;
    case kCmdMoreTrackHeightBy1: TrackView_ChangeTrackHeight(ctx, 1, TRUE); r = 0; break;
    default:
      if (!IsHeaderMenuCommand(command)) return FALSE;
      // Without a track or a project the command is still claimed, with the result 1.
      if (track && ctx->project) r = RunTrackMenuCommand(ctx, track, command);
      break;
  }
  if (result) *result = r;
  return TRUE;
}

// Finds the source behind a record input command: its number, its kind and the channel selection
// (0 stereo, 1 left, 2 right). Each output may be null, and none is written when the answer is
// false. It looks at the id alone; whether the project has such a source is for the caller to
// test.
bool TrackHeader_RecordInputOfCommand(UINT command, int32_t* device, int32_t* kind, int32_t* selection) {
  struct Range {
    // Both ends count. In the table a range ends one below the start of the next, so the ranges
    // leave no gaps between them.
    UINT first, last;
    int32_t kind;
    // The number of the first source: 1 for buses and 0 for bus inputs and synths.
    int32_t firstDevice;
    bool channels;  // two ids per source
  };
  static constexpr Range kRanges[] = {
      {kCmdInputBusFirst, kCmdInputBusChannelsFirst - 1, kRecordInputBus, 1, false},
      {kCmdInputBusChannelsFirst, kCmdInputBusInputFirst - 1, kRecordInputBus, 1, true},
      {kCmdInputBusInputFirst, kCmdInputBusInputChannelsFirst - 1, kRecordInputBusInput, 0, false},
      {kCmdInputBusInputChannelsFirst, kCmdInputSynthFirst - 1, kRecordInputBusInput, 0, true},
      {kCmdInputSynthFirst, kCmdInputSynthChannelsFirst - 1, kRecordInputSoftSynth, 0, false},
      {kCmdInputSynthChannelsFirst, kCmdInputSourcesLast, kRecordInputSoftSynth, 0, true},
  };
  for (const Range& r : kRanges) {
    if (command < r.first || command > r.last) continue;
    const int32_t offset = static_cast<int32_t>(command - r.first);
    // With two ids per source, offset 3 from kCmdInputBusChannelsFirst gives device 1 + 3 / 2 = 2
    // and selection 1 + 3 % 2 = 2, the right channel of bus 2. With one id per source the offset
    // counts the sources, and the selection is stereo.
    if (device) *device = r.firstDevice + (r.channels ? offset / 2 : offset);
    if (kind) *kind = r.kind;
    if (selection) *selection = r.channels ? 1 + offset % 2 : 0;
    return true;
  }
  return false;
}
