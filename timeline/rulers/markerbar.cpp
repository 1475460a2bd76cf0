/*
 * Runs the marker, command, keyframe and CD bars of a strip: their state, layout, painting and
 * marker lists, and the snap points made from those lists. Each pane's raw data holds a pointer to
 * its MarkerBarState, made and freed by MarkerBar_Init. The marker bar's state also serves the
 * others, holding the flag switch, the snap points and the combined list the strip made itself.
 * Lists come in through MarkerBar_AttachProjectLists and are sorted, then the snap list is rebuilt
 * and published. Painting relies on that order and stores label places and loop ends in the state.
 */
#include "timeline/rulers/markerbar.h"

#include <algorithm>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcolours.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarsegments.h"
#include "timeline/rulers/markertimes.h"
#include "model/core/commandmarker.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "ui/skinlook.h"

// Layout and painting both read showPrerendered, so a change needs a new layout as well as a
// repaint.
MarkerBarSettings g_markerBarSettings;

namespace {

constexpr int kMarkerBarListGrowth = 16;
constexpr DWORD kCombinedListFlags = 0x40000002;
constexpr int kFlagExtraWidth = 3;
constexpr int kNumberedFlagExtraWidth = 5;
constexpr int kFlagExtraHeight = 9;
constexpr int kLabelsExtraHeight = 11;
constexpr int kNoLabelsHeight = 10;
constexpr int kCommandRowPlain = 12;
constexpr int kCommandRowExtra = 5;
constexpr int kCdRowExtra = 4;
constexpr int kMaxFlagNumber = 99;
constexpr int kMarkerBarLabelCapacity = 512;
// MarkerBar_RebuildLists writes 1 for a chosen marker, which has to stay equal to this bit for the
// highlight to survive a sort.
constexpr uint32_t kMarkerSelectedBit = 0x1;

struct BarColours {
  int flag[2];  // markers (row 0), regions (row 1)
  int pen[2];
};

// An unknown kind, such as the -1 of a pane that was not found, gets the marker colours.
BarColours ColoursOf(int kind) {
  switch (kind) {
    case kBarCommands: return {{kUiCommand, kUiKeyframe}, {kUiCommand, kUiCommand}};
    case kBarKeyframes: return {{kUiKeyframe, kUiCdIndex}, {kUiCdTrack, kUiCdTrack}};
    case kBarCd: return {{kUiCdIndex, kUiCdTrack}, {kUiCdIndex, kUiCdTrack}};
    default: return {{kUiMarker, kUiRegion}, {kUiMarker, kUiRegion}};
  }
}

int PaneIndexOf(const TrackViewContext* ctx, const TrackViewPane* pane) {
  for (int i = 0; i < kTrackViewPaneCount; ++i)
    if (ctx->panes[i] == pane) return i;
  return -1;
}

// Gives a reference to the pointer itself, so that MarkerBar_Init can fill the slot and reset it.
// A null slot means that no state has been made.
MarkerBarState*& StateSlot(TrackViewPane* pane) { return *reinterpret_cast<MarkerBarState**>(pane->data.raw); }

MarkerBarState* BarState(const TrackViewContext* ctx, int paneIndex) {
  return MarkerBar_State(ctx->panes[paneIndex]);
}

// The list stores pointers, and an entry may be null; loops that read the marker check for it.
const _qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
bool IsRegion(const _qzmarker* m) { return (m->flags & QZMARKER_F_REGION) != 0; }

int FontHeight() { return QzGetUIFontTextHeight(kRulerFontId, L"0"); }

// Measures the font selected into the DC, so the ruler font has to be selected first. With an
// average width of 6 a plain flag is 9 wide and a numbered one 17, room for the two digits of
// kMaxFlagNumber.
int FlagWidth(HDC dc, const TrackViewPane* pane) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int average = std::max<int>(tm.tmAveCharWidth, 1);
  return (pane->flags & kBarNumberedFlags) ? 2 * average + kNumberedFlagExtraWidth : average + kFlagExtraWidth;
}

