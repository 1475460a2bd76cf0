// The time display docked into the track list's top strip, with a display
// that records what the list asks of it: it is drawn beside its grip, the
// strip's help names it, a drag from its grip floats it and a right click
// opens its own menu. Without a docked display the strip is the plain top strip.
#include "timeline/headers/tracklisttimedisplay.h"

#include "timeline/headers/tests/tracklistfixture.h"

namespace {

using namespace tracklist_test;

const COLORREF kDisplayColour = RGB(10, 200, 120);

struct FakeDisplay final : ITrackListTimeDisplay {
  BOOL docked = TRUE;
  int paints = 0, undocks = 0, menus = 0;
  RECT painted{}, floated{};
  POINT grabbed{};
  BOOL IsDocked() override { return docked; }
  void Paint(HDC dc, const RECT* rect) override {
    ++paints;
    painted = *rect;
    SetBkColor(dc, kDisplayColour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  }
  void Undock(const RECT* screen, POINT from) override {
    ++undocks;
    floated = *screen;
    grabbed = from;
    docked = FALSE;
  }
  void ContextMenu(HWND, POINT) override { ++menus; }
};

class TimeDisplayTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    TrackList_InstallTimeDisplay(&display);
  }
  void TearDown() override {
    TrackList_InstallTimeDisplay(nullptr);
    TrackListTest::TearDown();
  }
  FakeDisplay display;
};

TEST_F(TimeDisplayTest, TheDockedDisplayShowsInTheTopStripAndFloatsWhenDraggedByItsGrip) {
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const Picture picture = PaintList(nullptr);
  const RECT r = state->timeDisplay;
  ASSERT_LT(r.left, r.right);
  EXPECT_LT(r.bottom, state->rows.top + 1) << "the top strip, above the track rows";
  EXPECT_GE(display.paints, 1);
  EXPECT_EQ(display.painted.left, r.left + 12) << "10 pixels right of its 2-pixel bar";
  const POINT inside = {Mid(display.painted.left, display.painted.right), Mid(r.top, r.bottom)};
  EXPECT_EQ(picture.At(pane, inside), static_cast<uint32_t>(GetRValue(kDisplayColour) << 16 |
                                                            GetGValue(kDisplayColour) << 8 | GetBValue(kDisplayColour)));
  // The strip over the display: its part, its help topic.
  EXPECT_EQ(PartAt(inside), static_cast<uint32_t>(kPartTimeDisplay));
  EXPECT_EQ(TrackList_HelpTopicAt(ctx, inside.x, inside.y), kTimeDisplayHelpTopic);
  EXPECT_EQ(TrackList_HelpTopicAt(ctx, inside.x, state->rows.top + 5), kTrackListHelpTopic);
  // A right click opens its own menu.
  Mouse(WM_MOUSEMOVE, inside.x, inside.y);
  Mouse(WM_RBUTTONDOWN, inside.x, inside.y, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, inside.x, inside.y);
  EXPECT_EQ(display.menus, 1);
  // A drag from the display's body starts nothing; one from its grip floats it.
  Drag(inside.x, inside.y, inside.x + 40, inside.y + 30);
  EXPECT_EQ(display.undocks, 0);
  const POINT grip = {r.left + 3, Mid(r.top, r.bottom)};
  Drag(grip.x, grip.y, grip.x + 40, grip.y + 30);
  ASSERT_EQ(display.undocks, 1);
  POINT origin = {r.left, r.top};
  ClientToScreen(window, &origin);
  EXPECT_EQ(display.floated.left, origin.x) << "floated where it stood, in screen coordinates";
  EXPECT_EQ(display.floated.top, origin.y);
  // The drag goes on from the press, not from the move that began it: the
  // window lands in one place however late that move was seen.
  POINT pressed = grip;
  ClientToScreen(window, &pressed);
  EXPECT_EQ(display.grabbed.x, pressed.x);
  EXPECT_EQ(display.grabbed.y, pressed.y);
  // Floating, the strip is the plain top strip again.
  PaintList(nullptr);
  EXPECT_EQ(state->timeDisplay.right, 0);
  EXPECT_EQ(PartAt(inside), static_cast<uint32_t>(kPartTopStrip));
  EXPECT_EQ(TrackList_HelpTopicAt(ctx, inside.x, inside.y), kTrackListHelpTopic);
}

}  // namespace
