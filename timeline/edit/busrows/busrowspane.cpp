/*
 * Runs the strip of bus rows under the event area, from its height and row geometry to painting,
 * hit codes and cursors. Its state hangs off ctx->busRows, which Init allocates in phase 0 and
 * frees in any other phase, so functions here check it for null. Layout takes the pane's height
 * from the bottom of the free rectangle, and BusRowsPane_LayoutRows then writes each row's
 * rectangles into its record. Paint and HitTest run that row layout before they read the records.
 * Horizontal positions are measured from the event area's left edge, so times line up with the
 * events above.
 */
#include "timeline/edit/busrows/busrowspane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/video/videooutputfx.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/busheadermeter.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowsautomation.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/eventareaenvelopes.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewvbar.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

constexpr int kMinimumFont = 110;
constexpr int kMinimumExtra = 13;
// Layout adds this to the stored height and BusRowsPane_SetHeight subtracts it again, so the two
// must change together: a requested height of 200 is stored as 195 and laid out as 200.
constexpr int kPaneExtra = 5;
constexpr int kFaceColour = 15;
constexpr int kShadowColour = 16;
constexpr int kHighlightColour = 13;
// Used as a constant alpha of 80 out of 255 over black, which leaves about 69% of the underlying
// colour: a channel of 200 becomes roughly 137.
constexpr BYTE kMuteShade = 0x50;
constexpr int kEdgeProbe = 4;  // pixels around the selection's edges and the cursor
// Lifts values that floating-point error left a hair under a half, so 2.49999999 still rounds to
// 3.
constexpr double kRoundNudge = 1.5e-8;

// Halves go up for negative values too, because of the floor: 2.5 gives 3 and -2.5 gives -2.
int64_t RoundNearest(double v) { return static_cast<int64_t>(std::floor(v + 0.5 + kRoundNudge)); }

const TrackViewPane& EventArea(const TrackViewContext* ctx) { return *ctx->panes[kPaneEventArea]; }
const TrackViewPane& Pane(const TrackViewContext* ctx) { return *ctx->panes[kPaneBusRows]; }

// Empty rectangles mean "no such area"; a row without keyframe lanes gets one from
// BusRowsPane_LayoutRows.
bool Shown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// The video bus row's output FX rows, for the strip's project.
VideoOutputFxHost* VideoHost(TrackViewContext* ctx) {
  static std::unique_ptr<VideoOutputFxHost> host;
  if (!ctx->project) return nullptr;
  // One host is kept across calls and replaced when a different project asks. The replacement
  // destroys the former host, so callers must fetch the pointer anew rather than keep it.
  if (!host || host->GetProject() != ctx->project) host = std::make_unique<VideoOutputFxHost>(ctx->project);
  return host.get();
}

// The bus-row bar scrolls and zooms the rows. The rows' visible height is the
// pane's; the main timeline's bar has no thumb edges to resize it with.
void BarRange(const TrackViewContext* ctx, TrackViewBusBarRange* range) {
  const BusRowsState* s = BusRows_State(ctx);
  if (!s || !range) return;
  range->position = s->scrollOffset;
  range->extent = s->visibleHeight;
  range->content = s->extent;
  // One line step is the height of the first visible row, but at least a minimized row, so the
  // step cannot shrink to nothing.
  range->line = std::max(BusRows_RowHeight(ctx, s->firstRow), kBusRowMinimized);
  range->zoomLevel = s->zoomLevel;
  range->zoomLimit = s->zoomLimit;
}
void BarSetRange(TrackViewContext* ctx, int32_t position, int32_t) {
  // Passes the current visible height back unchanged, so only the scroll position moves; the
  // extent the bar sends is dropped.
  if (const BusRowsState* s = BusRows_State(ctx)) BusArea_SetView(ctx, position, s->visibleHeight, 0);
}
BOOL BarZoom(TrackViewContext* ctx, int32_t step) { return TrackView_ZoomBusRows(ctx, 0, step); }
const TrackViewBusBarRows kBusBarRows = {BarRange, BarSetRange, BusArea_Scroll, BarZoom, TrackView_SetBusRowsZoomLevel};