RECT MarkerBarPaneRect(const TrackViewPane* pane) {
  return {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
}

// Takes the height off the top of the free area, so the bars stack in the order in which they are
// laid out. Height 0 hides a bar and leaves the free area as it was.
void PlaceAtTop(TrackViewPane* pane, RECT* freeRect, int height) {
  pane->rect.left = freeRect->left;
  pane->rect.top = freeRect->top;
  pane->rect.right = freeRect->right;
  pane->rect.bottom = freeRect->top + height;
  pane->width = std::max<int32_t>(freeRect->right - freeRect->left, 1);
  pane->height = height;
  freeRect->top += height;
}

bool ListEmpty(const tQZLIST* list) { return !list || list->count == 0; }

// Returns 0 when there is no list, which MarkerBar_SetMarkerList uses to skip the snap list.
int SortList(tQZLIST* list, int kind) {
  if (!list) return 0;
  QzList_Sort(list, nullptr, kind == kBarCd ? CDMarker_Compare : Marker_CompareTime);
  return 1;
}

void AddSnapPoint(std::vector<MarkerSnapPoint>& points, int64_t time, int32_t kind) {
  // Inserting at the lower bound keeps the points sorted by time without a later sort. If a marker
  // and a CD track share time 1000, the point keeps the kind that came first.
  auto at = std::lower_bound(points.begin(), points.end(), time,
                             [](const MarkerSnapPoint& p, int64_t t) { return p.time < t; });
  if (at != points.end() && at->time == time) return;  // the first list added wins
  points.insert(at, MarkerSnapPoint{time, kind, 0});
}

void AddSnapPoints(std::vector<MarkerSnapPoint>& points, const tQZLIST* list, int32_t markerKind,
                   int32_t regionKind) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = MarkerAt(list, i);
    if (!m) continue;
    const bool region = IsRegion(m);
    AddSnapPoint(points, m->position, region ? regionKind : markerKind);
    // A region gives a point at both ends; with length 0 they are the same point.
    if (region && m->length != 0) AddSnapPoint(points, m->position + m->length, regionKind);
  }
}

void DeleteListMarkers(tQZLIST* list) {
  if (list) _qzmarker::MarkerListDeleteAll(list);
}

// Frees the combined list the strip made itself; a list its owner gave stays.
void FreeOwnedCombined(TrackViewContext* ctx, MarkerBarState* bar) {
  if (!bar->ownedCombined) return;
  // The context may point at the same list, so that pointer is cleared before the list goes away.
  if (ctx->markerList == bar->ownedCombined) ctx->markerList = nullptr;
  // The markers are deleted first, because the list is needed to reach them.
  DeleteListMarkers(bar->ownedCombined);
  QzList_Destroy(bar->ownedCombined);
  bar->ownedCombined = nullptr;
}

void Invalidate(TrackViewContext* ctx) {
  if (ctx->window) TrackView_Invalidate(ctx, kBandsAllBars);
}

