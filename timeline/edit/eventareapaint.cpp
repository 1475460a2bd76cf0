/*
 * Paints the timeline's event area from a list of visible items. The pane's paint entry clips to
 * the update area, rebuilds the list, has the rows, events and their marks drawn into an offscreen
 * cache (or straight to the target without one), copies the result over, and then draws what moves
 * often, such as the edit cursor, on the target alone. The layers go down in a fixed order, each
 * over the earlier ones. Rows and pieces share one list, and a piece takes its background from the
 * last row item before it, so a row must precede its pieces.
 */
#include "timeline/edit/eventareapaint.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/eventbuttonpaint.h"
#include "ui/controls/colourhsl.h"
#include "ui/skinlook.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/timerulerticks.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventbadges.h"
#include "timeline/envelopes/eventareaenvelopes.h"
#include "timeline/view/paint/eventlabels.h"
#include "timeline/view/paint/eventmarks.h"
#include "timeline/view/overlay.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/fadetip.h"
#include "timeline/view/paint/groupmarks.h"
#include "timeline/view/paint/laneicons.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/paint/transitionlabels.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/paint/waveformpaint.h"
#include "skins/placement.h"
#include "skins/programelements.h"

EventPaintSettings& g_eventPaintSettings = g_appPrefs.eventPaint;

namespace {

constexpr int kEventAreaPaintColourHighlight = 13;
constexpr int kColourSeparator = 16;
constexpr int kLabelFont = 110;
// The fade layer needs a piece wider than this: 3 pixels get none, 4 do.
constexpr int kMinFadeLayerWidth = 3;
// Despite the name this gates the event data as well: a piece narrower than this gets neither data
// nor the offline label.
constexpr int kOfflineLabelMinWidth = 2;
constexpr int kGroupHighlightOutline = 2;
// Constant alpha of the black laid over muted spans: 80 of 255 leaves about 69 percent of the
// brightness, so a channel of 200 becomes about 137.
constexpr BYTE kMutedShade = 0x50;
constexpr int kClipSlack = 2;
// Second flag word: the event shows no offline label.
constexpr uint32_t kEventNoOfflineLabel = 0x8;
// Selected bodies drawn with data inversion: the track colour at this share of its saturation.
constexpr double kInvertedSaturation = 0.6;


void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  FillBox(dc, left, top, right, bottom, colour);
}

// Fills [left, right) x [top, bottom) in three spans: outside the highlight
// `outside`, inside it `inside`.
void FillSpans(HDC dc, int left, int top, int right, int bottom, int highlightLeft, int highlightRight,
               COLORREF outside, COLORREF inside) {
  // An empty or reversed highlight means none. Callers pass 0, 0 for that, and a selection trimmed
  // to nothing by the clip ends up here too.
  if (highlightRight <= highlightLeft) {
    Fill(dc, left, top, right, bottom, outside);
    return;
  }
  // Both edges are clamped into the band, so the three spans meet without gap or overlap. For a
  // band 100 to 500 and a highlight 50 to 200, a is 100 and b is 200: the first span is empty, 100
  // to 200 is lit and 200 to 500 is plain.
  const int a = std::clamp(highlightLeft, left, right);
  const int b = std::clamp(highlightRight, left, right);
  Fill(dc, left, top, a, bottom, outside);
  Fill(dc, a, top, b, bottom, inside);
  Fill(dc, b, top, right, bottom, outside);
}

bool IsPiece(const VisibleItem& item) { return VisibleItem_IsEventPiece(item); }

const QZEVENT* EventOf(const VisibleItem& item) { return static_cast<const QZEVENT*>(item.subject); }

// Accepts null, for a piece without a row before it, and then gives the undimmed colour.
COLORREF RowColour(const VisibleItem* row) {
  const COLORREF base = g_eventPaintSettings.emptyTrackColor;
  return (row && (row->flags & kItemMuted)) ? DimColorRef(base, 0) : base;
}

