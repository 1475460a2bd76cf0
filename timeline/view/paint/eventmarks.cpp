/*
 * Walks the visible item list once per layer and puts small GDI marks on the event pieces it
 * finds: media markers, fade handles, edge ticks and loop notches. Row items carry the mute state
 * for the pieces that follow them, so the list must hold a row ahead of its pieces. Times become
 * columns through the list's mapping. Events with a velocity envelope can get their marker and
 * notch times from the stretched-media collectors, while the others use plain arithmetic on the
 * take's rate and offset. Notches and fade handles draw an outline, then fill the cut corner in
 * the row's colour, or its highlight inside the time selection.
 */
#include "timeline/view/paint/eventmarks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "skins/skincolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventlabels.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/stretchedmarks.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

EventMarkSettings g_eventMarkSettings;

// Besides choosing the pen, this keeps the marker layer on when markersWhenDotted is 0, because
// that switch matters only for dotted lines.
bool EventMarks_SolidMarkerLines() {
  return g_appPrefs.editing.enableSnapping && g_appPrefs.editing.snapToMarkers;
}

namespace {

constexpr int kEventMarksColourHighlight = 13;
// Coordinates are held within this range before they reach GDI, so a mark far off at a deep zoom
// cannot pass on extreme values.
constexpr int kCoordinateLimit = 16384;
constexpr int kNotchHalfWidth = 3;
constexpr int kNotchMinPixels = 5;
constexpr int kMarkerMinPixels = 6;
constexpr int kMarkerPieceMinWidth = 12;
constexpr int kMarkerRectMinWidth = 4;
constexpr int kHandleMinWidth = 12;
constexpr int kTickMinWidth = 12;
constexpr int kOverlapNarrow = 6;
constexpr int kEventMarksClipSlack = 3;
// COLORREF keeps blue in its high byte, so this is pure blue and the overlap colour below is cyan.
constexpr COLORREF kTickColour = 0xFF0000;
constexpr COLORREF kTickOverlapColour = 0xFFFF00;
constexpr int kEventMarksAudioStreamType = 2;
constexpr int kVideoStreamType = 3;

// A one-pixel column or row beyond the limit collapses to an empty rectangle: x = 20000 gives left
// and right both 16384, and nothing is filled.
int Clamp(int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

void Pixel(HDC dc, int x, int y, COLORREF colour) { SetPixelV(dc, Clamp(x), Clamp(y), colour); }

// Fills through ExtTextOutW with ETO_OPAQUE and no characters, which paints the rectangle in the
// background colour without creating a brush. The background colour of the dc stays changed
// afterwards, so later drawing must set its own.
void Column(HDC dc, int x, int top, int height, COLORREF colour) {
  if (height <= 0) return;
  RECT r = {Clamp(x), Clamp(top), Clamp(x + 1), Clamp(top + height)};
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}

void Row(HDC dc, int left, int y, int width, COLORREF colour) {
  if (width <= 0) return;
  RECT r = {Clamp(left), Clamp(y), Clamp(left + width), Clamp(y + 1)};
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}

bool EventMarksIsPiece(const VisibleItem& item) { return VisibleItem_IsEventPiece(item); }
const QZEVENT* EventMarksEventOf(const VisibleItem& item) { return static_cast<const QZEVENT*>(item.subject); }

// The time selection's columns within the clip, empty when there is none.
void SelectionSpan(const TrackViewContext* ctx, const RECT* clip, int* left, int* right) {
  *left = *right = 0;
  // A selection that lies outside the clip leaves right at or below left: clip 0 to 100 with a
  // selection at 150, 20 wide, gives 150 and 100. Users of the span therefore test right > left
  // before comparing columns.
  if (!ctx || ctx->selectionWidth == 0) return;
  *left = std::max<int>(clip->left, ctx->selectionX);
  *right = std::min<int>(ctx->selectionX + ctx->selectionWidth, clip->right);
}

COLORREF RowColour(bool muted) {
  const COLORREF base = g_eventPaintSettings.emptyTrackColor;
  return muted ? DimColorRef(base, 0) : base;
}
// The look of a selected stretch of empty track, used where a mark cuts the event body away and
// the row must seem to show through.
COLORREF Highlight(COLORREF row) {
  return BlendColorRef(row, Skin_GetColor(kEventMarksColourHighlight), g_eventPaintSettings.heavySelectionAlpha);
}

// The stream an event's active take plays, or null.
const MediaStream* TakeStream(const QZEVENT* event) {
  // A non-null result also proves that the event, its active take and the take's media exist. The
  // layers below rely on this when they read activeTake without another test.
  const QZTAKE* take = event ? event->activeTake : nullptr;
  if (!take || !take->media) return nullptr;
  return Take_GetStream(take);
}

// Either mute dims the row colour once; a muted piece in a muted row is not dimmed twice here,
// unlike the edge ticks.
bool PieceMuted(const VisibleItem& item, bool rowMuted) { return (item.flags & kItemMuted) || rowMuted; }

// Events whose speed follows a velocity envelope place their markers and
// notches through the velocity mapping.
bool HasVelocity(const QZEVENT* event) {
  return event && EnvelopeList_Find(&event->envelopes, kEnvVelocity) != nullptr;
}

// The overlap of two events (in a track whose layers are not expanded) that
// the piece's start (edge -1) or end (edge 1) lies inside: the overlap's own
// piece, on the same track, begins or ends at that time. Null when none.
const VisibleItem* OverlapAtEdge(const VisibleItemList* list, const VisibleItem& piece, int edge) {
  const QZEVENT* event = EventMarksEventOf(piece);
  if ((piece.flags & kItemLayersExpanded) || !event) return nullptr;
  // The edge is the event's true start or end, not the visible part's, so callers ask only for
  // edges flagged as visible.
  const int64_t at = edge < 0 ? event->start : event->start + event->length;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& other = list->items[i];
    // The mask demands the crossfade flag with both other flags clear, which leaves out fade zones
    // and overlaps in expanded layers.
    if ((other.flags & (kItemCrossfade | kItemFadeZone | kItemLayersExpanded)) != kItemCrossfade) continue;
    const QZEVENT* first = EventMarksEventOf(other);
    if (!first || first->track != event->track) continue;
    // The match is exact in time units, with no pixel tolerance. The pointer returned leads into
    // the list and lasts no longer than its items.
    if ((edge < 0 ? other.visibleStart : other.visibleStart + other.visibleLength) == at) return &other;
  }
  return nullptr;
}

// The time of one pixel, rounded, at least 2: where the halving of a
// stretched span stops.
int64_t PainterStep(const VisibleItemList* list) {
  // At 441.6 time units per pixel the step is 442; at 0.4 it would round to 0, and the floor of 2
  // takes over.
  return std::max<int64_t>(2, std::llround(list->timePerPixel));
}

// Loop notches this many pixels apart at the least on stretched events.
constexpr int kStretchedNotchGap = 7;

}  // namespace