void FillBox(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A flag: a pennant of the flag width on a pole; region end flags face left.
void DrawFlag(HDC dc, int x, int top, int width, int height, COLORREF colour, bool selected, bool endFlag,
              const wchar_t* number) {
  const COLORREF fill = selected ? Skin_GetColor(COLOR_HIGHLIGHT) : colour;
  // A start flag at x 100 with width 9 covers 100 to 108 and an end flag 91 to 99, so a region
  // ending where another begins shows both flags side by side. The poles follow the same rule.
  const int left = endFlag ? x - width : x;
  // The pennant is shorter than the pole: with a height of 25 it takes the top 18 pixels.
  const RECT pennant{left, top, left + width, top + height - kFlagExtraHeight + 2};
  FillBox(dc, pennant, fill);
  const RECT pole{endFlag ? x - 1 : x, top, endFlag ? x : x + 1, top + height};
  FillBox(dc, pole, fill);
  if (number) {
    // Leaves the text colour changed; MarkerBar_PaintPane sets its own for the labels and restores
    // the old one at the end.
    SetTextColor(dc, selected ? RGB(0, 0, 0) : RGB(255, 255, 255));
    RECT box{pennant.left + 1, pennant.top, pennant.right - 1, pennant.bottom};
    DrawTextW(dc, number, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void DrawLoopStrip(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT& r, MarkerBarState* state) {
  const bool looping = (ctx->state & kStateLoopOn) != 0;
  const COLORREF colour = looping ? MarkerBar_Colour(kUiLoopOn) : Skin_GetColor(COLOR_BTNSHADOW);
  const int startX = TrackView_TimeToX(ctx, ctx->loopStart);
  const int endX = TrackView_TimeToX(ctx, ctx->loopStart + ctx->loopLength);
  // Kept in the state so that the drawn loop ends are known outside painting too.
  state->loopStartX = startX;
  state->loopEndX = endX;
  const int top = r.bottom - kLoopStripHeight;
  HBRUSH glyphBrush = CreateSolidBrush(MarkerBar_Colour(kUiLoopGlyph));
  HGDIOBJ oldBrush = SelectObject(dc, glyphBrush);
  // Without a pen the triangles are filled but get no outline, which would make them larger.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  if (ctx->loopLength != 0) {
    FillBox(dc, RECT{startX, top + kLoopStripHeight / 2 - 1, endX + 1, top + kLoopStripHeight / 2 + 1}, colour);
    const int middle = (startX + endX) / 2;
    // The middle limits both handles so that they do not cross in a short loop. From 100 to 104
    // with a strip height of 8, the start handle would reach 108 but stops at 102, and the end
    // handle begins there as well.
    const int startEnd = std::min(startX + kLoopStripHeight, std::max(middle, startX + 1));
    const int endStart = std::max(endX + 1 - kLoopStripHeight, middle);
    const POINT start[3] = {{startX, top}, {startEnd, top}, {startX, r.bottom}};
    const POINT end[3] = {{endX + 1, top}, {endStart, top}, {endX + 1, r.bottom}};
    Polygon(dc, start, 3);
    Polygon(dc, end, 3);
  } else {
    // With no length there is no middle to share, so both handles keep their full size, the start
    // one to the right of the position and the end one to the left.
    const POINT start[3] = {{startX, top}, {startX + kLoopStripHeight, top}, {startX, r.bottom}};
    const POINT end[3] = {{startX + 1, top}, {startX - kLoopStripHeight + 1, top}, {startX + 1, r.bottom}};
    Polygon(dc, start, 3);
    Polygon(dc, end, 3);
    FillBox(dc, RECT{startX, top, startX + 1, r.bottom}, colour);
    FillBox(dc, RECT{startX - 8, top, startX + 9, top + 1}, colour);
  }
  // The brush has to be out of the DC before it is deleted, as GDI does not delete a selected
  // object.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(glyphBrush);
  (void)pane;
}

void DrawLines(TrackViewContext* ctx, HDC dc, const RECT& area, const tQZLIST* list, int markerColour,
               int regionColour, bool markersOnly, int style) {
  if (!list) return;
  HPEN markerPen = CreatePen(style, 1, MarkerBar_Colour(markerColour));
  HPEN regionPen = CreatePen(style, 1, MarkerBar_Colour(regionColour));
  HGDIOBJ oldPen = SelectObject(dc, markerPen);
  // Keeps the gaps of a dotted pen clear; in opaque mode they would be filled with the background
  // colour.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  auto line = [&](int64_t t) {
    const int x = TrackView_TimeToX(ctx, t);
    // The right edge is exclusive, as in all these rectangles, so a line at area.right belongs to
    // the next area.
    if (x < area.left || x >= area.right) return;
    MoveToEx(dc, x, area.top, nullptr);
    LineTo(dc, x, area.bottom);
  };
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = MarkerAt(list, i);
    if (!m) continue;
    if (!IsRegion(m)) {
      SelectObject(dc, markerPen);
      line(m->position);
    } else if (!markersOnly) {
      // Regions get a line at each end, and with markersOnly they are left out altogether, start
      // included.
      SelectObject(dc, regionPen);
      line(m->position);
      line(m->position + m->length);
    }
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldPen);
  DeleteObject(markerPen);
  DeleteObject(regionPen);
}

LRESULT MarkerHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kMarkerBarHelpTopic; }
LRESULT CommandHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kCommandBarHelpTopic; }
LRESULT CdHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kCdBarHelpTopic; }
// Gives the keyframe bar no height. Its state and list still exist, but MarkerBar_IsVisible is
// false for it, so its lines are not drawn in other panes either.
void KeyframeListLayout(TrackViewContext*, TrackViewPane* pane, RECT* freeRect) { PlaceAtTop(pane, freeRect, 0); }

// The four bars share init, hit test, messages, painting and cursor; they differ in layout and
// help, and the marker bar alone handles notifications.
const TrackViewPaneHandlers kMarkerBarTable = {MarkerBar_Init, MarkerBar_Layout, MarkerBar_HitTest, MarkerBar_OnMessage,
                                               MarkerBar_PaintPane, MarkerBar_GetCursor, nullptr, MarkerBar_OnNotify,
                                               MarkerHelp};
const TrackViewPaneHandlers kCommandBarTable = {MarkerBar_Init, CommandBar_Layout, MarkerBar_HitTest, MarkerBar_OnMessage,
                                                MarkerBar_PaintPane, MarkerBar_GetCursor, nullptr, nullptr,
                                                CommandHelp};
const TrackViewPaneHandlers kKeyframeListTable = {MarkerBar_Init, KeyframeListLayout, MarkerBar_HitTest, MarkerBar_OnMessage,
                                                  MarkerBar_PaintPane, MarkerBar_GetCursor, nullptr, nullptr,
                                                  nullptr};
const TrackViewPaneHandlers kCdBarTable = {MarkerBar_Init, CDLayoutBar_Layout, MarkerBar_HitTest, MarkerBar_OnMessage,
                                           MarkerBar_PaintPane, MarkerBar_GetCursor, nullptr, nullptr, CdHelp};

}  // namespace

MarkerBarState* MarkerBar_State(const TrackViewPane* pane) {
  return pane ? *reinterpret_cast<MarkerBarState* const*>(pane->data.raw) : nullptr;
}

