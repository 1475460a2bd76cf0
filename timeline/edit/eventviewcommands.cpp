/*
 * Runs the timeline's view commands by trying the id against zoom, scroll, the event envelopes and
 * last the visibility masks. MaskOf turns a show command into a word and bit of the global
 * preferences, which ToggleMask flips without an undo step. The envelope commands change the
 * project itself, so ToggleEventEnvelope records the tracks and wraps the edit in one undo step.
 */
#include "timeline/edit/eventviewcommands.h"

#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

// The visibility bit a show command flips.
struct MaskBit {
  // Points straight into g_appPrefs, so a flip changes the preference at once. Null means the id
  // is no show command.
  uint32_t* word;
  int bit;
  bool projectChange;  // the project's view of its envelopes changes too
};

// The first match wins, and the bit is mostly the id's distance from a base id.
MaskBit MaskOf(UINT id) {
  AppPrefs& p = g_appPrefs;
  if (id == CMD_VIEW_ENVELOPE_TRACK_VOLUME) return {&p.shownEnvelopeMask, 0, false};
  if (id == CMD_VIEW_ENVELOPE_TRACK_PAN) return {&p.shownEnvelopeMask, 1, true};
  if (id == CMD_VIEW_ENVELOPE_TRACK_MUTE || id == CMD_VIEW_ENVELOPE_VIDEO_MUTE) return {&p.shownEnvelopeMask, 31, false};
  if (id >= CMD_VIEW_ENVELOPE_FX_SEND_FIRST && id <= CMD_VIEW_ENVELOPE_FX_SEND_LAST) return {&p.editing.shownFxSendEnvelopes, static_cast<int>(id - CMD_VIEW_ENVELOPE_FX_SEND_FIRST), false};
  if (id >= CMD_VIEW_ENVELOPE_BUS_FIRST && id <= CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR) return {&p.shownEnvelopeMask, static_cast<int>(id - (CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 30)), false};
  if (id == CMD_VIEW_ENVELOPE_MOTION_BLUR_AMOUNT || id == CMD_VIEW_ENVELOPE_VIDEO_SUPERSAMPLING) return {&p.shownEnvelopeMaskB, static_cast<int>(id - CMD_VIEW_ENVELOPE_MOTION_BLUR_AMOUNT), false};
  // Counts down from the last id: CMD_VIEW_ENVELOPE_EVENT_VOLUME is bit 0 and the id before it is
  // bit 1. The keyframe mask below counts the same way.
  if (id >= CMD_VIEW_ENVELOPE_EVENT_VELOCITY && id <= CMD_VIEW_ENVELOPE_EVENT_VOLUME) return {&p.shownEnvelopeMaskC, static_cast<int>(CMD_VIEW_ENVELOPE_EVENT_VOLUME - id), false};
  if (id == CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES || id == CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES) return {&p.shownKeyframeMask, static_cast<int>(CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES - id), true};
  return {nullptr, 0, false};
}

// Exclusive-or lets one command both show and hide: bit 1 turns mask 1 into 3, and a second run
// turns it back into 1. The word must not be null.
void ToggleMask(TrackViewContext* ctx, const MaskBit& m) {
  *m.word ^= 1u << m.bit;
  if (m.projectChange && ctx->project) Project_SetChanged(ctx->project, kChangeShownEnvelopes);
}