COLORREF QzGetUIColorAbsolute(int index) {
  // A colour scheme that sets the slot colours the marks; else the built-in colours.
  if (index >= 0 && index < kUiColourSlots && QzIsUIColorSet(index)) return QzGetSysColor(static_cast<DWORD>(index));
  switch (index) {
    case kUiColourMarker: return RGB(255, 140, 0);
    case kUiColourRegion: return RGB(0, 150, 90);
    default: return RGB(0, 0, 0);
  }
}

COLORREF Marks_Brighten(COLORREF c) {
  // Integer division rounds down: the built-in marker colour (255, 140, 0) becomes (255, 197,
  // 127).
  return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}

void TrackView_DrawLoopNotch(int x, HDC dc, const RECT* rect, COLORREF outline, COLORREF row, COLORREF highlight,
                             int selLeft, int selRight) {
  // A notch is drawn whole or not at all: if either arm would leave the rectangle it is dropped,
  // so none spills onto a neighbouring piece.
  if (x + kNotchHalfWidth > rect->right || x - kNotchHalfWidth < rect->left) return;
  const int top = rect->top;
  // Four outline rows of 7, 5, 3 and 1 pixels form a solid triangle from top + 1 to top + 4. The
  // columns that follow must come second: they overwrite all but the lowest pixel of each column,
  // and those pixels are the V. At the centre the fill covers top to top + 3 and leaves top + 4;
  // at the outer columns it covers top and leaves top + 1.
  for (int k = 0; k <= kNotchHalfWidth; ++k) Row(dc, x - kNotchHalfWidth + k, top + 1 + k, 7 - 2 * k, outline);
  for (int dx = -kNotchHalfWidth; dx <= kNotchHalfWidth; ++dx) {
    const int column = x + dx;
    const bool inside = selRight > selLeft && column >= selLeft && column < selRight;
    Column(dc, column, top, kNotchHalfWidth + 1 - std::abs(dx), inside ? highlight : row);
  }
}