// The track list's column hands its bus part to the bus header area.
const TrackListBusArea kBusArea = {BusHeaderArea_Rect, BusHeaderArea_TakesMessage, BusHeaderArea_HitTest,
                                   BusHeaderArea_OnMouse, BusHeaderArea_Paint, BusHeaderArea_UpdateMeters,
                                   TrackView_BusRowsLoseFocus, BusRows_RefreshFromAutomation};

// Phase 0 sets up and any other phase tears down. It returns 1 even when the allocation fails,
// leaving ctx->busRows null.
int Init(TrackViewContext* ctx, TrackViewPane*, int phase) {
  if (phase == 0) {
    // Both tables are installed before the early return, so a repeated phase 0 installs them again
    // but keeps the existing state. They are file-level constants, so the pointers stay valid.
    TrackList_InstallBusArea(&kBusArea);
    TrackView_InstallBusBarRows(&kBusBarRows);
    if (ctx->busRows) return 1;
    // The state comes from calloc and goes back through free, so no constructor or destructor
    // runs; anything it owns, such as heldPan, must be released by hand below.
    auto* s = static_cast<BusRowsState*>(std::calloc(1, sizeof(BusRowsState)));
    if (!s) return 1;
    // Zero is a valid row index, so the cleared memory cannot stand for "no row" and these need
    // -1.
    s->focusedRow = s->anchorRow = s->hitRow = s->hitVideoIndex = -1;
    s->valueTipMode = -1;
    s->videoMultiMode = 131;
    s->areaHeight = BusRows_RulerHeight();
    s->videoRecord.kind = kRowRecordVideoBus;
    // Zoom levels count pixels above the minimized row height, so level 0 is a minimized row and
    // zoomLimit is a row of maximum height.
    s->defaultZoom = s->zoomLevel = g_appPrefs.defaultAudioTrackHeight - kBusRowMinimized;
    s->zoomLimit = kBusRowMaximum - kBusRowMinimized;
    ctx->busRows = s;
    return 1;
  }
  if (BusRowsState* s = ctx->busRows) {
    if (s->heldPan) {
      PanInst_Deinit(s->heldPan);
      std::free(s->heldPan);
    }
    std::free(s);
    ctx->busRows = nullptr;
  }
  return 1;
}

// Takes the pane from the bottom of the free rectangle and shrinks that rectangle for whatever is
// laid out next. A stored height below the minimum is raised in the settings themselves, not just
// for this pass.
void Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  const int minimum = BusRowsPane_MinimumHeight();
  if (g_busRowSettings.paneHeight < minimum) g_busRowSettings.paneHeight = minimum;
  const int room = free->bottom - free->top;
  int height = 0;
  if (room < g_busRowSettings.paneHeight + kBusRowsSplitter) {
    // With too little room the pane takes what is left, and if that is under the minimum it
    // disappears with height 0 instead of showing a sliver. The stored height stays as it was, so
    // the pane comes back once there is room.
    height = room - kBusRowsSplitter;
    if (height < minimum) height = 0;
  } else {
    height = g_busRowSettings.paneHeight + kPaneExtra;
  }
  if (!BusRows_ShowAudio() && !BusRows_ShowVideo()) height = 0;
  free->bottom -= height;
  pane->rect.left = free->left;
  pane->rect.top = free->bottom;
  pane->width = std::max<int>(free->right - free->left, 1);
  pane->height = height;
  if (BusRowsState* s = ctx->busRows) {
    s->areaHeight = BusRows_RulerHeight();
    // The rows see the pane's height less the splitter; the floor at 0 covers the hidden pane.
    BusArea_SetView(ctx, s->scrollOffset, std::max(height - kBusRowsSplitter, 0), kBusAreaSetHeight);
  }
}

// The row's keyframe area height.
int KeyframeAreaHeight(TrackViewContext* ctx, int row, int rowHeight) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
    VideoOutputFxHost* host = VideoHost(ctx);
    return host ? host->AreaHeight(rowHeight) : 0;
  }
  KeyframeHost* host = BusRows_HostOfRow(ctx, row);
  return host ? host->GetRowAreaHeight(rowHeight) : 0;
}

COLORREF RowColour() { return g_eventPaintSettings.emptyTrackColor; }