// A crossfade piece of a track whose layers are not expanded: the pattern
// in the body colour (the selected-part colour over its time-selected part)
// on the row's colour (highlighted inside the row's time selection).
void PaintCrossfadeBody(HDC dc, const RECT& r, const VisibleItem& item, const VisibleItem* row, COLORREF body,
                        COLORREF inSelection) {
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF rowColour = RowColour(row);
  const COLORREF rowHighlight = BlendColorRef(rowColour, Skin_GetColor(kEventAreaPaintColourHighlight), s.heavySelectionAlpha);
  // Equal edges stand for an empty span, since the test below is a >= pieceA && a < pieceB. A
  // wholly selected piece only moves the right edge to r.right.
  int pieceA = r.left, pieceB = r.left;  // the piece's selected span
  if (item.flags & kItemPartlyInSelection) {
    pieceA = item.highlightLeft;
    pieceB = item.highlightRight;
  } else if (item.flags & (kItemInSelection | kItemInSelectionDrawn)) {
    pieceB = r.right;
  }
  int rowA = r.left, rowB = r.left;  // the row's highlighted span
  if (row && (row->flags & kItemInSelection)) {
    rowA = row->highlightLeft;
    rowB = row->highlightRight;
  }
  // Piece and row can be highlighted over different spans, so all edges are clipped to r and
  // sorted; no edge then falls inside a span, and testing its left end is enough. With r 100 to
  // 300, the piece lit 150 to 250 and the row 120 to 300, the spans are 100-120 plain, 120-150 row
  // lit, 150-250 both, 250-300 row lit, and an empty one that is skipped.
  int cuts[6] = {int(r.left), int(r.right), pieceA, pieceB, rowA, rowB};
  for (int& c : cuts) c = std::clamp<int>(c, r.left, r.right);
  std::sort(std::begin(cuts), std::end(cuts));
  for (int k = 0; k + 1 < 6; ++k) {
    const int a = cuts[k], b = cuts[k + 1];
    if (b <= a) continue;
    const bool lit = a >= pieceA && a < pieceB;
    const bool rowLit = a >= rowA && a < rowB;
    Paint_CrossfadeFill(dc, a, r.top, b, r.bottom, lit ? inSelection : body, rowLit ? rowHighlight : rowColour);
  }
}

}  // namespace

// Goes through HSL and changes the saturation alone, held to 0 to 1: with factor 0.6 a saturation
// of 0.5 becomes 0.3, and a grey stays grey.
COLORREF EventArea_ScaleSaturation(COLORREF colour, double factor) {
  tQZDIBPIXEL pixel{GetBValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetRValue(colour) / 255.0f, 1.0f};
  tQZHSLF hsl{};
  QZDIBPIXEL_To_QZHSL(pixel, &hsl);
  hsl.saturation = std::clamp(hsl.saturation * factor, 0.0, 1.0);
  QZHSL_To_QZDIBPIXEL(hsl, &pixel);
  // Rounds instead of truncating, because a channel that comes back from the float conversions a
  // hair too low would otherwise lose a step, 153 turning into 152.
  auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return RGB(byte(pixel.red), byte(pixel.green), byte(pixel.blue));
}

// Gives the colour of the piece and that of its part inside the time selection. Selection tint,
// sync tint and mute dimming are applied in that order, so a muted event that is out of sync has
// its tint dimmed as well.
EventBodyColours EventArea_BodyColours(const VisibleItem* item, const VisibleItem* row) {
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF highlight = Skin_GetColor(kEventAreaPaintColourHighlight);
  const bool rowColoured = (item->flags & kItemBodyInRowColour) != 0;
  const bool inverted = s.useDataInversion != 0;
  const COLORREF trackColour = EventArea_ScaleSaturation(TrackColor_Get(item->colorIndex), kInvertedSaturation);
  COLORREF body = rowColoured ? RowColour(row) : s.eventBodyColor;
  if (!rowColoured && (item->flags & (kItemSelected | kItemCrossfadeSecondSelected)))
    body = inverted ? trackColour : BlendColorRef(body, highlight, s.lightSelectionAlpha);
  const QZEVENT* event = EventOf(*item);
  if (event && event->syncOffset != 0) body = BlendColorRef(body, s.eventSyncColor, s.eventSyncTint);
  // This value lasts only with data inversion, where the part shows the track colour and must
  // therefore be dimmed along with the body below. A piece in the row's colour gets the same
  // colour for both, so its time-selected part does not stand out.
  COLORREF part = rowColoured ? body : BlendColorRef(trackColour, highlight, s.lightSelectionAlpha);
  // A muted piece in a muted row is dimmed twice.
  const int dims = ((item->flags & kItemMuted) ? 1 : 0) + ((row && (row->flags & kItemMuted)) ? 1 : 0);
  for (int k = 0; k < dims; ++k) {
    body = DimColorRef(body, 0);
    part = DimColorRef(part, 0);
  }
  // Without inversion the part is derived from the finished body, which already carries the tints
  // and the dimming; blending earlier would dim the highlight too.
  if (!inverted) part = BlendColorRef(body, highlight, s.intersectionAlpha);
  return EventBodyColours{body, part};
}