// Pane index 12 gives kind 2. A pane that is not in the strip has index -1, which makes -11 and is
// clamped to -1.
int MarkerBar_PaneKind(const TrackViewContext* ctx, const TrackViewPane* pane) {
  return std::clamp(PaneIndexOf(ctx, pane) - 10, -1, 3);
}

const TrackViewPaneHandlers* MarkerBar_PaneHandlers(int paneIndex) {
  switch (paneIndex) {
    case kPaneMarkerBar: return &kMarkerBarTable;
    case kPaneCommandBar: return &kCommandBarTable;
    case kPaneKeyframeMarkers: return &kKeyframeListTable;
    case kPaneCdBar: return &kCdBarTable;
    default: return nullptr;
  }
}

void MarkerBar_InstallPanes(TrackViewContext* ctx) {
  for (int pane : {kPaneMarkerBar, kPaneCommandBar, kPaneKeyframeMarkers, kPaneCdBar})
    ctx->panes[pane]->handlers = MarkerBar_PaneHandlers(pane);
}

// Both creates and destroys the state, depending on `destroying`. Creating twice keeps the
// existing state, and destroying without one does nothing; 0 is returned only when memory or the
// list could not be had.
int MarkerBar_Init(TrackViewContext* ctx, TrackViewPane* pane, int destroying) {
  MarkerBarState*& slot = StateSlot(pane);
  const bool markerBar = pane == ctx->panes[kPaneMarkerBar];
  if (!destroying) {
    if (!slot) slot = new (std::nothrow) MarkerBarState;
    if (!slot) return 0;
    // A list is made here only if the owner has not set one. Recording it in ownedCombined is what
    // lets FreeOwnedCombined tell it from a borrowed list.
    if (markerBar && !ctx->markerList) {
      if (FAILED(QzList_CreateEx(&ctx->markerList, sizeof(_qzmarker*), 0, kMarkerBarListGrowth, kCombinedListFlags))) return 0;
      slot->ownedCombined = ctx->markerList;
    }
    return 1;
  }
  if (!slot) return 1;
  if (markerBar) {
    // The published times are withdrawn first, while the list and the state they came from still
    // exist.
    MarkerTimes_Withdraw(ctx);
    FreeOwnedCombined(ctx, slot);
    // Also drops a borrowed list, which was not freed above.
    ctx->markerList = nullptr;
  }
  delete slot;
  slot = nullptr;
  return 1;
}

// The marker bar itself uses the context's list; another bar uses its own and falls back to the
// context's when it has none.
tQZLIST* MarkerBar_GetList(const TrackViewContext* ctx, const TrackViewPane* pane) {
  const MarkerBarState* state = MarkerBar_State(pane);
  if (state && state->list && pane != ctx->panes[kPaneMarkerBar]) return state->list;
  return ctx->markerList;
}

bool MarkerBar_IsVisible(const TrackViewContext* ctx, int paneIndex) {
  const TrackViewPane* pane = ctx->panes[paneIndex];
  return MarkerBar_State(pane) && pane->height > 0 && pane->width > 0;
}

// Flags count as shown when the marker bar has no state.
bool MarkerBar_ShowsFlags(const TrackViewContext* ctx) {
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  return bar ? bar->showMarkerFlags : true;
}

bool MarkerBar_HasLabels(const TrackViewContext* ctx, const TrackViewPane* pane) {
  // This flag decides alone: the bar has labels exactly when its list has markers, whatever the
  // flag switch says.
  if (pane->flags & kBarLabelsWhenFilled) return !ListEmpty(MarkerBar_GetList(ctx, pane));
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  const bool showFlags = bar ? bar->showMarkerFlags : true;
  return showFlags && !(pane->flags & kBarNoLabels);
}

void MarkerBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect) {
  // With a font height of 14 a labelled bar is 25 high, otherwise 10; the prerendered strip comes
  // on top of either. The same condition is used in painting, and the two must agree or the labels
  // would start at the wrong height.
  int h = MarkerBar_HasLabels(ctx, pane) ? FontHeight() + kLabelsExtraHeight : kNoLabelsHeight;
  if ((pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered) h += kPrerenderedStripHeight;
  if (freeRect->bottom - freeRect->top < h && (pane->flags & kBarMayHide)) h = 0;
  PlaceAtTop(pane, freeRect, h);
}

static int RowHeight(const TrackViewContext* ctx, const TrackViewPane* pane, int extra) {
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  const bool showFlags = bar ? bar->showMarkerFlags : true;
  return (!showFlags || (pane->flags & kBarNoLabels)) ? kCommandRowPlain : FontHeight() + extra;
}

void CommandBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect) {
  const int h = RowHeight(ctx, pane, kCommandRowExtra);
  int height = 0;
  if (!ListEmpty(MarkerBar_GetList(ctx, pane))) {
    // Set even if the bar then finds no room, because MarkerBar_RebuildSnapList takes the command
    // markers in only once this is on.
    g_appPrefs.editing.commandBarShown = 1;
    // Asks for three rows plus one pixel, so the bar does not use up the last space: rows of 19
    // need 58 free pixels, and with 57 the bar stays hidden.
    if (freeRect->bottom - freeRect->top >= 3 * h + 1) height = h;
  }
  PlaceAtTop(pane, freeRect, height);
}

