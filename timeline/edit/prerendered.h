// Small operations on the project's prerendered-segment lists and the time
// range tests they use. The lists hold the rendering subsystem's segment
// records (model/core/prerendered.h: list 0 the valid segment files, list 1
// the stale ones); the record of a segment being prepared is a block of
// 32-bit words whose head the renderer fills.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct PrerenderedSegment;
struct tQZLIST;

// Words of a record of a segment being prepared.
constexpr int kPrerenderRecordHeadWords = 147;
constexpr int kPrerenderRecordMinWords = 150;
constexpr int kPrerenderRecordWordsPerTrack = 3;
enum : int {
  kPrerenderWordId = 2,          // 64-bit id, words 2 and 3
  kPrerenderWordStart = 4,       // 64-bit start, words 4 and 5
  kPrerenderWordVideoTracks = 6, // video tracks when the record was made
  kPrerenderWordLength = 8,      // 64-bit length, words 8 and 9
};

// Creates both lists under the modify lock; S_FALSE when they exist already,
// E_INVALIDARG without a project.
HRESULT Project_CreatePrerenderLists(QZPROJECT* project);
// The words a record needs for the project's video tracks.
int Prerender_RecordWords(int videoTracks);
// A zeroed record sized for the project's video tracks, with the count
// stored; the caller frees it with Prerender_FreeRecord. E_INVALIDARG without
// project or out pointer.
HRESULT Project_AllocPrerenderRecord(QZPROJECT* project, uint32_t** record);
void Prerender_FreeRecord(uint32_t* record);
// The segment of the list with the id, or null (linear, under the modify lock).
PrerenderedSegment* PrerenderList_FindById(QZPROJECT* project, tQZLIST* list, int64_t id);
// 0 when the time lies in [start, start + length), -1 before, 1 at or after the end.
int PrerenderList_CompareTime(int64_t time, const PrerenderedSegment* segment);
// The track's index among the project's video tracks (read lock), -1 for
// another track or one not in the project.
int Project_GetVideoTrackIndex(QZPROJECT* project, const QZTRACK* track);
// Half-open 64-bit ranges overlap when either start lies inside the other.
bool TimeRange_Overlaps(int64_t startA, int64_t lengthA, int64_t startB, int64_t lengthB);
bool TimeRange_OverlapsEnds(int64_t startA, int64_t endA, int64_t startB, int64_t endB);
