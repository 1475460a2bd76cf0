#include "timeline/edit/transitioncommands.h"

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/services/fxwindows.h"
#include "model/services/videotransitions.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewwindow.h"

#include "kernel/text/qzlang.h"
#include "kernel/text/qzerrortext.h"

namespace {

constexpr UINT kCmdConvertToCut = CMD_EDIT_CONVERT_TRANSITION_TO_CUT;
constexpr UINT kTransitionCommandsCmdTransitionIn = CMD_EVENT_TRANSITION_IN;
constexpr UINT kTransitionCommandsCmdTransitionOut = CMD_EVENT_TRANSITION_OUT;
constexpr UINT kCmdOtherTransition = CMD_EVENT_OTHER_TRANSITION;

// The track and time a command acts at: the menu's click, else the cursor on
// the focus track.
struct Place {
  QZTRACK* track;
  int64_t time;
};
Place PlaceOf(TrackViewContext* ctx, QZEVENT* event, const TrackViewCommandTarget* target) {
  if (target && (target->track || target->event)) {
    QZTRACK* track = target->track ? target->track : target->event->track;
    return Place{track, TrackView_XToTime(ctx, ctx->menuPoint.x)};
  }
  (void)event;
  return Place{TrackView_GetFocusTrackRecord(ctx), ctx->cursor};
}

HRESULT OpenEdgeWindow(TrackViewContext* ctx, QZEVENT* event, int edge) {
  const VideoFxTarget target{edge == kTransitionEdgeOut ? kVideoFxTransitionOut : kVideoFxTransitionIn, event, 0};
  HRESULT hr = VideoFxWindow_OpenTarget(&target, ctx->cursor);
  if (hr == E_NOTIMPL) {
    const wchar_t* text = QzGetString(nullptr, IDS_WAITS_FOR_VIDEO_FX);
    QzErrorHandler_DetailsAddString(kCommandWaitsForComponent,
                                    text && *text ? text : L"This command needs the video FX window.");
    hr = kCommandWaitsForComponent;
  }
  return hr;
}

// Transition properties: the edge of the command's side of the event; from
// the menu, the edge the click names when it is that side's edge of another
// event of the overlap (the overlap's transition lives on the later event's
// fade-in or the earlier one's fade-out).
HRESULT ShowProperties(TrackViewContext* ctx, UINT id, QZEVENT* event, const TrackViewCommandTarget* target) {
  const int wanted = id == kTransitionCommandsCmdTransitionOut ? kTransitionEdgeOut : kTransitionEdgeIn;
  QZEVENT* owner = event;
  if (target && target->event) {
    const Place at = PlaceOf(ctx, event, target);
    TransitionHit hit{};
    if (at.track && TrackView_FindTransitionAt(ctx, at.track, at.time, &hit) == wanted && hit.event) owner = hit.event;
  }
  if (!owner || owner->type != QZTRACK_VIDEO) return S_FALSE;
  return OpenEdgeWindow(ctx, owner, wanted);
}

// Insert Other: nothing without an overlap; an overlap without a transition
// gets the default one first (no window for it), then the window opens on
// the edge, where another is chosen.
HRESULT InsertOther(TrackViewContext* ctx, QZEVENT* event, const TrackViewCommandTarget* target, bool* repaintHits) {
  const Place at = PlaceOf(ctx, event, target);
  if (!at.track) return S_FALSE;
  TransitionHit hit{};
  int edge = TrackView_FindTransitionAt(ctx, at.track, at.time, &hit);
  if (edge == kTransitionEdgeNone || !hit.event) return S_FALSE;
  if (!hit.hasTransition) {
    const HRESULT made = TrackView_ApplyTransitionCommand(ctx, at.track, at.time, CMD_INSERT_TRANSITION_1);
    if (FAILED(made)) return made;
    *repaintHits = true;
    edge = TrackView_FindTransitionAt(ctx, at.track, at.time, &hit);
    if (edge == kTransitionEdgeNone || !hit.event) return S_OK;
  }
  if (hit.event->type != QZTRACK_VIDEO) return S_OK;
  return OpenEdgeWindow(ctx, hit.event, edge);
}

}  // namespace

bool TrackView_IsTransitionCommand(UINT id) {
  return id == kCmdConvertToCut || id == kTransitionCommandsCmdTransitionIn || id == kTransitionCommandsCmdTransitionOut || id == kCmdOtherTransition;
}

bool TrackView_RunTransitionCommand(TrackViewContext* ctx, UINT id, QZEVENT* event,
                                    const TrackViewCommandTarget* target, HRESULT* result, bool* repaintHits) {
  if (!TrackView_IsTransitionCommand(id) || !ctx || !ctx->project) return false;
  switch (id) {
    case kCmdConvertToCut: {
      const Place at = PlaceOf(ctx, event, target);
      const TransitionView view = TrackView_GetTransitionView(ctx);
      const HRESULT hr = at.track ? VideoTransitions_ConvertToCut(ctx->project, &view, at.track, at.time) : S_FALSE;
      if (hr == S_OK) MainTimeline_InvalidateEvents(ctx);
      *result = FAILED(hr) ? hr : S_OK;
      *repaintHits = true;
      return true;
    }
    case kTransitionCommandsCmdTransitionIn:
    case kTransitionCommandsCmdTransitionOut:
      *result = ShowProperties(ctx, id, event, target);
      if (*result == S_FALSE) *result = S_OK;
      *repaintHits = true;
      return true;
    default:
      *result = InsertOther(ctx, event, target, repaintHits);
      if (*result == S_FALSE) *result = S_OK;
      return true;
  }
}