// The row shows the bus inactive: its channel is off, or the video bus is muted.
bool RowInactive(TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
    CAutomationInterface* automation = BusRows_AutomationOfRow(ctx, row);
    return automation && automation->GetValue(kParamMuteTrim, 0) != 0.0f;
  }
  const MixerChannel* bus = BusRows_BusForRow(ctx, row, TRUE);
  // A row without a bus counts as active.
  return bus && !bus->IsActive();
}

// Darkens rectangles by stretching a single black pixel with AlphaBlend. The memory DC and bitmap
// are made on the first real shade, so a paint without muted rows creates neither.
struct ShadeBrush {
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  ~ShadeBrush() {
    if (memory) {
      // The bitmap has to be selected out of the DC before it is deleted, since GDI does not
      // delete a bitmap that is still selected.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  void Shade(HDC dc, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (!memory) {
      memory = CreateCompatibleDC(dc);
      bitmap = CreateCompatibleBitmap(dc, 1, 1);
      if (!memory || !bitmap) return;
      old = SelectObject(memory, bitmap);
      SetPixel(memory, 0, 0, RGB(0, 0, 0));
    }
    // The last field is 0, so the source's own alpha is ignored and the constant alone sets the
    // strength.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, kMuteShade, 0};
    AlphaBlend(dc, left, top, right - left, bottom - top, memory, 0, 0, 1, 1, blend);
  }
};

// With automation off, the current mute values decide for the whole visible width. Otherwise the
// mute envelope decides, stretch by stretch. Only the part above the keyframe lanes is darkened.
void ShadeMuted(TrackViewContext* ctx, HDC dc, const RECT& r, int row, const BusRowRecord& record, ShadeBrush* brush) {
  CAutomationInterface* automation = BusRows_AutomationOfRow(ctx, row);
  if (!automation) return;
  const int top = record.rowRect.top, bottom = record.controlsBottom;
  if (automation->GetAutomationMode() == kAutomationOff) {
    if (automation->GetValue(kParamMuteTrim, 0) != 0.0f || automation->GetValue(kParamMute, 0) != 0.0f)
      brush->Shade(dc, r.left, top, r.right, bottom);
    return;
  }
  EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, row);
  const Envelope* mute = list ? EnvelopeList_Find(list, kEnvMute) : nullptr;
  if (!mute) return;
  const int n = Envelope_PointCount(mute);
  const tQZENVELOPE_PT* points = Envelope_Points(mute);
  const int64_t visibleEnd = ctx->visibleStart + ctx->visibleDuration;
  for (int i = 0; i < n; ++i) {
    // Stopping here relies on the points being in ascending time order.
    if (points[i].time > visibleEnd) break;
    // A point holds its value until the next one, and 0.5 or more means muted. With points of 1, 0
    // and 1 at times 0, 5 and 9, the shade covers 0 to 5 and then 9 to the right edge. Nothing
    // before the first point is shaded.
    if (points[i].value < 0.5f) continue;
    const int a = BusRowsPane_TimeToX(ctx, points[i].time);
    const int b = i + 1 < n ? BusRowsPane_TimeToX(ctx, points[i + 1].time) : r.right;
    if (b < r.left) continue;
    brush->Shade(dc, std::max<int>(a, r.left), top, std::min<int>(b, r.right), bottom);
  }
}

void PaintEnvelopes(TrackViewContext* ctx, HDC dc, const RECT* clip, int row, const BusRowRecord& record) {
  if (!g_appPrefs.editing.showEnvelopes) return;
  EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, row);
  if (!list || EnvelopeList_Count(list) <= 0) return;
  CAutomationInterface* automation = BusRows_AutomationOfRow(ctx, row);
  const bool active = !RowInactive(ctx, row) && automation && automation->GetAutomationMode() != kAutomationOff;
  // The rectangle ends at controlsBottom, so the envelopes are scaled to the space above the
  // keyframe lanes.
  const RECT rect = {record.rowRect.left, record.rowRect.top, record.rowRect.right, record.controlsBottom};
  void* services = TrackView_EnvelopeServicesFor ? TrackView_EnvelopeServicesFor(ctx) : nullptr;
  // The view start is handed over relative to the list's own start, and the duration is kept at 1
  // or more so the painter does not get an empty time span.
  EnvelopeList_Paint(list, dc, services, &rect, record.visibleStart - list->start, std::max<int64_t>(record.visibleDuration, 1),
                     clip, active ? FALSE : TRUE);
}

