/*
 * Carries out one command on a bus row or the video bus row of the timeline. BusCommand_Execute
 * resolves the row once into a Target, then offers the command to four dispatchers in turn: header
 * parts, menu and key commands, id ranges, envelopes. The first three return nullopt for a command
 * that is not theirs; a value, even kNotHandled, ends the search. Several commands do their work
 * and still answer kNotHandled, so that answer does not mean nothing changed. Failures come back
 * as the HRESULT itself. The fade colour functions can also be called from outside.
 */
#include "timeline/edit/busrows/buscommands.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/edit/softsynthbuses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/mixervisibility.h"
#include "model/services/fxwindows.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "model/video/videooutputfx.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busmenuservice.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/edit/busrows/busvalueedit.h"
#include "timeline/edit/busrows/videobusheader.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/headers/surroundpanneropen.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// These equal S_OK and S_FALSE, so a failing HRESULT, being negative, can travel through the same
// int result without being mistaken for either.
constexpr int kHandled = 0, kNotHandled = 1;
constexpr uint32_t kChangeRowHeights = 0x1000000;
constexpr uint32_t kChangeBusLook = 0x800000;
constexpr uint32_t kChangeMixerRouting = 0x20000000;  // a send or routing of the mixer changed
constexpr uint32_t kChangeVideoColours = 0x20000;
constexpr int32_t kCallerBusTrack = 3;
constexpr int kUndoOpFadeColours = 1155;
constexpr int kUndoPartVideoContexts = 27;
// The two fade colours are numbered twice: 3 and 4 select them in the video context, 1 and 2 index
// the colours of the video bus track. VideoBus_SetFadeColor translates from the first pair to the
// second.
constexpr int32_t kFadeTop = 3, kFadeBottom = 4;
constexpr int kBusTrackTopFade = 1, kBusTrackBottomFade = 2;  // the video bus track's colours of each
constexpr int32_t kKeyFadeToColour = 30, kKeyMotionBlur = 32, kKeySupersampling = 33;
// Envelope keys of the sends are a base plus the send's number, worked out from the command id in
// RunEnvelopeCommand.
constexpr int32_t kKeyBusSendFirst = 3, kKeyFxSendFirst = 64;
constexpr int kMaxSliderMode = 1000;
// The first routing id is "off"; the numbered targets start one id after it, which is why Route
// subtracts one more.
constexpr UINT kRoutingFirst = CMD_OUTPUT_OFF, kRoutingBusLast = CMD_OUTPUT_BUS_LAST;
constexpr UINT kRoutingPortFirst = CMD_OUTPUT_TARGET_FIRST, kRoutingPortLast = CMD_OUTPUT_TARGET_LAST;
constexpr uint32_t kStereoPairMask = 3, kSurroundPairsMask = 63;
// Left, right and stereo are the channel modes stored with an input port; RouteInput takes a
// stored mode outside 1 to 3 as invalid.
constexpr int32_t kNoInputPort = -2, kInputLeft = 1, kInputRight = 2, kInputStereo = 3;
constexpr UINT kErrorBoxFlags = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kIdsShowAutomation = 48232;
constexpr UINT kIdsFadeTopTitle = 17333, kIdsFadeBottomTitle = 17334;  // the fade colour pickers' titles
constexpr UINT kIdsAutomationModes[4] = {137, 138, 141, 140};  // off, read, touch, latch

// What a command acts on. For the video bus only `video` is set and both pointers stay null, so
// code that needs its channel has to fetch it from the project. For other rows `bus` and `context`
// are looked up separately, and each is tested before use. With no row found all three keep their
// defaults.
struct Target {
  MixerChannel* bus = nullptr;
  STrackViewBusContext* context = nullptr;
  bool video = false;
};

// A bus passed by the caller wins. Without one, a hit on the video row comes first, then the
// focused row, with -1 standing for no row when there is no bus row state.
Target TargetOf(TrackViewContext* ctx, MixerChannel* bus) {
  Target t;
  BusRowsState* s = BusRows_State(ctx);
  if (!bus) {
    if (s && s->hitVideo) {
      t.video = true;
      return t;
    }
    const int row = s ? s->focusedRow : -1;
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
      t.video = true;
      return t;
    }
    bus = BusRows_BusForRow(ctx, row, TRUE);
  }
  // The video bus can also arrive as an ordinary channel. It is folded into the video form here,
  // so the functions below need to test only `video`.
  if (bus && bus->GetKind() == kMixerVideoBus) {
    t.video = true;
    return t;
  }
  t.bus = bus;
  t.context = BusRows_ContextForBus(ctx, bus);
  return t;
}

// The panes are laid out before anything is repainted, and the earlier hit result is marked stale
// because the rows may have moved under the pointer. The scroll is posted rather than sent, so it
// runs after the current command has finished; it comes back as a command that RunBusMenuCommand
// answers.
void Relayout(TrackViewContext* ctx) {
  TrackView_RelayoutPanes(ctx);
  TrackView_Invalidate(ctx, kBandsEverything);
  ctx->interaction |= kInteractHitStale;
  if (ctx->project) Project_SetChanged(ctx->project, kChangeRowHeights);
  if (ctx->window) PostMessageW(ctx->window, WM_COMMAND, CMD_BUS_ROWS_SCROLL_TO_FOCUS, 0);
}

