// The strip toolbar: layout by hide level, and button presses through real
// mouse messages becoming WM_COMMAND messages to the strip's host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/view/trackviewtoolbar.h"

namespace strip_test {
namespace {

// Checks the toolbar's layout, its button presses and tooltips, its More buttons menu and the
// icons of its time boxes. Mouse messages go to the strip window, and the commands that result
// reach the host's OnCommand, here RecordCommand, which appends them to the running test's vector
// through this pointer. Other tests lay the toolbar out at chosen widths and compare the button
// rectangles with the menu, or paint it into a bitmap and read pixels back. The pointer is null
// outside a test, and commands are then dropped.
std::vector<WPARAM>* g_commands = nullptr;

LRESULT RecordCommand(TrackViewContext*, WPARAM wparam, LPARAM) {
  if (g_commands) g_commands->push_back(wparam);
  return 0;
}

class ToolbarTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    g_commands = &commands;
    // Starts as a copy of the common host so that its other callbacks keep working, and only
    // OnCommand is replaced.
    host_ = kHost;
    host_.OnCommand = RecordCommand;
    ctx->host = &host_;
    // Set before TrackView_ToolbarInit, so the toolbar already has its definition when it is
    // initialised and laid out.
    ctx->toolbar.definitionId = kToolbarMainTimeline;
    ctx->panes[kPaneBottomToolbar]->handlers = TrackView_ToolbarHandlers();
    TrackView_ToolbarInit(ctx, ctx->panes[kPaneBottomToolbar], 0);
    TrackView_RelayoutPanes(ctx);
    Pump();
  }
  void TearDown() override {
    // Cleared first, so that a command sent while the window goes down is not recorded.
    g_commands = nullptr;
    StripTest::TearDown();
  }
  POINT Centre(int32_t command) {
    int32_t r[4];
    EXPECT_EQ(TrackView_GetToolbarButton(ctx, command, r), S_OK);
    // The four numbers are left, top, right and bottom.
    return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  }
  // Leaves the mouse button down; the test decides where it is released.
  void Press(POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
  }
  std::vector<WPARAM> commands;
  TrackViewHost host_{};
};

constexpr int32_t kPlay = CMD_TRANSPORT_PLAY, kStop = CMD_TRANSPORT_STOP, kNextFrame = CMD_CURSOR_TO_RIGHT_BY_FRAME;

TEST_F(ToolbarTest, AClickSendsTheButtonsCommandOnRelease) {
  const POINT play = Centre(kPlay);
  Press(play);
  EXPECT_TRUE(commands.empty());
  Mouse(WM_LBUTTONUP, play.x, play.y);
  ASSERT_EQ(commands.size(), 1u);
  // The low word is the command and the high word tells what happened to the button.
  EXPECT_EQ(commands[0], MAKEWPARAM(kPlay, kButtonNotifyClick));
  EXPECT_EQ(GetCapture(), nullptr);
}

// The tooltip names the button and, in the main timeline's toolbar, its keys.
TEST_F(ToolbarTest, ButtonTooltipsNameTheirKeys) {
  // Over a button and still on it: the hover settles on the button's part.
  auto hover = [this](POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_MOUSEMOVE, p.x + 1, p.y);
    // A copy, because the next hover overwrites the context's text.
    return std::wstring(ctx->tooltipText);
  };
  EXPECT_EQ(hover(Centre(kPlay)), L"Play (Space; Ctrl+Space; F12)");
  EXPECT_EQ(hover(Centre(kStop)), L"Stop (Esc; MediaStop)");
  // The keyframe strip's toolbar names no keys.
  ctx->toolbar.definitionId = kToolbarKeyframeStrip;
  EXPECT_EQ(hover(Centre(kPlay)), L"Play");
}

TEST_F(ToolbarTest, ReleasingOffTheButtonSendsNothing) {
  const POINT stop = Centre(kStop);
  Press(stop);
  // Moves into the event area with the button still held, so that the release falls outside the
  // toolbar button that was pressed.
  Mouse(WM_MOUSEMOVE, stop.x, AreaTop() + 5, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, stop.x, AreaTop() + 5);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ctx->toolbar.pressedButton, 0u);
}

