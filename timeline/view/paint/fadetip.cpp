/*
 * Keeps the program's one fade tip in g_tip and works out its text and box. Showing or moving the
 * tip stores the target and pointer, then Refresh formats the text from the event's present fade,
 * measures and places the box, and invalidates the old and new areas. The drawing itself happens
 * later, when TrackView_PaintFadeTip uses the stored text and box. The tip holds plain pointers to
 * the strip and the event, so it must be hidden before either is destroyed.
 */
#include "timeline/view/paint/fadetip.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/skinlook.h"

namespace {

constexpr UINT kIdsMinusInfinityDb = 16031;
constexpr UINT kIdsTenthsDb = 16032;
constexpr UINT kIdsPercent = 16053;
constexpr UINT kIdsGain = 16062;
constexpr UINT kIdsFadeOffset = 16064;
constexpr UINT kIdsOpacity = 16065;

constexpr int kTipFont = 100;
constexpr int kTipTextColour = 23;
constexpr int kTipBackColour = 24;
constexpr int kBelowPointer = 20;
constexpr int kBelowPointerGain = 28;
constexpr int kRightInset = 3;
constexpr int kBoxPad = 1;  // the box is the text's height + 2
constexpr int32_t kTenthsFloor = -600;
// Only the floor itself shows as minus infinity: -599 still reads -59.9, while -600 doesn't.
constexpr int32_t kMinusInfinityBelow = -599;
constexpr size_t kTipChars = 128;

// One tip at a time in the program, like the drag that shows it.
struct FadeTip {
  TrackViewContext* ctx = nullptr;
  const QZEVENT* event = nullptr;
  int row = -1;
  int part = kFadePartNone;
  POINT pointer{};
  RECT box{};
  wchar_t text[kTipChars] = {};
};
FadeTip g_tip;

std::wstring FadeTipText(UINT id) { return QzGetString(nullptr, id); }

bool FadeInPart(int part) {
  return part == kFadePartInEdge || part == kFadePartInEdgeCrossfade || part == kFadePartInHandle;
}
bool FadeOutPart(int part) {
  return part == kFadePartOutEdge || part == kFadePartOutHandle || part == kFadePartOutEdgeCrossfade;
}

void InvalidateBox(TrackViewContext* ctx, const RECT& box) {
  if (ctx && ctx->window && !IsRectEmpty(&box)) InvalidateRect(ctx->window, &box, FALSE);
}

// Where the text goes: below the pointer, kept inside the event area and the
// track's row.
RECT PlaceBox(TrackViewContext* ctx, HDC dc) {
  SIZE size{};
  // Measures with whatever font the DC holds, so Refresh selects the tip font first.
  GetTextExtentPoint32W(dc, g_tip.text, static_cast<int>(wcslen(g_tip.text)), &size);
  const int boxHeight = size.cy + 2 * kBoxPad;
  const TrackViewPane* area = ctx->panes[kPaneEventArea];
  RECT band = area ? RECT{area->rect.left, area->rect.top, area->rect.left + area->width, area->rect.top + area->height}
                   : RECT{0, 0, ctx->width, ctx->height};
  TrackRowLayout layout{};
  if (TrackView_LayoutTrackRow(ctx, g_tip.row, &layout)) {
    band.top = std::max(band.top, layout.row.top);
    band.bottom = std::min(band.bottom, layout.row.bottom);
  }
  int x = g_tip.pointer.x;
  int y = g_tip.pointer.y + (g_tip.part == kFadePartGainLine ? kBelowPointerGain : kBelowPointer);
  // The left and top limits are applied last and win when the text doesn't fit. With a right limit
  // of 500, a text 80 wide and the pointer at 450, x becomes 417.
  x = std::max<int>(std::min<int>(x, band.right - kRightInset - size.cx), band.left);
  y = std::max<int>(std::min<int>(y, band.bottom - boxHeight), band.top);
  return RECT{x, y, x + size.cx, y + boxHeight};
}

void Refresh(TrackViewContext* ctx) {
  // The old box is invalidated while it is still known, then emptied, so a part without a text
  // leaves no tip showing.
  InvalidateBox(ctx, g_tip.box);
  g_tip.box = RECT{};
  if (!FadeHandle_FormatText(ctx, g_tip.text, kTipChars, g_tip.event, g_tip.part) || !ctx->window) return;
  HDC dc = GetDC(ctx->window);
  if (!dc) return;
  HFONT font = QzGetUIFont(kTipFont);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  g_tip.box = PlaceBox(ctx, dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  InvalidateBox(ctx, g_tip.box);
}

}  // namespace

int FadeHandle_FormatText(const TrackViewContext* ctx, wchar_t* buffer, size_t size, const QZEVENT* event, int part) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!event) return 0;
  std::wstring text;
  if (FadeInPart(part) || FadeOutPart(part)) {
    QZTIMESETTINGS format{};
    if (ctx) format = ctx->timeFormat;
    wchar_t time[64] = {};
    const int64_t length = FadeInPart(part) ? event->fade.fadeIn : event->fade.fadeOut;
    QzNanoTimeToText(&format, std::max<int64_t>(length, 0), time, ARRAYSIZE(time));
    text = FadeTipText(kIdsFadeOffset) + time;
  } else if (part == kFadePartGainLine) {
    const double gain = event->fade.gain;
    if (event->track && event->track->type == QZTRACK_VIDEO) {
      text = FadeTipText(kIdsOpacity) + QzFormat(FadeTipText(kIdsPercent).c_str(), static_cast<int>(std::lround(gain * 100.0)));
    } else {
      const int32_t tenths = GainToTenthsDb(gain, kTenthsFloor);
      if (tenths < kMinusInfinityBelow) {
        text = FadeTipText(kIdsGain) + FadeTipText(kIdsMinusInfinityDb);
      } else {
        // The sign is written separately because -4 / 10 is 0 and would lose it: -4 must read
        // -0.4. A gain of 0.5 comes out as -60 tenths and reads -6.0.
        const std::wstring value = QzFormat(L"%s%d.%d", tenths < 0 ? L"-" : L"", std::abs(tenths) / 10, std::abs(tenths) % 10);
        text = FadeTipText(kIdsGain) + QzFormat(FadeTipText(kIdsTenthsDb).c_str(), value.c_str());
      }
    }
  } else {
    return 0;
  }
  // A text too long for the buffer is cut, leaving room for the terminating null; the count
  // returned is that of the characters copied.
  const size_t n = std::min(text.size(), size - 1);
  wmemcpy(buffer, text.c_str(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

void TrackView_ShowFadeTip(TrackViewContext* ctx, QZEVENT* event, int row, int part, POINT pointer) {
  if (!ctx) return;
  // When the tip moves to another strip, the former one must repaint the area it covered.
  if (g_tip.ctx && g_tip.ctx != ctx) TrackView_HideFadeTip(g_tip.ctx);
  g_tip.ctx = ctx;
  g_tip.event = event;
  g_tip.row = row;
  g_tip.part = part;
  g_tip.pointer = pointer;
  // g_tip.box still holds the strip's previous box here, which Refresh needs in order to
  // invalidate it.
  Refresh(ctx);
}

// Nothing is painted here; the event's fade is read again, so a value changed by the drag appears
// at the next paint.
void TrackView_DrawFadeTip(TrackViewContext* ctx, POINT pointer) {
  if (!ctx || g_tip.ctx != ctx) return;
  g_tip.pointer = pointer;
  Refresh(ctx);
}

void TrackView_HideFadeTip(TrackViewContext* ctx) {
  if (!ctx || g_tip.ctx != ctx) return;
  // Must come before the reset, which clears the box.
  InvalidateBox(ctx, g_tip.box);
  g_tip = FadeTip{};
}

bool TrackView_GetFadeTipRect(const TrackViewContext* ctx, RECT* box) {
  if (!ctx || g_tip.ctx != ctx || IsRectEmpty(&g_tip.box)) return false;
  if (box) *box = g_tip.box;
  return true;
}

void TrackView_PaintFadeTip(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  RECT box;
  if (!dc || !TrackView_GetFadeTipRect(ctx, &box)) return;
  RECT visible;
  if (clip && !IntersectRect(&visible, &box, clip)) return;
  HFONT font = QzGetUIFont(kTipFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(kTipTextColour));
  const COLORREF oldBack = SetBkColor(dc, Skin_GetColor(kTipBackColour));
  // ETO_OPAQUE fills the whole box with the background colour in the same call as the text. The
  // font is the one Refresh measured with, so the text matches the box.
  ExtTextOutW(dc, box.left, box.top + kBoxPad, ETO_OPAQUE, &box, g_tip.text, static_cast<UINT>(wcslen(g_tip.text)),
              nullptr);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  if (oldFont) SelectObject(dc, oldFont);
}
