/*
 * Changes a track's output, resets record inputs that went away, and picks which control the
 * multipurpose slider shows. The slider's choice lives in the track list state, one value for
 * audio headers and one for the others, so a change affects the headers of that kind together. The
 * menu and the send envelope side both pass a command id to TrackHeader_ChooseMultipurpose, which
 * checks it against the project's current sends and buses before storing it. After buses or sends
 * are removed, TrackView_KeepChoiceValid pulls a stale audio choice back into range.
 */
#include "timeline/headers/trackrouting.h"

#include <algorithm>

#include "kernel/vocabulary/changecodes.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr int kTrackRoutingMenuTextChars = 160;
// Caps on menu entries only; TrackHeader_ChooseMultipurpose checks against the full counts, so a
// higher send can still be chosen through SendSlider.
constexpr int32_t kMenuFxSends = 32;
constexpr int32_t kMenuBuses = 26;

// Marks layout and hit testing stale before asking for the repaint. A missing list state or window
// is tolerated, but ctx itself must not be null.
void Changed(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

// True only for an audio track on output 0 while the master is in surround mode; false without a
// project or audio properties.
bool RoutedToSurroundMaster(const QZPROJECT* project, const QZTRACK* track) {
  const QZAUDIOPROPS* props = project ? project->audioProps : nullptr;
  return props && props->masterBusMode == kMasterModeSurround && track->type == QZTRACK_AUDIO &&
         track->audio.outputSelection == 0;
}

// Writes the audio choice only. Storing the same value again costs no relayout, which the Adjust
// functions rely on.
void SetChoice(TrackViewContext* ctx, int32_t choice) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  if (state->audioParameter != choice) {
    state->audioParameter = choice;
    Changed(ctx);
  }
}

void AppendChoice(HMENU menu, const QZTRACK* track, int32_t type) {
  // The joined text has room for two full buffers, the space between them and the terminator.
  wchar_t label[kTrackRoutingMenuTextChars], value[kTrackRoutingMenuTextChars], text[kTrackRoutingMenuTextChars * 2 + 2];
  TrackControl_FormatLabel(type, TRUE, label, kTrackRoutingMenuTextChars, track);
  TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), type, FALSE, value, kTrackRoutingMenuTextChars);
  wsprintfW(text, L"%s %s", label, value);
  AppendMenuW(menu, MF_STRING, kCmdMultipurposeBase + static_cast<UINT>(type), text);
}

}  // namespace

HRESULT TrackView_SetTrackOutput(TrackViewContext* ctx, QZTRACK* track, int32_t output) {
  if (!ctx || !track || track->type != QZTRACK_AUDIO) return E_INVALIDARG;
  if (track->audio.outputSelection == output) return S_FALSE;
  QZPROJECT* project = ctx->project;
  // Taken before the output is overwritten, since the test reads the track's current output. In
  // surround mode, going from 0 to 2 gives true then false and converts the pan; going from 2 to 3
  // gives false twice and leaves it alone.
  const bool before = RoutedToSurroundMaster(project, track);
  track->audio.outputSelection = output;
  const bool after = RoutedToSurroundMaster(project, track);
  if (project && before != after) {
    // Pan envelopes change their kind with the surround master.
    Project_ConvertPanToSurround(project);
    if (!after) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  }
  Changed(ctx);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskOutput, track);
  return S_OK;
}

HRESULT TrackView_OnInputRemoved(TrackViewContext* ctx, int32_t device, int32_t kind, BOOL record) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !project->tracks) return E_UNEXPECTED;
  bool any = false;
  {
    // The lock covers the scan and the edits; it is released before the undo mark and the repaint
    // below.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (int i = 0; i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      // Device and kind must both match, as the same device number can occur under another kind.
      if (track->type != QZTRACK_AUDIO || track->audio.recordInputKind != kind || track->audio.recordInput != device)
        continue;
      // Must precede the assignments, so that the undo record holds the old input.
      if (record) UndoRecordTrack(project, track, kUndoKindTrackSettings, 0);
      // The channel mode stays.
      track->audio.recordInput = kDefaultRecordInput;
      track->audio.recordInputKind = kRecordInputDevice;
      any = true;
    }
  }
  if (!any) return S_FALSE;
  if (record) UndoMarkModified(project);
  Changed(ctx);
  return S_OK;
}

void TrackView_AdjustBusChoice(TrackViewContext* ctx, int32_t c) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  const int32_t choice = state->audioParameter;
  // Relies on the bus send range lying directly below the effect send range in the control
  // numbering.
  if (choice < kControlBusSend || choice >= kControlFxSend) return;  // no bus send
  // With 3 buses c is 4, so the last valid offset is 2: offset 5 becomes 2, and offset 2 is stored
  // unchanged. With no buses c is 1 and the choice falls back to pan.
  if (choice - kControlBusSend >= c - 2) SetChoice(ctx, c <= 1 ? kControlPan : kControlBusSend + c - 2);
}

