// The keyframe lanes of a keyframe host (under an audio track's events and
// under a bus row): their time mapping, painting in a background and a
// foreground pass, hit testing with cursors and tooltips, and the mouse:
// clicking a keyframe moves the edit cursor to it, dragging moves it (with
// the selected keyframes, or those stacked at its time in collapsed lanes),
// Ctrl-dragging leaves a copy behind, Shift-clicking or double-clicking a row
// adds one, double-clicking a keyframe opens the owner's surround panner, and
// the context menu changes the interpolation, deletes, adds, thins and
// expands. Expanded, every row has a lane of its own; collapsed, all rows
// share one half-height lane. Every edit is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

class KeyframeHost;
struct TrackViewContext;

// Hit results.
enum : int {
  kLaneHitNone = 0,
  kLaneHitKeyframe = 1,
  kLaneHitRow = 2,
};
// The part group of a lane hit in a hit code.
constexpr uint32_t kLanePartGroup = 0x500;

// Time under a pixel column of the event area, the column of a time (-1
// without a visible duration), and the time half a glyph spans.
int64_t KeyframeRows_TimeAtX(const TrackViewContext* ctx, int x);
int KeyframeRows_XAtTime(const TrackViewContext* ctx, int64_t time);
int64_t KeyframeRows_HalfGlyphTime(const TrackViewContext* ctx, BOOL expanded);
// The end of the lanes: the project's length or the timeline's, the larger.
int64_t KeyframeRows_TimelineExtent(const TrackViewContext* ctx);

// One row of keyframes as the lane painter reads it (a host's row, a video track's row).
class IKeyframeLaneRow {
 public:
  virtual int Count() = 0;
  virtual bool Get(int index, int32_t* curve, int64_t* time, BOOL* selected, BOOL* outline) = 0;

 protected:
  ~IKeyframeLaneRow() = default;
};
// Paints one lane row `row` in `r`: pass 1 the background of an expanded row
// (up to the end of the timeline; the base colour tinted by `tint` towards
// `tintColour`, even rows lighter and odd rows darker, the selection band
// [selectionLeft, selectionRight), or, with `gradients` while the curve
// pictures are shown, the row's interpolation) and the separator line along
// its top; pass 0 the keyframes (selected ones marked with the envelope tool only).
void KeyframeRows_PaintRow(HDC dc, TrackViewContext* ctx, IKeyframeLaneRow& source, int row, const RECT& r,
                           const RECT& clip, BOOL expanded, COLORREF separator, double tint, COLORREF tintColour,
                           bool gradients, int pass, int selectionLeft, int selectionRight);
// The top line of a lane row: the skin's for the first, grey for the others.
COLORREF KeyframeRows_SeparatorColour(int row);
// The height of a lane row, expanded or collapsed.
int KeyframeRows_LaneHeight(BOOL expanded);

// Paints the host's rows into `area` (the lanes at the bottom of `row`);
// pass 1 the backgrounds with the selection band [selectionLeft,
// selectionRight), pass 0 the glyphs.
void HostKeyframeRows_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip, const RECT& row, const RECT& area,
                            KeyframeHost* host, int pass, int selectionLeft, int selectionRight);
// The hit at a point of the lanes in `area`; remembers the row and keyframe.
int HostKeyframeRows_HitTest(TrackViewContext* ctx, KeyframeHost* host, int x, int y, const RECT& area);
// The remembered row and keyframe (-1 none) of the last hit.
int HostKeyframeRows_HotRow();
int HostKeyframeRows_HotKeyframe();
LPCWSTR HostKeyframeRows_GetCursor(TrackViewContext* ctx, KeyframeHost* host, int part);
// The interpolation's name of the remembered keyframe; FALSE (empty) without one.
BOOL HostKeyframeRows_GetToolTip(TrackViewContext* ctx, KeyframeHost* host, wchar_t* text, int capacity);
// A mouse message over the lanes (`part` the last hit); nonzero when handled.
LRESULT HostKeyframeRows_OnMessage(TrackViewContext* ctx, KeyframeHost* host, const RECT& row, const RECT& area,
                                   int part, UINT message, WPARAM wParam, LPARAM lParam);
// True while a press or drag of the lanes is in progress.
bool HostKeyframeRows_Dragging();
// Chooses a context menu's command in place of the user (tests); null shows the menu.
extern UINT (*HostKeyframeRows_ChooseMenu)(HMENU menu);
// The lanes' menu: on a keyframe (part kLaneHitKeyframe) delete, the six
// interpolations and thinning; on an expanded row add, the interpolations and
// thinning (add the default); on collapsed lanes expand.
HMENU KeyframeRows_BuildMenu(int part, BOOL expanded);
