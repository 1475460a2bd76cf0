// The selection, zoom and transient edit tools of the main timeline's event
// area. The selection tool selects with a rubber band (Ctrl toggles, Shift
// adds) and moves selected events; the zoom tool zooms to the box it draws,
// or fully out on a click; the transient tool hands the first press to the
// remembered tool. A right click during a band drag cycles the band's shape
// (box, time only, tracks only). Whatever a tool leaves is the normal tool's.
// Also small routines of the event area that other parts call.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct DropPlan;
struct DropItem;

// Drag modes of the band drags.
constexpr int32_t kModeSelectionBand = 2;
constexpr int32_t kModeZoomBox = 9;
// A zoom-tool release this close to the press (in both directions) is a click.
constexpr int kZoomClickSlop = 10;
// Flag of the marker bar pane while the transient tool is current.
constexpr uint32_t kMarkerBarTransientTool = 0x8000000;

LRESULT TrackView_SelectionToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                       LPARAM point);
LRESULT TrackView_ZoomToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                  LPARAM point);
LRESULT TrackView_TransientToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                       LPARAM point);
void TrackView_TransientToolChange(TrackViewContext* ctx, TrackViewPane* pane, int phase, int tool);

// Band operations (mode 2 selection band, 9 zoom box); keys are MK_ flags.
void TrackView_BandBegin(TrackViewContext* ctx, int x, int y, WPARAM keys, int mode);
void TrackView_BandUpdate(TrackViewContext* ctx, WPARAM keys, int x, int y);
void TrackView_BandMove(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, int x, int y);
void TrackView_BandEnd(TrackViewContext* ctx, int x, int y, BOOL cancelled);
void TrackView_BandCycleShape(TrackViewContext* ctx);
void TrackView_BandRedraw(TrackViewContext* ctx, int x, int y);
void TrackView_BandSaveSelection(TrackViewContext* ctx);
void TrackView_BandRestoreSelection(TrackViewContext* ctx);
// The band rectangle for the pointer at (x, y), without drawing it.
RECT TrackView_BandRect(TrackViewContext* ctx, int x, int y);

// Calls the main frame's command handler with the id at once, or posts it.
void TrackView_RunFrameCommand(TrackViewContext* ctx, UINT id);
void TrackView_PostFrameCommand(TrackViewContext* ctx, UINT id);
// The time of the next (direction > 0) or previous CD marker of the project's
// CD layout strictly after or before `time`: the project length, or 0, when
// there is none. Index markers count only with `withIndexes`.
int64_t TrackView_FindCDMarker(TrackViewContext* ctx, int64_t time, int direction, BOOL withIndexes);
// The index-th item of a drop plan, or null past its items.
DropItem* DropPlan_GetItem(DropPlan* plan, int index);
