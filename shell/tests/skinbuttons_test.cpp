// A skin that draws buttons itself: the tool windows' gripper buttons are
// drawn through its callbacks in the state the mouse gives them, moved and
// pressed over a real frame's docked window.
#include <gtest/gtest.h>

#include <vector>

#include "shell/docking/dockframe.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/frametoolbarimages.h"
#include "shell/tests/framefixture.h"
#include "skins/builtinglyphs.h"
#include "skins/skinbitmaps.h"

#include <commctrl.h>

namespace {

struct DrawnButton {
  RECT rect;
  int state;
};

class SkinButtonsTest : public framefixture::FrameTest, public ISkinButtonPainter {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetWindowPos(frame, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    previous = Skin_InstallButtonPainter(this);
  }
  void TearDown() override {
    Skin_InstallButtonPainter(previous);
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
  void DrawButton(HDC, const RECT& rect, int state) override { drawn.push_back(DrawnButton{rect, state}); }
  ISkinButtonPainter* previous = nullptr;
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

namespace {

// A 32-bit top-down DIB section with its DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

HIMAGELIST DockButtonStrip() {
  const SkinImageLists* lists = SkinGlyphs_ByResource(412);  // the skin's "DockWinButtons"
  return lists ? lists->lists[0] : nullptr;
}

// Pixels of the box in the drawn frame that differ from the cell drawn alone
// on the same background, centred in the box.
int DiffersFromCell(const Canvas& drawn, HIMAGELIST strip, int cell, const RECT& box, HBRUSH background) {
  Canvas alone(drawn.width, drawn.height);
  RECT all{0, 0, drawn.width, drawn.height};
  FillRect(alone.dc, &all, background);
  int w = 0, h = 0;
  ImageList_GetIconSize(strip, &w, &h);
  ImageList_Draw(strip, cell, alone.dc, box.left + (box.right - box.left - w) / 2, box.top + (box.bottom - box.top - h) / 2,
                 ILD_TRANSPARENT);
  int differing = 0;
  for (int y = box.top + 1; y < box.bottom - 1; ++y) {
    for (int x = box.left + 1; x < box.right - 1; ++x) differing += drawn.At(x, y) != alone.At(x, y);
  }
  return differing;
}

}  // namespace

// The gripper's buttons and grip show the skin's dock-window button images:
// close, maximise (restore while maximised in its column).
TEST_F(SkinButtonsTest, TheGripperShowsTheSkinsDockWindowButtonImages) {
  DockWindow* pane = DockedPane();
  ASSERT_NE(pane, nullptr);
  HIMAGELIST strip = DockButtonStrip();
  ASSERT_NE(strip, nullptr) << "the built-in strip is loaded with the frame";
  ASSERT_GE(ImageList_GetImageCount(strip), 4);
  RECT box{};
  GetWindowRect(pane->window, &box);
  OffsetRect(&box, -box.left, -box.top);
  HBRUSH background = Skin_GetBackgroundBrush(&g_skinBitmaps);
  for (bool maximized : {false, true}) {
    SCOPED_TRACE(maximized ? "maximised" : "normal");
    const uint32_t saved = pane->flags;
    if (maximized) pane->flags |= DOCKF_MAXIMIZED;
    Canvas drawn(box.right, box.bottom);
    DockFrame_DrawDocked(drawn.dc, pane, box);
    pane->flags = saved;
    EXPECT_EQ(DiffersFromCell(drawn, strip, kDockGlyphClose, DockFrame_CloseButtonBox(), background), 0);
    EXPECT_EQ(DiffersFromCell(drawn, strip, maximized ? kDockGlyphRestore : kDockGlyphMaximize,
                              DockFrame_MaximizeButtonBox(), background),
              0);
    // The other button image is not what shows.
    EXPECT_GT(DiffersFromCell(drawn, strip, kDockGlyphClose, DockFrame_MaximizeButtonBox(), background), 0);
    // The grip below the buttons holds ink of the gripper cell.
    int w = 0, h = 0;
    ImageList_GetIconSize(strip, &w, &h);
    const RECT grip{(kDockGripperWidth - w) / 2, kDockMaximizeButtonBottom + 3, (kDockGripperWidth - w) / 2 + w,
                    kDockMaximizeButtonBottom + 3 + h};
    EXPECT_EQ(DiffersFromCell(drawn, strip, kDockGlyphGripper, grip, background), 0);
  }
}

namespace {

// A floating window's own small caption shows three of the skin's gripper
// cells at its right end, beside the title.
TEST_F(SkinButtonsTest, TheSmallCaptionShowsTheSkinsGripperCells) {
  DockWindow* w = DockWindow_CreateToolWindow(Frame_GetContext()->docks, 12, L"Scopes", RECT{200, 300, 500, 480}, true);
  ASSERT_NE(w, nullptr);
  HIMAGELIST strip = DockButtonStrip();
  ASSERT_NE(strip, nullptr);
  int cellWidth = 0, cellHeight = 0;
  ImageList_GetIconSize(strip, &cellWidth, &cellHeight);
  RECT box{};
  GetWindowRect(w->window, &box);
  OffsetRect(&box, -box.left, -box.top);
  const RECT caption = DockFrame_SmallCaptionRect(w);
  const RECT grip = DockFrame_SmallCaptionGripRect(w);
  EXPECT_EQ(grip.right, caption.right);
  EXPECT_EQ(grip.right - grip.left, 3 * cellWidth);
  EXPECT_EQ(grip.top, caption.top);
  Canvas drawn(box.right, box.bottom);
  DockFrame_DrawSmallCaption(drawn.dc, w);
  HBRUSH background = Skin_GetBackgroundBrush(&g_skinBitmaps);
  for (int i = 0; i < 3; ++i) {
    const RECT cell{grip.left + i * cellWidth, grip.top, grip.left + (i + 1) * cellWidth, grip.bottom};
    EXPECT_EQ(DiffersFromCell(drawn, strip, kDockGlyphGripper, cell, background), 0) << "cell " << i;
  }
  // The title keeps the rest of the strip: it is not the face colour there.
  Canvas face(box.right, box.bottom);
  RECT all{0, 0, box.right, box.bottom};
  FillRect(face.dc, &all, background);
  int titleInk = 0;
  for (int x = caption.left + 1; x < grip.left - 1; ++x) titleInk += drawn.At(x, caption.top + 1) != face.At(x, caption.top + 1);
  EXPECT_GT(titleInk, 0);
  DestroyWindow(w->window);
}

}  // namespace
