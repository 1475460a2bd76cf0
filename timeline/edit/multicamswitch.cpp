/*
 * Turns a take index into split, activate and join edits on one video track and, if the preference
 * is on, on the audio track below it. TrackView_MulticamSelectTake picks the time and either hands
 * a time selection to TrackView_MulticamApplyToSelection or cuts through TrackView_SwitchTakeAt.
 * Those two entry points open and close the undo step; ApplyOnTrack and TrackView_SwitchTakeAt
 * only record into it and return the first failure, which is passed on to UndoEnd. Across events,
 * takes are matched by media pointer, since the same camera may sit at different indexes. The
 * refresh functions at the end share none of this and open no undo step.
 */
#include "timeline/edit/multicamswitch.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/mediaops.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/mainrefresh.h"
#include "model/core/projectlock.h"
#include "model/core/projectlength.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewrange.h"
#include "model/core/projectaccessors.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"
#include "model/edit/eventsplit.h"

namespace {

constexpr UINT kCmdInsertDefaultTransition = CMD_INSERT_TRANSITION_1;  // Insert.Transition1

constexpr UINT IDS_NO_CAMERA = 33204;
constexpr uint32_t kChangeEvents = 0x2;
constexpr uint32_t kChangeMediaRechecked = 0x40;

int IndexOf(const QZTRACK* track, const QZEVENT* event) {
  return track && track->events ? QzList_FindSpecificItemRange(track->events, 0, -1, event) : -1;
}

// Out-of-range indexes give null, so callers can ask for the neighbour before the first or after
// the last event without a check of their own.
QZEVENT* EventAt(const QZTRACK* track, int index) {
  if (!track || !track->events || index < 0 || index >= track->events->count) return nullptr;
  return *QzList_Item<QZEVENT*>(track->events, index);
}

// The track directly below in the project's order, or null.
QZTRACK* TrackBelow(QZPROJECT* project, const QZTRACK* track) {
  if (!project->tracks) return nullptr;
  const int index = QzList_FindSpecificItemRange(project->tracks, 0, -1, track);
  if (index < 0 || index + 1 >= project->tracks->count) return nullptr;
  return *QzList_Item<QZTRACK*>(project->tracks, index + 1);
}

QZMEDIA* TakeMedia(const QZEVENT* event, int index) {
  const QZTAKE* take = Event_GetTake(event, index);
  return take ? take->media : nullptr;
}

// Looks at the take that is active before the switch: while that one has no media, the audio stays
// as it is, even if the new take has some.
bool AudioFollows(const QZEVENT* video) {
  return g_appPrefs.editing.multicamAudioWithVideo && video->activeTake && video->activeTake->media;
}

// The audio event below that follows the video event's switch to the take, and its take; null when none.
QZEVENT* FollowingAudio(QZPROJECT* project, const QZEVENT* video, int64_t time, int takeIndex, int* audioTake) {
  QZTRACK* below = TrackBelow(project, video->track);
  if (!below || below->type != QZTRACK_AUDIO) return nullptr;
  // The probe lies slightly late so that an audio event starting just after the video time is
  // still found: with time 1000 and audio from 1020, the lookup is at 1030.
  QZEVENT* audio = Track_FindEventAtTime(below, time + kAudioFollowProbe);
  if (!audio || Event_GetTakeCount(audio) < 2) return nullptr;
  int index = takeIndex;
  const int found = TrackView_FindTakeWithSameMedia(audio, video, &index);
  if (found < 0) return nullptr;
  *audioTake = found;
  return audio;
}

void Finish(TrackViewContext* ctx, QZPROJECT* project) {
  Project_SetChanged(project, kChangeEvents);
  MainTimeline_InvalidateEvents(ctx);
}

// The take a piece of the track gets: the take itself on the multicamera
// track, the take of the same media on the audio track that follows it.
int TakeFor(const QZEVENT* piece, const QZEVENT* video, int takeIndex) {
  // On the audio track the result is -1 when no take of the piece has the media; ApplyOnTrack
  // skips such a piece.
  if (piece->track == video->track) return takeIndex;
  int index = takeIndex;
  return TrackView_FindTakeWithSameMedia(piece, video, &index);
}

// Cuts the events of the track at the selection's edges, gives the pieces
// inside the take and joins what became adjacent with the same take.
HRESULT ApplyOnTrack(QZPROJECT* project, QZTRACK* track, const QZEVENT* video, int takeIndex, int64_t s,
                     int64_t e) {
  if (!track->events) return S_FALSE;
  // The overlapping events are gathered before any cut, because the splits change the very list
  // this loop walks.
  std::vector<QZEVENT*> touched;
  for (int i = 0; i < track->events->count; ++i) {
    QZEVENT* event = EventAt(track, i);
    // Both edges are exclusive: for a selection of 100 to 200, an event from 50 to 100 or from 200
    // on is left out, and one from 50 to 101 is taken.
    if (event->start < e && event->start + event->length > s) touched.push_back(event);
  }
  if (touched.empty()) return S_FALSE;
  HRESULT hr = UndoRecordTrack(project, track, kUndoKindEventList, 0);
  if (FAILED(hr)) return hr;
  std::vector<QZEVENT*> inside;
  for (QZEVENT* event : touched) {
    QZEVENT* piece = event;
    // An event from 0 to 300 with a selection of 100 to 200 is cut at 100 and piece moves on to
    // 100..300; the cut at 200 then shortens piece to 100..200, which alone goes into inside.
    if (piece->start < s && s < piece->start + piece->length) {
      QZEVENT* right = nullptr;
      hr = Event_SplitAt(project, piece, s, 0, FALSE, &right, 0, 0);
      if (FAILED(hr)) return hr;
      if (right) piece = right;
    }
    if (piece->start < e && e < piece->start + piece->length) {
      QZEVENT* right = nullptr;
      hr = Event_SplitAt(project, piece, e, 0, FALSE, &right, 0, 0);
      if (FAILED(hr)) return hr;
    }
    if (piece->start >= s && piece->start + piece->length <= e) inside.push_back(piece);
  }
  for (QZEVENT* piece : inside) {
    const int take = TakeFor(piece, video, takeIndex);
    // A piece without a usable take keeps its camera but stays in inside, so the join pass below
    // still visits it.
    if (take < 0 || take >= Event_GetTakeCount(piece) || TrackView_IsEmptyCameraTake(take, piece)) continue;
    hr = Event_SetActiveTake(project, piece, take);
    if (FAILED(hr)) return hr;
    piece->flags |= kMulticamPieceFlag;
  }
  // Joins with the neighbours where the content continues; the right-hand event goes.
  for (QZEVENT* piece : inside) {
    // The lookup compares pointers only, so it also works for an entry whose event has been
    // deleted.
    const int index = IndexOf(track, piece);
    if (index < 0) continue;  // joined into its left neighbour already
    QZEVENT* left = EventAt(track, index - 1);
    QZEVENT* kept = piece;
    // Only S_OK counts as joined. Any other result, even a failure, just skips the delete, and the
    // pass goes on with both events in place.
    if (left && left->start + left->length == piece->start && Event_Join(project, left, piece) == S_OK) {
      hr = Track_DeleteEvent(project, piece, 0);
      if (FAILED(hr)) return hr;
      kept = left;
    }
    QZEVENT* right = EventAt(track, IndexOf(track, kept) + 1);
    if (right && kept->start + kept->length == right->start && Event_Join(project, kept, right) == S_OK) {
      auto later = std::find(inside.begin(), inside.end(), right);
      // The slot of the deleted event now names the survivor, so no dangling pointer is visited
      // later and the survivor gets another turn. With pieces A, B and C of one take, A absorbs B,
      // B's slot becomes A, and the second visit to A absorbs C.
      if (later != inside.end()) *later = kept;
      hr = Track_DeleteEvent(project, right, 0);
      if (FAILED(hr)) return hr;
    }
  }
  track->flags |= QZTRACK_F_DIRTY;
  return S_OK;
}

}  // namespace