// One pass over the list fills rows and the pieces on them. The list order matters twice: a row's
// fill would cover pieces drawn before it, and pieces read the mute state and highlight of the
// remembered row.
void TrackView_PaintTrackRows(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF highlight = Skin_GetColor(kEventAreaPaintColourHighlight);
  const COLORREF separator = Skin_GetColor(kColourSeparator);
  const VisibleItem* row = nullptr;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    RECT r;
    if (VisibleItem_IsGroupHeader(item)) {
      TrackView_PaintGroupHeaderStrip(dc, clip, item);
      continue;
    }
    if (item.flags & kItemRow) {
      // Remembered before the clip test, so pieces never take the colours of an earlier row when
      // this row's own band is skipped.
      row = &item;
      // One pixel taller than the item, for the separator line that lies at rect.bottom, just
      // below the row's fill.
      const RECT band = {clip->left, item.rect.top, clip->right, item.rect.bottom + 1};
      if (!IntersectRect(&r, &band, clip)) continue;
      const COLORREF colour = RowColour(&item);
      const bool highlighted = (item.flags & kItemInSelection) != 0;
      FillSpans(dc, r.left, r.top, r.right, item.rect.bottom, highlighted ? item.highlightLeft : 0,
                highlighted ? item.highlightRight : 0, colour,
                BlendColorRef(colour, highlight, s.heavySelectionAlpha));
      Fill(dc, r.left, item.rect.bottom, r.right, item.rect.bottom + 1, separator);
      // An expanded video track's transition lane, set off from its two layers.
      RECT lane{};
      const QZTRACK* track = static_cast<const QZTRACK*>(item.subject);
      if ((item.flags & kItemLayersExpanded) && track &&
          TrackView_ExpandedLaneRect(ctx, track->listIndex, kLaneTransition, &lane)) {
        Fill(dc, r.left, lane.top, r.right, lane.top + 1, separator);
        Fill(dc, r.left, lane.bottom - 1, r.right, lane.bottom, separator);
        LaneIcons_PaintRow(ctx, dc, &r, item);
      }
      continue;
    }
    const bool crossfade = VisibleItem_IsPatternPiece(item);
    if ((!IsPiece(item) && !crossfade) || !IntersectRect(&r, &item.rect, clip)) continue;
    const EventBodyColours colours = EventArea_BodyColours(&item, row);
    const COLORREF body = colours.body;
    const COLORREF inSelection = colours.selectedPart;
    // On a track with expanded layers the overlapping events do not share one lane, so their
    // pieces skip the pattern and get the solid fill below.
    if (crossfade && !(item.flags & kItemLayersExpanded)) {
      PaintCrossfadeBody(dc, r, item, row, body, inSelection);
      continue;
    }
    if (item.flags & kItemPartlyInSelection) {
      FillSpans(dc, r.left, r.top, r.right, r.bottom, item.highlightLeft, item.highlightRight, body, inSelection);
    } else {
      const bool whole = (item.flags & (kItemInSelection | kItemInSelectionDrawn)) != 0;
      Fill(dc, r.left, r.top, r.right, r.bottom, whole ? inSelection : body);
    }
  }
}

