// The mixer's own scroll bar and header row: the bar appears only while the
// strips do not fit, an arrow scrolls a twentieth of the page, a page area
// half a page, the thumb follows a drag and is clamped to the extent; the
// header drops its button labels, dim first, as the window narrows, and
// narrower still its buttons go on in rows of a taller header; a key
// scrolls the focused strip into view.
#include "audio/mixer/tests/mixerfixture.h"

#include <algorithm>

#include "framework/engineprefs.h"
#include "kernel/ui/tests/layoutcheck.h"
#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace mixer_test {
namespace {

class MixerScrollTest : public MixerWindowTest {
 protected:
  static constexpr int kNarrowWidth = 300;  // narrower than the master and four buses
  static constexpr int kBusesPastTheWidth = 10;  // fourteen buses and the master are wider than the window
  void Resize(int width) {
    SetWindowPos(window, nullptr, 0, 0, width, kHeight, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
  }
};

TEST_F(MixerScrollTest, TheBarShowsOnlyWhileTheStripsDoNotFitAndItsPartsScroll) {
  EXPECT_EQ(0, pane->hscroll.height) << "every strip fits";
  Resize(300);
  ASSERT_GT(pane->hscroll.height, 0);
  ASSERT_GT(pane->hscroll.extent, pane->page);
  const int y = (pane->hscroll.top + pane->hscroll.bottom) / 2;
  // The right arrow: a twentieth of the page.
  Click(window, POINT{pane->hscroll.right - 3, y});
  EXPECT_EQ(pane->page / 20, pane->position);
  // The page area right of the thumb: half a page more.
  const int32_t before = pane->position;
  const RECT thumb = pane->hscroll.ThumbRect(pane);
  Click(window, POINT{(thumb.right + pane->hscroll.trackEnd) / 2, y});
  EXPECT_EQ(std::min(before + pane->page / 2, pane->hscroll.extent - pane->page), pane->position);
  // The thumb dragged far left stops at the start, far right at the end.
  const RECT now = pane->hscroll.ThumbRect(pane);
  const int tx = (now.left + now.right) / 2;
  Mouse(window, WM_LBUTTONDOWN, tx, y, MK_LBUTTON);
  Mouse(window, WM_MOUSEMOVE, tx - 1000, y, MK_LBUTTON);
  Mouse(window, WM_LBUTTONUP, tx - 1000, y, 0);
  EXPECT_EQ(0, pane->position);
  const RECT start = pane->hscroll.ThumbRect(pane);
  const int sx = (start.left + start.right) / 2;
  Mouse(window, WM_LBUTTONDOWN, sx, y, MK_LBUTTON);
  Mouse(window, WM_MOUSEMOVE, sx + 1000, y, MK_LBUTTON);
  Mouse(window, WM_LBUTTONUP, sx + 1000, y, 0);
  EXPECT_EQ(pane->hscroll.extent - pane->page, pane->position);
  const RECT end = pane->hscroll.ThumbRect(pane);
  EXPECT_GE(end.right - end.left, 8);
  EXPECT_LE(end.right, pane->hscroll.trackEnd);
  // Home focuses the master at the start: the view scrolls back to it.
  SetFocus(window);
  Key(VK_HOME);
  EXPECT_EQ(0, pane->position);
  Resize(kWidth);
  EXPECT_EQ(0, pane->hscroll.height) << "room again: the bar goes";
}

TEST_F(MixerScrollTest, AMixerOpenedNarrowerThanItsStripsShowsTheBarAtOnce) {
  MixerWindow_Destroy();
  window = MixerWindow_Create(owner, RECT{0, 0, kNarrowWidth, kHeight});
  ASSERT_NE(nullptr, window);
  pane = MixerWindow_Pane();
  ASSERT_NE(nullptr, pane);
  Pump();
  ASSERT_GT(pane->hscroll.extent, pane->viewport) << "the strips do not fit";
  EXPECT_EQ(pane->viewport, pane->page) << "the page is what the pane shows";
  EXPECT_GT(pane->hscroll.height, 0) << "no bar to reach the strips out of view";
  const int y = (pane->hscroll.top + pane->hscroll.bottom) / 2;
  Click(window, POINT{pane->hscroll.right - 3, y});
  EXPECT_EQ(pane->page / 20, pane->position) << "the right arrow scrolls a twentieth of the page";
}

TEST_F(MixerScrollTest, BusesAddedPastTheWidthBringTheBar) {
  ASSERT_EQ(0, pane->hscroll.height) << "every strip fits";
  for (int i = 0; i < kBusesPastTheWidth; ++i) ASSERT_EQ(S_OK, Project_AddBus(project, kMixerBus, nullptr, FALSE));
  Pump();
  ASSERT_GT(pane->hscroll.extent, pane->viewport) << "the strips do not fit";
  EXPECT_GT(pane->hscroll.height, 0) << "no bar to reach the strips out of view";
}

TEST_F(MixerScrollTest, TheHeaderDropsItsLabelsAsTheWindowNarrows) {
  EXPECT_EQ(3, pane->header.labelsShown);
  Resize(250);
  EXPECT_LT(pane->header.labelsShown, 3);
  HWND bar = ToolbarWrapper_GetToolbar(pane->header.toolbar);
  ASSERT_NE(nullptr, bar);
  wchar_t text[64] = {};
  TBBUTTONINFOW info{sizeof(info)};
  info.dwMask = TBIF_TEXT;
  info.pszText = text;
  info.cchText = 64;
  SendMessageW(bar, TB_GETBUTTONINFOW, CMD_MIXER_DIM, reinterpret_cast<LPARAM>(&info));
  EXPECT_STRNE(L"Dim", text) << "dim loses its label first";
  Resize(kWidth);
  EXPECT_EQ(3, pane->header.labelsShown);
  // The dim button flips the preference and checks itself.
  const int32_t dim = g_enginePrefs.dimMixerOutput;
  SendMessageW(window, WM_COMMAND, CMD_MIXER_DIM, 0);
  EXPECT_NE(dim, g_enginePrefs.dimMixerOutput);
  EXPECT_EQ(g_enginePrefs.dimMixerOutput ? TRUE : FALSE, SendMessageW(bar, TB_ISBUTTONCHECKED, CMD_MIXER_DIM, 0) ? TRUE : FALSE);
  SendMessageW(window, WM_COMMAND, CMD_MIXER_DIM, 0);
  EXPECT_EQ(dim, g_enginePrefs.dimMixerOutput);
}

// A table of widths down to a mixer docked in a narrow column: every header
// button lies whole inside the window and apart from the others and from the
// caption, and the strips start below the header; without room for the
// buttons in one row even without labels, they take more rows.
TEST_F(MixerScrollTest, NarrowedNoHeaderButtonIsCutOffAndTheButtonsWrapIntoRows) {
  HWND bar = ToolbarWrapper_GetToolbar(pane->header.toolbar);
  ASSERT_NE(nullptr, bar);
  int lastHeight = 0;
  for (int width : {kWidth, 400, 260, 200, 150, 110}) {
    SCOPED_TRACE(width);
    Resize(width);
    std::vector<layout_check::Placed> placed = layout_check::ToolbarButtons(bar, window, "header");
    ASSERT_EQ(5u, placed.size());
    std::vector<LONG> tops;
    for (const layout_check::Placed& b : placed)
      if (std::find(tops.begin(), tops.end(), b.rect.top) == tops.end()) tops.push_back(b.rect.top);
    RECT caption = pane->header.caption;
    if (caption.right < caption.left) caption.right = caption.left;
    placed.push_back(layout_check::Placed{"caption", caption, layout_check::Client(window)});
    layout_check::ExpectInsideAndApart(placed);
    EXPECT_GE(pane->content.top, pane->header.bottom) << "the strips start below the header";
    const int height = pane->header.bottom - pane->header.top;
    EXPECT_GE(height, lastHeight) << "a narrower mixer never has a lower header";
    lastHeight = height;
    if (width == kWidth) EXPECT_EQ(1u, tops.size());
    if (width == 110) {
      EXPECT_GT(tops.size(), 1u) << "the buttons took more than one row";
      EXPECT_EQ(0, pane->header.labelsShown);
    }
  }
  // A button of a lower row answers its click.
  RECT dim{};
  ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, CMD_MIXER_DIM, reinterpret_cast<LPARAM>(&dim)));
  const int32_t before = g_enginePrefs.dimMixerOutput;
  Click(bar, POINT{(dim.left + dim.right) / 2, (dim.top + dim.bottom) / 2});
  EXPECT_NE(before, g_enginePrefs.dimMixerOutput) << "the click reached Dim";
  SendMessageW(window, WM_COMMAND, CMD_MIXER_DIM, 0);
  Resize(kWidth);
  EXPECT_EQ(3, pane->header.labelsShown);
  for (const layout_check::Placed& b : layout_check::ToolbarButtons(bar, window, "header"))
    EXPECT_EQ(b.rect.top, layout_check::ToolbarButtons(bar, window, "header").front().rect.top) << "one row again";
}

}  // namespace
}  // namespace mixer_test
