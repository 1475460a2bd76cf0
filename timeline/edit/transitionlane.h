// The transition lane of video tracks expanded into their upper and lower
// layers: what lies under the pointer there (a transition between the two
// layers, the cut between two adjacent events, the ends of a transition and
// the transition's properties buttons) and where those buttons stand.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"

// Part codes of the transition lane.
enum : uint32_t {
  kPartTransition = 12,
  kPartTransitionCut = 13,
  kPartTransitionFadeInEdge = 0x301,      // the first event's fade-in end (a nested event's transition)
  kPartTransitionCrossfadeEnd = 0x302,    // the end of a crossfade: the earlier event's end
  kPartTransitionFadeOutEdge = 0x303,     // the first event's fade-out start (a nested event's transition)
};

// Transitions shorter than this show no end zones.
constexpr int kTransitionEndZoneMinPixels = 20;

// The part under (x, y) of the transition lane of expanded video row
// `index`; fills the hit record's event. kPartTrackRow when nothing is there.
uint32_t TransitionLane_HitTest(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int index, int x,
                                int y);
// The transition band of video row `index` when it is not expanded: where
// two events overlap and the shown one's progress envelope on that side has
// points, a strip across the middle of the events is the transition (the
// transition lane's parts, its ends among them); fills the hit record's
// event. 0 elsewhere.
uint32_t TransitionLane_BandHit(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int index, int x,
                                int y);
// The button of a transition's label strip on an event of a video row that
// is not expanded, under (x, y): 10 or 11, 0 for none.
uint32_t TransitionLane_LabelButtonHit(TrackViewContext* ctx, const QZEVENT* event, int index, int x, int y);
// The centre of the transition button `part` (10 for the event's fade-in
// side, 11 for its fade-out side) of `event` on row `index`; false when the
// button is not shown.
bool TransitionLane_ButtonCentre(const TrackViewContext* ctx, const QZEVENT* event, int index, uint32_t part,
                                 POINT* centre);
// The event whose end lies at the end of the overlap `first` takes part in
// at `time` (the earlier event of a crossfade), or null.
QZEVENT* TransitionLane_Partner(QZTRACK* track, const QZEVENT* first, int64_t time);
// Draws the transition buttons of the video rows in the clip.
void TransitionLane_PaintButtons(TrackViewContext* ctx, HDC dc, const RECT* clip);