// Minimise and maximise of a bus row or of the video bus row.
int MinimizeMaximize(TrackViewContext* ctx, const Target& t, UINT command) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s || (!t.context && !t.video)) return kNotHandled;
  QZPROJECT* project = ctx->project;
  // While fill mode is on a row counts as not minimized, whatever its flag says. Minimize in fill
  // mode therefore shrinks the row and leaves fill mode in one step, instead of expanding it.
  const bool minimized = (t.video ? Project_IsVideoBusHeaderMinimized(project) : t.context->minimized) && !s->fillMode;
  auto setMinimized = [&](bool on) {
    if (t.video) Project_SetVideoBusHeaderMinimized(project, on ? TRUE : FALSE);
    else t.context->minimized = t.context->minimizedOwn = on ? 1 : 0;
  };
  if (command == kBusPartMinimize) {
    setMinimized(!minimized);
    s->fillMode = FALSE;
  } else if (!s->fillMode) {
    // Maximize clears the minimized flag both on entering and on leaving fill mode, so a row that
    // was minimized before comes back at its normal height.
    setMinimized(false);
    s->fillMode = TRUE;
  } else {
    setMinimized(false);
    s->fillMode = FALSE;
  }
  Relayout(ctx);
  return kHandled;
}

// The video bus's bypass of its output effects and envelopes (the active
// context's flag): a switch of the session's view, counted by no undo step.
int ToggleVideoBusBypass(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  if (!project) return kNotHandled;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const HRESULT hr = Project_SetVideoBusBypassed(project, context, !Project_IsVideoBusBypassed(project, context));
  // A failure here shows no message box, unlike the routing commands; it is only answered as not
  // handled, and nothing is repainted.
  if (FAILED(hr)) return kNotHandled;
  Project_TouchIfUnmodified(project);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
  return kHandled;
}

// Mute of a bus (its automation value while the automation controls show, else
// the static mute), and exclusively: every other bus unmuted.
int ToggleMute(TrackViewContext* ctx, const Target& t, bool exclusive, bool staticMute) {
  if (t.video) {
    CAutomationInterface* automation = ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr;
    if (!automation || (!staticMute && !VideoBus_ControlsEnabled(ctx))) return kNotHandled;
    // The static mute goes to the trim parameter. Otherwise the variant follows what the header
    // shows, so the click changes the value the user is looking at. The exclusive flag plays no
    // part for the video bus.
    const int32_t type = staticMute ? kParamMuteTrim : EnvelopeType_SelectVariant(VideoBus_ShowsAutomation(ctx), kParamMute);
    automation->SetValueAtCursor(type, 0, 2, automation->GetValue(type, 0) != 0.0f ? 0.0f : 1.0f, TRUE);
    TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
    return kHandled;
  }
  CAutomationInterface* automation = t.context ? t.context->automation : nullptr;
  if (!automation || (!staticMute && !BusHeader_ControlsEnabled(t.context))) return kNotHandled;
  const int32_t type = staticMute ? kParamMuteTrim : EnvelopeType_SelectVariant(t.context->showAutomationControls, kParamMute);
  // Zero is unmuted and any other value counts as muted. A stored 1.0 gives on = false and writes
  // 0.0; a stored 0.0 writes 1.0.
  const bool on = automation->GetValue(type, 0) == 0.0f;
  automation->SetValueAtCursor(type, 0, kBusValueSource, on ? 1.0f : 0.0f, FALSE);
  // Only switching a mute on clears the others; switching it off leaves the other rows as they
  // are. No caller combines exclusive with the static mute.
  if (exclusive && on) {
    const int count = BusRows_Count(ctx, FALSE);
    for (int row = 0; row < count; ++row) {
      STrackViewBusContext* other = BusRows_ContextForRow(ctx, row, FALSE);
      if (!other || other == t.context || !other->automation) continue;
      // The variant is chosen again for each row, because one row may show its automation controls
      // while another does not. Rows already at zero get no write.
      const int32_t otherType = EnvelopeType_SelectVariant(other->showAutomationControls, kParamMute);
      if (other->automation->GetValue(otherType, 0) != 0.0f)
        other->automation->SetValueAtCursor(otherType, 0, kBusValueSource, 0.0f, FALSE);
    }
  }
  if (ctx->project) Project_SetChanged(ctx->project, QZCHANGE_MUTE_SOLO);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
  return kHandled;
}

// The video bus has no channel in its Target, so solo is not handled there. Exclusive works as for
// mute: other solos are cleared only when this one goes on. The walk uses the project's bus list,
// not the rows.
int ToggleSolo(TrackViewContext* ctx, MixerChannel* bus, bool exclusive) {
  if (!bus) return kNotHandled;
  const BOOL on = bus->GetSolo() ? FALSE : TRUE;
  Channel_SetSolo(bus, on, kCallerBusTrack);
  if (exclusive && on) {
    const tQZLIST* list = ctx->project ? Project_GetBusList(ctx->project) : nullptr;
    for (int32_t i = 0; list && i < list->count; ++i) {
      // Buses without solo are skipped, so only those whose state really changes go through
      // Channel_SetSolo.
      MixerChannel* other = *QzList_Item<MixerChannel*>(list, i);
      if (other && other != bus && other->GetSolo()) Channel_SetSolo(other, FALSE, kCallerBusTrack);
    }
  }
  if (ctx->project) Project_SetChanged(ctx->project, QZCHANGE_MUTE_SOLO);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
  return kHandled;
}

// The send on multipurpose slider n (a bus header has the one) moves to the
// other side of the bus's fader, in one undo step.
int ToggleSendPlacement(TrackViewContext* ctx, const Target& t, int slider) {
  const BusRowRecord* record = t.context ? BusRows_RecordOfContext(t.context) : nullptr;
  int32_t kind = 0, index = 0;
  // The slider's mode decides which send is meant; BusHeader_SendOfMode fills in kind and index
  // and fails when the slider shows something that is not a send. Slider numbers 1 to 3 are turned
  // down here.
  if (!t.bus || !record || slider != 0 || !BusHeader_SendOfMode(record->header.sliderMode, &kind, &index))
    return kNotHandled;
  const BOOL pre = Channel_GetSendPrePost(t.bus, kind, index) ? FALSE : TRUE;
  const HRESULT hr = Channel_SetSendPrePost(t.bus, kind, index, pre, kCallerBusTrack, TRUE);
  if (FAILED(hr)) return kNotHandled;
  if (ctx->project) Project_SetChanged(ctx->project, kChangeMixerRouting | kChangeBusLook);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
  return kHandled;
}