// Returns 0 when nothing was drawn, which lets the caller put the offline label there; that covers
// an event without a track and track types other than audio and video.
int TrackView_PaintItemData(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem* item,
                            const VisibleItemList* list) {
  const QZEVENT* event = EventOf(*item);
  if (!event || !event->track) return 0;
  if (event->track->type == QZTRACK_AUDIO) return TrackView_PaintAudioItem(dc, clip, item, list);
  if (event->track->type == QZTRACK_VIDEO) return TrackView_PaintVideoEvent(ctx, dc, clip, item, list);
  return 0;
}

void TrackView_PaintEventFrames(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  (void)ctx;
  (void)clip;
  const EventPaintSettings& s = g_eventPaintSettings;
  // This setting turns off the thicker group and selection frames too, not just the plain outline.
  if (s.eventOutlineColor == kNoOutlineColor) return;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    // Pieces and transitions alike; not the pieces for the group marks or the overlays of covered parts.
    if (item.flags & (kItemRow | kItemHidden | kItemThirdEvent | kItemCrossfade)) continue;
    int width = 1;
    COLORREF colour = s.eventOutlineColor;
    // The group highlight wins over the selection when a piece has both.
    if (item.flags & kItemGroupHighlighted) {
      width = kGroupHighlightOutline;
      colour = Skin_GetColor(kEventAreaPaintColourHighlight);
    } else if ((item.flags & kItemSelected) && s.selectionOutlineThickness > 0) {
      width = s.selectionOutlineThickness;
      colour = Skin_GetColor(kEventAreaPaintColourHighlight);
    }
    const RECT& p = item.rect;
    const int top = item.view ? item.view->visible.top : p.top;
    const int bottom = item.view ? item.view->visible.bottom : p.bottom;
    Fill(dc, p.left, top, p.right, top + width, colour);
    Fill(dc, p.left, bottom - width, p.right, bottom, colour);
    // The side edges are drawn only where the event's real start or end is in view; a piece cut
    // off by the pane would otherwise seem to end there.
    if (item.flags & kItemStartVisible) Fill(dc, p.left, top, p.left + width, bottom, colour);
    // The end edge includes the column at p.right, one past the body's fill. With right 200, width
    // 1 paints column 200 and width 2 paints 199 and 200.
    if (item.flags & kItemEndVisible) Fill(dc, p.right + 1 - width, top, p.right + 1, bottom, colour);
  }
}

namespace {

// One black pixel, stretched over each muted span; made on first need.
class MutedShade {
 public:
  explicit MutedShade(HDC dc) : dc_(dc) {}
  ~MutedShade() {
    // GDI does not delete a bitmap that is selected into a DC, so the old one is put back and the
    // DC deleted before the black one goes.
    if (source_) {
      if (old_) SelectObject(source_, old_);
      DeleteDC(source_);
    }
    if (black_) DeleteObject(black_);
  }
  // A copy would free the same GDI handles a second time.
  MutedShade(const MutedShade&) = delete;
  MutedShade& operator=(const MutedShade&) = delete;

  // Darkens [left, right) over the rows [top, bottom); false when no bitmap can be had.
  bool Shade(int left, int top, int right, int bottom) {
    if (!source_) {
      source_ = CreateCompatibleDC(dc_);
      // Made compatible with the target and not with source_: a fresh memory DC holds a monochrome
      // bitmap, and one compatible with it would be monochrome too.
      black_ = source_ ? CreateCompatibleBitmap(dc_, 1, 1) : nullptr;
      if (!black_) return false;
      old_ = SelectObject(source_, black_);
      PatBlt(source_, 0, 0, 1, 1, BLACKNESS);
    }
    // Reached with a DC but no bitmap when an earlier attempt failed; it is not tried again for
    // this paint.
    if (!black_) return false;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, kMutedShade, 0};
    AlphaBlend(dc_, left, top, right - left, bottom - top, source_, 0, 0, 1, 1, blend);
    return true;
  }