// Works in layers: splitter, row backgrounds, keyframe lane backgrounds, grid, row contents, then
// the cursor and play line. Backgrounds must come before the grid, and the grid before the glyphs
// and envelopes, or the later fills would cover it.
void Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  RECT r{};
  if (!clip || !IntersectRect(&r, clip, &pane->rect) || pane->height <= 0) return;
  BusRowsPane_LayoutRows(ctx);
  BusRowsState* s = ctx->busRows;
  RECT splitter = {r.left, pane->rect.top, r.right, pane->rect.top + kBusRowsSplitter};
  if (splitter.bottom > r.top) {
    FillBox(dc, splitter.left, splitter.top, splitter.right, splitter.bottom, Skin_GetColor(kFaceColour));
    DrawEdge(dc, &splitter, EDGE_RAISED, BF_TOP | BF_BOTTOM);
  }
  const int top = pane->rect.top + kBusRowsSplitter;
  const COLORREF face = Skin_GetColor(kFaceColour), shadow = Skin_GetColor(kShadowColour);
  const COLORREF highlight = Skin_GetColor(kHighlightColour);
  // Averages the two colours per channel, rounding up: 192 and 129 give 161.
  const COLORREF empty = RGB((GetRValue(face) + GetRValue(shadow) + 1) / 2, (GetGValue(face) + GetGValue(shadow) + 1) / 2,
                             (GetBValue(face) + GetBValue(shadow) + 1) / 2);
  const COLORREF rowColour = RowColour();
  const int alpha = g_eventPaintSettings.heavySelectionAlpha;
  int64_t selStart = 0, selLength = 0;
  TrackView_GetSelection(ctx, &selStart, &selLength);
  // With no selection both edges fall on r.left, so the first two fills of each row are empty and
  // the third covers the full width.
  const int x0 = selLength > 0 ? BusRowsPane_TimeToX(ctx, selStart) : r.left;
  const int x1 = selLength > 0 ? BusRowsPane_TimeToX(ctx, selStart + selLength) : r.left;
  const int xs = std::max<int>(r.left, x0), xe = std::clamp<int>(x1, r.left, r.right);
  const int count = BusRows_Count(ctx, TRUE);
  // Tracks the lowest row bottom painted so far; the space from there to the clip's bottom gets
  // the empty colour.
  int below = top;
  for (int row = s ? s->firstRow : 0; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record) continue;
    if (record->rowRect.top > pane->rect.top + pane->height) break;
    const COLORREF colour = RowInactive(ctx, row) ? DimColorRef(rowColour, 0) : rowColour;
    const int rt = std::max<int>(record->rowRect.top, top), rb = record->rowRect.bottom;
    FillBox(dc, r.left, rt, xs, rb, colour);
    FillBox(dc, xs, rt, xe, rb, BlendColorRef(colour, highlight, alpha));
    FillBox(dc, xe, rt, r.right, rb, colour);
    below = std::max<int>(below, rb);
  }
  if (below < r.bottom) {
    FillBox(dc, r.left, below, xs, r.bottom, empty);
    FillBox(dc, xs, below, xe, r.bottom, BlendColorRef(empty, highlight, alpha));
    FillBox(dc, xe, below, r.right, r.bottom, empty);
  }
  const int save = SaveDC(dc);
  // Keeps lanes, grid and envelopes of the rows off the splitter, which is already painted. The
  // clip is lifted again before the cursor is drawn.
  IntersectClipRect(dc, r.left, std::max<int>(r.top, top), r.right, r.bottom);
  // The keyframe lanes' backgrounds, then the grid, then each row's glyphs, line and envelopes.
  const bool lanes = (g_appPrefs.audioKeyframeDisplay & 0x2) != 0;
  for (int row = s ? s->firstRow : 0; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record || record->rowRect.top > r.bottom) break;
    KeyframeHost* host = BusRows_HostOfRow(ctx, row);
    if (lanes && host && Shown(record->keyframeRect))
      HostKeyframeRows_Paint(ctx, dc, &r, record->rowRect, record->keyframeRect, host, 1, x0, x1);
  }
  RECT grid = {r.left, std::max<int>(r.top, top), r.right, r.bottom};
  TrackView_PaintGridLines(ctx, dc, &grid);
  ShadeBrush shade;
  for (int row = s ? s->firstRow : 0; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record || record->rowRect.top > r.bottom) break;
    KeyframeHost* host = BusRows_HostOfRow(ctx, row);
    if (lanes && host && Shown(record->keyframeRect))
      HostKeyframeRows_Paint(ctx, dc, &r, record->rowRect, record->keyframeRect, host, 0, 0, 0);
    FillBox(dc, r.left, record->rowRect.bottom - 1, r.right, record->rowRect.bottom, shadow);
    if (Shown(record->keyframeRect)) {
      RECT edge = record->keyframeRect;
      // Moves the etched edge up one pixel so that it starts on the last line of the controls area
      // rather than on the lanes' first.
      OffsetRect(&edge, 0, -1);
      DrawEdge(dc, &edge, EDGE_ETCHED, BF_TOP);
    }
    PaintEnvelopes(ctx, dc, &r, row, *record);
    // Comes last in the row so that the envelopes and glyphs above the lanes are darkened with the
    // background.
    ShadeMuted(ctx, dc, r, row, *record, &shade);
  }
  RestoreDC(dc, save);
  // The edit cursor and the play line.
  const int cursorX = BusRowsPane_TimeToX(ctx, ctx->cursor);
  if (cursorX >= r.left && cursorX < r.right) PatBlt(dc, cursorX, r.top, 1, r.bottom - r.top, BLACKNESS);
  const TrackViewPane& area = EventArea(ctx);
  if ((ctx->state & kStatePlaying) && ctx->playLineX >= area.rect.left && ctx->playLineX < area.rect.left + area.width)
    PatBlt(dc, ctx->playLineX, top, 1, pane->rect.top + pane->height - top, DSTINVERT);
}