TEST_F(ToolbarTest, FrameStepsRepeatWhileHeld) {
  const POINT next = Centre(kNextFrame);
  Press(next);
  // A frame step sends its command on the press, where play waits for the release. Each of the two
  // ticks adds a repeat, and the release adds nothing, so the total is 1 + 2 = 3.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], MAKEWPARAM(kNextFrame, kButtonNotifyPress));
  Tick(kTimerHost);
  Tick(kTimerHost);
  Mouse(WM_LBUTTONUP, next.x, next.y);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2], MAKEWPARAM(kNextFrame, kButtonNotifyRepeat));
  // No callback left means the repeating ended with the release.
  EXPECT_EQ(ctx->hostTimerCallback, nullptr);
}

TEST_F(ToolbarTest, DisabledButtonsCannotBePressed) {
  for (int i = 0; i < ctx->toolbar.buttonCount; ++i)
    if (ctx->toolbar.buttons[i].command == kPlay) ctx->toolbar.buttons[i].state &= ~kButtonEnabled;
  const POINT play = Centre(kPlay);
  Press(play);
  // The low 16 bits of the hit code are the part under the pointer. A disabled button has a part
  // of its own, so the press finds nothing to push.
  EXPECT_EQ(ctx->hitCode & 0xffff, kToolbarPartDisabled);
  Mouse(WM_LBUTTONUP, play.x, play.y);
  EXPECT_TRUE(commands.empty());
}

// Loop playback with no room on the band is checked in the More buttons
// menu while the strip loops, as its button is on the band.
TEST_F(ToolbarTest, TheMoreButtonsMenuChecksLoopPlaybackWhileTheStripLoops) {
  TrackViewPane* pane = ctx->panes[kPaneBottomToolbar];
  int width = 0;
  // Narrows the band in steps of 10 until the loop button still exists but has an empty rectangle,
  // which is how a hidden button looks. The search ends with that layout in place, and the menu
  // below is filled from it.
  for (int w = 600; w >= 100 && width == 0; w -= 10) {
    RECT free = {0, 0, w, 200};
    TrackView_ToolbarLayout(ctx, pane, &free);
    int32_t r[4] = {};
    if (TrackView_GetToolbarButton(ctx, CMD_TRANSPORT_LOOP_PLAYBACK, r) == S_OK && r[2] == r[0]) width = w;
  }
  ASSERT_GT(width, 0) << "loop playback always had room";
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping);
    if (looping) ctx->state |= kStateLoopOn;
    else ctx->state &= ~kStateLoopOn;
    HMENU menu = CreatePopupMenu();
    ASSERT_GT(TrackView_FillMoreButtonsMenu(ctx, CMD_TIMELINE_TOOLBAR_MORE, menu), 0);
    const UINT state = GetMenuState(menu, CMD_TRANSPORT_LOOP_PLAYBACK, MF_BYCOMMAND);
    // GetMenuState answers -1 for an item it cannot find, and with all bits set that would pass
    // for checked and grayed, so it is ruled out first.
    ASSERT_NE(state, static_cast<UINT>(-1)) << "loop playback is not in the menu";
    EXPECT_EQ((state & MF_CHECKED) != 0, looping);
    EXPECT_EQ(state & MF_GRAYED, 0u);
    DestroyMenu(menu);
  }
}

