#include "timeline/edit/addmedia.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "framework/shortcut.h"
#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "model/edit/mediaadd.h"
#include "model/edit/overwrite.h"
#include "model/edit/ripple.h"
#include "model/media/mediachannels.h"
#include "model/mixersync/surroundprompt.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int kRippleEditAdd = 3;
constexpr int32_t kDegreesPerQuarterTurn = 90;

// Slot order of the stream kinds: video, audio, then the others.
int SlotOf(int trackType) { return trackType == QZTRACK_VIDEO ? 0 : trackType == QZTRACK_AUDIO ? 1 : 2; }

bool Takes(const QZTRACK* track, int trackType) { return track && (track->type == trackType || track->type == 0); }

bool Passes(uint32_t filter, int32_t streamType) {
  if (streamType == kMediaStreamAudio) return (filter & kAddStreamAudio) != 0;
  if (streamType == kMediaStreamVideo) return (filter & kAddStreamVideo) != 0;
  return false;
}

// Inserts a track of the type at the row inside the open undo step.
QZTRACK* MakeTrack(TrackViewContext* ctx, int trackType, int row) {
  QZTRACK* track = nullptr;
  if (FAILED(Project_AddTrack(&track, ctx->project, trackType, row, nullptr, FALSE)) || !track) return nullptr;
  UndoRecordTrack(ctx->project, track, kUndoKindTrackAdded, 0);
  return track;
}

int IndexOfTrack(TrackViewContext* ctx, const QZTRACK* track) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i) == track) return i;
  return -1;
}

// Where one item of the plan goes and where in its stream it starts.
struct Placement {
  QZTRACK* track;
  int64_t offset;
};

const MediaStream* StreamOf(const QZMEDIA* media, int32_t type, int32_t ordinal) {
  for (int s = 0; s < media->streamCount; ++s)
    if (media->streams[s].type == type && media->streams[s].index == ordinal) return &media->streams[s];
  return nullptr;
}

// Keeps the items the filter lets through (the plan has split multichannel
// audio into its channel groups), video first, with the range's length.
// S_OK; 1 when nothing is left.
HRESULT Arrange(QZMEDIA* media, DropPlan* plan, uint32_t filter, int64_t offset, int64_t length,
                std::vector<Placement>* places) {
  int added = 0;
  for (int i = 0; i < plan->count; ++i) added |= plan->items[i].addedToList;
  std::vector<DropItem> items;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < plan->count; ++i) {
      DropItem item = plan->items[i];
      if (!Passes(filter, item.streamType) || (pass == 0) != (item.streamType == kMediaStreamVideo)) continue;
      const MediaStream* stream = StreamOf(media, item.streamType, item.streamIndex);
      // A whole stream keeps the plan's length (an audio loop's at the
      // project's tempo, with its rate); a range is of the media's own time.
      const bool ranged = offset > 0 || length >= 0;
      if (ranged) item.rate = 0.0;
      const int64_t span = stream && stream->length > 0 && ranged ? stream->length : item.length;
      const int64_t from = std::max<int64_t>(offset, 0);
      const int64_t to = length < 0 ? span : std::min(span, from + length);
      if (to <= from) return E_INVALIDARG;
      item.length = to - from;
      item.addedToList = 0;
      items.push_back(item);
      places->push_back(Placement{nullptr, from});
    }
  if (items.empty()) return 1;
  items[0].addedToList = added;
  std::copy(items.begin(), items.end(), plan->items);
  plan->count = static_cast<int>(items.size());
  return S_OK;
}

// The event the drop plan made on the track: the selected one at the start
// that plays the media (other events may cover the start until an overwrite).
QZEVENT* MadeEventOf(const QZTRACK* track, int64_t start, const QZMEDIA* media) {
  const int count = track && track->events ? track->events->count : 0;
  auto** events = count ? static_cast<QZEVENT**>(track->events->items) : nullptr;
  for (int i = count - 1; i >= 0; --i) {
    QZEVENT* event = events[i];
    if (event->start == start && (event->flags & kEventSelected) && event->activeTake &&
        event->activeTake->media == media)
      return event;
  }
  return nullptr;
}