void TrackView_DrawMediaMarkerLine(int colourIndex, int top, int x, HDC dc, int direction, int bottom, bool solid,
                                   bool selected, int visibleLeft, int visibleRight) {
  COLORREF colour = QzGetUIColorAbsolute(colourIndex);
  if (selected) colour = Marks_Brighten(colour);
  HPEN line = CreatePen(solid ? PS_SOLID : PS_DOT, 1, colour);
  // The flag is only a few pixels high and a dotted pen would break it up, so dotted lines get a
  // second, solid pen. Solid lines reuse the line pen, and null stands for that.
  HPEN flag = solid ? nullptr : CreatePen(PS_SOLID, 1, colour);
  if (!line) return;
  // With an opaque background the gaps of a dotted pen would be filled with the background colour
  // and hide the event beneath.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, line);
  MoveToEx(dc, Clamp(x), Clamp(top), nullptr);
  LineTo(dc, Clamp(x), Clamp(bottom));
  if (flag) SelectObject(dc, flag);
  // LineTo leaves out its end point, so the columns are exactly 7, 6 and 5 pixels high and the
  // flag tapers away from the line.
  const int heights[3] = {7, 6, 5};
  for (int k = 0; k < 3; ++k) {
    const int fx = x + k * direction;
    // The column on the line itself is always drawn; only the outer two are held inside the piece.
    if (k > 0 && (fx < visibleLeft || fx > visibleRight)) continue;
    MoveToEx(dc, Clamp(fx), Clamp(top), nullptr);
    LineTo(dc, Clamp(fx), Clamp(top + heights[k]));
  }
  // The caller's pen goes back before the deletes, since GDI does not delete a pen that is still
  // selected into a dc.
  SelectObject(dc, old);
  SetBkMode(dc, oldMode);
  DeleteObject(line);
  if (flag) DeleteObject(flag);
}

void TrackView_DrawFadeHandle(HDC dc, int x, int y, int d, bool withBase, COLORREF outline, COLORREF row,
                              COLORREF highlight, int selLeft, int selRight) {
  // Column k is filled from y for 6 - k pixels and its outline pixel lies directly beneath. With d
  // = 1, x + 1 has fill down to y + 4 and outline at y + 5, while x + 5 has fill at y and outline
  // at y + 1. The edge column, k = 0, has no outline pixel and is filled only when withBase is
  // set.
  for (int k = 1; k <= 5; ++k) Pixel(dc, x + k * d, y + 6 - k, outline);
  for (int k = withBase ? 0 : 1; k <= 5; ++k) {
    const int column = x + k * d;
    const bool inside = selRight > selLeft && column >= selLeft && column < selRight;
    Column(dc, column, y, 6 - k, inside ? highlight : row);
  }
}

void TrackView_DrawEdgeTick(HDC dc, int x, int y, int d, COLORREF colour) {
  // The columns are 4, 3, 2 and 1 pixels high, tallest at the edge.
  for (int k = 0; k < 4; ++k) Column(dc, x + k * d, y, 4 - k, colour);
}

