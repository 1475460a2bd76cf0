// Where a dragged tool window would dock: whether a dock area takes it, and
// the slot (dock words and rectangle) it gets there.
#pragma once

#include "shell/docking/docktypes.h"

constexpr int kDockTearOffDistance = 24;  // a docked window moves this far before it tears off
constexpr int kDockSlotProbeOffset = 28;  // the column probed lies this far right of the dragged left edge
constexpr int kDockTabSnapMax = 50;

// Whether an area at areaRect (screen) takes a window moving at moving
// (screen) with the cursor at cursor. The strict test needs the cursor inside;
// the main area's fallback test does not.
bool DockDrop_AreaTakes(const RECT& areaRect, POINT cursor, const RECT& moving, bool mainFallback);

// The slot of a window dropped at moving (area client coordinates): a tab of
// the column under the probe point when the left edge lies near that column's
// left edge, else a new column starting at the left edge, else the whole area.
void DockDrop_ComputeSlot(const DockArea* area, const RECT& moving, uint32_t* slotA, uint32_t* slotB, RECT* slot);