// The rate and overwrite of an add from the trimmer, on one made event: it
// plays the same range of the media, faster or slower (the take's offset
// counts at the event's rate, so it is scaled with it).
HRESULT ApplyRateAndOverwrite(QZTRACK* track, QZEVENT* event, double rate, BOOL overwrite) {
  if (rate != 0.0) {
    const int64_t length = event->length;
    HRESULT hr = Event_SetPlaybackRate(event, rate, TRUE);
    if (FAILED(hr)) return hr;
    const double applied = event->rate;
    if (applied > 0.0) event->length = std::max<int64_t>(std::llround(length / applied), 1);
  }
  return overwrite ? Track_ClearUnderEvent(track, event) : S_OK;
}

// The cursor after an add: past the longest event, less the automatic overlap.
int64_t CursorAfter(int64_t start, int64_t longest) {
  if (longest <= 0) return start;
  int64_t cursor = start + longest;
  const int64_t overlap = g_appPrefs.editing.overlapAddedMedia ? g_appPrefs.transitions.defaultSize : 0;
  if (overlap > 0 && cursor > overlap) cursor -= overlap;
  return cursor;
}

// Video added to a rotated project turns with it, unless it has its own
// rotation or is a still.
void RotateWithProject(QZPROJECT* project, QZMEDIA* media) {
  const int32_t rotation = Project_GetActiveRotation(project);
  if (!g_appPrefs.editing.rotateAddedVideo || rotation == 0) return;
  bool turned = false;
  for (int s = 0; s < media->streamCount; ++s) {
    MediaStream& stream = media->streams[s];
    if (stream.type != kMediaStreamVideo || stream.rotation != 0 || stream.frameRate == 0.0) continue;
    stream.rotation = rotation * kDegreesPerQuarterTurn;
    turned = true;
  }
  if (turned) media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
}

}  // namespace

int TrackView_FindDropTrack(TrackViewContext* ctx, int row, int trackType, QZTRACK** track, int* outRow) {
  const int count = TrackView_TrackCount(ctx);
  const QZPROJECT* project = ctx->project;
  *track = nullptr;
  // Onto a collapsed group: audio goes after its last member, video before its header.
  const int header = project ? TrackGroup_GetHeaderIndex(project, row) : -1;
  if (header >= 0 && (TrackGroup_StateAt(project, header) & kGroupStateCollapsed)) {
    row = trackType == QZTRACK_AUDIO ? TrackGroup_GetLastTrackIndex(project, row) + 1 : header - 1;
  }
  QZTRACK* at = row >= 0 ? TrackView_TrackAt(ctx, row) : nullptr;
  const bool hidden = at && Track_IsHiddenByGroup(at);
  if (Takes(at, trackType) && !hidden) {
    *track = at;
    *outRow = row;
    return 1;
  }
  if (!at) {
    *outRow = std::clamp(row, 0, count);
    return 1;
  }
  // Video over an audio track looks one row up, audio over a video track one
  // down; a hidden track moves audio down and video up.
  const int order = hidden ? (trackType == QZTRACK_AUDIO ? 1 : -1) : SlotOf(trackType) - SlotOf(at->type);
  const int moved = row + (order < 0 ? -1 : order > 0 ? 1 : 0);
  if (moved < 0) {
    *outRow = 0;
    return 1;
  }
  if (moved >= count) {
    *outRow = count;
    return 1;
  }
  QZTRACK* there = TrackView_TrackAt(ctx, moved);
  if (moved != row && Takes(there, trackType) && !Track_IsHiddenByGroup(there)) {
    *track = there;
    *outRow = moved;
    return 1;
  }
  *outRow = moved > row ? row + 1 : row;
  return 1;
}