void ToggleAutomationShown(TrackViewContext* ctx, const Target& t) {
  // With the channels' automation controls switched off (metric 10796) the display is not switched.
  if (!g_enginePrefs.automationControlsEnabled) return;
  if (t.video) {
    // The video bus has no row context, so its display flag is kept in the project.
    if (ctx->project) ctx->project->videoBusRow.showAutomationControls = !ctx->project->videoBusRow.showAutomationControls;
  } else if (t.context) {
    // Every view of the bus follows: the mixer's strip shows the same controls.
    Bus_SetComponentsAutomationShown(ctx->project, t.bus, t.context->showAutomationControls ? FALSE : TRUE);
  }
  if (ctx->project) Project_SetChanged(ctx->project, kChangeBusLook);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
}

void SetAutomationMode(TrackViewContext* ctx, const Target& t, UINT command) {
  CAutomationInterface* automation = t.video ? (ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr)
                                             : (t.context ? t.context->automation : nullptr);
  if (!automation) return;
  // Off and read are automation states; touch and latch are both the write state, told apart by
  // the write mode. The modes come from subtracting command ids, so read must directly follow off,
  // and latch directly follow touch. Latch then becomes write mode 1, the value
  // VideoAutomationMenu tests for.
  if (command <= CMD_TRACK_VIEW_TRACK_AUTOMATION_READ) {
    automation->SetAutomationState(static_cast<int32_t>(command - CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF), TRUE);
  } else {
    automation->SetAutomationState(kAutomationWrite, TRUE);
    automation->SetWriteMode(static_cast<int32_t>(command - CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH), TRUE);
  }
  if (t.bus) Channel_NotifyOtherComponents(ctx->project, t.bus, kCallerBusTrack, 14);
  TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
}

// An envelope of the bus (or the video bus): added, shown, hidden or removed.
int ToggleEnvelope(TrackViewContext* ctx, const Target& t, int32_t key, int32_t flag) {
  QZPROJECT* project = ctx->project;
  HRESULT hr;
  // Fade to colour, motion blur and supersampling belong to the video bus alone, so these keys go
  // to the project's envelopes even if the target is another bus. Other keys need a row context,
  // since its envelope list is what gets changed.
  if (t.video || key == kKeyFadeToColour || key == kKeyMotionBlur || key == kKeySupersampling) {
    if (!project) return kNotHandled;
    hr = VideoBus_ToggleEnvelope(project, &project->envelopes, key, flag ? TRUE : FALSE);
  } else {
    if (!t.context) return kNotHandled;
    hr = Bus_ToggleEnvelope(project, t.bus, &t.context->envelopes, key, flag ? TRUE : FALSE);
  }
  // The repaint is requested before the result is tested, so the view is refreshed after a failure
  // as well, before the error box opens.
  TrackView_Invalidate(ctx, 0);
  TrackView_InvalidateAll(ctx, 1);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  return kHandled;
}

