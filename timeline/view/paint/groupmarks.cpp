/*
 * Fills the strip of a group header item and draws in it the bar of a piece that links to that
 * item. The piece's groupLink is an index into the visible item list, while the header's own
 * groupLink serves as the group's track count. GroupMark_Place turns that count and the track's
 * position into a top and a height; the x range comes from the piece. The strip must be painted
 * before its marks, since its fill would cover them.
 */
#include "timeline/view/paint/groupmarks.h"

#include <algorithm>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/trackgroupstate.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewreach.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

namespace {

constexpr int kStripInset = 2;  // bars keep this far from the strip's top and bottom
constexpr int kColourHighlight = 13;
constexpr int kColourSeparator = 16;
constexpr int kColourGroupMark = 16;


void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  FillBox(dc, left, top, right, bottom, colour);
}

}  // namespace

bool GroupMark_Place(int stripTop, int stripBottom, int trackCount, int position, int markHeight, int* top,
                     int* height) {
  // The inset is taken off both ends: a strip from 0 to 20 has a room of 16, from 2 to 18.
  const int room = (stripBottom - kStripInset) - (stripTop + kStripInset);
  if (room <= 0 || trackCount <= 0 || position < 0 || position >= trackCount || markHeight <= 0) return false;
  const int g = std::min(markHeight, room);
  int barTop, barHeight;
  // Each slot needs the bar and a 1-pixel gap. With a room of 16 and bars of 4, three tracks need
  // 16 and get slots, while four need 21 and are spread with tops at 2, 6, 10 and 14.
  if ((g + 1) * trackCount + 1 > room) {
    // Too low for a slot each: the bars spread from the top to the bottom
    // and overlap. A group of one track keeps its bar at the top.
    barHeight = g;
    barTop = stripTop + kStripInset;
    if (trackCount > 1)
      barTop += static_cast<int>(static_cast<double>(room - g) / (trackCount - 1) * position);
  } else {
    // Slots share the whole room, so markHeight is only a minimum here: two tracks in a room of 16
    // get slots of 8 and bars 7 high.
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

void TrackView_PaintGroupHeaderStrip(HDC dc, const RECT* clip, const VisibleItem& header) {
  if (!dc || !clip) return;
  const EventPaintSettings& s = g_eventPaintSettings;
  const RECT& strip = header.rect;
  const int top = std::max(strip.top, clip->top);
  // The strip's last row is left to the separator.
  const int bottom = std::min<int>(strip.bottom - 1, clip->bottom);
  const COLORREF colour = s.groupHeaderColor;
  if (bottom > top) {
    if (header.flags & kItemInSelection) {
      const COLORREF lit = BlendColorRef(colour, Skin_GetColor(kColourHighlight), s.heavySelectionAlpha);
      // Clamping b to at least a turns a span outside the clip into an empty one, so the three
      // fills below still cover the clip exactly once.
      const int a = std::clamp(header.highlightLeft, static_cast<int>(clip->left), static_cast<int>(clip->right));
      const int b = std::clamp(header.highlightRight, a, static_cast<int>(clip->right));
      Fill(dc, clip->left, top, a, bottom, colour);
      Fill(dc, a, top, b, bottom, lit);
      Fill(dc, b, top, clip->right, bottom, colour);
    } else {
      Fill(dc, clip->left, top, clip->right, bottom, colour);
    }
  }
  if (strip.bottom - 1 >= clip->top && strip.bottom - 1 < clip->bottom)
    Fill(dc, clip->left, strip.bottom - 1, clip->right, strip.bottom, Skin_GetColor(kColourSeparator));
}

void TrackView_DrawGroupMark(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list) {
  if (!dc || !item || !list || !(item->flags & kItemInGroup) || (item->flags & kItemRow)) return;
  if (item->groupLink < 0 || item->groupLink >= list->count) return;
  const VisibleItem& header = list->items[item->groupLink];
  if (!VisibleItem_IsGroupHeader(header)) return;
  const int32_t mode = g_eventPaintSettings.groupHeaderMode;
  const bool collapsed = (header.flags & kItemGroupCollapsed) != 0;
  if (!(mode & (collapsed ? kGroupMarksHiddenTracks : kGroupMarksVisibleTracks))) return;
  const auto* event = static_cast<const QZEVENT*>(item->subject);
  const auto* first = static_cast<const QZTRACK*>(header.subject);
  if (!event || !event->track || !first) return;
  const int position = event->track->listIndex - first->listIndex;
  int top = 0, height = 0;
  // The strip without its separator row.
  if (!GroupMark_Place(header.rect.top, header.rect.bottom - 1, header.groupLink, position,
                       g_eventPaintSettings.groupMarkHeight, &top, &height))
    return;
  // A piece narrower than a pixel still gets a bar 1 pixel wide.
  RECT bar = {item->rect.left, top, std::max<LONG>(item->rect.right, item->rect.left + 1), top + height};
  if (clip && !IntersectRect(&bar, &bar, clip)) return;
  Fill(dc, bar.left, bar.top, bar.right, bar.bottom, Skin_GetColor(kColourGroupMark));
}