// Adds the envelope to every selected video event that lacks it, or, when
// all have it, removes it from all; one undo step either way.
HRESULT ToggleEventEnvelope(TrackViewContext* ctx, int32_t key) {
  QZPROJECT* project = ctx->project;
  std::vector<QZEVENT*> events;
  int having = 0;
  const int count = TrackView_GetSelectedEventCount(ctx);
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (!e || e->type != QZTRACK_VIDEO) continue;
    events.push_back(e);
    if (Event_HasViewEnvelope(e, key)) ++having;
  }
  // Leaves before the undo step opens, so a selection without video events adds no empty step.
  if (events.empty()) return S_FALSE;
  // A mixed selection is filled up first: with two of three events having the envelope, the third
  // gets it; with three of three, all lose it.
  const bool add = having < static_cast<int>(events.size());
  HRESULT hr = UndoBegin(project, add ? kUndoOpAddEventEnvelope : kUndoOpRemoveEventEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  // Each track is recorded once, however many of its events are selected, and all of them before
  // the first event changes, so that undo holds the earlier state.
  std::vector<QZTRACK*> recorded;
  for (QZEVENT* e : events) {
    bool seen = false;
    for (QZTRACK* t : recorded) seen = seen || t == e->track;
    if (seen) continue;
    recorded.push_back(e->track);
    if (FAILED(hr = UndoRecordTrack(project, e->track, kUndoKindEventList, 0))) break;
  }
  bool changed = false;
  for (QZEVENT* e : events) {
    if (FAILED(hr)) break;
    if (add && Event_HasViewEnvelope(e, key)) continue;
    hr = add ? Event_AddEnvelope(project, e, key) : Event_RemoveEnvelope(project, e, key);
    if (hr == S_OK) changed = true;
  }
  // Folds other success codes, such as S_FALSE from the last event, into S_OK.
  if (SUCCEEDED(hr)) hr = S_OK;
  if (SUCCEEDED(hr) && changed) UndoMarkModified(project);
  // Runs on success and failure alike, since the step opened by UndoBegin has to be closed; the
  // second argument tells it which.
  UndoEnd(project, FAILED(hr));
  return hr;
}

// The -1 is a safe "no key" because the envelope keys are positive; callers test for key >= 0.
int32_t EnvelopeKeyOf(UINT id) {
  switch (id) {
    case kCmdEventTransitionEnvelope: return kKeyTransitionProgress;
    case kCmdEventColourFadeEnvelope: return kKeyColourFade;
    case kCmdEventVelocityEnvelope: return kKeyVelocity;
    default: return -1;
  }
}

}  // namespace

bool TrackView_ViewCommandIsBuilt(UINT id) {
  return id == kCmdZoomToSelection || id == kCmdScrollToFocusTrack || EnvelopeKeyOf(id) >= 0 ||
         MaskOf(id).word != nullptr;
}

// Only the envelope commands write the result, and repaintHits is set but never cleared, so the
// caller must give both a starting value.
bool TrackView_RunViewCommand(TrackViewContext* ctx, UINT id, HRESULT* result, bool* repaintHits) {
  if (id == kCmdZoomToSelection) {
    TrackView_ZoomToSelection(ctx);
    return true;
  }
  if (id == kCmdScrollToFocusTrack) {
    const int count = ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
    // A focus track outside the list scrolls nothing, yet the command still counts as handled.
    if (ctx->focusTrack >= 0 && ctx->focusTrack < count) TrackList_ScrollTrackIntoView(ctx, ctx->focusTrack);
    return true;
  }
  if (const int32_t key = EnvelopeKeyOf(id); key >= 0) {
    // Without a project the id is reported as not handled.
    if (!ctx->project) return false;
    *result = ToggleEventEnvelope(ctx, key);
    *repaintHits = true;
    return true;
  }
  const MaskBit mask = MaskOf(id);
  if (!mask.word) return false;
  ToggleMask(ctx, mask);
  *repaintHits = true;
  TrackView_InvalidateAll(ctx, 0);
  return true;
}

// The transition progress envelope may sit on either of the event's two transitions, so one match
// there is enough; other keys are sought in the event's own list alone.
bool Event_HasViewEnvelope(const QZEVENT* e, int32_t key) {
  if (EnvelopeList_Find(&e->envelopes, key)) return true;
  return key == kKeyTransitionProgress &&
         (EnvelopeList_Find(&e->video.transitionEnvelopes[0], key) ||
          EnvelopeList_Find(&e->video.transitionEnvelopes[1], key));
}