// Removes the selected buses that may go (never the master or the video bus).
int RemoveSelected(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  if (!project) return kNotHandled;
  // The buses are collected first, as kind and index, and removed afterwards: removing one while
  // walking the rows would change the rows being walked.
  std::vector<std::pair<int32_t, int32_t>> doomed;
  const int count = BusRows_Count(ctx, FALSE);
  for (int row = 0; row < count; ++row) {
    MixerChannel* bus = BusRows_BusForRow(ctx, row, FALSE);
    STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
    if (bus && context && context->selected && Channel_IsRemovable(bus)) doomed.emplace_back(bus->GetKind(), bus->GetIndex());
  }
  // Highest index first: removing a bus renumbers those after it.
  std::sort(doomed.begin(), doomed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  HRESULT hr = S_OK;
  // With indexes 2 and 5 selected, 5 goes first and 2 still names the same bus; the other way
  // round, the second bus would have moved to 4. The first failure ends the loop, and buses
  // removed before it are not put back here.
  for (const auto& [kind, index] : doomed) {
    hr = kind == kMixerSoftSynth ? Project_RemoveSoftSynth(project, index, TRUE) : Project_RemoveBus(project, index, kind, TRUE);
    if (FAILED(hr)) break;
  }
  // The layout is redone even after a failure, because some of the buses may already be gone.
  TrackView_RelayoutPanes(ctx);
  TrackView_InvalidateAll(ctx, 1);
  if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
  return FAILED(hr) ? hr : kHandled;
}

// Turns a routing id into an output target. "Off" is accepted for an input bus only. Other ids
// count from zero after it, and how the number is read depends on the kind of the channel being
// routed.
int Route(TrackViewContext* ctx, MixerChannel* bus, UINT command) {
  QZPROJECT* project = ctx->project;
  if (!project || !bus) return kNotHandled;
  const int32_t kind = bus->GetKind();
  uint32_t target = 0;
  if (command == kRoutingFirst) {
    if (kind != kMixerInputBus) return kNotHandled;
    target = static_cast<uint32_t>(-2);
  } else {
    // The third id after "off" gives 2. A bus or input bus stores it with the kMixerRouteToBus
    // bit, which marks the number as a bus; an FX send or soft synth takes the plain 2.
    const uint32_t t = command - kRoutingFirst - 1;
    if (kind == kMixerBus || kind == kMixerInputBus) target = t | kMixerRouteToBus;
    else if (kind == kMixerFxSend || kind == kMixerSoftSynth) target = t;
    else return kNotHandled;
  }
  // Choosing the output already in use counts as handled and makes no edit.
  if (target == static_cast<uint32_t>(Project_GetBusOutputAssignment(project, bus))) return kHandled;
  const HRESULT hr = Project_SetBusOutput(project, bus->GetIndex(), target, kind, 3, TRUE);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  TrackView_InvalidateAll(ctx, 1);
  return kHandled;
}

// Routes the bus to hardware output port `command - kRoutingPortFirst` (a
// stereo pair). Only the master, buses, input buses and the video bus go to
// ports; other kinds are left to the caller.
int RouteToPort(TrackViewContext* ctx, MixerChannel* bus, UINT command) {
  QZPROJECT* project = ctx->project;
  if (!project || !bus) return kNotHandled;
  const int32_t kind = bus->GetKind();
  if (kind != kMixerMaster && kind != kMixerBus && kind != kMixerVideoBus && kind != kMixerInputBus) return kNotHandled;
  const uint32_t port = command - kRoutingPortFirst;
  HRESULT hr = S_FALSE;
  // This path also needs the menu service to be installed; otherwise a surround master is routed
  // like any other bus. The test against the current port is left to the other branch, because
  // here the id is not a plain port number.
  if (kind == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround && TimelineBusMenus_Installed()) {
    // The 5.1 master's ids name a channel pair and a port.
    hr = TimelineBusMenus_ApplyOutputChoice(project, bus, command, kSurroundPairsMask);
  } else {
    if (port == static_cast<uint32_t>(Project_GetBusOutputAssignment(project, bus))) return kHandled;
    hr = Project_SetBusOutput(project, bus->GetIndex(), port, kind, kStereoPairMask, TRUE);
  }
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  TrackView_InvalidateAll(ctx, 1);
  return kHandled;
}

// The input port menu's commands on an input bus: none, a stereo pair, or
// the left or right channel of a pair.
int RouteInput(TrackViewContext* ctx, MixerChannel* bus, UINT command) {
  QZPROJECT* project = ctx->project;
  if (!project || !bus || bus->GetKind() != kMixerInputBus) return kNotHandled;
  int32_t mode = 0;
  const int32_t current = Project_GetChannelInputPort(project, bus, nullptr, &mode);
  // The "none" command lies in neither range below, so it keeps this default port and is dealt
  // with after them.
  int32_t port = kNoInputPort, wanted = kInputStereo;
  if (command >= CMD_BUS_INPUT_STEREO_FIRST && command <= CMD_BUS_INPUT_STEREO_LAST) {
    port = static_cast<int32_t>(command - CMD_BUS_INPUT_STEREO_FIRST);
  } else if (command >= CMD_BUS_INPUT_MONO_FIRST && command <= CMD_BUS_INPUT_MONO_LAST) {
    // Mono ids run left, right, left, right over the ports: n = 4 is the left channel of port 2, n
    // = 5 its right channel.
    const int32_t n = static_cast<int32_t>(command - CMD_BUS_INPUT_MONO_FIRST);
    port = n / 2;
    wanted = n % 2 ? kInputRight : kInputLeft;
  }
  // Without a port the mode does not matter: "none" keeps the stored one.
  if (port == kNoInputPort) {
    // A negative current port means none is assigned, so asking for none again is already done.
    // Otherwise the stored mode is passed back, with stereo in place of one outside the valid
    // range.
    if (current < 0) return kHandled;
    wanted = mode >= kInputLeft && mode <= kInputStereo ? mode : kInputStereo;
  } else if (port == current && wanted == mode) {
    // Port and mode must both match, since the left and right channels of one pair share the same
    // port number.
    return kHandled;
  }
  const HRESULT hr = Project_SetBusInputPort(project, bus->GetIndex(), port, kMixerInputBus, wanted, TRUE);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  TrackView_InvalidateAll(ctx, 1);
  return kHandled;
}

// A soft synth's sub-buses: one output's inserted or removed, or all of them.
// Other channels leave the commands to the caller.
int SubBusCommand(TrackViewContext* ctx, MixerChannel* synth, UINT command) {
  QZPROJECT* project = ctx->project;
  if (!project || !synth || synth->GetKind() != kMixerSoftSynth) return kNotHandled;
  // The two "all" commands are tested first; every other id is taken as an output number counted
  // from CMD_MIXER_SUBBUS_FIRST, so callers must pass only ids from that range.
  HRESULT hr;
  if (command == CMD_MIXER_SUBBUS_INSERT_ALL) hr = SoftSynth_AddChannelOutputBusses(project, synth);
  else if (command == CMD_MIXER_SUBBUS_REMOVE_ALL) hr = SoftSynth_RemoveChannelOutputBusses(project, synth);
  else hr = SoftSynth_ToggleChannelOutputBus(project, synth, static_cast<int32_t>(command - CMD_MIXER_SUBBUS_FIRST));
  // The channel list changed: the rows follow it.
  TrackView_RelayoutPanes(ctx);
  TrackView_InvalidateAll(ctx, 1);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  return kHandled;
}

int ShowBusFx(TrackViewContext* ctx, const Target& t) {
  BusRowRecord* record = BusRows_RecordOfContext(t.context);
  if (!t.bus || !record || !ctx->window) return kNotHandled;
  // A copy is converted, which leaves the record's own rectangle in client coordinates.
  // MapWindowPoints handles the RECT as two points, hence the count of 2.
  RECT screen = record->header.fx;
  MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  FxView_ShowBusFx(t.bus, &screen, 0, 1, 0, -1);
  return kHandled;
}

// The mixer window comes up (a mixer open behind other windows comes forward),
// the frame's way for a key.
int ShowMixer(TrackViewContext* ctx) {
  // When the timeline window is itself the top-level window there is no frame to ask, and sending
  // the command would only bring it back to the same window.
  HWND frame = ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  if (!frame || frame == ctx->window) return kNotHandled;
  // A 1 in the high word of WM_COMMAND's wParam is how Windows marks a command that came from an
  // accelerator key.
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(CMD_VIEW_MIXER, 1), 0);
  return kHandled;
}