void TrackView_AdjustEffectSendChoice(TrackViewContext* ctx, int32_t m) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  const int32_t choice = state->audioParameter;
  if (choice < kControlFxSend || choice >= kControlBusSendPan) return;  // no effect send
  // With m = 2, offset 3 becomes 1, the last remaining send; with m = 0 the choice becomes pan.
  if (choice - kControlFxSend >= m) SetChoice(ctx, m <= 0 ? kControlPan : kControlFxSend + m - 1);
}

void TrackView_KeepChoiceValid(TrackViewContext* ctx) {
  if (!ctx || !ctx->project) return;
  TrackView_AdjustBusChoice(ctx, Project_GetBusCount(ctx->project) + 1);
  TrackView_AdjustEffectSendChoice(ctx, Project_GetFxSendCount(ctx->project));
}

// The caller owns the returned menu and must destroy it.
HMENU TrackHeader_CreateMultipurposeMenu(TrackViewContext* ctx, const QZTRACK* track, BOOL withPan) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state || !track) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  int32_t current = 0;
  if (track->type == QZTRACK_AUDIO) {
    if (withPan) AppendChoice(menu, track, kControlPan);
    const int32_t sends = std::min(Project_GetFxSendCount(ctx->project), kMenuFxSends);
    for (int32_t i = 0; i < sends; ++i) AppendChoice(menu, track, kControlFxSend + i);
    const int32_t buses = std::min(Project_GetBusCount(ctx->project), kMenuBuses);
    for (int32_t i = 0; i < buses; ++i) AppendChoice(menu, track, kControlBusSend + i);
    current = state->audioParameter;
  } else {
    AppendChoice(menu, track, kControlFadeToColour);
    current = state->videoParameter;
  }
  // Happens for an audio track when pan is left out and the project has no sends or buses.
  if (GetMenuItemCount(menu) == 0) {
    DestroyMenu(menu);
    return nullptr;
  }
  // Item ids are the base plus the control type, so the current choice maps straight to its item.
  CheckMenuRadioItem(menu, kCmdMultipurposeBase, kCmdMultipurposeLast, kCmdMultipurposeBase + current,
                     MF_BYCOMMAND);
  return menu;
}

HRESULT TrackHeader_ChooseMultipurpose(TrackViewContext* ctx, const QZTRACK* track, UINT command) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !track || command < kCmdMultipurposeBase || command > kCmdMultipurposeLast) return E_INVALIDARG;
  const int32_t type = static_cast<int32_t>(command - kCmdMultipurposeBase);
  if (track->type == QZTRACK_AUDIO) {
    // Checked again here because the command may come from SendSlider rather than from a menu
    // built on the current counts.
    const bool valid = type == kControlPan ||
                       (type >= kControlFxSend && type < kControlFxSend + Project_GetFxSendCount(ctx->project)) ||
                       (type >= kControlBusSend && type < kControlBusSend + Project_GetBusCount(ctx->project));
    if (!valid) return E_INVALIDARG;
    SetChoice(ctx, type);
  } else {
    if (type != kControlFadeToColour) return E_INVALIDARG;
    state->videoParameter = type;
    Changed(ctx);
  }
  return S_OK;
}

// Returns 1 when no menu could be shown, and 0 once it was, even if the user dismissed it.
LRESULT TrackHeader_ShowMultipurposeMenu(TrackViewContext* ctx, QZTRACK* track) {
  if (!ctx || !ctx->window || !track) return 1;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  if (!header) return 1;
  HMENU menu = TrackHeader_CreateMultipurposeMenu(ctx, track, TRUE);
  if (!menu) return 1;
  // Under the mode button, or under the value box where the row has none.
  const RECT& under = header->sliderMode.left < header->sliderMode.right ? header->sliderMode : header->label2;
  POINT at = {under.left + 5, under.bottom + 1};
  // TrackPopupMenu expects screen coordinates, while the header layout is in client coordinates.
  ClientToScreen(ctx->window, &at);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  // TPM_RETURNCMD hands back the item id instead of posting a command; 0 means nothing was picked.
  if (chosen) TrackHeader_ChooseMultipurpose(ctx, track, chosen);
  return 0;
}

namespace {

// The multipurpose slider's side of adding a send envelope.
class SendSlider final : public IEnvelopeSendSlider {
 public:
  // The index counts from 0. One beyond the project's sends or buses yields E_INVALIDARG and
  // leaves the slider as it was.
  HRESULT ShowSend(TrackViewContext* ctx, const QZTRACK* track, BOOL busSend, int32_t index) override {
    const int32_t control = (busSend ? kControlBusSend : kControlFxSend) + index;
    return TrackHeader_ChooseMultipurpose(ctx, track, kCmdMultipurposeBase + static_cast<UINT>(control));
  }
};

}  // namespace

IEnvelopeSendSlider* TrackHeader_SendSlider() {
  // One shared object without data of its own; callers must not delete it.
  static SendSlider slider;
  return &slider;
}