// Tests from the most specific target to the least: splitter, envelopes, keyframes, selection
// edges, then the plain row. It also records the row, bus and video index in the state, which
// GetCursor reads afterwards. Envelope and keyframe codes carry the item number beneath the part
// bits.
uint32_t HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  BusRowsState* s = ctx->busRows;
  if (!s) return 0;
  const int64_t t = BusRowsPane_XToTime(ctx, x);
  // Cleared before anything returns, so a hit on the splitter or on empty space does not leave the
  // previous row behind.
  s->hitRow = -1;
  s->hitVideo = FALSE;
  s->hitBus = nullptr;
  s->hitVideoIndex = -1;
  // The grab zone starts two pixels above the pane, which makes the splitter easier to catch.
  if (y >= pane->rect.top - 2 && y <= pane->rect.top + kBusRowsSplitter - 1) return kBusRowPartSplitter;
  BusRowsPane_LayoutRows(ctx);
  const int row = BusRowsPane_RowAtY(ctx, y);
  uint32_t part = kBusRowPartNone;
  if (row >= 0) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    EnvelopeList* list = BusRows_EnvelopesOfRow(ctx, row);
    const bool video = BusRows_IsVideoRow(ctx, row, &s->hitVideoIndex, TRUE) != FALSE;
    s->hitRow = row;
    s->hitVideo = video ? TRUE : FALSE;
    if (!video) s->hitBus = BusRows_BusForRow(ctx, row, TRUE);
    part = kBusRowPartRow;
    if (g_appPrefs.editing.showEnvelopes && list && EnvelopeList_Count(list) > 0) {
      const int n = EnvelopeList_HitTest(list, x, y, -1);
      if (n) {
        if (EnvelopeList_PointTipAt(list, x, y, n, ctx->tooltipText, 256) > 0)
          ctx->state |= kStateHitWantsTooltip | kStateTooltipTextChanged;
        return kBusRowPartEnvelopes | (static_cast<uint32_t>(n) & 0xFF);
      }
    }
    KeyframeHost* host = BusRows_HostOfRow(ctx, row);
    if (record && host && Shown(record->keyframeRect) && x >= record->keyframeRect.left &&
        x < record->keyframeRect.right && y >= record->keyframeRect.top && y < record->keyframeRect.bottom) {
      const int n = HostKeyframeRows_HitTest(ctx, host, x, y, record->keyframeRect);
      if (n) {
        if (HostKeyframeRows_GetToolTip(ctx, host, ctx->tooltipText, 256))
          ctx->state |= kStateHitWantsTooltip | kStateTooltipTextChanged;
        return kBusRowPartKeyframes | static_cast<uint32_t>(n);
      }
    }
  }
  // The selection's edges, and with the option to drag the edit cursor the
  // cursor line too (the edges of an empty selection).
  if (ctx->selectionLength != 0 || g_appPrefs.general.dragEditCursor) {
    const int64_t w = BusRowsPane_PixelsToTime(ctx, kEdgeProbe);
    // The selection length may be negative, so the ends are put in order: a cursor at 500 with
    // length -200 gives 300 and 500.
    const int64_t a = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t b = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    if (t >= a - w && t < b + w) {
      // Inside a short selection each edge takes at most a third, leaving the middle free. From
      // 1000 to 1030 with a tolerance of 40, the start reaches up to 1010 and the end begins at
      // 1020. For an empty selection this is 0, so left of the cursor is the start and the rest is
      // the end.
      const int64_t inner = std::min(w, (b - a) / 3);
      if (t < std::min(a + inner, b)) return kBusRowPartSelectionStart;
      if (t >= b - inner) return kBusRowPartSelectionEnd;
    }
  }
  return part;
}