int ShowVideoOutputFx(TrackViewContext* ctx) {
  if (!ctx->project) return kNotHandled;
  VideoFxTarget target{kVideoFxOutputChain, ctx->project, 0};
  VideoFxWindow_OpenTarget(&target, ctx->cursor);
  return kNotHandled;
}

// The video bus's automation settings at its automation button.
void VideoAutomationMenu(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  CAutomationInterface* automation = ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr;
  if (!s || !automation || !ctx->window) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING | (VideoBus_ShowsAutomation(ctx) ? MF_CHECKED : 0), CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS,
              QzGetString(nullptr, kIdsShowAutomation));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const UINT commands[4] = {CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, CMD_TRACK_VIEW_TRACK_AUTOMATION_READ,
                            CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH, CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH};
  for (int i = 0; i < 4; ++i) AppendMenuW(menu, MF_STRING, commands[i], QzGetString(nullptr, kIdsAutomationModes[i]));
  const int32_t mode = automation->GetAutomationMode();
  // The write state splits into latch for write mode 1 and touch for the rest. A state that is
  // neither read nor write is shown as off, so one radio mark is set in each case.
  const UINT mark = mode == kAutomationRead ? commands[1] : mode == kAutomationWrite ? commands[automation->GetWriteMode() == 1 ? 3 : 2] : commands[0];
  CheckMenuRadioItem(menu, commands[0], commands[3], mark, MF_BYCOMMAND);
  POINT at = {s->video.automationButton.left + 5, s->video.automationButton.bottom + 1};
  ClientToScreen(ctx->window, &at);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command, so the choice
  // can be applied here. It is 0 when the menu is dismissed, and then nothing changes.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  // The target is built by hand, so the choice reaches the video bus whichever row has the focus.
  const Target video{nullptr, nullptr, true};
  if (chosen == CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS) ToggleAutomationShown(ctx, video);
  else if (chosen) SetAutomationMode(ctx, video, chosen);
}

}  // namespace

// Returns 0 only when a new colour was stored, and 1 for a missing argument or a colour equal to
// the stored one. ShowBusFadeColour relies on this to skip its notifications.
int VideoBus_SetFadeColor(QZPROJECT* project, int which, const float colour[4]) {
  if (!project || !colour) return 1;
  const int index = Project_GetActiveVideoContext(project, FALSE);
  float stored[4] = {};
  Project_GetVideoContextFormat(project, index, which, stored);
  // An equal colour leaves before the prerendered video is invalidated, so repeating a colour in
  // the dialog does not throw rendered files away.
  if (std::memcmp(stored, colour, sizeof stored) == 0) return 1;
  Project_BumpFormatGeneration(project, 1);
  PrerenderedVideo_Invalidate(project, nullptr, 0);
  Project_SetVideoContextQuad(project, index, which, colour);
  // The engine fades the output to the video bus track's colours: they follow.
  if (QZTRACK* bus = Project_GetVideoBusTrack(project)) {
    // The top colour (3) goes to entry 1 of the track and any other value to entry 2, so `which`
    // must be one of the two fade constants. The revision is bumped after the copy.
    QZCOLOR4& kept = bus->video.colors[which == kFadeTop ? kBusTrackTopFade : kBusTrackBottomFade];
    std::memcpy(kept.c, colour, sizeof kept.c);
    Revision_Bump(bus->video.videoRevision);
  }
  return 0;
}

namespace {

// The output's fade colour being edited: each colour tried in the dialog is
// set at once, and the preview and the timeline are told.
struct BusFadeColourEdit {
  // Lives on the stack of VideoBus_PickFadeColor and reaches the callback as a plain pointer, so
  // it is valid only while the dialog call runs.
  TrackViewContext* ctx;
  int which;
};
void ShowBusFadeColour(void* context, const float colour[4]) {
  const auto* edit = static_cast<const BusFadeColourEdit*>(context);
  if (VideoBus_SetFadeColor(edit->ctx->project, edit->which, colour) != 0) return;
  Project_SetChanged(edit->ctx->project, kChangeVideoColours);
  if (edit->ctx->window) TrackView_InvalidateAll(edit->ctx, 0);
}

}  // namespace

// One undo step opened before the dialog and closed after it, marked only
// when OK leaves another colour than the one the dialog started with;
// Cancel gives the start colour back.
HRESULT VideoBus_PickFadeColor(TrackViewContext* ctx, int which) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return E_POINTER;
  const int index = Project_GetActiveVideoContext(project, FALSE);
  // `before` stays untouched for Cancel and for the final comparison; `colour` is the copy the
  // dialog edits.
  float before[4] = {}, colour[4] = {};
  Project_GetVideoContextFormat(project, index, which, before);
  std::memcpy(colour, before, sizeof colour);
  // Recording has to come before the dialog, because each colour tried is written to the project
  // at once; recorded later, the undo step would hold a tried colour as the old one. Both places
  // that keep the colour are recorded: the video contexts and the video bus track.
  UndoBegin(project, kUndoOpFadeColours, nullptr);
  UndoRecordProjectPart(project, kUndoPartVideoContexts, FALSE);
  if (QZTRACK* bus = Project_GetVideoBusTrack(project)) UndoRecordTrack(project, bus, kUndoKindVideoTrackData, 0);
  HRESULT hr = S_FALSE;
  BusFadeColourEdit edit{ctx, which};
  const UINT caption = which == kFadeTop ? kIdsFadeTopTitle : kIdsFadeBottomTitle;
  const BOOL ok = TrackHeader_PickFadeColour(ctx->window, colour, caption, ShowBusFadeColour, &edit);
  if (!ok) std::memcpy(colour, before, sizeof colour);
  // After Cancel this puts the start colour back over the last one tried. After OK the colour is
  // often stored already, and the call then changes nothing.
  VideoBus_SetFadeColor(project, which, colour);
  if (ok) {
    // The stored colour is read back, because OK can follow a return to the start colour. Red,
    // then blue, then red and OK leaves the step unmarked and gives S_FALSE, as Cancel does; S_OK
    // means the colour really changed.
    float now[4] = {};
    Project_GetVideoContextFormat(project, index, which, now);
    if (std::memcmp(now, before, sizeof now) != 0) {
      UndoMarkModified(project);
      hr = S_OK;
    }
  }
  UndoEnd(project, FALSE);
  Project_SetChanged(project, kChangeVideoColours);
  return hr;
}

