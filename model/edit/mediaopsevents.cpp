/*
 * Walks the project's tracks and events to keep them in step with their media. One group refreshes
 * events whose media changed, another gathers the ranges that events use and moves events to
 * trimmed copies, and the rest answers queries about events at a time, selections and active
 * effects. Ranges are gathered in two steps: events add to the lists of the source streams they
 * play, then each media merges the lists of its streams. The refreshing, gathering and moving
 * functions hold the modify lock while they walk; the queries take none themselves.
 */
#include "model/edit/mediaops.h"

#include <string>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/edit/overwrite.h"
#include "model/edit/shownframe.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/core/videomotionrescale.h"
#include "model/core/videopluginkeyframes.h"
#include "model/services/videoengine.h"

namespace {

constexpr int kMaxSourceDepth = 8;          // sub-clips of sub-clips
constexpr int64_t kMulticamProbeDelay = 30;  // 3 µs after the time
constexpr uint32_t QZTRACK_F_HIDDEN = 0x20000;

// Calls visit(track, event) track by track. A visitor cannot stop the walk: one that has failed
// must check its own result and do nothing for the remaining events. The counts are read again at
// each step, but a visitor that removed the current event would make the loop skip the next one.
template <typename Visit>
void ForEachEvent(QZPROJECT* project, Visit&& visit) {
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track && track->events && e < track->events->count; ++e)
      visit(track, *QzList_Item<QZEVENT*>(track->events, e));
  }
}

// The video stream's frame as events fit pan/crop and motion to it.
void RefreshVideoEvent(QZEVENT* event) {
  // Comes before the offline test, so the event lets go of its old source also when the media have
  // gone offline.
  VideoEvent_ReleaseCachedSource(event);
  // The caller has made sure that the active take and its media exist.
  const QZTAKE* take = event->activeTake;
  if (take->media->flags & QZMEDIA_F_OFFLINE) return;
  int32_t size[2] = {0, 0};
  double aspect = 1.0;
  // Without a shown frame there is no size to fit to, so pan/crop and motion stay as they are.
  if (!MediaStream_GetShownFrame(Take_GetStream(take), size, &aspect)) return;
  // A pan/crop begun while the media were offline was laid out on the
  // stand-in frame: its keyframes are carried over to the real frame, and
  // follow its size from now on.
  PanCropData& panCrop = event->video.panCrop;
  if (panCrop.flags & kPanCropInitialised) panCrop.flags |= kPanCropSizeFromMedia;
  PanCrop_RescaleToFrameSize(&panCrop, size[0], size[1], aspect);
  VideoMotion_RescaleToFrameSize(&event->video.motion, size[0], size[1], aspect);
}

// Adds the event's range, widened by the handles, to the used ranges of the
// stream it plays in its source media.
HRESULT AddEventRange(const QZEVENT* event, int64_t before, int64_t after, UsedRangeWholeCallback callback) {
  const QZTAKE* take = event->activeTake;
  if (!take || !take->media || (take->media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE))) return S_FALSE;
  int64_t start = 0, length = 0;
  int32_t whole = 0;
  HRESULT hr = Event_GetUsedMediaRangeEx(event, &start, &length, &whole, 0, TRUE, callback);
  // S_FALSE means that there is nothing to add. It is no failure, so the caller's walk goes on to
  // the next event.
  if (FAILED(hr) || hr == S_FALSE) return hr;
  if (length <= 0) return S_OK;
  if (!whole) {
    const MediaStream* played = Take_GetStream(take);
    // The handles are cut off at the ends of the stream. With start 50, length 200, handles of 100
    // and a stream of 300, lo is 0 and hi is 300, so the whole 300 is used. Without a stream the
    // end is start + length, and the handle after it is dropped.
    const int64_t end = played ? static_cast<int64_t>(static_cast<double>(played->length) + 0.5) : start + length;
    const int64_t lo = start - before < 0 ? 0 : start - before;
    const int64_t hi = start + length + after > end ? end : start + length + after;
    start = lo;
    length = hi > lo ? hi - lo : 0;
  }
  QZMEDIA* media = take->media;
  // The range is mapped down from sub-clip to source until media that is not pseudo is reached.
  // Eight mappings are allowed; a ninth level gives E_UNEXPECTED, which also ends a chain that
  // leads back to itself.
  for (int depth = 0; media && (media->flags & QZMEDIA_F_PSEUDO); ++depth) {
    if (depth >= kMaxSourceDepth) return E_UNEXPECTED;
    hr = QZMEDIA::MapToSourceTime(&media, &start, &length);
    if (FAILED(hr)) return hr;
  }
  if (!media || (media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE))) return S_FALSE;
  MediaStream* stream = media->GetStreamOfType(event->type, take->streamIndex);
  if (!stream) return S_FALSE;
  if (FAILED(UsedRangeList_Create(&stream->usedRanges))) return E_OUTOFMEMORY;
  const int64_t end = static_cast<int64_t>(static_cast<double>(stream->length) + 0.5);
  // The flag was worked out for the sub-clip, so it is judged anew for the source, with a slack of
  // 5 units. In a stream of 1000, start 4 with length 995 counts as whole, but length 990 does
  // not.
  if (media != take->media) whole = start < 5 && length >= end - 5;
  if ((media->flags & QZMEDIA_F_WHOLE) || whole) return RangeList_Add(stream->usedRanges, 0, end, UsedRange_Whole);
  return RangeList_Add(stream->usedRanges, start, length, 0);
}

