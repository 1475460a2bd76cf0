/*
 * Draws the project's prerendered video segments and answers the mouse on them. The hit test
 * stores the segment it finds in one pointer shared by the whole program, and the tooltip, the
 * menu, the double click and the commands work on that segment, so a hit test has to run before
 * them. They fetch it through MarkerBar_HoveredSegment, which looks it up in the project's list
 * again because the list may have changed in the meantime. Painting doesn't depend on the hovered
 * segment.
 */
#include "timeline/rulers/markerbarsegments.h"

#include <algorithm>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/services/prerenderedfiles.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

// How far outside a segment's two ends, in pixels, the mouse still hits it.
constexpr int kGripPixels = 4;
// Up to this width the grips are half the segment each instead of a quarter.
constexpr int kNarrowSegmentPixels = 8;
constexpr int kMarkerBarSegmentsMenuTextChars = 64;
constexpr int kMarkerBarSegmentsTimeChars = 64;
constexpr int kValidList = 0;
// The kernel's error box for a segment that could not be deleted.
constexpr UINT kSegmentErrorStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kSegmentErrorFlags = 8;

// Borrowed from the project's list, never freed here. Read through it only after InList has found
// it, since the segment may be gone.
const PrerenderedSegment* g_hovered = nullptr;

// Null without a context or a project; callers treat that as a strip with no segments.
const tQZLIST* Segments(const TrackViewContext* ctx) {
  return ctx && ctx->project ? ctx->project->prerendered[kValidList] : nullptr;
}

const PrerenderedSegment* SegmentAt(const tQZLIST* list, int i) {
  return *QzList_Item<PrerenderedSegment*>(const_cast<tQZLIST*>(list), i);
}

// Compares addresses without reading the segment, so a pointer to one already removed can be
// passed. A null segment gives false.
bool InList(const TrackViewContext* ctx, const PrerenderedSegment* segment) {
  const tQZLIST* list = Segments(ctx);
  for (int i = 0; segment && list && i < list->count; ++i)
    if (SegmentAt(list, i) == segment) return true;
  return false;
}

// LineTo leaves out the end point, which is why callers pass one pixel more where the last pixel
// has to be drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen has to be out of the DC before DeleteObject, which can't free a selected one.
  SelectObject(dc, old);
  DeleteObject(pen);
}

struct MarkerBarSegmentsMenuText {
  UINT stringId;
  const wchar_t* fallback;
};
constexpr MarkerBarSegmentsMenuText kGoTo{46942, L"&Go To"}, kGoToStart{46943, L"Go To S&tart"}, kGoToEnd{46944, L"Go To &End"},
    kSelectTime{46945, L"&Select Time"}, kDelete{46946, L"&Delete"};

void Append(HMENU menu, UINT id, const MarkerBarSegmentsMenuText& text) {
  wchar_t label[kMarkerBarSegmentsMenuTextChars];
  // A missing string gives the English fallback, so the item is never blank; both ways the label
  // is cut to the buffer.
  if (QzLoadString(nullptr, text.stringId, label, kMarkerBarSegmentsMenuTextChars) <= 0) lstrcpynW(label, text.fallback, kMarkerBarSegmentsMenuTextChars);
  AppendMenuW(menu, MF_STRING, id, label);
}

// The segment and its files go; the bars show the strip without it.
void DeleteSegment(TrackViewContext* ctx, const PrerenderedSegment* segment) {
  const HRESULT hr = PrerenderedVideo_DeleteSegment(ctx->project, segment);
  // Dropped on failure too, so nothing goes on using the segment until the next hit test sets a
  // new one.
  g_hovered = nullptr;
  if (FAILED(hr)) {
    if (ctx->window) QzErrorHandler_MsgBox(ctx->window, kSegmentErrorStyle, 0, hr, nullptr, kSegmentErrorFlags);
    return;
  }
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
}

}  // namespace

// Relies on the three part values staying consecutive, with the body first and the end last.
bool MarkerBar_IsSegmentPart(uint32_t part) { return part >= kBarPartSegmentBody && part <= kBarPartSegmentEnd; }