void TrackView_DrawPieceMediaMarkers(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                                     const VisibleItemList* list, const MediaMarkerTable* table) {
  (void)ctx;
  const QZEVENT* event = EventMarksEventOf(*item);
  const EventViewState* view = item->view;
  const MediaStream* stream = TakeStream(event);
  if (!event || !view || !stream || !table || table->empty()) return;
  const bool labels = g_appPrefs.editing.showMediaMarkerLabels != 0;
  const int64_t eventEnd = event->start + event->length;
  // With labels on, the search starts at the piece's visible left instead of the clip's, because a
  // marker left of the clip can have a label that reaches into it.
  const int leftX = labels ? view->visible.left : clip->left;
  const int64_t leftBound = std::max(event->start, VisibleItemList_XToTime(list, leftX - kEventMarksClipSlack));
  const int64_t rightBound = std::min(eventEnd, VisibleItemList_XToTime(list, clip->right + kEventMarksClipSlack));

  // A label's room depends on the next marker's x, so each marker is held here until the following
  // one is known.
  PendingMarkerLabel pending{};
  pending.viewTop = view->visible.top;
  pending.viewBottom = view->visible.bottom;
  pending.eventStartX = VisibleItemList_TimeToXClamped(list, event->start);
  pending.visibleLeft = VisibleItemList_TimeToXClamped(list, leftBound);
  pending.visibleRight = VisibleItemList_TimeToXClamped(list, rightBound);
  const bool selected = (item->flags & kItemSelected) != 0;

  const bool solid = EventMarks_SolidMarkerLines();
  // One marker at timeline time t; a reversed one points the other way.
  auto draw = [&](const MediaMarkerTableEntry& marker, int64_t t, bool reversed) {
    const int x = VisibleItemList_TimeToXClamped(list, t);
    const int colourIndex = marker.kind == kMarkerTableMarker ? kUiColourMarker : kUiColourRegion;
    // The previous marker's label is drawn first, with this x as its limit; the fields are then
    // overwritten with this marker's own data. Swapping the two steps would lose the previous
    // label.
    if (labels) TrackView_DrawMediaMarkerLabel(x, selected, &pending, dc);
    // The two conditions cancel out: a region end points left when played forwards and right when
    // reversed, and the other kinds do the opposite.
    const int direction = (marker.kind == kMarkerTableRegionEnd) != reversed ? -1 : 1;
    // A marker before the left bound gets no line but still becomes the pending label.
    if (t >= leftBound)
      TrackView_DrawMediaMarkerLine(colourIndex, view->visible.top, x, dc, direction, view->visible.bottom, solid,
                                    selected, pending.visibleLeft, pending.visibleRight);
    if (labels) {
      // Region ends and unnamed markers leave no label behind, yet they still end the label before
      // them.
      pending.shown = marker.kind != kMarkerTableRegionEnd && marker.name[0] != 0;
      pending.x = x;
      pending.colourIndex = colourIndex;
      pending.name = marker.name;
    }
  };

  const StretchedMedia media{event, table, stream->length};
  // A velocity envelope alone is not enough. If the media positions at the event's start and end
  // do not differ, the plain rate branch places the markers.
  if (HasVelocity(event) &&
      MediaPosition_Differs(MediaPosition_At(media, event->start), MediaPosition_At(media, eventEnd))) {
    // The speed follows the velocity envelope: the markers lie where the media passes them.
    std::vector<StretchedMarker> passed;
    Stretched_CollectMarkers(media, leftBound, rightBound + 1, PainterStep(list), &passed);
    for (const StretchedMarker& p : passed) draw((*table)[static_cast<size_t>(p.index)], p.time, p.reversed);
  } else {
    const double rate = event->rate;
    const bool stretched = rate != 1.0 && rate != 0.0;
    // From here the media length is in timeline time: 441000 units at rate 2 last 220500. A rate
    // of 0 is treated like 1, and a stream without a length borrows the event's.
    int64_t mediaLength = stream->length > 0 ? stream->length : event->length;
    if (stretched) mediaLength = static_cast<int64_t>(mediaLength / rate);
    // Media squeezed below six pixels per pass would give a solid block of lines. Leaving here
    // skips the closing label call, but no marker has been drawn yet, so none is pending.
    if (mediaLength <= 0 || mediaLength / list->timePerPixel < kMarkerMinPixels) return;
    // The take offset pulls the first pass to the left, hence the extra one. An event of 1000 over
    // media of 400 gets llround(2.5) + 1 = 4 passes; with an offset of 300 they begin at -300,
    // 100, 500 and 900 from the event's start.
    const int64_t passes =
        (event->flags & QZEVENT_F_LOOP) ? std::llround(double(event->length) / double(mediaLength)) + 1 : 1;
    const int64_t takeOffset = event->activeTake->offset;
    for (int64_t p = 0; p < passes; ++p) {
      for (const MediaMarkerTableEntry& marker : *table) {
        const int64_t position = stretched ? static_cast<int64_t>(marker.position / rate) : marker.position;
        // The marker's position is scaled by the rate but the take offset is not, so the offset
        // counts in timeline time.
        const int64_t t = event->start + p * mediaLength + position - takeOffset;
        // Stopping at the first marker past the bound relies on the table being in ascending order
        // of position.
        if (t > rightBound) break;
        draw(marker, t, false);
      }
    }
  }
  // The last marker has no successor, so the right bound serves as the limit of its label.
  if (labels) TrackView_DrawMediaMarkerLabel(VisibleItemList_TimeToXClamped(list, rightBound), selected, &pending, dc);
}