bool TrackView_IsEmptyCameraTake(int takeIndex, const QZEVENT* event) {
  const QZTAKE* take = Event_GetTake(event, takeIndex);
  // Media without the generated flag rules the take out before its name is read. A missing take
  // gives false too, so callers check the index range themselves.
  if (!take || (take->media && !(take->media->flags & QZMEDIA_F_GENERATED))) return false;
  return take->name && lstrcmpW(take->name, QzGetString(nullptr, IDS_NO_CAMERA)) == 0;
}

// On entry *takeIndex counts in the takes of other, on success in those of event. If other holds
// media A, B, C and event holds B, A, then index 1 means B: the same place in event holds A, so
// the scan finds B at 0 and both the result and *takeIndex become 0.
int TrackView_FindTakeWithSameMedia(const QZEVENT* event, const QZEVENT* other, int* takeIndex) {
  if (!event || !other || !takeIndex) return -1;
  const QZMEDIA* media = TakeMedia(other, *takeIndex);
  if (!media) return -1;
  const int count = Event_GetTakeCount(event);
  // The same index first: cameras usually keep their places in the take lists.
  if (*takeIndex < count && TakeMedia(event, *takeIndex) == media) return *takeIndex;
  for (int i = 0; i < count; ++i) {
    if (TakeMedia(event, i) == media) {
      *takeIndex = i;
      return i;
    }
  }
  return -1;
}