namespace {

// The FX automation chooser over the bus's chain and its row's envelopes.
int ChooseFxAutomation(TrackViewContext* ctx, const Target& t) {
  if (!t.bus || !t.context) return kNotHandled;
  const HRESULT hr = FxView_ShowBusFxAutomationChooser(ctx->window, t.bus, &t.context->envelopes, 0);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
    return hr;
  }
  // Applied: the envelopes and lanes the row shows may have changed.
  if (hr == S_OK) TrackView_InvalidateAll(ctx, 1);
  return kHandled;
}

}  // namespace

namespace {

// A click on a part of a bus header (with the commands that do the same).
std::optional<int> RunHeaderPart(TrackViewContext* ctx, const Target& t, UINT command, bool ctrl) {
  QZPROJECT* project = ctx->project;
  // Cases that answer kNotHandled still claim the command, so the later dispatchers do not see it;
  // only ids missing from this switch reach them.
  switch (command) {
    case kBusPartMinimize:
    case kBusPartMaximize: return MinimizeMaximize(ctx, t, command);
    case kBusPartKeyframeToggle:
      if (t.video) Project_SetOutputFXRowsExpanded(project, !Project_AreOutputFXRowsShown(project));
      else if (t.context) t.context->SetKeyframeRowsExpanded(t.context->keyframeRowsExpanded ? FALSE : TRUE);
      else return kNotHandled;
      Relayout(ctx);
      return kNotHandled;
    case kBusPartName:
    case CMD_TRACK_VIEW_TRACK_RENAME:
      if (!t.context) return kNotHandled;
      BusHeader_RenameInPlace(ctx, t.context);
      return kHandled;
    // Ctrl held during the click makes solo or mute exclusive.
    case kBusPartSolo: return ToggleSolo(ctx, t.bus, ctrl);
    case kBusPartMute: return ToggleMute(ctx, t, ctrl, false);
    case kBusPartBypass: return t.video ? ToggleVideoBusBypass(ctx) : kNotHandled;
    case kBusPartOutput:
      if (!t.context) return kNotHandled;
      BusHeader_ShowOutputMenu(ctx, t.context);
      // Reported after the menu closes whatever was chosen, since the menu call's result is not
      // looked at.
      if (project) Project_SetChanged(project, QZCHANGE_BUSES);
      return kHandled;
    case kBusPartInput:
      if (!t.context) return kNotHandled;
      BusHeader_ShowInputMenu(ctx, t.context);
      if (project) Project_SetChanged(project, QZCHANGE_BUSES);
      return kHandled;
    case kBusPartIcon:
      // The bus icon: an FX send's effects, the mixer for every other bus.
      if (!t.bus) return kNotHandled;
      if (t.bus->GetKind() == kMixerFxSend) return ShowBusFx(ctx, t);
      return ShowMixer(ctx);
    case kBusPartFx:
      if (t.video) return ShowVideoOutputFx(ctx);
      return ShowBusFx(ctx, t);
    case kBusPartVolumeText:
    case kBusPartVolumeText2: {
      // Typing a volume; the second box (when shown) is the second channel.
      BusRowRecord* record = t.context ? BusRows_RecordOfContext(t.context) : nullptr;
      if (!record) return kNotHandled;
      const bool second = command == kBusPartVolumeText2;
      const RECT box = second ? record->header.volumeText2 : record->header.volumeText;
      // An empty rectangle means this box is not on the header, for instance the second one when
      // there is only one volume, so there is nowhere to place the edit field.
      if (box.right <= box.left || box.bottom <= box.top) return kNotHandled;
      // The value box holds the value alone.
      const HRESULT hr = BusControl_EditValueInPlace(ctx, t.context, kBusControlVolume, second ? 1 : 0, &box, TRUE);
      return FAILED(hr) ? hr : kNotHandled;
    }
    case kBusPartSliderLabel:
    case kBusPartSliderLabel + 1:
    case kBusPartSliderLabel + 2:
    case kBusPartSliderLabel + 3: {
      // Typing the send level of the multipurpose slider into its label.
      BusRowRecord* record = t.context ? BusRows_RecordOfContext(t.context) : nullptr;
      // All four label ids are claimed, but a bus header has only the first slider, so the other
      // three end here.
      if (!record || command != kBusPartSliderLabel) return kNotHandled;
      const HRESULT hr = BusControl_EditValueInPlace(ctx, t.context, record->header.sliderMode, 0,
                                                     &record->header.sliderLabel, TRUE);
      return FAILED(hr) ? hr : kNotHandled;
    }
    case kBusPartPanControl: {
      if (!t.bus || !t.context) return kNotHandled;
      const BusRowRecord* record = BusRows_RecordOfContext(t.context);
      // Without a row record the panner gets no anchor rectangle, instead of an empty one.
      const RECT anchor = record ? record->header.panControl : RECT{};
      const HRESULT hr = TimelinePanner_OpenBus(t.bus, ctx->window, record ? &anchor : nullptr,
                                                t.context->showAutomationControls ? TRUE : FALSE);
      if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, kErrorBoxFlags, 0, hr, nullptr, 0);
      return FAILED(hr) ? hr : kHandled;
    }
    case kBusPartSendPlacement:
    case kBusPartSendPlacement + 1:
    case kBusPartSendPlacement + 2:
    // The distance from the first id is the slider number that ToggleSendPlacement checks.
    case kBusPartSendPlacement + 3: return ToggleSendPlacement(ctx, t, static_cast<int>(command - kBusPartSendPlacement));
    case kBusPartFxPlacement:
      if (!t.bus) return kNotHandled;
      Bus_ToggleFxChainPosition(project, t.bus, 1);
      TrackView_Invalidate(ctx, kBandTrackList);
      return kNotHandled;
    case kBusPartAutomation:
      if (t.video) {
        VideoAutomationMenu(ctx);
        return kNotHandled;
      }
      if (!t.context) return kNotHandled;
      ToggleAutomationShown(ctx, t);
      return kNotHandled;
    default: break;
  }
  return std::nullopt;
}

