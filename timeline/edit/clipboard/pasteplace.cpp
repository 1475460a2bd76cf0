/*
 * Places a list of clipboard items into the project as one undo step, either at a given time with
 * a ripple or as shifted copies of existing events. Both routes read or build the list first, then
 * deselect, map tracks and place under the modify lock, and close the undo step after the lock is
 * released. The first route prepares and marks target tracks before placing, because the ripple
 * record is taken from those marks. The second builds its own list from the source events and
 * settles the generated media question before the undo step opens. Both end by updating the
 * project length and refreshing the view.
 */
#include "timeline/edit/clipboard/pasteplace.h"

#include <algorithm>
#include <set>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/edit/overwrite.h"
#include "model/edit/ripple.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/clipboard/pastegenerated.h"
#include "timeline/edit/clipboard/pastetargets.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

// Upper bound for copying events whole, counted from time 0. At 2^61 it leaves room to add
// ordinary times without overflowing int64_t.
constexpr int64_t kEverything = int64_t(1) << 61;
constexpr int kRippleEditExtend = 1;

int PastePlaceTrackCount(const QZPROJECT* p) { return p && p->tracks ? p->tracks->count : 0; }
QZTRACK* PastePlaceTrackAt(const QZPROJECT* p, int i) { return *QzList_Item<QZTRACK*>(p->tracks, i); }

// Gives -1 for a track that is not in the project's list.
int TrackIndex(const QZPROJECT* p, const QZTRACK* track) {
  for (int i = 0; i < PastePlaceTrackCount(p); ++i)
    if (PastePlaceTrackAt(p, i) == track) return i;
  return -1;
}

bool HasPlaceableItems(const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const int32_t kind = (*QzList_Item<const ClipEventItem*>(list, i))->head.kind;
    if (kind == kClipItemEvent || kind == kClipItemEnvelope) return true;
  }
  return false;
}

// Selected events lose their selection (recorded): the placed ones take it.
void DeselectAll(QZPROJECT* project) {
  for (int t = 0; t < PastePlaceTrackCount(project); ++t) {
    QZTRACK* track = PastePlaceTrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i) {
      QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      if (!(e->flags & QZEVENT_F_SELECTED)) continue;
      // Recorded before the flag is cleared, so that undoing brings the old selection back.
      UndoRecordEvent(project, e, kUndoKindEvent, 0);
      e->flags &= ~QZEVENT_F_SELECTED;
    }
  }
}

