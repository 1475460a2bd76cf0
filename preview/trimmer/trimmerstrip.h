// The trimmer's strip: its event-area pane (rows, layout, hit testing,
// painting, mouse and keys) and its title pane, over the shared strip window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct TrimmerPane;

// Hit codes of the event area.
enum : uint32_t {
  kTrimmerHitRow = 2,
  kTrimmerHitSelectionStart = 253,
  kTrimmerHitSelectionEnd = 254,
  kTrimmerHitSelectionInside = 255,
};

// Row indices of TrimmerStrip_RowAtY that name no row.
constexpr int kTrimmerRowNone = -2;
constexpr int kTrimmerRowAbove = -3;
constexpr int kTrimmerRowBelow = -4;

const TrackViewPaneHandlers* TrimmerStrip_AreaHandlers();
const TrackViewPaneHandlers* TrimmerStrip_TitleHandlers();

int64_t TrimmerStrip_TimeAtX(int x, const TrackViewContext* ctx);
int32_t TrimmerStrip_XAtTime(int64_t time, const TrackViewContext* ctx);
int64_t TrimmerStrip_DurationOfPixels(const TrackViewContext* ctx, int pixels);

// The rectangle of row `index` in the event area (false without that row).
bool TrimmerStrip_RowRect(const TrimmerPane* pane, int index, RECT* rect);
int TrimmerStrip_RowAtY(const TrimmerPane* pane, int y);
void TrimmerStrip_SetRowHeights(int mode, TrimmerPane* pane);
void TrimmerStrip_ApplyStreamMode(TrimmerPane* pane);
void TrimmerStrip_CycleStreamMode(TrimmerPane* pane, bool forward);
bool TrimmerStrip_StreamModeFromY(TrimmerPane* pane, int y);
void TrimmerStrip_StreamModeFromRows(TrimmerPane* pane);
// The event area's hit code at a point (the strip's default code `base`).
uint32_t TrimmerStrip_HitTest(TrimmerPane* pane, int x, int y, uint32_t base);