TEST_F(ToolbarTest, NarrowToolbarsHideButtonsByLevelAndShowMoreButtons) {
  struct Case {
    int width;
    bool allShown;
  };
  for (const Case& c : {Case{2000, true}, Case{420, false}, Case{330, false}}) {
    SCOPED_TRACE(c.width);
    TrackViewPane* pane = ctx->panes[kPaneBottomToolbar];
    RECT free = {0, 0, c.width, 200};
    TrackView_ToolbarLayout(ctx, pane, &free);
    const TrackViewToolbar& bar = ctx->toolbar;
    int hidden = 0, moreShown = 0;
    int lastRight = 0;
    for (int i = 0; i < bar.buttonCount; ++i) {
      const TrackViewToolbarButton& b = bar.buttons[i];
      const bool shown = b.rect.right > b.rect.left;
      // The drop-down button is counted apart, because it is shown when other buttons are hidden
      // and not otherwise.
      if (b.extra & kButtonDropDown) moreShown += shown ? 1 : 0;
      else if (!shown) ++hidden;
      if (shown) {
        // Shown buttons must run from left to right without overlapping.
        EXPECT_GE(b.rect.left, lastRight);
        lastRight = b.rect.right;
      }
    }
    // The first box's icon limits the buttons when the toolbar has room for its boxes; otherwise
    // the whole width does.
    const int boxesLeft = ctx->toolbarBoxIcons[0].right > 0 ? ctx->toolbarBoxIcons[0].left : c.width;
    EXPECT_LE(lastRight, boxesLeft);
    EXPECT_EQ(hidden == 0, c.allShown);
    EXPECT_EQ(moreShown, c.allShown ? 0 : 1);  // the More buttons button appears only when needed
    HMENU menu = CreatePopupMenu();
    // The menu lists exactly the buttons that found no room, so the wide toolbar adds none.
    EXPECT_EQ(TrackView_FillMoreButtonsMenu(ctx, CMD_TIMELINE_TOOLBAR_MORE, menu), hidden);
    DestroyMenu(menu);
  }
  int32_t r[4];
  // A command that has no button gives an error, unlike a hidden button, which gives S_OK and an
  // empty rectangle.
  EXPECT_EQ(TrackView_GetToolbarButton(ctx, CMD_TRACK_FX_LANE_FIRST + 94, r), E_TOOLBAR_NO_BUTTON);
}


// An image list whose image i is a solid square of its own colour.
HIMAGELIST SolidImages(int count, int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, count, 0);
  BITMAPINFO info = QzDib_TopDownInfo(size * count, size);
  uint32_t* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  if (!list || !strip) return list;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size * count; ++x) {
      const uint32_t i = static_cast<uint32_t>(x / size);
      // Red is the image's index and green is 255 less it, so image 194 is (194, 61, 0x40) and one
      // pixel identifies an image. The index has to stay below 256 to fit its byte.
      bits[y * size * count + x] = 0xff000000u | i << 16 | (255 - i) << 8 | 0x40;  // 0xAARRGGBB
    }
  // Cuts the strip into images by the list's width and copies the pixels, so the bitmap can be
  // deleted at once.
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  return list;
}

// Each box's icon is drawn left of it with its own image of the toolbar's
// images; the start box's names the selection start only while there is a
// selection.
TEST_F(ToolbarTest, TheBoxesIconsShowWhatEachBoxHolds) {
  // The list must reach past 197, the highest image the boxes use.
  constexpr int kImages = 200, kSize = 16;
  HIMAGELIST images = SolidImages(kImages, kSize);
  ASSERT_NE(images, nullptr);
  ctx->toolbar.images[0] = images;
  TrackViewPane* pane = ctx->panes[kPaneBottomToolbar];
  ASSERT_GT(ctx->toolbarBoxIcons[2].right, ctx->toolbarBoxIcons[2].left) << "the toolbar shows its three boxes";
  struct Case {
    int64_t length;
    int startImage;
  };
  for (const Case& c : {Case{0, 194}, Case{20000000, 195}}) {
    SCOPED_TRACE(c.length);
    TrackView_SetCursorAndSelection(ctx, 10000000, c.length, 0);
    // One pixel larger than the pane's right and bottom edges, so the pane can be painted at its
    // window coordinates.
    PaintBitmap bitmap(pane->rect.right + 1, pane->rect.bottom + 1);
    TrackView_ToolbarPaint(ctx, pane, bitmap.dc(), &pane->rect);
    const int expected[3] = {c.startImage, 196, 197};
    for (int i = 0; i < 3; ++i) {
      const RECT& r = ctx->toolbarBoxIcons[i];
      EXPECT_EQ(TrackView_TimeBoxIconImage(ctx, i + 1), expected[i]);
      const COLORREF centre = bitmap.At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      // Reads what was really painted, not just the index that was chosen for it.
      EXPECT_EQ(centre, RGB(expected[i], 255 - expected[i], 0x40)) << "icon " << i;
    }
  }
  // The context must let go of the list before it is destroyed, or the teardown would still hold a
  // dead handle.
  ctx->toolbar.images[0] = nullptr;
  ImageList_Destroy(images);
}

}  // namespace
}  // namespace strip_test
