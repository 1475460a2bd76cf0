// The overlap segments of a track as the event area reads them: the spans
// of the track's playback segments (one event, two events that overlap in a
// crossfade or transition, or a gap), their ends, the side of the first
// event a two-event span belongs to, and the layer each video event takes
// in a track expanded into its upper and lower layers.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZTRACK;
struct PlaybackSegment;

struct OverlapSpan {
  int index;          // in the track's segment list
  int64_t start;
  int64_t end;        // the next span's start
  QZEVENT* first;     // the event shown there (null in a gap)
  QZEVENT* second;    // the event it overlaps, or null
  QZEVENT* third;     // an earlier event still running there that does not play (covered), or null
  bool fadeOutSide;   // the span is the first event's fade-out (else its fade-in or body)
  bool fadeZone;      // the first event fades in or out over the span (its gain ramps)
  int firstLayer;     // kLaneUpper or kLaneLower: the first event's layer
};

// Brings the track's segments up to date when an edit left them stale (the
// project length is recomputed then); false when the track has none.
bool TrackOverlaps_Update(QZTRACK* track);
// Whether the track's segments are up to date. Stale segments may name
// events an edit has since removed: the readers below are used only on
// current ones.
bool TrackOverlaps_Current(const QZTRACK* track);
// The number of spans, and span `index` (false outside the list or at the
// list's closing entry).
int TrackOverlaps_Count(const QZTRACK* track);
bool TrackOverlaps_Span(const QZTRACK* track, int index, OverlapSpan* out);
// The index of the span holding `time`, -1 before the first span or past the last.
int TrackOverlaps_IndexAt(const QZTRACK* track, int64_t time);
// Whether the span holds two events that both cover it.
bool OverlapSpan_IsOverlap(const OverlapSpan& span);
// The layer of a video event in an expanded track (kLaneUpper or kLaneLower).
int TrackOverlaps_EventLayer(const QZTRACK* track, const QZEVENT* event);

struct TrackViewContext;

// The rectangle of one lane (kLaneUpper, kLaneLower, kLaneTransition) of row
// `index` of a video track expanded into its layers; false for other rows.
bool TrackView_ExpandedLaneRect(const TrackViewContext* ctx, int index, int lane, RECT* out);
// The lane of an expanded video row under y, kLaneNone outside its lanes
// (the keyframe rows below them); kLaneNone for rows that are not expanded.
int TrackView_ExpandedLaneAtY(const TrackViewContext* ctx, int index, int y);
