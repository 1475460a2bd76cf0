#include "timeline/edit/addmedia.h"

#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "kernel/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/ripple.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/snapping.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewrange.h"

namespace {

constexpr int kRippleEditAdd = 3;
constexpr int64_t kTimelineTail = 10LL * 10000000;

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

// Where one item of the plan goes and which part of its stream it plays.
struct Placement {
  QZTRACK* track;
  int64_t offset;
  uint16_t firstChannel, channelCount;  // 0, 0: every channel
};

const MediaStream* StreamOf(const QZMEDIA* media, int32_t type, int32_t ordinal) {
  for (int s = 0; s < media->streamCount; ++s)
    if (media->streams[s].type == type && media->streams[s].index == ordinal) return &media->streams[s];
  return nullptr;
}

bool GrowItems(DropPlan* plan, int count) {
  if (count <= plan->capacity) return true;
  auto* grown = static_cast<DropItem*>(realloc(plan->items, sizeof(DropItem) * count));
  if (!grown) return false;
  plan->items = grown;
  plan->capacity = count;
  return true;
}

// Keeps the items the filter lets through, video first, with the range's
// length, and splits an audio stream with more channels than the project's
// output into one item per channel. S_OK; 1 when nothing is left.
HRESULT Arrange(TrackViewContext* ctx, const QZMEDIA* media, DropPlan* plan, uint32_t filter, int64_t offset,
                int64_t length, std::vector<Placement>* places) {
  int added = 0;
  for (int i = 0; i < plan->count; ++i) added |= plan->items[i].addedToList;
  std::vector<DropItem> kept;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < plan->count; ++i) {
      const DropItem& item = plan->items[i];
      if (Passes(filter, item.streamType) && (pass == 0) == (item.streamType == kMediaStreamVideo))
        kept.push_back(item);
    }
  if (kept.empty()) return 1;
  const uint32_t outputs = std::max<uint32_t>(Project_GetOutputChannelCount(ctx->project), 2);
  std::vector<DropItem> items;
  for (DropItem item : kept) {
    const MediaStream* stream = StreamOf(media, item.streamType, item.streamIndex);
    const int64_t span = stream && stream->length > 0 ? stream->length : item.length;
    const int64_t from = std::max<int64_t>(offset, 0);
    const int64_t to = length < 0 ? span : std::min(span, from + length);
    if (to <= from) return E_INVALIDARG;
    item.length = to - from;
    item.addedToList = 0;
    const int channels = stream && item.streamType == kMediaStreamAudio ? stream->channels : 0;
    if (channels > static_cast<int>(outputs)) {
      for (int c = 0; c < channels; ++c) {
        items.push_back(item);
        places->push_back(Placement{nullptr, from, static_cast<uint16_t>(c), 1});
      }
    } else {
      items.push_back(item);
      places->push_back(Placement{nullptr, from, 0, 0});
    }
  }
  if (!GrowItems(plan, static_cast<int>(items.size()))) return E_OUTOFMEMORY;
  items[0].addedToList = added;
  std::copy(items.begin(), items.end(), plan->items);
  plan->count = static_cast<int>(items.size());
  return S_OK;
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

HRESULT tvDropAddMedia(TrackViewContext* ctx, QZMEDIA* media, tQZLIST* events, int64_t* longest, int64_t offset,
                       int64_t length, int64_t start, int32_t row, uint32_t filter, BOOL append) {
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
  hr = Arrange(ctx, media, plan, filter, offset, length, &places);
  if (hr != S_OK) {
    DropPlan_Free(timeline, &plan);
    return hr;
  }
  hr = UndoBegin(project, kUndoOpAddMedia, nullptr);
  if (FAILED(hr)) {
    DropPlan_Free(timeline, &plan);
    return hr;
  }
  // Rows: each video stream one row above the last, each audio group one below.
  int videoRow = row, audioRow = row;
  for (size_t i = 0; i < places.size() && SUCCEEDED(hr); ++i) {
    const bool video = plan->items[i].streamType == kMediaStreamVideo;
    const int type = video ? QZTRACK_VIDEO : QZTRACK_AUDIO;
    QZTRACK* track = nullptr;
    int at = TrackView_TrackCount(ctx);
    if (!append) TrackView_FindDropTrack(ctx, video ? videoRow : audioRow, type, &track, &at);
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
  for (size_t i = 0; i < places.size() && SUCCEEDED(hr); ++i) {
    QZEVENT* event = Track_FindEventAtTime(places[i].track, start);
    QZTAKE* take = event ? event->activeTake : nullptr;
    if (!take) {
      hr = E_FAIL;
      break;
    }
    take->firstChannel = places[i].firstChannel;
    take->channelCount = places[i].channelCount;
    if (places[i].offset > 0) {
      int64_t from = places[i].offset;
      Event_SetTakeRange(event, take, &from, nullptr);
    }
    made = std::max(made, event->length);
    if (events) QzList_InsertList(events, events->count, &event, 1);
  }
  if (SUCCEEDED(hr) && !append && made > 0) {
    Project_RecordRippleEdit(project, places[0].track, start, start, made, FALSE, kRippleEditAdd, FALSE);
    for (const Placement& place : places) {
      Project_AddRippleTrack(project, place.track);
      if (QZEVENT* event = Track_FindEventAtTime(place.track, start)) Project_AddRippleEvent(project, event);
    }
    Project_PostEditRipple(project, FALSE);
  }
  UndoEnd(project, FAILED(hr));
  DropPlan_Free(timeline, &plan);
  if (FAILED(hr)) {
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
    return hr;
  }
  if (longest) *longest = made;
  const int64_t cursor = start + made;
  if (cursor + kTimelineTail > TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, cursor + kTimelineTail);
  TrackView_SetCursorAndSelection(ctx, cursor, 0, 0);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
  MainTimeline_InvalidateEvents(ctx);
  return hr;
}

HRESULT TrackView_AddMediaAtCursor(const MediaAddRequest* request, void*, int trackIndex) {
  MainTimeline* timeline = MainTimeline_Current;
  if (!timeline || !timeline->ctx || !timeline->ctx->project) return 1;
  if (!request || !request->path[0]) return E_INVALIDARG;
  TrackViewContext* ctx = timeline->ctx;
  QZPROJECT* project = ctx->project;
  const bool append = request->attached == kAddMediaAppend;
  int64_t time;
  int64_t length = 0;
  TrackView_GetSelection(ctx, &time, &length);
  if (request->placement & kAddMediaTimeGiven) time = request->time;
  if (!append) time = TrackView_QuantizeToFrameCeil(ctx, time);
  time = std::max<int64_t>(time, 0);
  // The media record decides which stream kinds there are.
  QZMEDIA* media = nullptr;
  int added = 0;
  HRESULT hr = project->mediaList.FindOrCreate(request->path, nullptr, &media, 0, &added, 0);
  if (FAILED(hr) || !media) return FAILED(hr) ? hr : 1;
  // A record new to the project goes into the media pool's current bin.
  if (added) MediaBins_AddMediaToCurrentBin(project, media);
  uint32_t filter = 0;
  for (int s = 0; s < media->streamCount; ++s) {
    if (media->streams[s].type == kMediaStreamAudio) filter |= kAddStreamAudio;
    if (media->streams[s].type == kMediaStreamVideo) filter |= kAddStreamVideo;
  }
  int row = trackIndex >= 0 ? trackIndex : std::max(ctx->focusTrack, 0);
  // A focus track hidden in a collapsed group: the add starts at the group's header.
  if (trackIndex < 0 && TrackGroup_IsCollapsedMember(project, row)) row = TrackGroup_GetHeaderIndex(project, row);
  if (append) row = TrackView_TrackCount(ctx);
  int64_t longest = 0;
  const bool ranged = (request->placement & kAddMediaRangeGiven) != 0;
  hr = tvDropAddMedia(ctx, media, nullptr, &longest, ranged ? request->offset : 0, ranged ? request->length : -1, time,
                      row, filter, append ? TRUE : FALSE);
  // The look-up took an entry use; the placed events and the drop plan hold their own.
  project->mediaList.Release(media, TRUE, nullptr, FALSE);
  return hr;
}