// The bus rows' menu and key commands.
std::optional<int> RunBusMenuCommand(TrackViewContext* ctx, const Target& t, UINT command) {
  QZPROJECT* project = ctx->project;
  switch (command) {
    case CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE:
      return ToggleSolo(ctx, t.bus, command == CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE);
    case CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE:
    case CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE:
      return ToggleMute(ctx, t, command == CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE, false);
    case CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE: return ToggleMute(ctx, t, false, true);
    case CMD_MIXER_SUBBUS_INSERT_ALL:
    case CMD_MIXER_SUBBUS_REMOVE_ALL: return SubBusCommand(ctx, t.bus, command);
    case CMD_BUS_SEND_FX:
      if (!t.bus || t.bus->GetKind() != kMixerFxSend) return kNotHandled;
      return ShowBusFx(ctx, t);
    case CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS:
      ToggleAutomationShown(ctx, t);
      return kNotHandled;
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_READ:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH:
    case CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH:
      SetAutomationMode(ctx, t, command);
      return kNotHandled;
    case CMD_BUS_HIDE_IN_MIXER:
      // The bus (with the other selected buses and tracks when it is selected)
      // leaves the mixer, or comes back to it. Answered as handled: passed on
      // to the timeline, the command would toggle the focused row again.
      if (!t.context || !project) return kNotHandled;
      Bus_SetHiddenInMixer(project, t.bus, t.context->hiddenInMixer ? FALSE : TRUE);
      TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows);
      return kHandled;
    case CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION: return ChooseFxAutomation(ctx, t);
    case CMD_EDIT_DELETE:
    // Delete works on the selected rows, not on the row the command was resolved to.
    case CMD_TOOLS_AUDIO_REMOVE_FX: return RemoveSelected(ctx);
    case CMD_TRACK_FADE_COLOUR_TOP: VideoBus_PickFadeColor(ctx, kFadeTop); return kNotHandled;
    case CMD_TRACK_FADE_COLOUR_BOTTOM: VideoBus_PickFadeColor(ctx, kFadeBottom); return kNotHandled;
    case CMD_BUS_ROWS_SCROLL_TO_FOCUS: {
      const BusRowsState* s = BusRows_State(ctx);
      // This is the end of the scroll posted by Relayout. The focus is read now, when the message
      // arrives, so a focus moved in the meantime is the one followed.
      if (s && s->focusedRow >= 0) TrackView_ScrollBusRowIntoView(ctx, s->focusedRow);
      return kNotHandled;
    }
    case CMD_TRACK_VERTICAL_METERS:
    case CMD_TRACK_SHOW_OUTPUT_METERS:
      if (TrackListState* state = TrackList_GetState(ctx)) {
        // These preferences are global, not per track. The relayout flag is set before the repaint
        // so that the list makes room for the changed meters. Without a track list nothing is
        // switched, yet the command still counts as handled.
        if (command == CMD_TRACK_SHOW_OUTPUT_METERS) g_appPrefs.trackMeters.outputShown = !g_appPrefs.trackMeters.outputShown;
        else g_appPrefs.trackMeters.outputHorizontal = !g_appPrefs.trackMeters.outputHorizontal;
        state->flags |= kListRelayout;
        TrackView_InvalidateAll(ctx, 1);
      }
      return kHandled;
    default: break;
  }
  return std::nullopt;
}

// The commands of a range: the multipurpose slider's target, pan laws,
// sub-buses and routing.
std::optional<int> RunRangeCommand(TrackViewContext* ctx, const Target& t, UINT command) {
  QZPROJECT* project = ctx->project;
  // The multipurpose slider's target.
  if (command >= CMD_TRACK_MULTIPURPOSE_FIRST && command <= CMD_TRACK_MULTIPURPOSE_FIRST + kMaxSliderMode) {
    // The distance from the first id is the slider mode, from 0 up to and including
    // kMaxSliderMode.
    const int32_t mode = static_cast<int32_t>(command - CMD_TRACK_MULTIPURPOSE_FIRST);
    if (t.video) VideoBusHeader_SelectMultiParam(ctx, mode);
    else if (t.context) BusHeader_SetSliderMode(ctx, t.context, mode);
    else return kNotHandled;
    if (project) Project_SetChanged(project, kChangeBusLook);
    return kNotHandled;
  }
  if (command >= CMD_TRACK_PAN_LAW_FIRST && command <= CMD_TRACK_PAN_LAW_LAST) {
    if (!t.bus) return kNotHandled;
    // The pan law is passed as the command id itself, not as an offset into the range.
    Bus_SetPanMode(t.bus, static_cast<int32_t>(command));
    return kHandled;
  }
  if (command >= CMD_MIXER_SUBBUS_FIRST && command < CMD_MIXER_SUBBUS_LAST) return SubBusCommand(ctx, t.bus, command);
  if (command >= kRoutingFirst && command <= kRoutingBusLast) return Route(ctx, t.bus, command);
  if (command >= CMD_BUS_INPUT_NONE && command <= CMD_BUS_INPUT_MONO_LAST) return RouteInput(ctx, t.bus, command);
  // A video target carries no channel, so the video bus is fetched from the project here;
  // RouteToPort accepts its kind, while Route and RouteInput do not.
  if (command >= kRoutingPortFirst && command <= kRoutingPortLast) return RouteToPort(ctx, t.video && project ? Project_GetVideoBus(project) : t.bus, command);
  return std::nullopt;
}

