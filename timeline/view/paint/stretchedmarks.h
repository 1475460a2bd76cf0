// Media positions along events whose speed follows a velocity envelope: where
// the media's markers and its repeats or end fall on the timeline, found by
// halving the event's visible span down to the painter's step, so that the
// media markers and loop notches of such events lie where the media plays.
#pragma once

#include <cstdint>
#include <vector>

struct QZEVENT;
struct MediaMarkerTable;

// One end of a span mapped into the media.
struct MediaPosition {
  int64_t time;           // timeline time
  int64_t mediaPosition;  // in the media, not wrapped by its repeats
  int64_t markerKey;      // repeats x marker count + the insert place in the marker list
  int32_t reversed;       // 1 where the media plays backwards
};

// The media and markers of one event, read once per paint.
struct StretchedMedia {
  const QZEVENT* event;
  const MediaMarkerTable* markers;  // may be null (loop notches)
  int64_t streamLength;             // the media's length in its own time
};

// The position at a timeline time inside the event.
MediaPosition MediaPosition_At(const StretchedMedia& media, int64_t time);
bool MediaPosition_Differs(const MediaPosition& a, const MediaPosition& b);

// A marker the media passes: the timeline time it falls on, its index in the
// marker list, and whether the media plays backwards there.
struct StretchedMarker {
  int64_t time;
  int32_t index;
  bool reversed;
};
// The markers the media passes over [from, to), in time order; spans shorter
// than `step` place theirs at their middle.
void Stretched_CollectMarkers(const StretchedMedia& media, int64_t from, int64_t to, int64_t step,
                              std::vector<StretchedMarker>* out);
// The times over [from, to) where the media repeats (looping events) or
// ends, in time order, each at least `minGap` later than the one before.
void Stretched_CollectNotches(const StretchedMedia& media, int64_t from, int64_t to, int64_t step, int64_t minGap,
                              std::vector<int64_t>* out);