// Each placed event plays its generated media from a copy of its own.
HRESULT CloneGenerated(TrackViewContext* ctx, const std::vector<QZEVENT*>& placed) {
  for (QZEVENT* e : placed) {
    const HRESULT hr = Event_CloneGeneratedMedia(ctx, e);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Every placed event makes room for itself on its track, the later ones
// over the earlier. Events are found again by identity: clearing under one
// may delete an earlier one.
HRESULT ClearUnder(std::vector<QZEVENT*>* placed) {
  // Identities and tracks are gathered before the first clearing, since afterwards a pointer in
  // the list may belong to a deleted event.
  std::vector<int64_t> identities;
  std::set<QZTRACK*> tracks;
  for (const QZEVENT* e : *placed) {
    identities.push_back(e->identity);
    tracks.insert(e->track);
  }
  auto find = [&](int64_t identity) -> QZEVENT* {
    for (QZTRACK* track : tracks)
      for (int i = 0; track->events && i < track->events->count; ++i) {
        QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        if (e->identity == identity) return e;
      }
    return nullptr;
  };
  HRESULT hr = S_OK;
  for (int64_t identity : identities) {
    QZEVENT* e = find(identity);
    // An event deleted while room was made for another one is simply passed over.
    if (!e) continue;
    hr = Track_ClearUnderEvent(e->track, e);
    if (FAILED(hr)) break;
  }
  // Rebuilt after a failure too: the caller walks this list whatever the result, so it must hold
  // only events that still exist.
  placed->clear();
  for (int64_t identity : identities)
    if (QZEVENT* e = find(identity)) placed->push_back(e);
  return hr;
}

void Finish(TrackViewContext* ctx) { TrackView_EndEdit(ctx); }

}  // namespace

HRESULT TrackView_PlaceItemsAt(TrackViewContext* ctx, const tQZLIST* list, int undoCode, int64_t pasteTime,
                               int64_t rippleStart, int64_t rippleLength, int64_t endHint, BOOL clearUnder) {
  if (!ctx || !ctx->project) return E_POINTER;
  // Checked before the undo step opens, so a list with nothing to place leaves no empty step
  // behind.
  if (!HasPlaceableItems(list)) return E_FAIL;
  QZPROJECT* project = ctx->project;
  ClipSummary summary{};
  EventClipboard_Summarize(list, &summary);
  const int focus = TrackView_GetFocusTrack(ctx);
  int64_t s = 0, selection = 0;
  // Read before the edit; the selection length decides at the end whether the cursor moves.
  TrackView_GetSelection(ctx, &s, &selection);
  UndoBegin(project, undoCode, nullptr);
  HRESULT hr = S_OK;
  EventPlacement placement;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    DeselectAll(project);
    QZPasteEventMapper mapper(ctx);
    mapper.Init(project, summary.firstTrack);
    // The mapper runs twice. The first pass finds the target tracks and may insert new ones; the
    // second, restarted below with the new track count, steers the placement itself.
    mapper.Begin(PastePlaceTrackCount(project), focus);
    TrackView_PrepareTargetTracks(ctx, list, focus, &mapper, rippleStart);
    // Must follow the preparation and precede the clearing of the marks, because the marked tracks
    // are the ones the record takes as affected.
    Project_RecordRippleEdit(project, nullptr, rippleStart, rippleStart, rippleLength, TRUE, kRippleEditExtend, FALSE);
    TrackView_ClearPasteMarks(project);
    mapper.Begin(PastePlaceTrackCount(project), focus);
    hr = EventCopy_PlaceItems(project, list, pasteTime, &mapper, &placement, ctx);
    if (SUCCEEDED(hr) && clearUnder) hr = ClearUnder(&placement.placed);
    // Comes after the clearing, which may have deleted some of the placed events and dropped them
    // from the list.
    for (QZEVENT* placed : placement.placed) Project_AddRippleEvent(project, placed);
  }
  if (SUCCEEDED(hr)) {
    // Runs outside the modify lock taken above but before the undo step ends, so one undo takes
    // back the paste and its ripple together.
    const HRESULT rippled = Project_PostEditRipple(project, FALSE);
    if (FAILED(rippled)) hr = rippled;
  }
  // As a drop: pasted multichannel media offer the switch to 5.1 once, in the paste's step.
  if (SUCCEEDED(hr)) EventCopy_OfferSurround(project, placement.placed);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  // The latest of three ends wins: a placement ending at 140, a clip of length 50 pasted at 100
  // and a hint of 0 give 150.
  const int64_t end = std::max({placement.end, pasteTime + summary.length, endHint});
  Project_UpdateLength(project, TRUE, FALSE);
  if (selection == 0) TrackView_MoveCursor(ctx, end, 0);
  Finish(ctx);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT TrackView_DuplicateEvents(TrackViewContext* ctx, const std::vector<QZEVENT*>* events, int64_t timeDelta,
                                  int32_t trackDelta) {
  if (!ctx || !ctx->project) return E_POINTER;
  QZPROJECT* project = ctx->project;
  std::vector<QZEVENT*> sources;
  if (events) {
    for (QZEVENT* e : *events)
      if (e && !Event_IsExcluded(e)) sources.push_back(e);
  } else {
    for (int t = 0; t < PastePlaceTrackCount(project); ++t) {
      QZTRACK* track = PastePlaceTrackAt(project, t);
      for (int i = 0; track->events && i < track->events->count; ++i) {
        QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        if (!Event_IsExcluded(e)) sources.push_back(e);
      }
    }
  }
  // Nothing has been allocated or recorded yet, so this exit needs no cleanup.
  if (sources.empty()) return S_FALSE;
  tQZLIST* list = nullptr;
  HRESULT hr = EventClipboard_CreateList(&list);
  if (FAILED(hr)) return hr;
  {
    // The read lock covers only the copying and is gone before the dialog below opens, so the
    // project is not held while the user decides.
    ProjectLockGuard lock(project, QZLOCK_READ);
    for (const QZEVENT* e : sources) {
      hr = EventCopy_AddEventItem(project, e, 0, kEverything, list);
      if (FAILED(hr)) break;
    }
    if (SUCCEEDED(hr) && g_appPrefs.editing.lockEnvelopesToEvents)
      hr = EventCopy_AddTrackEnvelopeItems(project, sources, list);
  }
  if (SUCCEEDED(hr)) hr = EventClipboard_AddHeader(list, 0, 0);
  int32_t clone = 0;
  // Asked before the undo step opens: cancelling only has to free the list. S_FALSE, when there is
  // nothing to ask, counts as success and leaves clone at 0.
  if (SUCCEEDED(hr)) hr = EventClipboard_AskGeneratedMedia(ctx->window, list, &clone);
  if (FAILED(hr)) {
    EventClipboard_DestroyList(list);
    return hr;
  }
  QzList_Sort(list, nullptr, ClipItem_Compare);
  ClipSummary summary{};
  EventClipboard_Summarize(list, &summary);
  // A clip starting at 100 and moved by -150 is placed at 0, not at -50.
  const int64_t start = std::max<int64_t>(summary.start + timeDelta, 0);
  // The upper limit is the track count itself, one past the last index: with 3 tracks, a first
  // track of 2 moved down by 4 gives 3, the place just below the last track.
  const int32_t firstTarget = std::clamp(summary.firstTrack + trackDelta, 0, PastePlaceTrackCount(project));
  // The anchor is the event the edit tool grabbed, else the first source track at the clip's start.
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  const QZEVENT* grabbed = timeline ? timeline->move.grabbed : nullptr;
  const QZEVENT* first = sources.front();
  int32_t anchorTarget = firstTarget, anchorSource = summary.firstTrack, anchorType = first->type;
  int64_t anchorTime = start;
  // The grabbed event serves as anchor only if it is among the copied ones; otherwise its row,
  // type and time would not belong to this clip.
  if (grabbed && std::find(sources.begin(), sources.end(), grabbed) != sources.end()) {
    anchorSource = timeline->move.grabbedRow;
    anchorTarget = TrackIndex(project, grabbed->track) + trackDelta;
    anchorType = grabbed->type;
    anchorTime = grabbed->start + timeDelta;
  }
  UndoBegin(project, kUndoPaste, nullptr);
  EventPlacement placement;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    DeselectAll(project);
    QZDragEventMapper mapper;
    mapper.Init(project, summary.firstTrack);
    mapper.Begin(PastePlaceTrackCount(project), anchorTarget, anchorType, anchorTime, anchorSource);
    hr = EventCopy_PlaceItems(project, list, start, &mapper, &placement, ctx);
    // Cloning needs the modify lock and the open undo step, since it adds media to the project's
    // list and records them.
    if (SUCCEEDED(hr) && clone) hr = CloneGenerated(ctx, placement.placed);
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  // The list belongs to this function and is freed on success and failure alike, once the
  // placement has finished reading it.
  EventClipboard_DestroyList(list);
  Project_UpdateLength(project, TRUE, FALSE);
  Finish(ctx);
  return FAILED(hr) ? hr : S_OK;
}
