// The prerendered-segment strip along the top of the main timeline's marker
// bar: the project's prerendered video segments drawn as bevelled bars, what
// lies under the mouse there (a segment's body, start or end), its tooltips,
// its context menus and their commands.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

struct PrerenderedSegment;

// Hit parts of the strip.
enum : uint32_t {
  kBarPartSegmentBody = 64,
  kBarPartSegmentStart = 65,
  kBarPartSegmentEnd = 66,
};

enum : UINT {
  kCmdSegmentGoToStart = CMD_SEGMENT_GO_TO_START,
  kCmdSegmentGoToEnd = CMD_SEGMENT_GO_TO_END,
  kCmdSegmentSelectTime = CMD_SEGMENT_SELECT_TIME,
  kCmdSegmentDelete = CMD_SEGMENT_DELETE,
};

constexpr UINT IDS_PRERENDERED_RANGE_TIP = 17346;
constexpr int kSegmentBarHeight = 7;
// The strip is hit above this many pixels below the bar's top.
constexpr int kSegmentHitRows = 10;

bool MarkerBar_IsSegmentPart(uint32_t part);
// The pane shows the strip (the bar has it and the program shows segments).
bool MarkerBar_ShowsSegments(const TrackViewPane* pane);

void MarkerBar_PaintSegments(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT& bar);
// The part of the segment under x (0 for none); the hit segment becomes the hovered one.
uint32_t MarkerBar_HitTestSegments(TrackViewContext* ctx, TrackViewPane* pane, int x);
// The segment under the mouse when it is still in the project's list, else null.
const PrerenderedSegment* MarkerBar_HoveredSegment(const TrackViewContext* ctx);
bool MarkerBar_SegmentTooltip(const TrackViewContext* ctx, uint32_t part, wchar_t* text, size_t capacity);
// The menu of a segment part, null without a hovered segment. The caller destroys it.
HMENU MarkerBar_BuildSegmentMenu(const TrackViewContext* ctx, uint32_t part);
// CMD_SEGMENT_GO_TO_START to CMD_SEGMENT_DELETE on the hovered segment; false for another id.
bool MarkerBar_SegmentCommand(TrackViewContext* ctx, UINT id);
// A double click on a segment selects its time.
void MarkerBar_SelectSegment(TrackViewContext* ctx);