LPCWSTR GetCursor(TrackViewContext* ctx, TrackViewPane*, uint32_t hitCode) {
  const uint32_t part = hitCode & 0xFFFF;
  BusRowsState* s = ctx->busRows;
  if ((part & 0xF00) == kBusRowPartEnvelopes) return IDC_SIZEALL;
  if ((part & 0xF00) == kBusRowPartKeyframes && s)
    return HostKeyframeRows_GetCursor(ctx, BusRows_HostOfRow(ctx, s->hitRow), static_cast<int>(part & 0xFF));
  if (part == kBusRowPartSelectionStart || part == kBusRowPartSelectionEnd) return IDC_SIZEWE;
  if (part == kBusRowPartSplitter) return IDC_SIZENS;
  return IDC_ARROW;
}

const TrackViewPaneHandlers kHandlers = {Init,     Layout,  HitTest, BusRowsPane_OnMessage, Paint, GetCursor,
                                         nullptr, BusRowsPane_OnNotify, nullptr};

}  // namespace

BusRowsState* BusRows_State(const TrackViewContext* ctx) { return ctx ? ctx->busRows : nullptr; }

const TrackViewPaneHandlers* BusRowsPane_Handlers() { return &kHandlers; }

int BusRowsPane_MinimumHeight() {
  const int font = QzGetUIFontTextHeight(kMinimumFont, L"Ag");
  // Falls back to a text height of 13 when the font cannot be measured.
  return (font > 0 ? font : 13) + kMinimumExtra;
}

// Scales by the event area's width in ctx->width. With 1000 pixels showing 5000 units from 200, a
// point 10 pixels in is 200 + 50 = 250. Without a width it returns the visible start.
int64_t BusRowsPane_XToTime(const TrackViewContext* ctx, int x) {
  if (!ctx || ctx->width <= 0) return ctx ? ctx->visibleStart : 0;
  return ctx->visibleStart + RoundNearest(static_cast<double>(x - EventArea(ctx).rect.left) *
                                          static_cast<double>(ctx->visibleDuration) / ctx->width);
}

// The inverse of BusRowsPane_XToTime, up to rounding. Returns -1 when there is no visible
// duration.
int BusRowsPane_TimeToX(const TrackViewContext* ctx, int64_t time) {
  if (!ctx || ctx->visibleDuration == 0) return -1;
  const double x = EventArea(ctx).rect.left +
                   static_cast<double>(time - ctx->visibleStart) * ctx->width / static_cast<double>(ctx->visibleDuration);
  // Times far outside the view are held within this range, so they stay on the correct side of the
  // pane and the coordinates remain small.
  return static_cast<int>(std::clamp<int64_t>(RoundNearest(x), -16384, 16383));
}