namespace {

// The worker; `fresh` puts every stream on a new track from the row (an
// append), video above the audio.
HRESULT PlaceMedia(TrackViewContext* ctx, QZMEDIA* media, tQZLIST* events, int64_t* longest, int64_t offset,
                   int64_t length, int64_t start, int32_t row, uint32_t filter, double rate, BOOL overwrite,
                   bool fresh) {
  if (longest) *longest = 0;
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->project || !media || !filter) return 1;
  if (row == kAddMediaNoRow) return 0;
  QZPROJECT* project = ctx->project;
  const wchar_t* paths[] = {media->path};
  DropPlan* plan = nullptr;
  HRESULT hr = DropPlan_Create(timeline, paths, 1, &plan);
  if (FAILED(hr) || !plan) {
    DropPlan_Free(timeline, &plan);
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
  }
  // Adding lays the streams out side by side, whatever layout the last drag chose.
  plan->layoutMode = kDropAcrossTime;
  std::vector<Placement> places;
  hr = Arrange(media, plan, filter, offset, length, &places);
  if (hr != S_OK) {
    DropPlan_Free(timeline, &plan);
    return hr;
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  hr = UndoBegin(project, kUndoOpAddMedia, nullptr);
  if (FAILED(hr)) {
    DropPlan_Free(timeline, &plan);
    return hr;
  }
  // As a drop: multichannel media offer the switch to 5.1 once.
  if (Media_HasMultichannelAudio(media, project)) Project_PromptSwitchToSurround(project);
  if (overwrite) UndoRecordEventGroups(project);
  // Rows: each video stream one row above the last, each audio group one below.
  int videoRow = row, audioRow = row;
  for (size_t i = 0; i < places.size() && SUCCEEDED(hr); ++i) {
    const bool video = plan->items[i].streamType == kMediaStreamVideo;
    const int type = video ? QZTRACK_VIDEO : QZTRACK_AUDIO;
    QZTRACK* track = nullptr;
    int at = video ? videoRow : audioRow;
    if (!fresh) TrackView_FindDropTrack(ctx, at, type, &track, &at);
    else if (video) at = std::max(videoRow + (videoRow < row ? 1 : 0), 0);  // a further video above the last
    if (!track) {
      track = MakeTrack(ctx, type, at);
      if (!track) hr = E_OUTOFMEMORY;
      else if (!video && at <= videoRow) ++videoRow;
      else if (video && at <= audioRow) ++audioRow;
    }
    places[i].track = track;
    if (video) videoRow = at - 1;
    else audioRow = at + 1;
  }
  // The drop plan makes the events (with their takes, the selection and the group).
  for (size_t i = 0; i < places.size() && SUCCEEDED(hr); ++i) {
    plan->items[i].row = IndexOfTrack(ctx, places[i].track);
    plan->items[i].start = start;
  }
  if (SUCCEEDED(hr)) hr = TrackView_DropOpDrop(timeline, plan);
  int64_t made = 0;
  std::vector<QZEVENT*> madeEvents;
  for (size_t i = 0; i < places.size() && SUCCEEDED(hr); ++i) {
    QZEVENT* event = MadeEventOf(places[i].track, start, media);
    QZTAKE* take = event ? event->activeTake : nullptr;
    if (!take) {
      hr = E_FAIL;
      break;
    }
    if (places[i].offset > 0) {
      int64_t from = places[i].offset;
      Event_SetTakeRange(event, take, &from, nullptr);
    }
    hr = ApplyRateAndOverwrite(places[i].track, event, rate, overwrite);
    made = std::max(made, event->length);
    madeEvents.push_back(event);
  }
  if (SUCCEEDED(hr) && events && !madeEvents.empty())
    hr = QzList_InsertList(events, events->count, madeEvents.data(), static_cast<int>(madeEvents.size()));
  UndoEnd(project, FAILED(hr));
  DropPlan_Free(timeline, &plan);
  if (FAILED(hr)) {
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
    return hr;
  }
  if (longest) *longest = made;
  const int64_t cursor = CursorAfter(start, made);
  if (cursor + kTimelineTail > TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, cursor + kTimelineTail);
  TrackView_SetCursorAndSelection(ctx, cursor, 0, 0);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
  MainTimeline_InvalidateEvents(ctx);
  return hr;
}

}  // namespace

