#include "timeline/headers/tracklisttimedisplay.h"

#include "kernel/base/qzservice.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/skinlook.h"

namespace {

constexpr int kTrackListTimeDisplayFace = 15;
constexpr int kTrackListTimeDisplayShadow = 16;
constexpr int kTrackListTimeDisplayLight = 20;
constexpr int kGripMargin = 5;  // the grip stands inside this margin at the display's left
constexpr int kGripWidth = 3;
constexpr int kBarWidth = 2;    // the bar the display stands beside
constexpr int kDisplayInset = 10;

// Without an installed time display none is docked: the top strip stays empty.
class QuietDisplay final : public ITrackListTimeDisplay {
 public:
  BOOL IsDocked() override { return FALSE; }
  void Paint(HDC, const RECT*) override {}
  void Undock(const RECT*, POINT) override {}
  void ContextMenu(HWND, POINT) override {}
};
QzService<ITrackListTimeDisplay, QuietDisplay> g_display;

void TrackListTimeDisplayFill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

bool TrackListTimeDisplayShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

void TrackList_InstallTimeDisplay(ITrackListTimeDisplay* display) { g_display.Install(display); }

BOOL TrackList_IsTimeDisplayDocked() { return g_display->IsDocked() ? TRUE : FALSE; }

void TrackList_PaintTimeDisplay(TrackViewContext* ctx, HDC dc) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state || !TrackList_IsTimeDisplayDocked() || !TrackListTimeDisplayShown(state->timeDisplay)) return;
  HDC own = dc ? nullptr : (ctx->window ? GetDC(ctx->window) : nullptr);
  HDC target = dc ? dc : own;
  if (!target) return;
  const RECT& r = state->timeDisplay;
  TrackListTimeDisplayFill(target, RECT{r.left, r.top - 1, r.left + kBarWidth, r.bottom + 1}, Skin_GetColor(kTrackListTimeDisplayShadow));
  const RECT display = {r.left + kBarWidth + kDisplayInset, r.top, r.right, r.bottom};
  if (TrackListTimeDisplayShown(display)) g_display->Paint(target, &display);
  if (own) ReleaseDC(ctx->window, own);
}

void TrackList_PaintTopStrip(TrackViewContext* ctx, HDC dc, const RECT* strip) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !strip) return;
  if (!TrackList_IsTimeDisplayDocked() || strip->bottom - strip->top < 5) {
    state->timeDisplay = RECT{};
    // A line closes the strip at its left.
    TrackListTimeDisplayFill(dc, RECT{strip->left, strip->top, strip->left + 1, strip->bottom}, Skin_GetColor(kTrackListTimeDisplayLight));
    return;
  }
  state->timeDisplay = RECT{strip->left, strip->top + 2, strip->right, strip->bottom - 2};
  // The grip the display is dragged out by.
  const RECT grip = {strip->left + kGripMargin - kGripWidth, state->timeDisplay.top + 1, strip->left + kGripMargin,
                     state->timeDisplay.bottom - 1};
  TrackListTimeDisplayFill(dc, grip, Skin_GetColor(kTrackListTimeDisplayFace));
  RECT edge = grip;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  TrackList_PaintTimeDisplay(ctx, dc);
}

BOOL TrackList_TimeDisplayUndock(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !TrackList_IsTimeDisplayDocked() || !TrackListTimeDisplayShown(state->timeDisplay)) return FALSE;
  RECT screen = state->timeDisplay;
  // Where the grip was pressed, not where the pointer is by now: the drag
  // goes on from the press, so the window lands in the same place however
  // late the move that began it was seen.
  POINT grabbed{ctx->dragStartX, ctx->dragStartY};
  if (ctx->window) {
    InvalidateRect(ctx->window, &state->timeDisplay, TRUE);
    if (GetCapture() == ctx->window) ReleaseCapture();
    MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    ClientToScreen(ctx->window, &grabbed);
  }
  g_display->Undock(&screen, grabbed);
  state->timeDisplay = RECT{};
  return TRUE;
}

BOOL TrackList_TimeDisplayMenu(TrackViewContext* ctx, POINT screen) {
  if (!TrackList_IsTimeDisplayDocked()) return FALSE;
  g_display->ContextMenu(ctx->window, screen);
  return TRUE;
}
