// The bus rows pane (pane 15 of the main timeline strip): a band at the
// bottom of the strip with a 6-pixel splitter along its top, right of the
// track list's column. It places every bus row, paints the rows' backgrounds
// with the time selection, the envelopes and keyframe lanes of each bus, the
// mute shading, the edit cursor and the play line, and answers the band's
// hit codes and cursors. Its mouse, keys and menus are in busrowsinput.cpp.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/busrows/busrowsstate.h"
#include "timeline/edit/busrowshandlers.h"
#include "timeline/view/layout/trackviewtypes.h"

class KeyframeHost;

// Lays the rows out (at every paint, and for the header area).
void BusRowsPane_LayoutRows(TrackViewContext* ctx);
// The row under y; -2 no row, -3 above the pane, -4 below it.
int BusRowsPane_RowAtY(TrackViewContext* ctx, int y);
// Where a dragged bus header would land (an audio row position), -1 above the first, -2 past the last.
int BusRowsPane_BusIndexAtY(TrackViewContext* ctx, int y);
// The pane's height (its splitter drag); `temporary` while a drag runs.
void BusRowsPane_SetHeight(TrackViewContext* ctx, int height, BOOL temporary);
// The smallest height of the pane.
int BusRowsPane_MinimumHeight();
// Time and pixels on the event area's mapping.
int64_t BusRowsPane_XToTime(const TrackViewContext* ctx, int x);
int BusRowsPane_TimeToX(const TrackViewContext* ctx, int64_t time);
int64_t BusRowsPane_PixelsToTime(const TrackViewContext* ctx, int pixels);
// Whether the keyboard focus is in the bus rows.
BOOL TrackView_IsBusTrackFocused(const TrackViewContext* ctx);
// A new height for the video bus row (negative keeps it), clamped to 23..1000.
void TrackView_SetVideoBusRowHeight(TrackViewContext* ctx, int32_t height, BOOL temporary);
// The keyframe host of a shown row (a bus's, or the video bus row's output FX rows).
KeyframeHost* BusRows_HostOfRow(TrackViewContext* ctx, int row);
// The envelope list of a shown row (a bus's, or the video bus's).
struct EnvelopeList* BusRows_EnvelopesOfRow(TrackViewContext* ctx, int row);
// The automation interface of a shown row.
class CAutomationInterface* BusRows_AutomationOfRow(TrackViewContext* ctx, int row);

// Mouse, keys and notifications (busrowsinput.cpp).
LRESULT BusRowsPane_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BusRowsPane_OnNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wParam, LPARAM lParam);
