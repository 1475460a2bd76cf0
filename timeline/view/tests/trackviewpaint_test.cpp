// Invalidation bands, WM_PAINT through the panes, the frozen off-screen
// image, the hover frame and the tooltips of a real strip window.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/layout/trackviewservices.h"
#include "timeline/view/trackviewtooltip.h"

using namespace strip_test;
using strip_input::HoverToolTipText;
using strip_input::VisibleToolTip;

namespace {

// Replaces the pane handlers of a real strip window with small painters that count their calls,
// then provokes paints, hover frames and tooltips and checks what reached the panes. The counters
// and flags are globals because the handler tables hold plain functions, so the fixture or the
// test resets them before use. Tests invalidate the window and call UpdateWindow, which delivers
// the paint before it returns, so the counters can be read on the next line. Where only the
// invalid region matters, the test validates the window first and inspects what a call adds.
int g_areaPaints = 0;
int g_rulerPaints = 0;
RECT g_areaClip = {};

// Fills the whole pane with white, so a test can tell from one pixel that the paint reached the
// window.
void AreaPaint(TrackViewContext*, TrackViewPane* pane, HDC dc, const RECT* clip) {
  ++g_areaPaints;
  g_areaClip = *clip;
  FillRect(dc, &pane->rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
bool g_sawDibSection = false;
// Notes during the paint whether the context offers 24-bit pixels and the same device context it
// passes to the handler; afterwards these fields are gone. It then paints as usual, so the pixel
// check works for both ways of painting.
void DibAreaPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  g_sawDibSection = ctx->paintBits != nullptr && ctx->paintBitmapInfo &&
                    ctx->paintBitmapInfo->bmiHeader.biBitCount == 24 && ctx->paintDC == dc;
  AreaPaint(ctx, pane, dc, clip);
}
void RulerPaint(TrackViewContext*, TrackViewPane*, HDC, const RECT*) { ++g_rulerPaints; }
// Acts as a part with a tooltip: the hit test itself sets the flag and supplies the text.
uint32_t RulerTooltipHitTest(TrackViewContext* ctx, TrackViewPane*, int, int) {
  ctx->state |= kStateHitWantsTooltip;
  lstrcpyW(ctx->tooltipText, L"ruler");
  return 7;
}

const TrackViewPaneHandlers kPaintingArea = {nullptr, AreaLayout, SelectHitTest, SelectOnMessage, AreaPaint,
                                             nullptr, nullptr, nullptr, nullptr};
const TrackViewPaneHandlers kPaintingRuler = {nullptr, RulerLayout, RulerTooltipHitTest, PassOn, RulerPaint,
                                              nullptr, nullptr, nullptr, nullptr};

// Puts the counting handlers into the event area and ruler of the strip. Paints may already have
// happened while the window was set up, so the counters are zeroed and the invalid region dropped
// last.
class StripPaintTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    ctx->panes[kPaneEventArea]->handlers = &kPaintingArea;
    ctx->panes[kPaneRuler]->handlers = &kPaintingRuler;
    g_areaPaints = g_rulerPaints = 0;
    ValidateRect(window, nullptr);
  }
  // Gives the bounding box of the invalid region inside an area, or an empty rectangle if they do
  // not meet. The region is only copied, so the window stays invalid and several areas can be
  // asked about in turn.
  RECT UpdateBoxIn(const RECT& area) {
    // GetUpdateRgn fills an existing region, so an empty one is made for it.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN clip = CreateRectRgnIndirect(&area);
    RECT box = {};
    if (GetUpdateRgn(window, update, FALSE) != ERROR && CombineRgn(update, update, clip, RGN_AND) != NULLREGION)
      GetRgnBox(update, &box);
    DeleteObject(update);
    DeleteObject(clip);
    return box;
  }
  bool Dirty(const RECT& r) {
    const RECT box = UpdateBoxIn(r);
    return !IsRectEmpty(&box);
  }
};