// The media's merged list, built anew from its streams' lists.
HRESULT MergeStreamRanges(QZMEDIA* media) {
  // Emptied before the offline test, so that media passed over below do not keep an old list.
  UsedRangeList_Destroy(&media->usedRanges);
  if (media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE)) return S_OK;
  for (int i = 0; i < media->streamCount; ++i) {
    const tQZLIST* ranges = media->streams[i].usedRanges;
    for (int r = 0; ranges && r < ranges->count; ++r) {
      const UsedRange* range = QzList_Item<UsedRange>(ranges, r);
      HRESULT hr = UsedRangeList_Create(&media->usedRanges);
      if (SUCCEEDED(hr)) hr = RangeList_Add(media->usedRanges, range->start, range->length, range->flags);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace

void Project_RefreshEventsOfChangedMedia(QZPROJECT* project) {
  if (!project) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The changed marks are only read here. Project_CatchUpChangedMedia clears them; until then
  // another call refreshes the same events again.
  ForEachEvent(project, [&](QZTRACK* track, QZEVENT* event) {
    const QZTAKE* take = event->activeTake;
    if (!take || !take->media || !(take->media->flags & QZMEDIA_F_CHANGED)) return;
    if (event->type == 2) {
      event->flags2 |= QZEVENT_F2_ENGINE_REFRESH;
      Track_MarkEventsChanged(track);
    } else if (event->type == 3) {
      RefreshVideoEvent(event);
      // The timeline draws its pictures again from the file.
      Event_NotifyTakeChange(event);
      Track_MarkEventsChanged(track);
    }
  });
}

HRESULT Project_CatchUpChangedMedia(QZPROJECT* project) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (FAILED(lock.Result())) return lock.Result();
  // Must come before the marks are cleared, since it picks its events by them. It takes the modify
  // lock again inside the one held here.
  Project_RefreshEventsOfChangedMedia(project);
  project->mediaList.ClearChangedFlags();
  return S_OK;
}

HRESULT Project_CollectUsedMediaRanges(QZPROJECT* project, int64_t handleBefore, int64_t handleAfter,
                                       UsedRangeWholeCallback callback) {
  if (!project) return E_POINTER;
  if (handleBefore < 0 || handleAfter < 0) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = S_OK;
  ForEachEvent(project, [&](QZTRACK*, QZEVENT* event) {
    // After a failure the remaining events are passed over, which keeps the first error code.
    if (SUCCEEDED(hr)) hr = AddEventRange(event, handleBefore, handleAfter, callback);
  });
  if (FAILED(hr)) return hr;
  struct Merge {
    HRESULT hr;
  } merge{S_OK};
  // Runs only after the walk over the events, because events on different tracks can add to the
  // same stream. ForEach takes a plain function, so the result travels through the context
  // pointer.
  project->mediaList.ForEach(
      [](QZMEDIA* media, void* context) {
        auto* m = static_cast<Merge*>(context);
        if (SUCCEEDED(m->hr)) m->hr = MergeStreamRanges(media);
      },
      &merge);
  return FAILED(merge.hr) ? merge.hr : S_OK;
}

HRESULT Project_ReplaceTrimmedSources(QZPROJECT* project, BOOL deleteOtherTakes, UsedRangeWholeCallback callback) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track && track->events && e < track->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      wchar_t name[260] = L"";
      // Read before the move, which can change the take's media: the message has to name the file
      // the event used until then.
      if (event->activeTake && event->activeTake->media) event->activeTake->media->GetName(name, 260, 0);
      HRESULT hr = Event_UseTrimmedCopy(project, event, deleteOtherTakes, callback);
      // These two codes leave nothing to report. Another success code adds a detail line and the
      // pass goes on; a failure adds its line and ends the pass, and events moved before it stay
      // moved.
      if (hr == S_OK || hr == S_FALSE) continue;
      const wchar_t* format = QzGetString(nullptr, IDS_TRIMMED_COPY_FAILED);
      // Without the string resource the line is just the file name.
      std::wstring line = format && *format ? QzFormat(format, name) : std::wstring(name);
      QzErrorHandler_DetailsAddString(hr, line.c_str());
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

QZEVENT* Project_FindMulticamEventAt(QZPROJECT* project, int64_t time) {
  if (!project || !project->tracks) return nullptr;
  QZEVENT* first = nullptr;
  for (int t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (!track || track->type != QZTRACK_VIDEO || (track->flags & QZTRACK_F_HIDDEN)) continue;
    if (!track->playbackSegments || track->playbackSegments->count == 0) continue;
    QZEVENT* event = Track_FindSegmentEventAt(track, time + kMulticamProbeDelay);
    if (!event || (event->flags & QZEVENT_F_MUTE)) continue;
    // The event's own bounds are checked as well, with the end outside. For time 1000 the probe is
    // 1030, so an event starting at 1020 counts and one ending at 1030 does not.
    if (event->start > time + kMulticamProbeDelay || event->start + event->length <= time + kMulticamProbeDelay)
      continue;
    // An event with several takes wins at once, even on a later track; if there is none, the first
    // event found on the way is the answer.
    if (Event_GetTakeCount(event) > 1) return event;
    if (!first) first = event;
  }
  return first;
}

QZEVENT* Project_FindFirstVisibleEventAt(QZPROJECT* project, int64_t time) {
  if (!project || !project->tracks) return nullptr;
  // Looking a little later finds the event that begins at a cut when the time lies just short of
  // it: 980 probes 1010, which is inside an event starting at 1000.
  const int64_t probe = time + kMulticamProbeDelay;
  for (int t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (!track || track->type != QZTRACK_VIDEO || (track->flags & QZTRACK_F_HIDDEN)) continue;
    for (int i = 0; track->events && i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (event && event->start <= probe && probe < event->start + event->length) return event;
    }
    // Only the first shown video track is asked. A gap there gives null, and the tracks after it
    // are not searched.
    return nullptr;
  }
  return nullptr;
}

HRESULT Selection_AddEventsUsingMedia(tQZLIST* selection, QZPROJECT* project, const QZMEDIA* media, int trackType) {
  if (!selection || !project || !media) return E_POINTER;
  // Items are stored as bare pointers, so a list with another item size cannot hold them.
  if (selection->itemSize != static_cast<int>(sizeof(void*))) return E_INVALIDARG;
  HRESULT hr = S_OK;
  int added = 0;
  ForEachEvent(project, [&](QZTRACK* track, QZEVENT* event) {
    if (FAILED(hr) || (trackType && track->type != trackType)) return;
    if (!event->activeTake || event->activeTake->media != media) return;
    if (QzList_FindSpecificItemRange(selection, 0, -1, event) >= 0) return;
    hr = QzList_InsertList(selection, -1, &event, 1);
    if (SUCCEEDED(hr)) ++added;
  });
  if (FAILED(hr)) return hr;
  // S_FALSE also when every matching event was in the selection before.
  return added ? S_OK : S_FALSE;
}

bool Chain_HasActivePlugin(const CVideoEffectChain* chain) {
  for (int i = 0; chain && i < chain->Count(); ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    if (!instance) continue;
    const IVideoPluginKeyframes* keyframes = VideoPlugin_GetKeyframes(instance);
    // A plug-in without keyframes has no row that could be bypassed, so it counts as active.
    if (!keyframes || !keyframes->IsRowBypassed()) return true;
  }
  return false;
}

bool Track_HasActiveFx(QZTRACK* track) {
  if (!track) return false;
  if (track->type == QZTRACK_VIDEO) return Chain_HasActivePlugin(track->video.fxChain);
  if (track->type != QZTRACK_AUDIO) return false;
  const int count = Track_GetAudioFxCount(track);
  for (int i = 0; i < count; ++i) {
    IQzAudioFilter* plugin = nullptr;
    if (Track_GetAudioFx(track, &plugin, i) != S_OK || !plugin) continue;
    const bool active = !plugin->GetBypass();
    // Released before the result is used, so that the reference is given back whether the loop
    // returns or goes on.
    plugin->Release();
    if (active) return true;
  }
  return false;
}
