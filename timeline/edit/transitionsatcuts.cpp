/*
 * Maps menu and key slots to transition ids and sends them, with a time on a track, to the video
 * transition module, which does the hit test and the edit. Lookup and command both build a fresh
 * TransitionView from the strip, so pixel tolerances and frame rounding follow its current zoom.
 * The slot ids are read from the global preference block at each call, and nothing is cached here.
 */
#include "timeline/edit/transitionsatcuts.h"

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr UINT IDS_PLAIN_CROSSFADE = 1991;  // "Crossfade"
constexpr UINT kCmdFirstSlot = CMD_INSERT_TRANSITION_1;
constexpr UINT kCmdLastSlot = CMD_EVENT_TRANSITION_SLOT_LAST;

}  // namespace

TransitionView TrackView_GetTransitionView(const TrackViewContext* ctx) {
  if (!ctx) return TransitionView{0, 0, 0.0};
  return TransitionView{ctx->visibleDuration, ctx->width, ctx->frameQuantum};
}

int TrackView_FindTransitionAt(const TrackViewContext* ctx, const QZTRACK* track, int64_t time, TransitionHit* hit) {
  const TransitionView view = TrackView_GetTransitionView(ctx);
  return VideoTransitions_HitTest(&view, track, time, TRUE, hit);
}

const wchar_t* TrackView_TransitionSlotId(int slot) {
  const AppTransitionPrefs& p = g_appPrefs.transitions;
  if (slot >= 0 && slot < kTransitionStandardCount) return p.standard[slot];
  // Recent slots follow the standard ones, so the index is rebased: with three standard
  // transitions, slot 5 becomes 2 and gives recent[2]. A negative slot only gets more negative and
  // ends at the null return.
  slot -= kTransitionStandardCount;
  if (slot >= 0 && slot < kTransitionRecentCount) return p.recent[slot];
  return nullptr;
}

BOOL TrackView_TransitionSlotName(int slot, wchar_t* name, int size) {
  if (!name || size <= 0) return FALSE;
  name[0] = 0;
  const wchar_t* id = TrackView_TransitionSlotId(slot);
  // An unassigned slot holds an empty id or the null id; the caller gets FALSE and the empty name
  // set above.
  if (!id || !*id || !lstrcmpiW(id, kNullTransitionId)) return FALSE;
  if (!lstrcmpiW(id, kPlainCrossfadeId)) {
    const wchar_t* text = QzGetString(nullptr, IDS_PLAIN_CROSSFADE);
    lstrcpynW(name, text && *text ? text : L"Crossfade", size);
    return TRUE;
  }
  return VideoTransitions_NameOf(id, name, size);
}

HRESULT TrackView_ApplyTransitionCommand(TrackViewContext* ctx, QZTRACK* track, int64_t time, UINT id) {
  // The lower bound must hold before the unsigned subtraction below, which would otherwise wrap.
  // Command 32796 minus 32794 gives slot 2, the third standard transition.
  if (!ctx || !ctx->project || !track || id < kCmdFirstSlot || id > kCmdLastSlot) return E_INVALIDARG;
  const wchar_t* transition = TrackView_TransitionSlotId(static_cast<int>(id - kCmdFirstSlot));
  if (!transition) return E_INVALIDARG;
  const TransitionView view = TrackView_GetTransitionView(ctx);
  const HRESULT hr = VideoTransitions_SetAtPosition(ctx->project, &view, track, time, transition);
  // Tested against S_OK and not with SUCCEEDED, because S_FALSE (no overlap or cut there) is a
  // success code too and leaves nothing to repaint.
  if (hr == S_OK) MainTimeline_InvalidateEvents(ctx);
  return hr;
}