TEST_F(StripPaintTest, BandMasksInvalidateTheirPanes) {
  const RECT area = ctx->panes[kPaneEventArea]->rect;
  const RECT ruler = ctx->panes[kPaneRuler]->rect;
  const RECT bar = ctx->panes[kPaneHorizontalBar]->rect;
  struct Case {
    uint32_t mask;
    bool area, ruler, bar;
  };
  // Three pairs of masks differ only in 0x8000: 0x7fff and 0xffff, 0x4000 and 0xc000, 0x605 and
  // 0x8605. In each pair that bit takes the event area out and leaves the ruler and bar as they
  // were.
  const Case cases[] = {{0x7fff, true, true, true},   {0xffff, false, true, true},   {0x8004, false, true, false},
                        {0x4000, true, false, true},  {0xc000, false, false, true},  {0x41ff, true, true, true},
                        {0x8605, false, true, false}, {0x605, true, true, false}};
  for (const Case& c : cases) {
    // Removes what the previous case invalidated, so a dirty pane is due to this mask.
    ValidateRect(window, nullptr);
    // Cleared first so that the check at the end shows this call set it.
    ctx->interaction &= ~kInteractHitStale;
    TrackView_Invalidate(ctx, c.mask);
    EXPECT_EQ(Dirty(area), c.area) << std::hex << c.mask;
    EXPECT_EQ(Dirty(ruler), c.ruler) << std::hex << c.mask;
    EXPECT_EQ(Dirty(bar), c.bar) << std::hex << c.mask;
    EXPECT_TRUE(ctx->interaction & kInteractHitStale);
  }
}

TEST_F(StripPaintTest, ASelectionChangeRepaintsOnlyTheDifference) {
  const RECT area = ctx->panes[kPaneEventArea]->rect;
  // The ends come from pixel positions, so the selection covers pixels 100 to 200 and the expected
  // band can be given in pixels.
  TrackView_SetSelection(ctx, TrackView_XToTime(ctx, 100), TrackView_XToTime(ctx, 200) - TrackView_XToTime(ctx, 100));
  UpdateWindow(window);  // paints and records the painted span
  ValidateRect(window, nullptr);
  TrackView_SetSelection(ctx, TrackView_XToTime(ctx, 100), TrackView_XToTime(ctx, 260) - TrackView_XToTime(ctx, 100));
  const RECT box = UpdateBoxIn(area);
  // Only pixels 200 to 260 change; the bounds leave 2 pixels on the left and 3 on the right for
  // the edges. A repaint of the whole selection would start near 100 and fail.
  EXPECT_GE(box.left, 198);
  EXPECT_LE(box.right, 263);
  EXPECT_EQ(box.top, area.top);
}

TEST_F(StripPaintTest, PaintRunsThePanesAndSkipsHiddenOnes) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(g_areaPaints, 1);
  EXPECT_EQ(g_rulerPaints, 1);
  // The event area paints only inside itself.
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  EXPECT_GE(g_areaClip.top, area.top);
  EXPECT_LE(g_areaClip.bottom, area.bottom);
  // Pixels of the event area reach the window.
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 300, 100) & 0xffffff, 0xffffffu);
  ReleaseDC(window, dc);
  // A hidden ruler is neither painted nor hit.
  ctx->panes[kPaneRuler]->height = 0;
  // The height was set to 0 without a new layout, so paint and hit test have to look at the height
  // itself and not just at the rectangle.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(g_rulerPaints, 1);
  // This point lay in the ruler while it was shown.
  Mouse(WM_MOUSEMOVE, 5, 5);
  EXPECT_NE(TrackView_HitPane(ctx->hitCode), kPaneRuler);
}

bool g_throwOnce = false;
// The flag is cleared before the throw, so the paint after it goes through to the counting
// painter.
void ThrowingAreaPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (g_throwOnce) {
    g_throwOnce = false;
    throw std::runtime_error("paint failed");
  }
  AreaPaint(ctx, pane, dc, clip);
}
const TrackViewPaneHandlers kThrowingArea = {nullptr, AreaLayout, SelectHitTest, SelectOnMessage, ThrowingAreaPaint,
                                             nullptr, nullptr, nullptr, nullptr};

