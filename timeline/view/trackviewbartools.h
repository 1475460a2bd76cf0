// The bar buttons that choose an edit tool of the event area: the zoom-tool
// button in the corner of the horizontal bar (corner kind 3) and the
// marker-tool box at the top of the vertical bar. A tool chosen from a bar
// remembers the tool it replaced, which the strip gets back when the tool has
// done its work (the zoom tool's box, the marker tool's click).
#pragma once

#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewtypes.h"

// True when the strip has a table for the tool (the main timeline has five).
bool TrackView_HasEditTool(const TrackViewContext* ctx, int tool);
// Sets the tool and remembers the one it replaces; nothing when the tool is
// already set or the strip has no table for it.
void TrackView_EngageBarTool(TrackViewContext* ctx, int tool);
// The zoom-tool button's release: the zoom tool when another tool is set,
// else the remembered tool back.
void TrackView_ToggleBarZoomTool(TrackViewContext* ctx);
// The remembered tool set again, when there is one; true when it was.
bool TrackView_RestoreRememberedTool(TrackViewContext* ctx);
// The zoom-tool button's double click: the remembered tool back, both zooms
// fully out and, where the strip's host minimises rows, every track row
// minimised unless all already are.
void TrackView_BarZoomAllOut(TrackViewContext* ctx);
