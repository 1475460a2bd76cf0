/*
 * Finds a track's longest event through a per-strip map keyed by track pointer, created on first
 * use and emptied when the strip's project pointer changes. A lookup compares the stored marks
 * with the track's present state and walks the events only on a mismatch. If the cache or an entry
 * cannot be allocated, the walk answers directly.
 */
#include "timeline/view/layout/trackviewreach.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"

struct TrackViewReachCache {
  struct Entry {
    const tQZLIST* events;
    int32_t count;
    int64_t endTime;
    int32_t undoSteps, undoRecords;
    int64_t longest;
  };
  std::unordered_map<const QZTRACK*, Entry> tracks;
  const QZPROJECT* project = nullptr;
};

namespace {

// Folds the depth into the record count from bit 20 up, so one number follows both: depth 2 with 5
// records gives 2097157. Without a project or undo buffer both marks are 0.
void UndoMark(const QZTRACK* track, int32_t* steps, int32_t* records) {
  const QZPROJECT* project = track->project;
  const UndoBuffer* undo = project ? project->undoBuffer : nullptr;
  *steps = undo ? undo->stepCount : 0;
  *records = undo ? undo->recordCount + (undo->depth << 20) : 0;
}

int64_t Measure(const QZTRACK* track) {
  int64_t longest = 0;
  for (int i = 0; track->events && i < track->events->count; ++i)
    longest = std::max(longest, (*QzList_Item<QZEVENT*>(track->events, i))->length);
  return longest;
}

TrackViewReachCache* CacheOf(TrackViewContext* ctx) {
  if (!ctx->reachCache) ctx->reachCache = new (std::nothrow) TrackViewReachCache;
  TrackViewReachCache* cache = ctx->reachCache;
  if (cache && cache->project != ctx->project) {
    cache->tracks.clear();  // tracks of another project may share addresses
    cache->project = ctx->project;
  }
  return cache;
}

}  // namespace

int64_t TrackView_LongestEvent(TrackViewContext* ctx, const QZTRACK* track) {
  if (!ctx || !track || !track->events) return 0;
  TrackViewReachCache* cache = CacheOf(ctx);
  if (!cache) return Measure(track);
  int32_t steps = 0, records = 0;
  UndoMark(track, &steps, &records);
  try {
    // A track seen for the first time gets a zeroed entry, whose null list differs from the
    // track's non-null one, so it is measured below.
    TrackViewReachCache::Entry& entry = cache->tracks[track];
    if (entry.events != track->events || entry.count != track->events->count || entry.endTime != track->endTime ||
        entry.undoSteps != steps || entry.undoRecords != records) {
      entry = {track->events, track->events->count, track->endTime, steps, records, Measure(track)};
    }
    return entry.longest;
  } catch (const std::bad_alloc&) {
    return Measure(track);
  }
}

void TrackView_NoteEventLength(TrackViewContext* ctx, const QZTRACK* track, int64_t length) {
  if (!ctx || !ctx->reachCache) return;
  auto found = ctx->reachCache->tracks.find(track);
  // Entries are raised but not created here: with 500 stored, 300 changes nothing and 800 becomes
  // the new longest.
  if (found != ctx->reachCache->tracks.end()) found->second.longest = std::max(found->second.longest, length);
}

void TrackView_FreeReachCache(TrackViewContext* ctx) {
  if (!ctx) return;
  delete ctx->reachCache;
  ctx->reachCache = nullptr;
}
