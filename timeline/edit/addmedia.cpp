#include "timeline/edit/addmedia.h"

#include <shlwapi.h>

#include <algorithm>

#include "kernel/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/edit/ripple.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/snapping.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewrange.h"

namespace {

constexpr int kRippleEditAdd = 3;
constexpr int64_t kTimelineTail = 10LL * 10000000;

// Slot order of the stream kinds: video, audio, then the others.
int SlotOf(int trackType) { return trackType == QZTRACK_VIDEO ? 0 : trackType == QZTRACK_AUDIO ? 1 : 2; }

int TrackTypeOf(int32_t streamType) { return streamType == kMediaStreamVideo ? QZTRACK_VIDEO : QZTRACK_AUDIO; }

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

}  // namespace

int TrackView_FindDropTrack(TrackViewContext* ctx, int row, int trackType, QZTRACK** track, int* outRow) {
  const int count = TrackView_TrackCount(ctx);
  *track = nullptr;
  QZTRACK* at = TrackView_TrackAt(ctx, row);
  if (Takes(at, trackType)) {
    *track = at;
    *outRow = row;
    return 1;
  }
  if (!at) {
    *outRow = std::clamp(row, 0, count);
    return 1;
  }
  // Video over an audio track looks one row up, audio over a video track one down.
  const int order = SlotOf(trackType) - SlotOf(at->type);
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
  if (moved != row && Takes(there, trackType)) {
    *track = there;
    *outRow = moved;
    return 1;
  }
  *outRow = moved > row ? row + 1 : row;
  return 1;
}

HRESULT tvDropAddMedia(TrackViewContext* ctx, QZMEDIA* media, tQZLIST* events, int64_t* longest, int64_t start,
                       int32_t row, uint32_t filter, BOOL append) {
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
  // Only the streams the filter lets through, video first.
  int added = 0;
  for (int i = 0; i < plan->count; ++i) added |= plan->items[i].addedToList;
  int kept = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = kept; i < plan->count; ++i) {
      const DropItem item = plan->items[i];
      const bool wanted = Passes(filter, item.streamType) && (pass == 0) == (item.streamType == kMediaStreamVideo);
      if (!wanted) continue;
      std::swap(plan->items[kept], plan->items[i]);
      ++kept;
    }
  for (int i = 0; i < plan->count; ++i) plan->items[i].addedToList = i == 0 ? added : 0;
  plan->count = kept;
  if (plan->count == 0) {
    DropPlan_Free(timeline, &plan);
    return 1;
  }
  hr = UndoBegin(project, kUndoOpAddMedia, nullptr);
  if (FAILED(hr)) {
    DropPlan_Free(timeline, &plan);
    return hr;
  }
  // Rows: each video stream one row above the last, each audio stream one below.
  QZTRACK* targets[64] = {};
  int videoRow = row, audioRow = row;
  for (int i = 0; i < plan->count && i < 64 && SUCCEEDED(hr); ++i) {
    DropItem& item = plan->items[i];
    const int type = TrackTypeOf(item.streamType);
    const bool video = item.streamType == kMediaStreamVideo;
    QZTRACK* track = nullptr;
    int at = 0;
    if (append) {
      at = TrackView_TrackCount(ctx);
    } else {
      TrackView_FindDropTrack(ctx, video ? videoRow : audioRow, type, &track, &at);
    }
    if (!track) {
      track = MakeTrack(ctx, type, at);
      if (!track) hr = E_OUTOFMEMORY;
      else if (!video && at <= videoRow) ++videoRow;
      else if (video && at <= audioRow) ++audioRow;
    }
    targets[i] = track;
    if (video) videoRow = at - 1;
    else audioRow = at + 1;
  }
  if (plan->count > 64) hr = E_INVALIDARG;
  // The drop plan makes the events (with takes, selection and the group).
  for (int i = 0; i < plan->count && SUCCEEDED(hr); ++i) {
    plan->items[i].row = IndexOfTrack(ctx, targets[i]);
    plan->items[i].start = start;
  }
  if (SUCCEEDED(hr)) hr = TrackView_DropOpDrop(timeline, plan);
  int64_t length = 0;
  if (SUCCEEDED(hr)) {
    for (int i = 0; i < plan->count; ++i) length = std::max(length, plan->items[i].length);
    for (int i = 0; i < plan->count && events; ++i) {
      QZTRACK* track = targets[i];
      QZEVENT* made = track ? Track_FindEventAtTime(track, start) : nullptr;
      if (made) QzList_InsertList(events, events->count, &made, 1);
    }
    if (!append && length > 0) {
      Project_RecordRippleEdit(project, targets[0], start, start, length, FALSE, kRippleEditAdd, FALSE);
      for (int i = 0; i < plan->count; ++i) {
        Project_AddRippleTrack(project, targets[i]);
        if (QZEVENT* made = Track_FindEventAtTime(targets[i], start)) Project_AddRippleEvent(project, made);
      }
      Project_PostEditRipple(project, FALSE);
    }
  }
  UndoEnd(project, FAILED(hr));
  DropPlan_Free(timeline, &plan);
  if (FAILED(hr)) {
    TrackView_SyncSelectedEvents(ctx);
    MainTimeline_InvalidateEvents(ctx);
    return hr;
  }
  if (longest) *longest = length;
  const int64_t cursor = start + length;
  if (cursor + kTimelineTail > TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, cursor + kTimelineTail);
  TrackView_SetCursorAndSelection(ctx, cursor, 0, 0);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
  return hr;
}

HRESULT TrackView_AddMediaAtCursor(const MediaAddRequest* request, void*, int trackIndex) {
  MainTimeline* timeline = MainTimeline_Current;
  if (!timeline || !timeline->ctx || !timeline->ctx->project) return 1;
  if (!request || !request->path[0]) return E_INVALIDARG;
  if (request->placement & kAddMediaRangeGiven) return E_NOTIMPL;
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
  uint32_t filter = 0;
  for (int s = 0; s < media->streamCount; ++s) {
    if (media->streams[s].type == kMediaStreamAudio) filter |= kAddStreamAudio;
    if (media->streams[s].type == kMediaStreamVideo) filter |= kAddStreamVideo;
  }
  int row = trackIndex >= 0 ? trackIndex : std::max(ctx->focusTrack, 0);
  if (append) row = TrackView_TrackCount(ctx);
  int64_t longest = 0;
  hr = tvDropAddMedia(ctx, media, nullptr, &longest, time, row, filter, append ? TRUE : FALSE);
  // The record entered the list for the look only when nothing was placed.
  if (added && hr != S_OK) project->mediaList.Release(media, TRUE, nullptr, FALSE);
  return hr;
}