void EventMarks_PaintMediaMarkers(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  const EventMarkSettings& m = g_eventMarkSettings;
  if (!g_appPrefs.editing.showEventMediaMarkers || !(EventMarks_SolidMarkerLines() || m.markersWhenDotted)) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (!EventMarksIsPiece(item) || !item.view) continue;
    // The view's size covers the event's piece as laid out, and the item's rectangle is tested
    // separately below; both must leave enough room.
    if (item.view->height < g_eventPaintSettings.minHeightForEnvelopes || item.view->width < kMarkerPieceMinWidth)
      continue;
    if (item.rect.right - item.rect.left < kMarkerRectMinWidth) continue;
    const QZEVENT* event = EventMarksEventOf(item);
    if (!TakeStream(event)) continue;
    const MediaMarkerTable* table = event->activeTake->media->GetMarkerTable();
    if (!table || table->empty()) continue;
    TrackView_DrawPieceMediaMarkers(ctx, dc, clip, &item, list, table);
  }
}

void EventMarks_PaintFadeHandles(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  const COLORREF outline = g_eventPaintSettings.eventOutlineColor;
  if (outline == kNoOutlineColor) return;
  int selLeft, selRight;
  SelectionSpan(ctx, clip, &selLeft, &selRight);
  bool rowMuted = false;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) {
      rowMuted = (item.flags & kItemMuted) != 0;
      continue;
    }
    // A piece whose two ends are both out of view has no corner to cut.
    if (!EventMarksIsPiece(item) || !item.view || !(item.flags & (kItemStartVisible | kItemEndVisible))) continue;
    // An edge inside an overlap has the other event's body beside it: its
    // handle keeps that body's column, and the piece is measured within.
    const bool startInOverlap = (item.flags & kItemStartVisible) && OverlapAtEdge(list, item, -1);
    const bool endInOverlap = (item.flags & kItemEndVisible) && OverlapAtEdge(list, item, 1);
    // With an overlap at either end a width of 14 counts as 12 and gets no handles; without one,
    // 14 is enough.
    const int inset = startInOverlap || endInOverlap ? 2 : 0;
    if (item.view->width - inset <= kHandleMinWidth) continue;
    const COLORREF row = RowColour(PieceMuted(item, rowMuted));
    const COLORREF highlight = Highlight(row);
    const int top = item.view->visible.top;
    // A start inside an overlap passes withBase as false, which leaves the edge column untouched.
    if (item.flags & kItemStartVisible)
      TrackView_DrawFadeHandle(dc, item.rect.left, top, 1, !startInOverlap, outline, row, highlight, selLeft, selRight);
    if (item.flags & kItemEndVisible)
      TrackView_DrawFadeHandle(dc, item.rect.right, top, -1, !endInOverlap, outline, row, highlight, selLeft, selRight);
  }
}

void EventMarks_PaintEdgeTicks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  (void)ctx;
  (void)clip;
  if (!g_eventPaintSettings.showXFadeMode) return;
  bool rowMuted = false;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) {
      rowMuted = (item.flags & kItemMuted) != 0;
      continue;
    }
    if (!EventMarksIsPiece(item) || !item.view || item.view->height < g_eventPaintSettings.minHeightForEnvelopes) continue;
    if (item.view->width <= kTickMinWidth) continue;
    COLORREF first = kTickColour, second = kTickOverlapColour;
    // Each mute dims once more, so a muted event in a muted row has its tick colours dimmed twice.
    const int dims = ((item.flags & kItemMuted) ? 1 : 0) + (rowMuted ? 1 : 0);
    for (int k = 0; k < dims; ++k) {
      first = DimColorRef(first, 0);
      second = DimColorRef(second, 0);
    }
    // An edge inside an overlap is the overlap's: a narrow overlap marks it
    // in the second colour, a wider one not at all.
    const int top = item.view->visible.top;
    for (int edge : {-1, 1}) {
      if (!(item.flags & (edge < 0 ? kItemStartVisible : kItemEndVisible))) continue;
      const VisibleItem* overlap = OverlapAtEdge(list, item, edge);
      // An overlap 3 pixels wide lets the tick through in the second colour; from 6 pixels on
      // there is none.
      if (overlap && overlap->rect.right - overlap->rect.left >= kOverlapNarrow) continue;
      // The negated edge turns the wedge inwards: the start edge, -1, draws to the right and the
      // end edge to the left.
      TrackView_DrawEdgeTick(dc, edge < 0 ? item.view->visible.left : item.view->visible.right, top, -edge,
                             overlap ? second : first);
    }
  }
}

