// Selecting, focusing and sizing the bus rows: a bus's selection is its row
// context's, one row holds the keyboard focus, and the rows are resized one
// by one, all together, minimised, maximised (every row one page) and zoomed.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;
class MixerChannel;
class STrackViewBusContext;

// Modifiers of the selection and focus operations.
enum : uint32_t {
  kBusSelectRange = 0x2,     // Shift: from the anchor to the row
  kBusSelectToggle = 0x4,    // Ctrl: the row's bus in or out
  kBusSelectKeepOthers = 0x8,  // an unselected bus is not selected (the control surfaces)
};

MixerChannel* TrackView_GetFocusedBus(const TrackViewContext* ctx);
BOOL TrackView_AreAllBusRowsMinimized(const TrackViewContext* ctx);
// Toggle 1 switches the all-minimised state (off again while maximised);
// toggle 0 restores every row at the reset height.
void TrackView_SetAllBusRowsMinimized(TrackViewContext* ctx, BOOL toggle);
// A new stored height (a negative one takes `fallback`), clamped to 23..1000.
void TrackView_SetBusRowHeight(TrackViewContext* ctx, MixerChannel* bus, int32_t fallback, int32_t height, BOOL live);
void TrackView_SelectOnlyBus(TrackViewContext* ctx, STrackViewBusContext* context);
void TrackView_SelectBusRowRange(int row, TrackViewContext* ctx, BOOL add);
void TrackView_SelectBus(TrackViewContext* ctx, MixerChannel* bus, uint32_t modifiers);
// Focuses the row (clamped to the rows), selecting as TrackView_SelectBus does.
void TrackView_FocusBusRow(TrackViewContext* ctx, int row, uint32_t modifiers);
void TrackView_ClickBusRow(TrackViewContext* ctx, int row);
void TrackView_MoveBusFocus(TrackViewContext* ctx, int delta);
// A track took the focus: no bus row keeps it (the rows repainted). True when one had it.
bool TrackView_BusRowsLoseFocus(TrackViewContext* ctx);
// Every row taller (delta > 0) or shorter, by a step or (exact) by pixels; 0 the default height.
void TrackView_ResizeBusRows(TrackViewContext* ctx, int delta, BOOL exact);
// The rows' vertical zoom: the horizontal step goes to the strip; TRUE when the rows changed.
BOOL TrackView_ZoomBusRows(TrackViewContext* ctx, int horizontal, int vertical);
void TrackView_SetBusRowsZoomLevel(TrackViewContext* ctx, int32_t level);
// The keys of the focused bus row (key notification 1848 or WM_KEYDOWN); TRUE when handled.
BOOL TrackView_OnBusRowKey(TrackViewContext* ctx, UINT message, WPARAM key, LPARAM lParam);
// Scrolls the row into the rows' view.
void TrackView_ScrollBusRowIntoView(TrackViewContext* ctx, int row);
// Whether the context's bus is selected.
BOOL Bus_IsSelected(const STrackViewBusContext* context);
