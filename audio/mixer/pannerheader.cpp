/*
 * Draws the mark at the left end of the panner's header and hands back the x at which the text can
 * follow. Both drawing functions centre their mark vertically, advance by its width plus a common
 * gap, and return the left edge unchanged when there is nothing to draw, so the caller can use the
 * result without checking.
 */
#include "audio/mixer/pannerheader.h"

#include <algorithm>

#include "audio/mixer/outputrouting.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/paint/trackcolours.h"

namespace {

constexpr int kBusIconSize = 16;  // the square Bus_DrawIcon fills
constexpr int kBadgeInset = 3;    // above and below the badge in the header
constexpr int kBadgeSmallest = 12;
constexpr int kBadgeFont = 104;
constexpr COLORREF kBadgeText = RGB(255, 255, 255);

}  // namespace

// The side follows the header's height but not below the minimum: a height of 22 gives 16 with 3
// pixels above and below, a height of 14 gives 12 with 1 pixel each.
RECT PannerHeader_BadgeRect(const RECT& header, int left) {
  const int height = header.bottom - header.top;
  const int side = std::max(kBadgeSmallest, height - 2 * kBadgeInset);
  const int top = header.top + (height - side) / 2;
  return RECT{left, top, left + side, top + side};
}

int PannerHeader_DrawTrackBadge(HDC dc, const RECT& header, int left, QZPROJECT* project, const QZTRACK* track) {
  if (!dc || !track) return left;
  const RECT box = PannerHeader_BadgeRect(header, left);
  HBRUSH fill = CreateSolidBrush(TrackColor_Get(track->colorIndex));
  if (fill) {
    FillRect(dc, &box, fill);
    DeleteObject(fill);
  }
  int number = track->displayNumber;
  // Without a stored number the track's position counts, starting from 1. The lower limit of 1 at
  // the print below also covers a missing project.
  if (number <= 0 && project) number = Project_FindTrackIndex(project, track) + 1;
  wchar_t text[16] = {};
  QzCchPrintF(text, 16, 0, L"%d", std::max(number, 1));
  const COLORREF oldColour = SetTextColor(dc, kBadgeText);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kBadgeFont));
  RECT r = box;
  DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  return box.right + kPannerHeaderMarkGap;
}

int PannerHeader_DrawBusIcon(HDC dc, const RECT& header, int left, const MixerChannel* bus) {
  if (!dc || !bus) return left;
  // A header lower than the icon keeps the icon at its top edge, so it never starts above the
  // header.
  const int top = header.top + std::max(0, (int(header.bottom - header.top) - kBusIconSize) / 2);
  Bus_DrawIcon(dc, POINT{left, top}, bus);
  return left + kBusIconSize + kPannerHeaderMarkGap;
}