std::vector<DWORD> g_reported;
// Stands in for the crash report and keeps only the exception code.
LONG RecordException(EXCEPTION_POINTERS* pointers) {
  g_reported.push_back(pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;  // the program would end here; the test goes on
}

// The exception reaches the program's crash report through the class
// procedure's guard, and the strip keeps painting afterwards.
TEST_F(StripPaintTest, APaintThatThrowsIsReportedAndLeavesLaterPaintsRunning) {
  // The services are a local, installed for the one paint that throws and removed before the
  // results are checked.
  const TrackViewWindowServices services = {nullptr, RecordException};
  TrackView_InstallWindowServices(&services);
  g_reported.clear();
  ctx->panes[kPaneEventArea]->handlers = &kThrowingArea;
  g_throwOnce = true;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  TrackView_InstallWindowServices(nullptr);
  EXPECT_EQ(g_reported, std::vector<DWORD>{kTrackViewLanguageException});
  // A guard left set by the unwound paint would block the following ones, so it has to be released
  // on the way out of the exception too.
  EXPECT_FALSE(TrackView_PaintGuard) << "the strip would refuse every later paint";
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  // The count is 1 and not 2 because the first paint threw before it reached the counter.
  EXPECT_EQ(g_areaPaints, 1) << "the next paint ran";
}

TEST_F(StripPaintTest, EventAreasThatAskPaintThroughADibSection) {
  static const TrackViewPaneHandlers table = {nullptr, AreaLayout, SelectHitTest, SelectOnMessage, DibAreaPaint,
                                              nullptr, nullptr, nullptr, nullptr};
  ctx->panes[kPaneEventArea]->handlers = &table;
  for (bool asks : {false, true}) {
    // The setting is on in both rounds, so the pane's flag alone decides the way of painting.
    g_trackViewSettings.dibSectionPaint = 1;
    if (asks)
      ctx->panes[kPaneEventArea]->flags |= kPaneFlagDibPaint;
    else
      ctx->panes[kPaneEventArea]->flags &= ~kPaneFlagDibPaint;
    g_sawDibSection = false;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(g_sawDibSection, asks);
    EXPECT_EQ(ctx->paintBits, nullptr);  // only during the paint
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 300, 100) & 0xffffff, 0xffffffu);
    ReleaseDC(window, dc);
  }
}

TEST_F(StripPaintTest, AnOffscreenUpdateFreezesTheWindowUntilItEnds) {
  TrackView_BeginOffscreenUpdate(ctx);
  // Updates nest: the second begin paints no further image, and it takes two ends to thaw the
  // window.
  TrackView_BeginOffscreenUpdate(ctx);
  const int painted = g_areaPaints;
  EXPECT_EQ(painted, 1);  // the frozen image was painted once
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  // The handlers are not run while frozen, even though the whole window was invalidated.
  EXPECT_EQ(g_areaPaints, painted);
  TrackView_EndOffscreenUpdate(ctx);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  // One end leaves the outer update open, so the count still stands.
  EXPECT_EQ(g_areaPaints, painted);
  TrackView_EndOffscreenUpdate(ctx);
  // The last end gives up the off-screen device context, and the next paint runs the handlers
  // again.
  EXPECT_EQ(ctx->offscreenDC, nullptr);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(g_areaPaints, painted + 1);
}

int g_hoverDraws = 0;
int g_hoverErases = 0;
// One callback both draws and erases; a nonzero last argument means draw.
void HoverPainter(TrackViewContext*, HDC, const RECT*, uint32_t, int draw) { ++(draw ? g_hoverDraws : g_hoverErases); }

TEST_F(StripPaintTest, HoverFrameDrawsOnceAndGoesWhenTheMouseLeaves) {
  g_hoverDraws = g_hoverErases = 0;
  const RECT item = {100, 60, 160, 90};
  TrackView_SetHoverFrame(ctx, &item, 5, HoverPainter, nullptr);
  // The same item and id again must not draw a second time; if drawing toggled the pixels, a
  // repeat would wipe the frame out.
  TrackView_SetHoverFrame(ctx, &item, 5, HoverPainter, nullptr);
  EXPECT_EQ(g_hoverDraws, 1);
  EXPECT_EQ(TrackView_HoverWindow(), ctx);
  Mouse(WM_MOUSEMOVE, 120, 70);  // same pane: the frame stays
  EXPECT_EQ(g_hoverErases, 0);
  Mouse(WM_MOUSEMOVE, 120, 5);  // into the ruler: the frame goes
  EXPECT_EQ(g_hoverErases, 1);
  EXPECT_EQ(TrackView_HoverWindow(), nullptr);
  TrackView_SetHoverFrame(ctx, &item, 6, HoverPainter, nullptr);
  Post(WM_MOUSELEAVE, 0, 0);
  // The count runs on: one erase came from entering the ruler, this one from the mouse leaving.
  EXPECT_EQ(g_hoverErases, 2);
  // An id of 0 means no item is framed.
  EXPECT_EQ(ctx->hoverId, 0u);
}