void CDLayoutBar_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect) {
  const int h = RowHeight(ctx, pane, kCdRowExtra);
  const bool fits = freeRect->bottom - freeRect->top >= 3 * h + 1;
  // The same room rule as for the command bar; an empty list hides the bar however much room there
  // is.
  const int height = fits && !ListEmpty(MarkerBar_GetList(ctx, pane)) ? h : 0;
  PlaceAtTop(pane, freeRect, height);
  if (height == 0 && ctx->timeFormat.timeFormat == kTimeFormatCdTime) {
    // CD time means nothing without the CD layout: the ruler shows time and frames.
    ctx->timeFormat.timeFormat = kTimeFormatCommandTimeAndFrames - kTimeFormatCommandBase;
    if (ctx->window) TrackView_InvalidatePaneRect(ctx, kPaneRuler);
  }
}

bool MarkerBar_FlagNumber(uint32_t number, wchar_t* text, size_t capacity) {
  // Only 1 to 99 fit a flag. For other numbers the text is not written, and the caller must go by
  // the result and not read the buffer.
  if (number < 1 || number > kMaxFlagNumber) return false;
  std::swprintf(text, capacity, L"%d", static_cast<int>(number));
  return true;
}

// The first source that applies wins: the CD layout's text, then a command's comment split as
// "command: parameter", then the plain comment, then the name. A marker with none of them gives an
// empty string.
std::wstring MarkerBar_LabelText(int kind, const _qzmarker* marker, const tQZLIST* list, int32_t firstCdTrack) {
  if (kind == kBarCd && list) return CDLayout_LabelText(list, marker, firstCdTrack);
  const bool hasComment = marker->comment && marker->comment[0];
  if (kind == kBarCommands && hasComment) {
    wchar_t command[kMarkerBarLabelCapacity], parameter[kMarkerBarLabelCapacity];
    CommandMarker_SplitText(command, kMarkerBarLabelCapacity, parameter, kMarkerBarLabelCapacity, marker->comment);
    return std::wstring(command) + L": " + parameter;
  }
  if (hasComment) return marker->comment;
  return marker->name ? marker->name : L"";
}