 private:
  HDC dc_;
  HDC source_ = nullptr;
  HBITMAP black_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Whether the track is muted for good: automation off and its mute value set.
bool MutedWithoutAutomation(const QZTRACK* track) {
  CAutomationInterface* automation = track ? track->automation : nullptr;
  return automation && automation->GetAutomationMode() == kAutomationOff && automation->GetValue(kParamMute, 0) != 0.0f;
}

}  // namespace

// Darkens a whole row for a fixed mute, else the spans in which the track's mute envelope is at 0.
// It works on finished pixels, so whatever was painted before it is darkened and whatever follows
// is not.
void TrackView_ShadeMutedTracks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  (void)ctx;
  if (!dc || !clip || !list) return;
  MutedShade shade(dc);
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& row = list->items[i];
    if (!VisibleItem_IsTrackRow(row)) continue;
    const auto* track = static_cast<const QZTRACK*>(row.subject);
    const int top = row.rect.top, bottom = row.rect.bottom + 1;
    if (MutedWithoutAutomation(track)) {
      // A failure means there is no bitmap to blend with, so the remaining rows are given up as
      // well.
      if (!shade.Shade(clip->left, top, clip->right, bottom)) return;
      continue;
    }
    const Envelope* mute = track ? EnvelopeList_Find(&track->envelopes, kEnvMute) : nullptr;
    const int n = mute ? Envelope_PointCount(mute) : 0;
    if (n <= 0) continue;
    const tQZENVELOPE_PT* p = Envelope_Points(mute);
    // Point times count from the start of the envelope list, not from the start of the project.
    const int64_t origin = track->envelopes.start;
    for (int k = 0; k < n; ++k) {
      const int left = VisibleItemList_TimeToXClamped(list, origin + p[k].time);
      // Relies on the points being in time order: all later ones lie further right.
      if (left > clip->right + kClipSlack) break;
      // The envelope's sense is the reverse of the mute parameter's: here 0 is muted, there any
      // other value is. A value holds until the next point, so points 1 at 0 s, 0 at 10 s and 1 at
      // 20 s shade 10 s to 20 s. Nothing before the first point is shaded.
      if (p[k].value != 0.0f) continue;
      // The last point's value holds to the right edge of the clip.
      const int right = k + 1 < n ? VisibleItemList_TimeToXClamped(list, origin + p[k + 1].time) : clip->right;
      if (right < clip->left) continue;
      const int a = std::max<int>(left, clip->left), b = std::min<int>(right, clip->right);
      if (b > a && !shade.Shade(a, top, b, bottom)) return;
    }
  }
}

