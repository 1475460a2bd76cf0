// A skin that draws buttons itself: the tool windows' gripper buttons are
// drawn through its callbacks in the state the mouse gives them, moved and
// pressed over a real frame's docked window.
#include <gtest/gtest.h>

#include <vector>

#include "shell/dockwindow.h"
#include "shell/tests/framefixture.h"
#include "skins/skinbitmaps.h"

namespace {

struct DrawnButton {
  RECT rect;
  int state;
};

class SkinButtonsTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetWindowPos(frame, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    previous = Skin_SetButtonCallbacks(&callbacks);
  }
  void TearDown() override {
    Skin_SetButtonCallbacks(previous);
    FrameTest::TearDown();
  }
  // A docked tool window that shows its gripper.
  DockWindow* DockedPane() {
    for (DockWindow* w : Frame_GetContext()->docks->windows) {
      if (IsWindowVisible(w->window) && DockWindow_IsDocked(w) && !(w->flags & DOCKF_TOOLBAR_STYLE)) return w;
    }
    return nullptr;
  }
  // The state the skin last drew the button at the window point in (0: not drawn).
  int StateAt(int x, int y) const {
    int state = 0;
    for (const DrawnButton& d : drawn) {
      if (PtInRect(&d.rect, POINT{x, y})) state = d.state;
    }
    return state;
  }
  static LPARAM Screen(HWND window, int x, int y) {
    RECT r{};
    GetWindowRect(window, &r);
    return MAKELPARAM(r.left + x, r.top + y);
  }

  std::vector<DrawnButton> drawn;
  SkinButtonCallbacks callbacks{[](HDC, const RECT& rect, int state, void* context) {
                                  static_cast<SkinButtonsTest*>(context)->drawn.push_back(DrawnButton{rect, state});
                                },
                                this};
  const SkinButtonCallbacks* previous = nullptr;
};

TEST_F(SkinButtonsTest, TheGripperButtonsAreDrawnByTheSkinInTheMousesState) {
  DockWindow* pane = DockedPane();
  ASSERT_NE(pane, nullptr) << "the default arrangement docks tool windows";
  HWND window = pane->window;
  constexpr int kX = 7, kCloseY = 7, kMaximizeY = 22;
  ASSERT_EQ(SendMessageW(window, WM_NCHITTEST, 0, Screen(window, kX, kCloseY)), HTCLOSE);

  struct Step {
    const char* name;
    UINT message;
    WPARAM hit;
    int y;
    int close, maximize;  // the states the skin draws them in afterwards
  } steps[] = {
      {"over the close button", WM_NCMOUSEMOVE, HTCLOSE, kCloseY, SKINBUTTON_HOT, SKINBUTTON_NORMAL},
      {"over the maximise button", WM_NCMOUSEMOVE, HTMAXBUTTON, kMaximizeY, SKINBUTTON_NORMAL, SKINBUTTON_HOT},
      {"left again", WM_NCMOUSELEAVE, 0, 0, SKINBUTTON_NORMAL, SKINBUTTON_NORMAL},
      {"pressed on close", WM_NCLBUTTONDOWN, HTCLOSE, kCloseY, SKINBUTTON_PRESSED, SKINBUTTON_NORMAL},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    drawn.clear();
    SendMessageW(window, s.message, s.hit, s.message == WM_NCMOUSELEAVE ? 0 : Screen(window, kX, s.y));
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(StateAt(kX, kCloseY), s.close);
    EXPECT_EQ(StateAt(kX, kMaximizeY), s.maximize);
  }
  // Released away from the button: the window stays.
  RECT r{};
  GetWindowRect(window, &r);
  POINT away{r.left + 300, r.top + 200};
  ScreenToClient(window, &away);
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_NE(GetCapture(), window);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
