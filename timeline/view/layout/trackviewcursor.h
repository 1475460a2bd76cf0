// The strip's edit cursor, time selection, selection history and loop region;
// every change passes through TrackView_SetCursorAndSelection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Flags of TrackView_SetCursorAndSelection.
enum : uint32_t {
  kSelectJumpPlayback = 0x1,
  kSelectJumpUnlessSuspended = 0x2,
  kSelectSnapToGrid = 0x8,
  kSelectExtend = 0x10,
  kSelectLoopFollows = 0x20,
  kSelectNoHistory = 0x40,
  kSelectHistoryOnce = 0x80,
  kSelectScrub = 0x200,
  kSelectKeepFollowing = 0x400,
};

// Selection parts of TrackView_BeginDragSelect that drag one edge.
constexpr int kDragPartStartEdge = 253;
constexpr int kDragPartEndEdge = 254;

// Loop band masks, with and without the event area.
constexpr uint32_t kBandsLoopWithEvents = 0x605;
constexpr uint32_t kBandsLoopOnly = 0x8605;

int64_t TrackView_GetCursorTime(const TrackViewContext* ctx);
int64_t TrackView_GetProjectCursorTime(const TrackViewContext* ctx);
// The play position while playing and following, else the cursor.
int64_t TrackView_GetCurrentTime(const TrackViewContext* ctx);
int64_t TrackView_GetPositionForDisplay(TrackViewContext* ctx, uint32_t* word);
// The text of a position in the view's time format; in the audio CD time
// with a CD layout, the track that holds it and the distance from its start
// ("03+00:01:20"; before the first track, "01-..." to it).
void TrackView_FormatPosition(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity);
// That CD text alone (trackviewcdposition.cpp): false when the project has no CD layout.
bool TrackView_FormatCdPosition(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity);
void TrackView_GetCursorAndSelectionLength(const TrackViewContext* ctx, int64_t* cursor, int64_t* length);
// The selection with start the smaller end and length >= 0, cut at 0.
void TrackView_GetSelection(const TrackViewContext* ctx, int64_t* start, int64_t* length);

void TrackView_SetCursorAndSelection(TrackViewContext* ctx, int64_t cursor, int64_t length, uint32_t flags);
void TrackView_MoveCursor(TrackViewContext* ctx, int64_t time, uint32_t flags);
void TrackView_SetSelection(TrackViewContext* ctx, int64_t cursor, int64_t length);
void TrackView_SetSelectionFromEnd(TrackViewContext* ctx, int64_t start, int64_t length);
void TrackView_SwapSelectionEnds(TrackViewContext* ctx);

void TrackView_BeginDragSelect(TrackViewContext* ctx, int betweenMarkers, int x, int part);
void TrackView_DragSelectTo(TrackViewContext* ctx, int x, int y, int final);
void TrackView_EndDragSelect(TrackViewContext* ctx, int x, int y);
void TrackView_CancelDragSelect(TrackViewContext* ctx);

void TrackView_RecordSelectionHistory(TrackViewContext* ctx, int resetRead);
void TrackView_ClearSelectionHistory(TrackViewContext* ctx);
void TrackView_SelectionHistoryBack(TrackViewContext* ctx);

void TrackView_NudgeCursor(TrackViewContext* ctx, int n, int extend, int byFrames);
void TrackView_StepCursor(TrackViewContext* ctx, int n, int extend, int follow);
void TrackView_CursorToEdge(TrackViewContext* ctx, int direction, int extend, int whole);

void TrackView_SetLoopRegionEx(TrackViewContext* ctx, int64_t start, int64_t length, int repaintEventArea);
void TrackView_SetLoopRegion(TrackViewContext* ctx, int64_t start, int64_t length);
// "start;end" from the command line onto the main timeline's loop region.
// E_INVALIDARG for a null or incomplete text, E_FAIL without a project.
HRESULT TrackView_SetLoopRegionFromText(const wchar_t* text);
void TrackView_ToggleLoop(TrackViewContext* ctx);
int TrackView_IsLoopOn(const TrackViewContext* ctx);
// Ends a scrub preview (timer 4).
void TrackView_OnScrubTimer(TrackViewContext* ctx);