// The envelope commands: adding, showing, hiding and cycling a bus's envelopes.
int RunEnvelopeCommand(TrackViewContext* ctx, const Target& t, UINT command, int32_t flag, MixerChannel* bus) {
  QZPROJECT* project = ctx->project;
  switch (command) {
    case CMD_INSERT_ENVELOPE_TRACK_VOLUME: return t.video ? kNotHandled : ToggleEnvelope(ctx, t, kEnvVolume, flag);
    case CMD_INSERT_ENVELOPE_TRACK_PAN:
      // Pan is refused for the video bus and for the master in surround mode; a stereo master
      // still gets its pan envelope.
      if (t.video || (t.bus && t.bus->GetKind() == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround))
        return kNotHandled;
      return ToggleEnvelope(ctx, t, kEnvPan, flag);
    case CMD_INSERT_ENVELOPE_TRACK_MUTE: return t.video ? kNotHandled : ToggleEnvelope(ctx, t, kEnvMute, flag);
    // The video bus's own envelopes get a video target built here, so these commands work
    // whichever row was resolved.
    case CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR: return ToggleEnvelope(ctx, Target{nullptr, nullptr, true}, kKeyFadeToColour, flag);
    case CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT: return ToggleEnvelope(ctx, Target{nullptr, nullptr, true}, kKeyMotionBlur, flag);
    case CMD_INSERT_ENVELOPE_VIDEO_SUPERSAMPLING:
      return ToggleEnvelope(ctx, Target{nullptr, nullptr, true}, kKeySupersampling, flag);
    case CMD_INSERT_ENVELOPE_VIDEO_MUTE:
      // This tests the bus the caller passed, not the resolved one. With no bus passed, the video
      // mute envelope is toggled even while another bus row has the focus.
      if (bus) return kNotHandled;
      return ToggleEnvelope(ctx, Target{nullptr, nullptr, true}, kEnvMute, flag);
    case CMD_TRACK_FX_SHOW_ALL_ENVELOPES:
    case CMD_TRACK_FX_HIDE_ALL_ENVELOPES: {
      EnvelopeList* list = t.video ? (project ? &project->envelopes : nullptr) : (t.context ? &t.context->envelopes : nullptr);
      if (!list) return kNotHandled;
      // The shown lane is a number with two special values: -1 shows all envelopes and -2 hides
      // them.
      EnvelopeList_SetShownLane(list, command == CMD_TRACK_FX_SHOW_ALL_ENVELOPES ? -1 : -2);
      TrackView_Invalidate(ctx, kBandTrackList);
      return kHandled;
    }
    case CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE:
    case CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE: {
      EnvelopeList* list = t.video ? (project ? &project->envelopes : nullptr) : (t.context ? &t.context->envelopes : nullptr);
      if (!list) return kNotHandled;
      EnvelopeList_CycleShownFxLane(list, command == CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE ? TRUE : FALSE);
      TrackView_Invalidate(ctx, kBandTrackList);
      return kHandled;
    }
    default: break;
  }
  // The first id of this range is not a send, so numbering starts one later:
  // CMD_INSERT_ENVELOPE_BUS_FIRST + 2 is send 1 and gives key 4.
  if (command > CMD_INSERT_ENVELOPE_BUS_FIRST && command <= CMD_INSERT_ENVELOPE_BUS_LAST)
    return t.context ? ToggleEnvelope(ctx, t, kKeyBusSendFirst + static_cast<int32_t>(command - CMD_INSERT_ENVELOPE_BUS_FIRST - 1), flag)
                     : kNotHandled;
  // Here the first id is already a send: it gives key 64, and the next one 65.
  if (command >= CMD_INSERT_ENVELOPE_FX_SEND_FIRST && command <= CMD_INSERT_ENVELOPE_FX_SEND_LAST)
    return t.context ? ToggleEnvelope(ctx, t, kKeyFxSendFirst + static_cast<int32_t>(command - CMD_INSERT_ENVELOPE_FX_SEND_FIRST), flag)
                     : kNotHandled;
  if (command >= CMD_TRACK_FX_LANE_FIRST && command < CMD_TRACK_FX_SHOW_ALL_ENVELOPES) {
    EnvelopeList* list = t.video ? (project ? &project->envelopes : nullptr) : (t.context ? &t.context->envelopes : nullptr);
    if (!list) return kNotHandled;
    // Single effect lanes are numbered from 301, so the fifth id of the range shows lane 305.
    EnvelopeList_SetShownLane(list, static_cast<int32_t>(command - CMD_TRACK_FX_LANE_FIRST) + 301);
    TrackView_Invalidate(ctx, kBandTrackList);
    return kHandled;
  }
  return kNotHandled;
}

}  // namespace

// The target is resolved once and shared, so all dispatchers see the same row even if the focus
// changes meanwhile. The envelope dispatcher comes last and always gives an answer; it also gets
// the caller's own `bus`, which the video mute envelope needs.
int BusCommand_Execute(TrackViewContext* ctx, TrackViewPane*, UINT command, int32_t flag, MixerChannel* bus) {
  if (!ctx) return kNotHandled;
  const Target t = TargetOf(ctx, bus);
  // GetKeyState gives the key as it was for the message being processed, so a Ctrl released just
  // after the click still counts.
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (const std::optional<int> done = RunHeaderPart(ctx, t, command, ctrl)) return *done;
  if (const std::optional<int> done = RunBusMenuCommand(ctx, t, command)) return *done;
  if (const std::optional<int> done = RunRangeCommand(ctx, t, command)) return *done;
  return RunEnvelopeCommand(ctx, t, command, flag, bus);
}