HRESULT TrackView_SwitchTakeAt(TrackViewContext* /*ctx*/, QZEVENT* event, int64_t time, int takeIndex,
                               BOOL /*withTransition*/) {
  if (!event || !event->track) return E_POINTER;
  QZTRACK* track = event->track;
  QZPROJECT* project = track->project;
  // Recorded before the split, which changes the track's event list.
  HRESULT hr = UndoRecordTrack(project, track, kUndoKindEventList, 0);
  if (FAILED(hr)) return hr;
  QZEVENT* right = nullptr;
  hr = Event_SplitAt(project, event, time, 0, FALSE, &right, 0, 0);
  if (FAILED(hr)) return hr;
  // When the split hands back no right-hand piece, the event itself is switched as a whole.
  QZEVENT* piece = right ? right : event;
  if (takeIndex < Event_GetTakeCount(piece)) {
    hr = UndoRecordEvent(project, piece, kUndoKindEvent, 0);
    if (SUCCEEDED(hr)) hr = Event_SetActiveTake(project, piece, takeIndex);
    if (FAILED(hr)) return hr;
    piece->flags |= kMulticamPieceFlag;
  }
  // The following pieces of the run show the same camera.
  for (;;) {
    // Each round measures from the piece just switched, so the run ends at the first gap,
    // unflagged event or event lacking the camera. After a cut at 150, flagged pieces 150..200 and
    // 200..300 both change, while one starting at 320 keeps its take.
    QZEVENT* next = EventAt(track, IndexOf(track, piece) + 1);
    if (!next || !(next->flags & kMulticamPieceFlag) || next->start != piece->start + piece->length) break;
    // The index is read afresh from the last piece, because the same media may have had another
    // index there.
    int index = Event_GetActiveTakeIndex(piece);
    const int found = TrackView_FindTakeWithSameMedia(next, piece, &index);
    if (found < 0 || TrackView_IsEmptyCameraTake(found, next)) break;
    hr = UndoRecordEvent(project, next, kUndoKindEvent, 0);
    if (SUCCEEDED(hr)) hr = Event_SetActiveTake(project, next, found);
    if (FAILED(hr)) return hr;
    next->flags |= kMulticamPieceFlag;
    piece = next;
  }
  track->flags |= QZTRACK_F_DIRTY;
  return S_OK;
}

