// Which events of a video track show at a time, and with which opacities: the
// track's playback segment at the time (the first event, and the second one
// of a crossfade) and the fade curves of both.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct QZEVENT;
struct PlaybackSegment;

// The lookup looks this many 100-ns units past the time.
constexpr int64_t kSegmentLookAhead = 30;

// The value of a fade curve after `elapsed` of `length` from `from` to `to`;
// a negative type is the mirrored form. 1 linear, 2 fast, 4 smooth; any other
// type gives `to`.
float FadeCurve_Evaluate(int64_t elapsed, int64_t length, int32_t curveType, float from, float to);

struct TrackSegmentAt {
  const PlaybackSegment* segment;
  QZEVENT* first;      // may be null
  QZEVENT* second;     // the second event of a crossfade, or null
  float opacity[2][2]; // per event: [0] the fade value, [1] the larger of its from and to
  int64_t start;       // the segment's start
  int64_t end;         // the next segment's start
  int32_t direction;   // the segment's direction bit
};

// The segment whose start <= time + 30 < the next segment's start; false
// when there is none (also at or after the last entry's start).
bool TrackSegments_Find(const QZTRACK* track, int64_t time, TrackSegmentAt* at);
// How far the segment's transition has gone at the time (0 to 1): the value of
// the transition progress envelope of the segment's first event (in the list
// of the slot its transition chain comes from, its times running 0 to
// 1,000,000 over the segment), mirrored when the segment runs the other way;
// without the envelope the share of the segment gone by.
double TrackSegments_TransitionProgress(const TrackSegmentAt& at, int64_t time);