// The pointer resting on a part with a text shows the tooltip window with it
// after the initial delay; moving onto a part without one takes it away.
TEST_F(StripPaintTest, TooltipsFollowTheHitTest) {
  ASSERT_NE(ctx->tooltip, nullptr);
  // The point lies in the ruler, whose hit test supplies the text; the later one at y 100 lies in
  // the event area, whose hit test supplies none.
  EXPECT_EQ(HoverToolTipText(window, 50, 5), L"ruler");
  EXPECT_TRUE(ctx->state & kStateTooltipActive);
  strip_input::MovePointer(window, 50, 100);
  EXPECT_FALSE(ctx->state & kStateTooltipActive);
  EXPECT_EQ(VisibleToolTip(), nullptr);
}

// A tracking tip shows at once where it is put, takes a new text (cut at its
// length), and goes when hidden; its tool goes with it.
TEST_F(StripPaintTest, TrackingTipShowsAtItsPointUntilHidden) {
  const RECT hide = {0, 0, 50, 50};
  // Counted beforehand because the strip has tools of its own; hiding the tip must bring back
  // exactly this number.
  const int tools = static_cast<int>(SendMessageW(ctx->tooltip, TTM_GETTOOLCOUNT, 0, 0));
  TrackView_ShowToolTip(ctx, 10, 10, L"a tracking tip", &hide);
  EXPECT_TRUE(ctx->trackingToolAdded);
  ASSERT_EQ(VisibleToolTip(), ctx->tooltip);
  wchar_t shown[128] = {};
  GetWindowTextW(ctx->tooltip, shown, 128);
  EXPECT_STREQ(shown, L"a tracking tip");
  RECT at = {};
  GetWindowRect(ctx->tooltip, &at);
  // The tip is placed in client coordinates but the window rectangle is in screen coordinates, so
  // the point is converted before comparing.
  POINT point = {10, 10};
  ClientToScreen(window, &point);
  EXPECT_NEAR(at.left, point.x, 2);
  EXPECT_NEAR(at.top, point.y, 2);
  TrackView_ShowToolTip(ctx, 12, 10, L"another tip that is longer than eighty characters, which is cut where it ends, well past the limit", &hide);
  // The cut text is checked both in the context's buffer and in the tooltip window, which receives
  // it separately.
  EXPECT_EQ(lstrlenW(ctx->trackingText), kTrackingTextMax);
  GetWindowTextW(ctx->tooltip, shown, 128);
  EXPECT_EQ(lstrlenW(shown), kTrackingTextMax);
  TrackView_HideToolTip(ctx);
  EXPECT_FALSE(ctx->trackingToolAdded);
  EXPECT_EQ(VisibleToolTip(), nullptr);
  EXPECT_EQ(SendMessageW(ctx->tooltip, TTM_GETTOOLCOUNT, 0, 0), tools);
}

// A tracking tip shown without a rectangle (a header's hover text) goes when
// the pointer leaves the strip's window.
TEST_F(StripPaintTest, ATipWithoutARectangleGoesWhenThePointerLeaves) {
  strip_input::MovePointer(window, 100, 100);
  TrackView_ShowToolTip(ctx, 100, 100, L"a header's tip", nullptr);
  ASSERT_EQ(VisibleToolTip(), ctx->tooltip);
  RECT strip{};
  GetWindowRect(window, &strip);
  // Puts the pointer outside the window, beyond its lower right corner, without sending the strip
  // a message.
  SetCursorPos(strip.right + 50, strip.bottom + 50);
  const DWORD start = GetTickCount();
  // The leave is noticed only while messages run, so the loop pumps them and gives up after five
  // seconds. The unsigned difference of tick counts stays right when the counter wraps.
  while (VisibleToolTip() && GetTickCount() - start < 5000) {
    Sleep(10);
    strip_input::RunAllMessages();
  }
  EXPECT_EQ(VisibleToolTip(), nullptr);
  EXPECT_FALSE(ctx->trackingToolAdded);
}

TEST(TrackViewTooltipText, LstrCmpNComparesPrefixes) {
  const struct {
    const wchar_t *a, *b;
    int n;
    int sign;
  } cases[] = {{L"abc", L"abd", 2, 0}, {L"abc", L"abd", 3, -1}, {L"b", L"a", 5, 1}, {L"x", L"y", -1, 0},
               {L"same", L"same", 80, 0}};
  // With a length of 2 only "ab" is compared and the strings count as equal; with 3 the last
  // letters decide. A length of -1 compares nothing and gives 0, and a length beyond the end stops
  // at the terminator.
  for (const auto& c : cases) {
    const int r = LstrCmpN(c.a, c.b, c.n);
    // Reduces the result to -1, 0 or 1, since only its sign is relied on.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.n;
  }
}

}  // namespace
