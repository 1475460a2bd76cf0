#include "preview/trimmer/trimmerdrop.h"

#include <algorithm>
#include <vector>

#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr int kFrameThickness = 2;
constexpr int kRowRemainderToFirst = 4;  // a remainder below this goes to the first row

struct Feedback {
  HWND strip = nullptr;
  std::vector<RECT> rects;
};
Feedback g_feedback;

void Invert(HWND strip, const std::vector<RECT>& rects) {
  if (!strip || rects.empty()) return;
  HDC dc = GetDC(strip);
  if (!dc) return;
  for (const RECT& r : rects) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int t = std::min({kFrameThickness, w / 2, h / 2});
    if (t <= 0) {
      PatBlt(dc, r.left, r.top, w, h, DSTINVERT);
      continue;
    }
    PatBlt(dc, r.left, r.top, w, t, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - t, w, t, DSTINVERT);
    PatBlt(dc, r.left, r.top + t, t, h - 2 * t, DSTINVERT);
    PatBlt(dc, r.right - t, r.top + t, t, h - 2 * t, DSTINVERT);
  }
  ReleaseDC(strip, dc);
}

std::vector<RECT> Layout(const TrimmerPane* pane, int count, POINT screen) {
  std::vector<RECT> rects;
  if (!pane || !pane->strip || !pane->ctx || count <= 0) return rects;
  const RECT area = pane->ctx->panes[kPaneEventArea]->rect;
  POINT p = screen;
  ScreenToClient(pane->strip, &p);
  if (!PtInRect(&area, p) || pane->ctx->visibleDuration <= 0) return rects;
  const int64_t at = TrackView_XToTime(pane->ctx, p.x);
  const int left = std::clamp<int>(TrackView_TimeToX(pane->ctx, at), area.left, area.right);
  const int height = area.bottom - area.top;
  const int each = height / count;
  if (each <= 0) return rects;
  int remainder = height - each * count;
  if (remainder >= kRowRemainderToFirst) remainder = 0;
  int top = area.top;
  for (int i = 0; i < count; ++i) {
    const int h = each + (i == 0 ? remainder : 0);
    rects.push_back(RECT{left, top, area.right, top + h});
    top += h;
  }
  return rects;
}

bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!EqualRect(&a[i], &b[i])) return false;
  return true;
}

}  // namespace

void TrimmerDrop_ShowFeedback(TrimmerPane* pane, int count, POINT screen) {
  std::vector<RECT> rects = Layout(pane, count, screen);
  HWND strip = pane ? pane->strip : nullptr;
  if (strip == g_feedback.strip && Same(rects, g_feedback.rects)) return;
  TrimmerDrop_RemoveFeedback(pane);
  if (rects.empty()) return;
  // The strip paints what lies under the frames first, so that the inversion lands on it.
  UpdateWindow(strip);
  Invert(strip, rects);
  g_feedback.strip = strip;
  g_feedback.rects = std::move(rects);
}

void TrimmerDrop_RemoveFeedback(TrimmerPane*) {
  if (g_feedback.strip && IsWindow(g_feedback.strip)) Invert(g_feedback.strip, g_feedback.rects);
  g_feedback = Feedback{};
}

int TrimmerDrop_FeedbackRects(RECT* rects, int capacity) {
  const int n = static_cast<int>(g_feedback.rects.size());
  for (int i = 0; rects && i < n && i < capacity; ++i) rects[i] = g_feedback.rects[i];
  return n;
}