void TrackView_MulticamSelectTake(TrackViewContext* ctx, int takeIndex, BOOL withTransition) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || takeIndex < 0) return;
  const bool playing = TransportClient_IsPlaying() != FALSE;
  // The play position only while the strip follows it: once a scroll or an
  // envelope edit has suspended the following, the switch is at the cursor.
  const bool followsPlay = playing && (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
  const int64_t time =
      TrackView_QuantizeToFrameFloor(ctx, followsPlay ? TransportClient_GetPosition(0) : ctx->cursor);
  // During playback a time selection is ignored and the switch happens at a single time.
  if (!playing && TrackView_HasTimeSelection(ctx)) {
    TrackView_MulticamApplyToSelection(ctx, takeIndex);
    return;
  }
  QZEVENT* event = Project_FindMulticamEventAt(project, time);
  // Tested before UndoBegin, so a key for a missing or empty camera leaves no undo step behind.
  if (!event || takeIndex >= Event_GetTakeCount(event) || TrackView_IsEmptyCameraTake(takeIndex, event)) return;
  if (FAILED(UndoBegin(project, kUndoOpMulticamTake, QzGetString(nullptr, IDS_MULTICAM_CHANGE_TAKE)))) return;
  HRESULT hr = UndoRecordEventGroups(project);
  int audioTake = -1;
  // The audio partner is looked up before the video event is cut. Finding none drops only the
  // audio part; the video still switches.
  QZEVENT* audio = SUCCEEDED(hr) && AudioFollows(event) ? FollowingAudio(project, event, time, takeIndex, &audioTake)
                                                          : nullptr;
  if (SUCCEEDED(hr)) hr = TrackView_SwitchTakeAt(ctx, event, time, takeIndex, withTransition);
  if (SUCCEEDED(hr) && audio) hr = TrackView_SwitchTakeAt(ctx, audio, time, audioTake, FALSE);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  // The step is closed before the transition command is sent, so that command runs outside it.
  UndoEnd(project, FAILED(hr));
  Finish(ctx, project);
  // With Ctrl the cut gets the default transition, through the transition command.
  if (withTransition && SUCCEEDED(hr))
    TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], kCmdInsertDefaultTransition, nullptr);
}

void TrackView_MulticamApplyToSelection(TrackViewContext* ctx, int takeIndex) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || takeIndex < 0) return;
  // The selection length may be negative: cursor 500 with length -200 gives s = 300 and e = 500.
  const int64_t s = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
  const int64_t e = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  QZEVENT* event = Project_FindMulticamEventAt(project, s);
  if (!event || s == e) return;
  // The event is cut below: keep what the audio track below needs first.
  QZTRACK* track = event->track;
  QZTRACK* below = AudioFollows(event) ? TrackBelow(project, track) : nullptr;
  if (below && below->type != QZTRACK_AUDIO) below = nullptr;
  QZEVENT* video = event;
  if (FAILED(UndoBegin(project, kUndoOpMulticamTake, QzGetString(nullptr, IDS_MULTICAM_CHANGE_TAKE)))) return;
  HRESULT hr = UndoRecordEventGroups(project);
  bool changed = false;
  if (SUCCEEDED(hr) && below) {
    // The audio track goes first because its pieces are matched against the takes of video, and
    // the joins on the video track may delete that event.
    hr = ApplyOnTrack(project, below, video, takeIndex, s, e);
    changed = hr == S_OK;
  }
  if (SUCCEEDED(hr)) {
    hr = ApplyOnTrack(project, track, video, takeIndex, s, e);
    changed = changed || hr == S_OK;
  }
  if (SUCCEEDED(hr) && changed) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  Finish(ctx, project);
}

void TrackView_RecheckAllMedia(TrackViewContext* ctx) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return;
  {
    // The inner block releases the lock before the change is announced.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    project->mediaList.RecheckAll();
  }
  Project_SetChanged(project, kChangeMediaRechecked);
}

void TrackView_RefreshCommand(TrackViewContext* ctx, BOOL recheckMedia) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return;
  if (recheckMedia) TrackView_RecheckAllMedia(ctx);
  // The extent returns to the program's minimum for the project, whatever
  // the zoom: the cursor limit below does not depend on the view.
  const int64_t length = Project_GetLength(project);
  TrackView_SetTimelineLength(ctx, MainTimeline_MinimumExtent(project));
  TrackView_SyncSelectedEvents(ctx);
  // Read after the extent was reset above, so the limit follows the new extent, or the project's
  // length if that is greater.
  const int64_t end = TrackView_TimelineLength(ctx) > length ? TrackView_TimelineLength(ctx) : length;
  const int64_t cursor = std::clamp<int64_t>(ctx->cursor, 0, end);
  // The end is clamped on its own and the length derived from it: with end 1000, cursor 900 and
  // length 300 the selection shrinks to 100.
  const int64_t selectionEnd = std::clamp<int64_t>(ctx->cursor + ctx->selectionLength, 0, end);
  TrackView_SetCursorAndSelection(ctx, cursor, selectionEnd - cursor, 0);
  MainTimeline_InvalidateEvents(ctx);
}
