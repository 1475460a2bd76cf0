/*
 * Paints the header strips of track groups in two passes over the same rows.
 * GroupMarks_PaintStrips fills each strip, its selected span and its separator;
 * GroupMarks_PaintMarks then draws one bar per event, and has to run second because the fill would
 * cover the bars. Both passes find their strips through ForEachStrip, so they agree on which ones
 * are in the clip. GroupMark_Place gives each track its height within the strip, and the
 * VisibleItemList converts between time and x.
 */
#include "timeline/view/groupmarks.h"

#include <algorithm>

#include "kernel/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/view/drawhelpers.h"
#include "timeline/view/eventpaintsettings.h"
#include "timeline/view/trackrowlayout.h"
#include "timeline/view/trackviewreach.h"
#include "timeline/view/trackviewtypes.h"
#include "timeline/view/visibleitems.h"
#include "ui/skinlook.h"

namespace {

constexpr int kStripInset = 2;  // bars keep this far from the strip's top and bottom
constexpr int kColourHighlight = 13;
constexpr int kColourSeparator = 16;
constexpr int kColourGroupMark = 16;


void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  FillBox(dc, left, top, right, bottom, colour);
}

QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }

// Calls `visit` for every group header strip that reaches into the clip,
// with the header's index and its strip.
template <typename Visit>
void ForEachStrip(TrackViewContext* ctx, const RECT* clip, Visit visit) {
  // Rows are laid out from top to bottom, so the first row that starts at or below the clip's
  // bottom ends the walk. A strip without height, or one that ends above the clip, is skipped, but
  // the walk goes on.
  const QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !project->tracks || !clip) return;
  const int count = project->tracks->count;
  // Only the rows from the first shown one down to the clip's bottom.
  for (int i = std::max(ctx->firstRow, 0); i < count; ++i) {
    TrackRowLayout layout{};
    if (!TrackView_LayoutTrackRow(ctx, i, &layout)) break;
    if (layout.row.top >= clip->bottom) break;
    if (!TrackGroup_IsHeader(project, i)) continue;
    const RECT& strip = layout.groupHeader;
    if (strip.bottom <= strip.top || strip.bottom <= clip->top) continue;
    visit(i, strip);
  }
}

}  // namespace

// Leaves *top and *height untouched when it returns false, so callers must check the result first.
bool GroupMark_Place(int stripTop, int stripBottom, int trackCount, int position, int markHeight, int* top,
                     int* height) {
  const int room = (stripBottom - kStripInset) - (stripTop + kStripInset);
  if (room <= 0 || trackCount <= 0 || position < 0 || position >= trackCount || markHeight <= 0) return false;
  const int g = std::min(markHeight, room);
  int barTop, barHeight;
  // Each slot needs the bar and a one-pixel gap. With a strip from 0 to 20 the room is 16: three
  // tracks with bars of 4 need 5 * 3 + 1 = 16 and fit, while five need 26 and overlap, with tops
  // at 2, 5, 8, 11 and 14.
  if ((g + 1) * trackCount + 1 > room) {
    // Too low for a slot each: the bars spread from the top to the bottom
    // and overlap. A group of one track keeps its bar at the top.
    barHeight = g;
    barTop = stripTop + kStripInset;
    if (trackCount > 1)
      barTop += static_cast<int>(static_cast<double>(room - g) / (trackCount - 1) * position);
  } else {
    // The last bar needs no gap after it, hence the + 1. Room 16 and three tracks give slots of 17
    // / 3 = 5, bars of 4 and tops at 2, 7 and 12. With two tracks the slot is 8 and the bar 7, so
    // bars grow beyond markHeight when there is space.
    const int slot = (room + 1) / trackCount;
    barHeight = slot - 1;
    barTop = stripTop + kStripInset + position * slot;
    if (barTop + barHeight > stripBottom - kStripInset)
      barTop = std::max(stripBottom - kStripInset - barHeight, stripTop + kStripInset);
  }
  *top = barTop;
  *height = barHeight;
  return true;
}

void TrackView_DrawGroupMark(HDC dc, const RECT* clip, int left, int right, int top, int height, COLORREF colour) {
  if (!dc) return;
  RECT bar = {left, top, right, top + height};
  // An empty intersection means that nothing of the bar is in the clip. A null clip draws the
  // whole bar.
  if (clip && !IntersectRect(&bar, &bar, clip)) return;
  Fill(dc, bar.left, bar.top, bar.right, bar.bottom, colour);
}