void MarkerBar_PaintPane(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  MarkerBarState* state = MarkerBar_State(pane);
  if (!state || pane->width <= 0 || pane->height <= 0) return;
  const RECT r = MarkerBarPaneRect(pane);
  RECT visible;
  // The overlap only decides whether to paint; the drawing below covers the whole pane and leaves
  // the cutting to the DC.
  if (clip && !IntersectRect(&visible, &r, clip)) return;
  FillRect(dc, &r, Skin_GetBrush(COLOR_BTNFACE));
  RECT edge = r;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_BOTTOM);
  // The lines go over the fresh background but under the flags and labels, which have to stay
  // readable.
  if (pane->flags & kRulerAnyMarkerLines) MarkerBar_Paint(ctx, pane, dc, clip);

  const int kind = MarkerBar_PaneKind(ctx, pane);
  const bool prerendered = (pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered;
  const int labelTop = r.top + (prerendered ? kPrerenderedStripHeight : 0);
  const int fontHeight = FontHeight();
  state->labelTop = labelTop + 1;
  state->labelBottom = labelTop + fontHeight;
  // Selected before FlagWidth measures the DC, and put back at the end along with the text colour
  // and background mode.
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kRulerFontId));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  const bool showFlags = bar ? bar->showMarkerFlags : true;
  const int count = list ? list->count : 0;
  // The cache starts anew at each paint, one entry per list index. The selection is only resized,
  // so existing choices stay and added entries begin unselected.
  state->cache.assign(count, MarkerPaintCache{0, 0, 0});
  state->selected.resize(count, 0);
  if (showFlags && count > 0) {
    const int w = FlagWidth(dc, pane);
    const int flagHeight = std::min<int>(fontHeight + kFlagExtraHeight, r.bottom - labelTop);
    const BarColours colours = ColoursOf(kind);
    const bool numbered = (pane->flags & kBarNumberedFlags) != 0;
    int previous = -1;
    for (int i = 0; i < count; ++i) {
      const _qzmarker* m = MarkerAt(list, i);
      if (!m) continue;
      MarkerPaintCache& c = state->cache[i];
      c.x = TrackView_TimeToX(ctx, m->position);
      c.available = r.right - c.x;
      const bool region = IsRegion(m);
      const bool selected = state->selected[i] & kMarkerSelectedBit;
      wchar_t number[8];
      const bool hasNumber = numbered && MarkerBar_FlagNumber(m->number, number, 8);
      if (region) {
        const int endX = TrackView_TimeToX(ctx, m->position + m->length);
        // A region's label has to stop before the end flag, which reaches back by the flag width
        // from endX. In a very short region this is negative and the label is dropped later.
        c.available = endX - c.x - w;
        if (endX >= r.left && endX < r.right + w)
          DrawFlag(dc, endX, labelTop, w, flagHeight, MarkerBar_Colour(colours.flag[1]), selected, true,
                   hasNumber ? number : nullptr);
      }
      // The label before this marker must end where this marker begins: at x 100 with 80 available
      // and the next marker at 130, it keeps 30. This works only on a list sorted by time.
      if (previous >= 0)
        state->cache[previous].available =
            std::max(0, std::min(state->cache[previous].available, c.x - state->cache[previous].x));
      // A flag is wider than its position, so it is still drawn a flag width beyond either edge
      // and slides out of view instead of vanishing.
      if (c.x > r.left - w && c.x < r.right + w)
        DrawFlag(dc, c.x, labelTop, w, flagHeight, MarkerBar_Colour(colours.flag[region ? 1 : 0]), selected, false,
                 hasNumber ? number : nullptr);
      previous = i;
    }
    if (!((pane->flags & kBarNoLabels)) && MarkerBar_HasLabels(ctx, pane)) {
      SetTextColor(dc, Skin_GetColor(COLOR_BTNTEXT));
      // Labels need a second pass, because the room for one is final only after the next marker
      // has been placed.
      for (int i = 0; i < count; ++i) {
        const _qzmarker* m = MarkerAt(list, i);
        if (!m) continue;
        MarkerPaintCache& c = state->cache[i];
        const std::wstring text = MarkerBar_LabelText(kind, m, list, ctx->project ? ctx->project->cdFirstTrack : 1);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        const int left = c.x + w;
        // At x 130 with flag width 9, 30 available and a text 50 wide, the label runs from 139 to
        // 160, so drawn becomes 21.
        const int right = std::min(c.x + c.available, left + static_cast<int>(extent.cx));
        c.drawn = std::max(0, right - left);
        if (c.drawn == 0) continue;
        // The box is cut to the pane but the text still starts at left, so a label scrolls out
        // under the edge instead of being pushed along it.
        RECT box{std::max<int>(left, r.left), labelTop, std::min<int>(right, r.right), labelTop + fontHeight + 2};
        if (box.right <= box.left) continue;
        ExtTextOutW(dc, left, labelTop + 1, ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()),
                    nullptr);
      }
    }
  }
  if (pane->flags & kBarLoopStrip) DrawLoopStrip(ctx, pane, dc, r, state);
  MarkerBar_PaintSegments(ctx, pane, dc, r);
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

LPCWSTR MarkerBar_GetCursor(TrackViewContext*, TrackViewPane* pane, uint32_t hitCode) {
  const uint32_t part = hitCode & 0xFFFF;
  if (part == 9 || part == 10 || part == kRulerPartHandle || part == kRulerPartHandleReversed) return IDC_SIZEWE;
  // Has to come before the loop strip test: 16, 33 and 34 have bit 0x8 clear and would get the
  // hand there.
  if (part == 16 || part == 33 || part == 34) return IDC_SIZEALL;
  if ((pane->flags & kBarLoopStrip) && part != 0 && !(part & 0x8)) return IDC_HAND;
  return IDC_ARROW;
}