bool MarkerBar_ShowsSegments(const TrackViewPane* pane) {
  return pane && (pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered;
}

void MarkerBar_PaintSegments(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT& bar) {
  const tQZLIST* list = Segments(ctx);
  if (!list || !MarkerBar_ShowsSegments(pane)) return;
  const COLORREF light = GetSysColor(COLOR_INACTIVECAPTION), face = GetSysColor(COLOR_ACTIVECAPTION);
  const int top = bar.top, bottom = bar.top + kSegmentBarHeight - 1;
  for (int i = 0; i < list->count; ++i) {
    const PrerenderedSegment* s = SegmentAt(list, i);
    if (!s) continue;
    // A start left of the view is clamped one pixel outside the bar, so the white left edge isn't
    // drawn as if the segment began there.
    const int x0 = std::max<int>(TrackView_TimeToX(ctx, s->start), bar.left - 1);
    const int x1 = std::min<int>(TrackView_TimeToX(ctx, s->start + s->length), bar.right);
    if (x1 < bar.left || x0 > bar.right) continue;
    // A bevelled bar: a light frame, the caption colour inside, lit from the top left.
    RECT inner{x0 + 1, top + 1, std::max(x0 + 1, x1), bottom};
    HBRUSH fill = CreateSolidBrush(face);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    Line(dc, x0, top, x1 + 1, top, light);
    Line(dc, x0, top + 1, x0, bottom + 1, RGB(255, 255, 255));
    Line(dc, x0, bottom, x1 + 1, bottom, RGB(0, 0, 0));
    // The end line is lighter where a later segment goes on.
    bool continues = false;
    // Looks for a later list entry that touches or overlaps this end and reaches past it. With
    // segments 0 to 100 and 100 to 200, the first one's end line takes the face colour and the two
    // look joined.
    for (int j = i + 1; j < list->count && !continues; ++j) {
      const PrerenderedSegment* next = SegmentAt(list, j);
      continues = next && next->start <= s->start + s->length && s->start + s->length < next->start + next->length;
    }
    Line(dc, x1, top + 1, x1, bottom, continues ? face : RGB(0, 0, 0));
  }
}

// Uses x alone; whether the strip is shown and the mouse is in its rows is for the caller to
// check. A miss clears the hovered segment.
uint32_t MarkerBar_HitTestSegments(TrackViewContext* ctx, TrackViewPane*, int x) {
  g_hovered = nullptr;
  const tQZLIST* list = Segments(ctx);
  if (!list) return 0;
  const int64_t t = TrackView_XToTime(ctx, x);
  const int64_t slack = TrackView_PixelsToDuration(ctx, kGripPixels);
  // Backwards, because painting goes forwards: where segments overlap, the one drawn on top is
  // hit.
  for (int i = list->count - 1; i >= 0; --i) {
    const PrerenderedSegment* s = SegmentAt(list, i);
    if (!s) continue;
    const int64_t end = s->start + s->length;
    if (t < s->start - slack || t >= end + slack) continue;
    const int width = TrackView_TimeToX(ctx, end) - TrackView_TimeToX(ctx, s->start);
    // A segment 100 pixels wide has 25 pixels of start, 50 of body and 25 of end. One 6 pixels
    // wide has 3 and 3, leaving practically no body but keeping both ends within reach.
    const int64_t grip = width > kNarrowSegmentPixels ? s->length / 4 : TrackView_PixelsToDuration(ctx, width / 2);
    g_hovered = s;
    if (t < s->start + grip) return kBarPartSegmentStart;
    if (t >= end - grip) return kBarPartSegmentEnd;
    return kBarPartSegmentBody;
  }
  return 0;
}

const PrerenderedSegment* MarkerBar_HoveredSegment(const TrackViewContext* ctx) {
  return InList(ctx, g_hovered) ? g_hovered : nullptr;
}

bool MarkerBar_SegmentTooltip(const TrackViewContext* ctx, uint32_t part, wchar_t* text, size_t capacity) {
  const PrerenderedSegment* s = MarkerBar_HoveredSegment(ctx);
  if (!s || !text || capacity == 0 || !MarkerBar_IsSegmentPart(part)) return false;
  if (part == kBarPartSegmentBody) {
    // The body shows the stored file name, or else the last component of the path; with neither
    // there is no tooltip.
    const wchar_t* name = s->fileName && s->fileName[0] ? s->fileName : nullptr;
    if (!name) {
      const wchar_t* slash = wcsrchr(s->path, L'\\');
      name = slash ? slash + 1 : s->path;
    }
    if (!name[0]) return false;
    lstrcpynW(text, name, static_cast<int>(capacity));
    return true;
  }
  wchar_t format[kMarkerBarSegmentsMenuTextChars], a[kMarkerBarSegmentsTimeChars], b[kMarkerBarSegmentsTimeChars];
  if (QzLoadString(nullptr, IDS_PRERENDERED_RANGE_TIP, format, kMarkerBarSegmentsMenuTextChars) <= 0)
    lstrcpynW(format, L"Prerendered range: %s to %s", kMarkerBarSegmentsMenuTextChars);
  QzNanoTimeToText(&ctx->timeFormat, s->start, a, kMarkerBarSegmentsTimeChars);
  QzNanoTimeToText(&ctx->timeFormat, s->start + s->length, b, kMarkerBarSegmentsTimeChars);
  std::wstring out = format;
  // Each pass replaces the first %s left, so the start goes in before the end. The loaded text is
  // never used as a printf format: a translation with a single %s just shows the start.
  for (const wchar_t* value : {a, b}) {
    const size_t at = out.find(L"%s");
    if (at == std::wstring::npos) break;
    out.replace(at, 2, value);
  }
  lstrcpynW(text, out.c_str(), static_cast<int>(capacity));
  return true;
}

HMENU MarkerBar_BuildSegmentMenu(const TrackViewContext* ctx, uint32_t part) {
  if (!MarkerBar_HoveredSegment(ctx) || !MarkerBar_IsSegmentPart(part)) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  UINT defaultItem = 0;
  // On an end, the plain "Go To" means that end and is the default item; the body names both ends
  // and has no default.
  if (part == kBarPartSegmentStart) {
    Append(menu, kCmdSegmentGoToStart, kGoTo);
    Append(menu, kCmdSegmentGoToEnd, kGoToEnd);
    defaultItem = kCmdSegmentGoToStart;
  } else if (part == kBarPartSegmentEnd) {
    Append(menu, kCmdSegmentGoToEnd, kGoTo);
    Append(menu, kCmdSegmentGoToStart, kGoToStart);
    defaultItem = kCmdSegmentGoToEnd;
  } else {
    Append(menu, kCmdSegmentGoToStart, kGoToStart);
    Append(menu, kCmdSegmentGoToEnd, kGoToEnd);
  }
  Append(menu, kCmdSegmentSelectTime, kSelectTime);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdSegmentDelete, kDelete);
  if (!PrerenderedVideo_CanDeleteSegments()) EnableMenuItem(menu, kCmdSegmentDelete, MF_BYCOMMAND | MF_GRAYED);
  if (defaultItem) SetMenuDefaultItem(menu, defaultItem, FALSE);
  return menu;
}

void MarkerBar_SelectSegment(TrackViewContext* ctx) {
  if (const PrerenderedSegment* s = MarkerBar_HoveredSegment(ctx))
    TrackView_SetCursorAndSelection(ctx, s->start + s->length, -s->length, 0);
}

bool MarkerBar_SegmentCommand(TrackViewContext* ctx, UINT id) {
  // A range check, so the four command ids have to stay consecutive in this order.
  if (id < kCmdSegmentGoToStart || id > kCmdSegmentDelete) return false;
  const PrerenderedSegment* s = MarkerBar_HoveredSegment(ctx);
  // The id belongs to the strip even when the segment has gone, so it counts as handled and
  // nothing happens.
  if (!s) return true;
  switch (id) {
    case kCmdSegmentGoToStart: TrackView_MoveCursor(ctx, s->start, 1); break;
    case kCmdSegmentGoToEnd: TrackView_MoveCursor(ctx, s->start + s->length, 1); break;
    case kCmdSegmentSelectTime: MarkerBar_SelectSegment(ctx); break;
    case kCmdSegmentDelete: DeleteSegment(ctx, s); break;
    default: break;
  }
  return true;
}