int64_t BusRowsPane_PixelsToTime(const TrackViewContext* ctx, int pixels) {
  if (!ctx || ctx->width <= 0) return 0;
  return RoundNearest(static_cast<double>(pixels) * static_cast<double>(ctx->visibleDuration) / ctx->width);
}

KeyframeHost* BusRows_HostOfRow(TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) return VideoHost(ctx);
  STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  return context ? context->keyframeHost : nullptr;
}

// The list lives inside the project or the bus context, so callers borrow it and must not free it.
// The result is null when the row has neither.
EnvelopeList* BusRows_EnvelopesOfRow(TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) return ctx->project ? &ctx->project->envelopes : nullptr;
  STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  return context ? &context->envelopes : nullptr;
}

CAutomationInterface* BusRows_AutomationOfRow(TrackViewContext* ctx, int row) {
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE))
    return ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr;
  STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  return context ? context->automation : nullptr;
}

// Stacks the rows from under the splitter downwards, starting with firstRow. A 60-pixel row at 100
// with 20 pixels of lanes spans 100 to 160, has controlsBottom at 140 and lanes from 140 to 160,
// and the next row starts at 160.
void BusRowsPane_LayoutRows(TrackViewContext* ctx) {
  BusRowsState* s = ctx ? ctx->busRows : nullptr;
  if (!s) return;
  BusRows_Publish(ctx);
  const TrackViewPane& pane = Pane(ctx);
  const int top = pane.rect.top + kBusRowsSplitter, paneBottom = pane.rect.top + pane.height;
  const int left = pane.rect.left, right = pane.rect.left + pane.width;
  const int64_t start = BusRowsPane_XToTime(ctx, left);
  // Taken as the difference of two converted edges, so start plus duration lands exactly on the
  // time of the right edge.
  const int64_t duration = BusRowsPane_XToTime(ctx, right) - start;
  s->lastVisibleBottom = paneBottom - 1;
  s->tallestSurroundRow = 0;
  int y = top;
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record) continue;
    record->rowRect.left = left;
    record->rowRect.right = right;
    record->rowRect.top = y;
    record->visibleStart = start;
    record->visibleDuration = duration;
    // Rows scrolled off above collapse to zero height at the top and do not advance y, so no point
    // can hit them.
    if (row < s->firstRow) {
      record->rowRect.bottom = record->rowRect.top;
      record->controlsBottom = record->rowRect.top;
      record->keyframeRect = RECT{left, y, right, y};
      continue;
    }
    // In fill mode a row takes the whole visible height, so firstRow alone fills the pane.
    const int height = s->fillMode ? std::max(pane.height - kBusRowsSplitter, 0) : BusRows_RowHeight(ctx, row);
    // Once y reaches the upper limit, later rows get zero height instead of growing coordinates.
    const int bottom = std::clamp(y + height, -16384, 16383);
    record->rowRect.bottom = bottom;
    const int lanes = KeyframeAreaHeight(ctx, row, bottom - y);
    if (lanes > 0) {
      record->keyframeRect = RECT{left, bottom - lanes, right, bottom};
      record->controlsBottom = bottom - lanes;
    } else {
      record->keyframeRect = RECT{left, bottom, right, bottom};
      record->controlsBottom = bottom;
    }
    const MixerChannel* bus = BusRows_BusForRow(ctx, row, TRUE);
    // Covers only rows from firstRow on, since the scrolled-off ones have already been skipped.
    if (bus && Project_BusFeedsSurroundMaster(ctx->project, bus))
      s->tallestSurroundRow = std::max(s->tallestSurroundRow, bottom - y);
    // Ends as the bottom of the last row whose controls area reaches into view, which may lie
    // below the pane; with no such row it stays at the pane's last line.
    if (record->controlsBottom > top && record->rowRect.top <= paneBottom - 1) s->lastVisibleBottom = bottom;
    y = bottom;
  }
}