void GroupMarks_PaintStrips(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  if (!dc || !list) return;
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF colour = s.groupHeaderColor;
  const COLORREF lit = BlendColorRef(colour, Skin_GetColor(kColourHighlight), s.heavySelectionAlpha);
  const COLORREF separator = Skin_GetColor(kColourSeparator);
  const bool selection = list->selectionLength != 0;
  // The selection length may be negative: start 500 with length -200 covers 300 to 500.
  const int64_t selStart = std::min(list->selectionStart, list->selectionStart + list->selectionLength);
  const int selLeft = selection ? VisibleItemList_TimeToXClamped(list, selStart) : 0;
  const int selRight = selection ? VisibleItemList_TimeToXClamped(list, selStart + std::abs(list->selectionLength)) : 0;
  ForEachStrip(ctx, clip, [&](int, const RECT& strip) {
    const int top = std::max(strip.top, clip->top);
    // The last row of the strip belongs to the separator, so the fill stops one pixel above it.
    const int bottom = std::min<int>(strip.bottom - 1, clip->bottom);
    // Both edges are held inside the clip, so a selection wholly to one side gives a == b and the
    // strip is filled in one piece. For a clip from 100 to 300 and a selection from 50 to 150, the
    // lit part runs from 100 to 150.
    const int a = std::clamp(selLeft, static_cast<int>(clip->left), static_cast<int>(clip->right));
    const int b = std::clamp(selRight, static_cast<int>(clip->left), static_cast<int>(clip->right));
    if (selection && b > a) {
      Fill(dc, clip->left, top, a, bottom, colour);
      Fill(dc, a, top, b, bottom, lit);
      Fill(dc, b, top, clip->right, bottom, colour);
    } else {
      Fill(dc, clip->left, top, clip->right, bottom, colour);
    }
    if (strip.bottom - 1 >= clip->top && strip.bottom - 1 < clip->bottom)
      Fill(dc, clip->left, strip.bottom - 1, clip->right, strip.bottom, separator);
  });
}

void GroupMarks_PaintMarks(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list) {
  const int32_t mode = g_eventPaintSettings.groupHeaderMode;
  if (!dc || !list || !(mode & (kGroupMarksHiddenTracks | kGroupMarksVisibleTracks))) return;
  const COLORREF colour = Skin_GetColor(kColourGroupMark);
  // The window is wider than the clip by a margin on both sides, so events just outside the clip
  // are still considered; drawing clips them again.
  const int64_t windowStart = VisibleItemList_XToTime(list, clip->left - kVisibleMarginPixels);
  const int64_t windowEnd = VisibleItemList_XToTime(list, clip->right + kVisibleMarginPixels);
  ForEachStrip(ctx, clip, [&](int header, const RECT& strip) {
    const QZPROJECT* project = ctx->project;
    // The header track's hidden state stands for the whole group and selects which mode bit has to
    // be set.
    const bool collapsed = Track_IsHiddenByGroup(TrackAt(project, header));
    if (!(mode & (collapsed ? kGroupMarksHiddenTracks : kGroupMarksVisibleTracks))) return;
    // Keeps the group at one track or more, even if the lookup answers an index before the header.
    const int last = std::max(TrackGroup_GetLastTrackIndex(project, header), header);
    const int members = last - header + 1;
    // The strip without its separator row.
    const int stripBottom = strip.bottom - 1;
    for (int position = 0; position < members; ++position) {
      const QZTRACK* track = TrackAt(project, header + position);
      // A track without events draws nothing but still takes up its position, so the other tracks'
      // bars do not shift.
      if (!track || !track->events || track->events->count == 0) continue;
      int top = 0, height = 0;
      if (!GroupMark_Place(strip.top, stripBottom, members, position, g_eventPaintSettings.groupMarkHeight, &top,
                           &height))
        return;
      // From the first event that can reach the window (no earlier than the
      // track's longest event before it) to the first that starts after it.
      const int64_t earliest = windowStart - TrackView_LongestEvent(ctx, track);
      // With the window starting at 1000 and a longest event of 300, the search starts at 700,
      // because an event at 750 may still reach into the window.
      int i = std::max(Track_FindInsertIndexForTime(track, earliest), 0);
      for (; i < track->events->count; ++i) {
        const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
        // Stopping here relies on the track's events being sorted by start.
        if (e->start >= windowEnd) break;
        if (e->start + e->length <= windowStart) continue;
        const int left = VisibleItemList_TimeToXClamped(list, e->start);
        // An event shorter than a pixel at this zoom still gets a bar one pixel wide.
        const int right = std::max(VisibleItemList_TimeToXClamped(list, e->start + e->length), left + 1);
        TrackView_DrawGroupMark(dc, clip, left, right, top, height, colour);
      }
    }
  });
}