void TrackView_RippleAfterAdd(QZPROJECT* project, const tQZLIST* events, int64_t start, int64_t length) {
  if (!project || !events || events->count == 0 || length <= 0) return;
  auto** made = static_cast<QZEVENT**>(events->items);
  Project_RecordRippleEdit(project, made[0]->track, start, start, length, FALSE, kRippleEditAdd, FALSE);
  for (int i = 0; i < events->count; ++i) {
    Project_AddRippleTrack(project, made[i]->track);
    Project_AddRippleEvent(project, made[i]);
  }
  Project_PostEditRipple(project, FALSE);
}

HRESULT tvDropAddMedia(TrackViewContext* ctx, QZMEDIA* media, tQZLIST* events, int64_t* longest, int64_t offset,
                       int64_t length, int64_t start, int32_t row, uint32_t filter, double rate, BOOL overwrite) {
  return PlaceMedia(ctx, media, events, longest, offset, length, start, row, filter, rate, overwrite, false);
}

HRESULT TrackView_AddMediaAtCursor(const MediaAddRequest* request, void*, int trackIndex) {
  MainTimeline* timeline = MainTimeline_Current;
  if (!timeline || !timeline->ctx || !timeline->ctx->project) return 1;
  if (!request || !request->path[0]) return E_INVALIDARG;
  TrackViewContext* ctx = timeline->ctx;
  QZPROJECT* project = ctx->project;
  const bool append = request->attached == kAddMediaAppend;
  int64_t time;
  int64_t selection = 0;
  TrackView_GetSelection(ctx, &time, &selection);
  if (request->placement & kAddMediaTimeGiven) time = request->time;
  if (!append && !(request->placement & kAddMediaTimeExact)) time = TrackView_QuantizeToFrameCeil(ctx, time);
  time = std::max<int64_t>(time, 0);

  // The whole add is one undo step: entering the file into the project's
  // media list, fresh tracks of an append, the events and the ripple.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpAddMedia, nullptr);
  if (FAILED(hr)) return hr;
  // A shortcut adds the file it points at.
  wchar_t path[MAX_PATH];
  QzResolveShortcut(request->path, path, MAX_PATH);
  const bool listed = Media_FindInList(project, path) != nullptr;
  hr = Media_AddFileToList(path, project, nullptr);
  QZMEDIA* media = SUCCEEDED(hr) ? Media_FindInList(project, path) : nullptr;
  if (FAILED(hr) || !media) {
    UndoEnd(project, TRUE);
    return FAILED(hr) ? hr : 1;
  }
  const int32_t mediaId = media->id;
  uint32_t filter = 0;
  if (media->CountStreamsOfType(kMediaStreamAudio) > 0) filter |= kAddStreamAudio;
  if (media->CountStreamsOfType(kMediaStreamVideo) > 0) filter |= kAddStreamVideo;

  int row = trackIndex >= 0 ? trackIndex : std::max(ctx->focusTrack, 0);
  // A focus track hidden in a collapsed group: the add starts at the group's header.
  if (trackIndex < 0 && TrackGroup_IsCollapsedMember(project, row)) row = TrackGroup_GetHeaderIndex(project, row);
  if (append) row = Project_GetInsertVideoTracksAtTop(project) ? 0 : TrackView_TrackCount(ctx);
  const bool ranged = (request->placement & kAddMediaRangeGiven) != 0;
  int64_t longest = 0;
  tQZLIST* made = nullptr;
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&made, sizeof(QZEVENT*), 8, 8, 0);
  if (SUCCEEDED(hr))
    hr = PlaceMedia(ctx, media, made, &longest, ranged ? request->offset : 0, ranged ? request->length : -1, time, row,
                    filter, 0.0, FALSE, append);
  if (hr == S_OK) {
    if (append) RotateWithProject(project, media);
    else TrackView_RippleAfterAdd(project, made, time, longest);
  }
  // Nothing placed: the media does not stay in the project (nor in its bin) either.
  UndoEnd(project, hr != S_OK);
  if (made) QzList_Destroy(made);
  if (hr != S_OK && !listed) MediaBins_RemoveMedia(project, mediaId);
  if (hr != S_OK) {
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
  }
  return hr;
}