void EventMarks_PaintLoopNotches(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  const COLORREF outline = g_eventPaintSettings.eventOutlineColor;
  if (outline == kNoOutlineColor) return;
  int selLeft, selRight;
  SelectionSpan(ctx, clip, &selLeft, &selRight);
  COLORREF row = RowColour(false);
  COLORREF highlight = Highlight(row);
  // The slack equals a notch's half width, so a notch centred just past the clip still shows the
  // arm that reaches into it.
  const int64_t clipEnd = VisibleItemList_XToTime(list, clip->right + kEventMarksClipSlack);
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) {
      // Both colours are worked out once per row and reused for its pieces.
      row = RowColour((item.flags & kItemMuted) != 0);
      highlight = Highlight(row);
      continue;
    }
    if (!EventMarksIsPiece(item) || !item.view || item.rect.right - item.rect.left <= kNotchHalfWidth) continue;
    const QZEVENT* event = EventMarksEventOf(item);
    const MediaStream* stream = TakeStream(event);
    if (!stream || stream->length <= 0) continue;
    // Video without a frame rate gets no notches, and stream types other than audio and video are
    // passed over next.
    if (stream->type == kVideoStreamType && stream->frameRate == 0.0) continue;
    if (stream->type != kEventMarksAudioStreamType && stream->type != kVideoStreamType) continue;
    // Left and right stay those of the item and bound the notch; only the top moves, to the
    // visible top of the event.
    RECT rect = item.rect;
    rect.top = item.view->visible.top;
    const StretchedMedia media{event, nullptr, stream->length};
    if (HasVelocity(event) && MediaPosition_Differs(MediaPosition_At(media, event->start),
                                                    MediaPosition_At(media, event->start + event->length))) {
      std::vector<int64_t> notches;
      const int64_t gap = std::llround(kStretchedNotchGap * list->timePerPixel);
      Stretched_CollectNotches(media, std::max(event->start, item.visibleStart),
                               std::min(event->start + event->length, clipEnd), PainterStep(list), gap, &notches);
      for (int64_t t : notches)
        if (t > event->start)
          TrackView_DrawLoopNotch(VisibleItemList_TimeToXClamped(list, t), dc, &rect, outline, row, highlight,
                                  selLeft, selRight);
      continue;
    }
    int64_t loop = stream->length;
    // Adding 0.5 before the cast rounds to nearest: a stream of 1000 at rate 1.5 repeats every 667
    // units.
    if (event->rate != 1.0 && event->rate != 0.0) loop = static_cast<int64_t>(loop / event->rate + 0.5);
    if (loop <= 0 || loop / list->timePerPixel <= kNotchMinPixels) continue;
    const int64_t offset = event->activeTake->offset;
    const int64_t end = std::min(event->start + event->length, clipEnd);
    int64_t t;
    if (event->flags & QZEVENT_F_LOOP) {
      // The remainder takes the sign of its left operand, so it is lifted into 0 to loop - 1. With
      // a loop of 1000, an offset of 300 gives -300 and then 700: the first seam lies 700 after
      // the event's start.
      int64_t phase = (-offset) % loop;
      if (phase < 0) phase += loop;
      t = event->start + phase;
      // Whole loops before the visible part are skipped in one step instead of being walked. With
      // t = 700, a loop of 1000 and a visible start of 5000, t moves by 4000 to 4700, the last
      // seam not after the visible start.
      if (t < item.visibleStart) t += (item.visibleStart - t) / loop * loop;
    } else {
      // Without looping there is one seam, where the media runs out: media of 1000 with an offset
      // of 300 ends 700 after the event's start.
      t = event->start + loop - offset;
    }
    for (; t < end; t += loop) {
      // A seam on the event's start, as with an offset of 0, is no repeat and gets no notch; the
      // loop condition likewise leaves out one on the event's end.
      if (t > event->start)
        TrackView_DrawLoopNotch(VisibleItemList_TimeToXClamped(list, t), dc, &rect, outline, row, highlight, selLeft,
                                selRight);
      if (!(event->flags & QZEVENT_F_LOOP)) break;
    }
  }
}