// Draws the marker lines of the bars into a pane, which picks the bars through its flags.
// Everything here, the loop ends included, goes away when the marker flags are switched off.
void MarkerBar_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  RECT area = MarkerBarPaneRect(pane);
  if (IsRectEmpty(&area)) return;
  if (clip && !IntersectRect(&area, &area, clip)) return;
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  if (bar && !bar->showMarkerFlags) return;
  const TrackViewSettings& settings = g_trackViewSettings;
  const int style = settings.snapping ? PS_SOLID : PS_DOT;
  const uint32_t flags = pane->flags;
  if (flags & kRulerMarkerLines) DrawLines(ctx, dc, area, ctx->markerList, kUiMarker, kUiRegion, false, style);
  // Takes the bar's own list without the fallback of MarkerBar_GetList, and none for a hidden bar,
  // so no lines appear without the flags they belong to.
  auto barList = [&](int index) -> const tQZLIST* {
    const MarkerBarState* s = BarState(ctx, index);
    return s && MarkerBar_IsVisible(ctx, index) ? s->list : nullptr;
  };
  if (flags & kRulerCommandMarkerLines) DrawLines(ctx, dc, area, barList(kPaneCommandBar), kUiCommand, kUiCommand, true, style);
  if (flags & kRulerKeyframeMarkerLines)
    DrawLines(ctx, dc, area, barList(kPaneKeyframeMarkers), kUiCdTrack, kUiCdTrack, true, style);
  if (flags & kRulerCdMarkerLines) DrawLines(ctx, dc, area, barList(kPaneCdBar), kUiCdIndex, kUiCdTrack, false, style);
  if (flags & kRulerMarkerLines) {
    const bool looping = (ctx->state & kStateLoopOn) != 0;
    const int link = g_appPrefs.editing.loopRegionLink;
    // The loop ends show while looping, and also when the loop is linked to the selection: with
    // link setting 2 in any case, with 1 only while something is selected.
    if (looping || link == 2 || (link == 1 && ctx->selectionLength != 0)) {
      const int startX = TrackView_TimeToX(ctx, ctx->loopStart);
      const int endX = TrackView_TimeToX(ctx, ctx->loopStart + ctx->loopLength);
      if (endX >= startX) {
        // The condition covers both tests, looping or snapping; the shadow colour is left for the
        // case where neither is on.
        const COLORREF colour = looping || settings.snapping ? MarkerBar_Colour(kUiLoopOn) : Skin_GetColor(COLOR_BTNSHADOW);
        for (int x : {startX, endX})
          if (x >= area.left && x < area.right) FillBox(dc, RECT{x, area.top, x + 1, area.bottom}, colour);
      }
    }
  }
}

void MarkerBar_AttachProjectLists(TrackViewContext* ctx, QZPROJECT* project) {
  // Without marker bar state there is nothing to sort for or to snap with, so the list is just
  // handed to the context.
  if (!BarState(ctx, kPaneMarkerBar)) {
    ctx->markerList = project ? project->markers : nullptr;
    return;
  }
  MarkerBar_SetMarkerList(ctx, project ? project->commandMarkers : nullptr, kBarCommands);
  MarkerBar_SetMarkerList(ctx, project ? project->keyframeMarkers : nullptr, kBarKeyframes);
  MarkerBar_SetMarkerList(ctx, project ? project->cdTracks : nullptr, kBarCd);
  // Goes last because it rebuilds the snap list in every case, which also covers bars that were
  // just given no list and so skipped their own rebuild.
  TrackView_SetMarkerListPtr(ctx, project ? project->markers : nullptr, project != nullptr);
}

// `borrowed` says that the caller keeps the list. Otherwise the strip takes it over and frees it
// when another list replaces it or the bar is destroyed.
void TrackView_SetMarkerListPtr(TrackViewContext* ctx, tQZLIST* list, bool borrowed) {
  MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  // Passing the strip's own list again must not free it, hence the comparison.
  if (bar && bar->ownedCombined && bar->ownedCombined != list) FreeOwnedCombined(ctx, bar);
  // Without a list the strip makes an empty one of its own, so ctx->markerList is null only if
  // that fails. It is no longer borrowed, whatever the caller passed.
  if (!list) {
    if (FAILED(QzList_CreateEx(&list, sizeof(_qzmarker*), 0, kMarkerBarListGrowth, kCombinedListFlags))) list = nullptr;
    borrowed = false;
  }
  ctx->markerList = list;
  if (bar && !borrowed) bar->ownedCombined = list;
  SortList(list, kBarMarkers);
  MarkerBar_RebuildSnapList(ctx);
  Invalidate(ctx);
}

// A bar's list belongs to the project that gave it: replacing it never frees its markers.
void MarkerBar_SetMarkerList(TrackViewContext* ctx, tQZLIST* list, int kind) {
  // The marker bar's list is refused here, since its ownership is handled in
  // TrackView_SetMarkerListPtr.
  if (kind < kBarCommands || kind > kBarCd) return;
  MarkerBarState* state = BarState(ctx, kPaneCommandBar + kind);
  if (!state) return;
  state->list = list;
  // Cache, selection, focus and anchor are indexes into the old list and would point at unrelated
  // markers in the new one.
  state->cache.clear();
  state->selected.clear();
  state->focusIndex = state->anchorIndex = -1;
  if (SortList(list, kind)) MarkerBar_RebuildSnapList(ctx);
  Invalidate(ctx);
}