// Reads the stored rectangles, so BusRowsPane_LayoutRows must have run since the last change.
// Negative results tell the misses apart: -3 above the pane, -4 below it, and -2 for no rows or a
// point that no row covers.
int BusRowsPane_RowAtY(TrackViewContext* ctx, int y) {
  BusRowsState* s = ctx ? ctx->busRows : nullptr;
  const TrackViewPane& pane = Pane(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  if (!s || count <= 0 || pane.height <= 0) return -2;
  if (y < pane.rect.top) return -3;
  if (y >= pane.rect.top + pane.height) return -4;
  if (s->fillMode) return s->firstRow;
  for (int row = s->firstRow; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (record && y >= record->rowRect.top && y < record->rowRect.bottom) return row;
  }
  return -2;
}

// Gives a bus index, which leaves out the video row at row 0 when that is shown. A point on the
// video row itself gives bus 0.
int BusRowsPane_BusIndexAtY(TrackViewContext* ctx, int y) {
  BusRowsState* s = ctx ? ctx->busRows : nullptr;
  const int v = BusRows_ShowVideo() ? 1 : 0;
  const int n = BusRows_Count(ctx, TRUE) - v;
  if (!s || n <= 0) return -2;
  const TrackViewPane& pane = Pane(ctx);
  // Above the pane the answer is the bus just scrolled off: with the video row shown and firstRow
  // 3, that is 3 - 1 - 1 = 1. It is -1 when no bus is hidden there.
  if (y < pane.rect.top) return s->firstRow > v ? s->firstRow - 1 - v : -1;
  if (y >= pane.rect.top + pane.height) {
    const int d = BusRowsPane_RowAtY(ctx, pane.rect.top + pane.height - 1) - v;
    // Below the pane the answer is the bus after the one on the pane's last line, or -2 when that
    // line has no bus or already shows the last one.
    return d >= 0 && d < n - 1 ? d + 1 : -2;
  }
  const int row = BusRowsPane_RowAtY(ctx, y);
  return row >= 0 && row - v < n ? std::max(row - v, 0) : -2;
}

// A temporary call resizes during a drag; the final call also updates the height to restore later,
// and repaints even if the height did not change.
void BusRowsPane_SetHeight(TrackViewContext* ctx, int height, BOOL temporary) {
  BusRowsState* s = ctx ? ctx->busRows : nullptr;
  if (!s) return;
  s->liveResize = temporary;
  const TrackViewPane& pane = Pane(ctx);
  const int minimum = BusRowsPane_MinimumHeight();
  // Leaves the event area at least one track of default height.
  const int maximum = pane.height + EventArea(ctx).height - g_appPrefs.defaultAudioTrackHeight;
  if (height != pane.height) {
    // The minimum is applied last, so it wins if a small window pushes the maximum below it.
    height = std::max(std::min(height, maximum), minimum);
    g_busRowSettings.paneHeight = height - kPaneExtra;
    TrackView_RelayoutPanes(ctx);
    TrackView_Invalidate(ctx, kBandsEverything);
  } else if (!temporary) {
    TrackView_Invalidate(ctx, kBandsEverything);
  }
  if (!temporary) {
    const int stored = g_busRowSettings.paneHeight + kPaneExtra;
    // Only heights strictly between the limits are remembered, so dragging the pane fully open or
    // shut keeps the earlier restore height.
    if (stored > minimum && stored < maximum) g_busRowSettings.paneRestoreHeight = stored;
    if (g_busRowSettings.paneRestoreHeight == 0) g_busRowSettings.paneRestoreHeight = g_appPrefs.defaultAudioTrackHeight;
  }
}

BOOL TrackView_IsBusTrackFocused(const TrackViewContext* ctx) {
  const BusRowsState* s = BusRows_State(ctx);
  return s && s->hasFocus;
}

void TrackView_SetVideoBusRowHeight(TrackViewContext* ctx, int32_t height, BOOL temporary) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  BusRowsState* s = BusRows_State(ctx);
  if (!project || !s) return;
  s->liveResize = temporary;
  // A negative height stands for the current one, which lets a caller finish a resize without
  // knowing the value.
  if (height < 0) height = project->videoBusRow.height;
  height = std::clamp(height, kBusRowMinimized, kBusRowMaximum);
  // Skips repeated drag steps of the same height, while a final call goes on to store the height
  // and mark the project changed.
  if (height == project->videoBusRow.height && temporary) return;
  Project_SetVideoBusHeaderHeight(project, height);
  // The row edges have moved, so the last hit result no longer matches what is under the pointer.
  ctx->interaction |= kInteractHitStale;
  Project_SetChanged(project, QZCHANGE_NAMES);
}
