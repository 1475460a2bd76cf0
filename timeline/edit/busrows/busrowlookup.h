// Bus rows and buses in both directions, and the vertical geometry of the
// rows: their heights, the first visible row, the scroll offset, the extent
// the bus rows scroll over, and making a row visible.
//
// Rows are counted with the shown-only flag as the view settings show them:
// the video bus row first while the video bus track is shown, then one row
// per audio bus (master, buses, FX sends, input buses, soft synths) in the
// order of their row positions while bus tracks are shown. Counting every
// row (shown-only 0), row 0 is always the video row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/busrows/busrowsstate.h"

struct TrackViewContext;
class MixerChannel;
class STrackViewBusContext;

// The bus area's height ("Bus Track Ruler Height", at least 1): the least
// visible height of the rows, which scrolling leaves them.
int32_t BusRows_RulerHeight();
BOOL BusRows_ShowAudio();
BOOL BusRows_ShowVideo();
// 1 when the video row counts (every row counted, or the video track shown).
int BusRows_VideoOffset(BOOL shownOnly);

int BusRows_Count(const TrackViewContext* ctx, BOOL shownOnly);
// True for the video row; `index` gets the active video context.
BOOL BusRows_IsVideoRow(const TrackViewContext* ctx, int row, int* index, BOOL shownOnly);
MixerChannel* BusRows_BusForRow(const TrackViewContext* ctx, int row, BOOL shownOnly);
// The bus's row context (made when missing).
STrackViewBusContext* BusRows_ContextForBus(const TrackViewContext* ctx, MixerChannel* bus);
STrackViewBusContext* BusRows_ContextForRow(const TrackViewContext* ctx, int row, BOOL shownOnly);
// The row of the bus counting the video row while it shows; -1 plus that for no bus.
int Bus_GetTrackRowIndex(const MixerChannel* bus);
// The audio bus with the row position, or null.
MixerChannel* BusRows_FindBusByPosition(const TrackViewContext* ctx, int32_t position);
// The number of audio bus rows (the video row not counted).
int BusRows_AudioCount(const TrackViewContext* ctx);

// The row record of a shown row: a bus's (made when missing) or the video row's.
BusRowRecord* BusRows_RecordForRow(const TrackViewContext* ctx, int row);
BusRowRecord* BusRows_RecordOfContext(STrackViewBusContext* context);
// The row's height: one page in fill mode, 23 while minimised, else its stored height.
int32_t BusRows_RowHeight(const TrackViewContext* ctx, int row);
// The stored height of a row without fill mode or minimising.
int32_t BusRows_StoredHeight(const TrackViewContext* ctx, int row);
BOOL BusRows_IsMinimized(const TrackViewContext* ctx, int row);

// Hands the rows to the project model's lookups (what the clipboard, the
// range edits and the envelope tool ask of the view).
void BusRows_Publish(TrackViewContext* ctx);

// The area's geometry.
int32_t BusArea_ComputeExtent(TrackViewContext* ctx);
void BusArea_SetView(TrackViewContext* ctx, int32_t offset, int32_t height, uint32_t flags);
void BusArea_SetExtent(TrackViewContext* ctx, int32_t height);
BOOL BusArea_Scroll(TrackViewContext* ctx, int32_t delta);
// Row -1 is the last row. TRUE when the rows scrolled.
BOOL BusArea_EnsureRowVisible(TrackViewContext* ctx, int row);
// The window y of a y inside the rows; -1 without a visible height.
int BusArea_ToWindowY(const TrackViewContext* ctx, int y);
constexpr uint32_t kBusAreaSetHeight = 4;