void MarkerBar_RebuildLists(TrackViewContext* ctx) {
  if (!BarState(ctx, kPaneMarkerBar)) return;
  for (int kind = kBarMarkers; kind <= kBarCd; ++kind) {
    MarkerBarState* state = BarState(ctx, kind == kBarMarkers ? kPaneMarkerBar : kPaneCommandBar + kind);
    tQZLIST* list = kind == kBarMarkers ? ctx->markerList : state ? state->list : nullptr;
    if (!state || !list) continue;
    // The selection follows its markers to their new places.
    std::vector<const _qzmarker*> chosen;
    // The markers are remembered by pointer because sorting changes their indexes. The selection
    // must still match the list's order when this is called.
    for (size_t i = 0; i < state->selected.size() && static_cast<int>(i) < list->count; ++i)
      if (state->selected[i]) chosen.push_back(MarkerAt(list, static_cast<int>(i)));
    const _qzmarker* focus =
        state->focusIndex >= 0 && state->focusIndex < list->count ? MarkerAt(list, state->focusIndex) : nullptr;
    SortList(list, kind);
    state->cache.clear();
    state->selected.assign(static_cast<size_t>(list->count), 0);
    // Cleared and then found again by pointer below: if the marker at index 2 was moved to the
    // earliest time, the focus becomes 0. An index beyond the end is dropped.
    if (focus || state->focusIndex >= list->count) state->focusIndex = -1;
    for (int i = 0; i < list->count; ++i) {
      const _qzmarker* m = MarkerAt(list, i);
      if (std::find(chosen.begin(), chosen.end(), m) != chosen.end()) state->selected[static_cast<size_t>(i)] = 1;
      if (m == focus) state->focusIndex = i;
    }
    if (state->anchorIndex >= list->count) state->anchorIndex = -1;
  }
  MarkerBar_RebuildSnapList(ctx);
  Invalidate(ctx);
}

void MarkerBar_RebuildSnapList(TrackViewContext* ctx) {
  MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  if (!bar) return;
  std::vector<MarkerSnapPoint>& points = bar->snapPoints;
  points.clear();
  // The order decides who keeps a shared time: markers and regions first, then the CD layout, then
  // commands.
  AddSnapPoints(points, ctx->markerList, kSnapKindMarker, kSnapKindRegion);
  if (const MarkerBarState* cd = BarState(ctx, kPaneCdBar))
    AddSnapPoints(points, cd->list, kSnapKindCdIndex, kSnapKindCdTrack);
  if (g_appPrefs.editing.commandBarShown)
    if (const MarkerBarState* commands = BarState(ctx, kPaneCommandBar))
      AddSnapPoints(points, commands->list, kSnapKindCommand, kSnapKindCommand);
  // Announced only after the list is complete, so that whoever reads it in response gets the new
  // points.
  Project_SetChanged(ctx->project, kChangeMarkerSnapPoints);
  TimelineEditing_InvalidateSnapPoints(ctx);
  MarkerTimes_Publish(ctx);
}

const std::vector<MarkerSnapPoint>& MarkerBar_SnapPoints(const TrackViewContext* ctx) {
  // A static empty list, so that the returned reference is valid without a bar too. With a bar, it
  // refers to the state's own vector, which every rebuild changes and MarkerBar_Init frees.
  static const std::vector<MarkerSnapPoint> kNone;
  const MarkerBarState* bar = BarState(ctx, kPaneMarkerBar);
  return bar ? bar->snapPoints : kNone;
}

int Marker_CompareTime(void*, const void* a, const void* b) {
  const _qzmarker* x = *static_cast<_qzmarker* const*>(a);
  const _qzmarker* y = *static_cast<_qzmarker* const*>(b);
  // Compares instead of subtracting, as the difference of two 64-bit times may not fit the int
  // result.
  return x->position < y->position ? -1 : x->position > y->position ? 1 : 0;
}

int CDMarker_Compare(void* context, const void* a, const void* b) {
  const int byTime = Marker_CompareTime(context, a, b);
  if (byTime) return byTime;
  const bool ra = IsRegion(*static_cast<_qzmarker* const*>(a)), rb = IsRegion(*static_cast<_qzmarker* const*>(b));
  // At the same time a region sorts before a plain marker, so a CD track comes ahead of an index
  // placed at its start.
  return ra == rb ? 0 : ra ? -1 : 1;
}

// The items here are the points themselves, not pointers to them as in the marker lists, so there
// is one dereference less.
int MarkerSnapPoint_Compare(void*, const void* a, const void* b) {
  const int64_t x = static_cast<const MarkerSnapPoint*>(a)->time, y = static_cast<const MarkerSnapPoint*>(b)->time;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Does nothing without a context, a host or a handler, so callers need not check for them.
void MarkerBar_NotifyEdited(TrackViewContext* ctx) {
  if (ctx && ctx->host && ctx->host->OnMarkersEdited) ctx->host->OnMarkersEdited(ctx);
}
