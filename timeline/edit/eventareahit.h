// The event area's hit test (what lies under the pointer: nothing, a track
// row, an event body or edge, a locked event, an edge of the time selection)
// and the cursor of the normal and transient tools.
#pragma once

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"

// Part codes of the event area.
enum : uint32_t {
  kPartNoTrack = 1,
  kPartTrackRow = 2,
  kPartEventBody = 4,
  kPartEventLeftEdge = 5,
  kPartEventRightEdge = 6,
  kPartSnapOffset = 7,
  kPartLockedEvent = 8,
  kPartGroupHeader = 32,
  kPartSelectionStart = 253,
  kPartSelectionEnd = 254,
  // Classes of parts (bits 8 to 10), the low byte the tested component's sub-part.
  kPartEventEnvelope = 0x100,
  kPartTrackEnvelope = 0x400,
  kPartKeyframeRow = 0x500,  // the sub-part: 1 a keyframe, 2 an empty spot of a row
  kPartTransitionInEnvelope = 0x600,
  kPartTransitionOutEnvelope = 0x700,
};
constexpr uint32_t kPartClassMask = 0x700;
constexpr uint32_t kPartSubMask = 0xff;

// Pixels around an event edge or the time selection's edges that count as on it.
constexpr int kEdgeSlopPixels = 4;
constexpr int kEdgeZoneMaxPixels = 4;

uint32_t TrackView_EventAreaHitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
LPCWSTR TrackView_EventAreaCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
// The drop kind of an event-area part (1 no track, 2 a row, 3 an event).
int TrackView_DropEventAreaKind(uint32_t part);
// Whether the last hit event overlaps another event at the last hit x:
// `overlap` for two events that both cover the time there, `plainCut` when
// that overlap is where the hit event ends inside the other one. False
// without an overlap.
bool TrackView_OverlapAt(TrackViewContext* ctx, BOOL* overlap, BOOL* plainCut);
// The hit record of the last hit test.
const EventHitRecord* TrackView_GetHitRecord(const TrackViewContext* ctx);
