/*
 * Creates and searches a project's two prerendered-segment lists, sizes the word blocks for
 * segments being prepared, and compares times with half-open ranges. List creation, the id search
 * and the track index walk run under a project lock; the range tests are plain arithmetic. The
 * lock ends with the function, so a segment found by id is returned without it.
 */
#include "timeline/edit/prerendered.h"

#include <cstdlib>

#include "kernel/base/qzlist.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"

HRESULT Project_CreatePrerenderLists(QZPROJECT* project) {
  if (!project) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (project->prerendered[0] && project->prerendered[1]) return S_FALSE;
  if (project->prerendered[0] || project->prerendered[1]) return E_UNEXPECTED;  // half made: leave it to its owner
  return PrerenderedLists_Create(project);
}

int Prerender_RecordWords(int videoTracks) {
  // Zero tracks and one track both give 150 words; two tracks give 3 * 2 + 147 = 153.
  return videoTracks < 2 ? kPrerenderRecordMinWords
                         : kPrerenderRecordWordsPerTrack * videoTracks + kPrerenderRecordHeadWords;
}

HRESULT Project_AllocPrerenderRecord(QZPROJECT* project, uint32_t** record) {
  // Cleared before the argument check, so the caller's pointer reads null after a failure.
  if (record) *record = nullptr;
  if (!project || !record) return E_INVALIDARG;
  const int videoTracks = Project_CountTracksOfType(project, QZTRACK_VIDEO);
  auto* block = static_cast<uint32_t*>(std::calloc(Prerender_RecordWords(videoTracks), sizeof(uint32_t)));
  if (!block) return E_OUTOFMEMORY;
  block[kPrerenderWordVideoTracks] = static_cast<uint32_t>(videoTracks);
  *record = block;
  return S_OK;
}

void Prerender_FreeRecord(uint32_t* record) { std::free(record); }

PrerenderedSegment* PrerenderList_FindById(QZPROJECT* project, tQZLIST* list, int64_t id) {
  if (!project || !list) return nullptr;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; i < list->count; ++i) {
    PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(list, i);
    if (segment && segment->id == id) return segment;
  }
  return nullptr;
}

int PrerenderList_CompareTime(int64_t time, const PrerenderedSegment* segment) {
  if (time < segment->start) return -1;
  // With start 100 and length 50, time 99 gives -1, 149 gives 0 and 150 gives 1.
  return time < segment->start + segment->length ? 0 : 1;
}

int Project_GetVideoTrackIndex(QZPROJECT* project, const QZTRACK* track) {
  if (!project || !track || track->type != QZTRACK_VIDEO || !project->tracks) return -1;
  ProjectLockGuard lock(project, QZLOCK_READ);
  int index = 0;
  for (int i = 0; i < project->tracks->count; ++i) {
    const QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    // Compared before counting, so the index is the number of video tracks ahead of this one.
    if (t == track) return index;
    if (t->type == QZTRACK_VIDEO) ++index;
  }
  return -1;
}

bool TimeRange_Overlaps(int64_t startA, int64_t lengthA, int64_t startB, int64_t lengthB) {
  return TimeRange_OverlapsEnds(startA, startA + lengthA, startB, startB + lengthB);
}

bool TimeRange_OverlapsEnds(int64_t startA, int64_t endA, int64_t startB, int64_t endB) {
  // Ranges that merely touch, such as [0, 10) and [10, 20), do not overlap. An empty range at 5
  // does overlap [0, 10), because its start lies inside.
  return (startA >= startB && startA < endB) || (startB >= startA && startB < endA);
}