void TrackView_PaintTracksAndEvents(TrackViewContext* ctx, HDC dc, const RECT* clip, VisibleItemList* list) {
  if (!ctx || !dc || !clip || !list) return;
  const EventPaintSettings& s = g_eventPaintSettings;
  // The list carries the target DC while its layers are painted and loses it at the end, so no
  // stale DC stays in the list, which outlives this call.
  list->dc = dc;

  // The empty area below the rows, with the time selection's span.
  if (list->rowsBottom < clip->bottom) {
    const int top = std::max<int>(list->rowsBottom, clip->top);
    // Trimmed to the clip. A selection wholly outside it comes out with right <= left, which the
    // fill takes as no highlight.
    const int selLeft = std::max<int>(clip->left, ctx->selectionX);
    const int selRight = std::min<int>(ctx->selectionX + ctx->selectionWidth, clip->right);
    FillSpans(dc, clip->left, top, clip->right, clip->bottom, ctx->selectionWidth ? selLeft : 0,
              ctx->selectionWidth ? selRight : 0, s.emptyAreaColor,
              BlendColorRef(s.emptyAreaColor, Skin_GetColor(kEventAreaPaintColourHighlight), s.heavySelectionAlpha));
    if (ctx->project && ctx->project->tracks && ctx->project->tracks->count == 0) {
      // The logo is placed in the whole pane and not in the clip, so a partial repaint puts it in
      // the same spot.
      const TrackViewPane& area = *ctx->panes[kPaneEventArea];
      const RECT pane = {area.rect.left, area.rect.top, area.rect.left + area.width, area.rect.top + area.height};
      // A skin's picture in the logo's place, as large as it is (smaller when the pane is).
      constexpr DWORD kLogoPlacement = WSKYN_PLACE_CENTRE_X | WSKYN_PLACE_CENTRE_Y | WSKYN_PLACE_SHRINK;
      if (!WSkyn_PaintProgramImage(dc, WSKYN_ID_TRACKVIEW_LOGO, pane, kLogoPlacement)) TrackView_DrawLogo(dc, &pane);
    }
  }

  TrackView_PaintTrackRows(ctx, dc, clip, list);

  // The grid goes over the row and body fills but under the event data. It can stop one pixel
  // above the rows' end: with rowsBottom 300 and a clip of 0 to 500 it ends at 299. When the rows
  // end above the clip nothing is left, hence the test before drawing.
  RECT grid = *clip;
  if (!s.drawGridInNonDataArea && list->rowsBottom < clip->bottom) grid.bottom = list->rowsBottom - 1;
  if (grid.bottom > grid.top) TrackView_PaintGridLines(ctx, dc, &grid);

  // Event data, and the marks of grouped pieces in their group's header strip.
  if (s.drawEventData) {
    for (int i = 0; i < list->count; ++i) {
      const VisibleItem& item = list->items[i];
      if (item.flags & kItemRow) continue;
      if (item.flags & kItemTransition) {
        TrackView_PaintTransitionPiece(dc, clip, &item, list);
      } else if (IsPiece(item) && item.rect.right - item.rect.left >= kOfflineLabelMinWidth) {
        RECT r;
        if (IntersectRect(&r, &item.rect, clip)) {
          const int drawn = TrackView_PaintItemData(ctx, dc, clip, &item, list);
          const QZEVENT* event = EventOf(item);
          if (!drawn && (item.flags & kItemMediaOffline) && event && !(event->flags2 & kEventNoOfflineLabel))
            TrackView_DrawOfflineLabel(dc, &item.rect, list, &item);
        }
      }
      // Stands outside the branches above, so transitions and pieces too narrow for data get their
      // group mark too.
      if (item.flags & kItemInGroup) TrackView_DrawGroupMark(dc, clip, &item, list);
    }
  }

  // The parts of events an overlap covers.
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    // Wants the third-event flag set and both others clear, in one comparison.
    if ((item.flags & (kItemRow | kItemThirdEvent | kItemHidden)) != kItemThirdEvent) continue;
    RECT r;
    if (IntersectRect(&r, &item.rect, clip)) Paint_PatternOverlay(dc, &r);
  }
  EventBadges_PaintSubclipBadges(ctx, dc, clip, list);

  if (s.drawEventData) TransitionLabels_Paint(ctx, dc, clip, list);
  EventMarks_PaintMediaMarkers(ctx, dc, clip, list);
  EventLabels_PaintLabels(ctx, dc, clip, list);

  if (s.showXFadeMode) {
    for (int i = 0; i < list->count; ++i) {
      const VisibleItem& item = list->items[i];
      if (!IsPiece(item) || !item.view) continue;
      if (item.rect.right - item.rect.left <= kMinFadeLayerWidth) continue;
      // The height limit for envelopes also decides whether fades are drawn.
      if (item.view->height < s.minHeightForEnvelopes) continue;
      TrackView_DrawEventFades(dc, clip, &item, list);
    }
  }

  if (s.eventOutlineColor != kNoOutlineColor) EventButtons_PaintLayer(ctx, dc, clip, list);
  TrackView_PaintEventFrames(ctx, dc, clip, list);
  EventMarks_PaintFadeHandles(ctx, dc, clip, list);
  EventMarks_PaintEdgeTicks(ctx, dc, clip, list);
  EventMarks_PaintLoopNotches(ctx, dc, clip, list);
  TrackView_PaintEventEnvelopes(ctx, dc, clip, list);
  EventBadges_PaintFocusBrackets(dc, clip, list);
  if (s.showUnquantizedStart || s.showUnquantizedEnd) EventBadges_PaintFrameAlignment(dc, clip, list);
  TrackView_PaintTrackOverlays(ctx, dc, clip, list, 0);
  // Comes after the envelopes and track overlays so that they darken with their row; the snap line
  // and the crossfade lengths follow it and keep full brightness.
  TrackView_ShadeMutedTracks(ctx, dc, clip, list);
  TrackView_DrawSnapLine(ctx, dc, nullptr);
  EventLabels_PaintCrossfadeLengths(ctx, dc, clip, list);
  list->dc = nullptr;
}

