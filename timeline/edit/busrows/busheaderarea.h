// The bus header area: below the track headers, the track list's column
// holds one header per bus row (the video bus row's and one per audio bus),
// level with the rows of the bus rows pane. The track list hands this area
// its painting, hit testing and mouse messages wherever they fall into it;
// the area routes each row to its header and owns what all bus rows share:
// the splitter between the tracks and the bus rows, the rows' height drags,
// button presses and the context menus.
#pragma once

#include <windows.h>

#include <cstdint>

struct TrackViewContext;
struct TrackViewPane;

// The area in the track list's column (empty without bus rows).
RECT BusHeaderArea_Rect(const TrackViewContext* ctx);
// True for the track list's hit parts of the area.
bool BusHeaderArea_IsPart(uint32_t part);
// True when the track list should hand the message to the area: a drag of
// the area is running, or the message concerns one of its parts.
bool BusHeaderArea_TakesMessage(const TrackViewContext* ctx, UINT message);

// Lays out the header of every row (after the rows' layout).
void BusHeaderArea_LayoutHeaders(TrackViewContext* ctx);
// Paints the area's headers inside `clip`.
void BusHeaderArea_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip);
// The part under a point of the area (the track list's part numbers),
// recording the row under it; the part's tooltip is shown.
uint32_t BusHeaderArea_HitTest(TrackViewContext* ctx, int x, int y);
// The track list's mouse messages over the area.
LRESULT BusHeaderArea_OnMouse(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam);