void TrackView_PaintEventArea(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* update) {
  if (!ctx || !pane || !dc) return;
  // Events of a track changed since the last flush: the changed tracks'
  // segments and the project length first, so crossfades and fade zones are
  // current (only when a track is still stale: the update also runs the
  // synchronization pass over every event, too much for every paint).
  if ((RefreshFlags[REFRESH_WORD_PROJECT] & QZCHANGE_TRACK_EVENTS) && Project_HasStaleTracks(ctx->project))
    Project_UpdateLength(ctx->project, FALSE, TRUE);
  RECT clip = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  // Without an update rectangle the whole pane is painted.
  if (update && !IntersectRect(&clip, &clip, update)) return;
  if (IsRectEmpty(&clip)) return;

  // The returns above come before the DC is touched, and none follows, so the restoring lines at
  // the end are always reached, also when no list could be built.
  const COLORREF oldBk = GetBkColor(dc);
  const COLORREF oldText = GetTextColor(dc);
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT);
  HFONT font = QzGetUIFont(kLabelFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;

  // The previous list is handed back in and the result stored in its place; use only the returned
  // pointer afterwards.
  ctx->visibleItems = TrackView_BuildVisibleItems(ctx, dc, &clip, ctx->visibleItems);
  VisibleItemList* list = ctx->visibleItems;
  if (list) {
    HDC offscreen = ctx->offscreenDC;
    if (offscreen && offscreen != dc) {
      // The cache serves only if it is current and encloses the clip on all four sides. With
      // columns 0 to 800 cached, a clip of 100 to 300 is just copied, while one of 700 to 900 is
      // painted anew.
      const bool covered = !ctx->cacheDirty && ctx->cachedColumns.left <= clip.left &&
                           ctx->cachedColumns.right >= clip.right && ctx->cachedColumns.top <= clip.top &&
                           ctx->cachedColumns.bottom >= clip.bottom;
      if (!covered) {
        HGDIOBJ offFont = font ? SelectObject(offscreen, font) : nullptr;
        TrackView_PaintTracksAndEvents(ctx, offscreen, &clip, list);
        if (offFont) SelectObject(offscreen, offFont);
        // Replaced, not joined with the old area: only the pixels inside this clip are known to be
        // current after the repaint.
        ctx->cachedColumns = clip;
        ctx->cacheDirty = 0;
      }
      BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, offscreen, clip.left, clip.top,
             SRCCOPY);
    } else {
      TrackView_PaintTracksAndEvents(ctx, dc, &clip, list);
    }
    // From here on drawing goes to the target and never into the cache, so a moved cursor or
    // bracket needs only a new copy and no repaint of the events.
    TrackView_DrawPlacementBracket(ctx, dc);
    // The lines of the marker lists the pane's flags name, over the events.
    if (pane->flags & kRulerAnyMarkerLines) MarkerBar_Paint(ctx, pane, dc, &clip);
    // The edit cursor line.
    const int x = TrackView_TimeToX(ctx, TrackView_GetCurrentTime(ctx));
    // The right bound is exclusive, like the clip's: a cursor at x == clip.right belongs to the
    // neighbouring area.
    if (x >= clip.left && x < clip.right) PatBlt(dc, x, clip.top, 1, clip.bottom - clip.top, BLACKNESS);
    TrackView_PaintFadeTip(ctx, dc, &clip);
    // Needed besides the reset in the layer painting, which is not run when the cache already
    // covers the clip.
    list->dc = nullptr;
  }

  if (oldFont) SelectObject(dc, oldFont);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
}
