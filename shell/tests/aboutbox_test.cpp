// Help > About from the frame: the box over the frame on its program page,
// its tabs clicked with the mouse show the component report and the drives
// page, OK closes it.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/frame/aboutdialog.h"
#include "shell/tests/framefixture.h"
#include "ui/tests/dialogdriver.h"

namespace {

std::wstring TextOf(HWND window) {
  wchar_t text[8192] = {};
  GetWindowTextW(window, text, 8192);
  return text;
}

void ClickTab(HWND dialog, int index) {
  HWND tabs = GetDlgItem(dialog, IDC_ABOUT_TABS);
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(tabs, WM_LBUTTONUP, 0, at);
}

// Which page's text shows.
int ShownPage(HWND dialog) {
  int shown = -1;
  for (int page = 0; page < kAboutPageCount; ++page) {
    if (IsWindowVisible(GetDlgItem(dialog, AboutBox_PageTextId(page)))) {
      if (shown != -1) return -2;  // two at once
      shown = page;
    }
  }
  return shown;
}

// The real box, not the fixture's answer.
class AboutBoxTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    fixtureAnswers = AboutBox_InstallAnswers(nullptr);
  }
  void TearDown() override {
    AboutBox_InstallAnswers(fixtureAnswers);
    FrameTest::TearDown();
  }
  IAboutBoxAnswers* fixtureAnswers = nullptr;
};

TEST_F(AboutBoxTest, TheBoxShowsItsPagesByTheirTabsAndOkClosesIt) {
  HWND owner = nullptr;
  std::wstring program, report, drives;
  int first = -1, second = -1, third = -1;
  {
    DialogDriver driver({[&](HWND box) {
                           owner = GetWindow(box, GW_OWNER);
                           first = ShownPage(box);
                           program = TextOf(GetDlgItem(box, IDC_ABOUT_PROGRAM));
                           ClickTab(box, 1);
                         },
                         [&](HWND box) {
                           second = ShownPage(box);
                           report = TextOf(GetDlgItem(box, IDC_ABOUT_REPORT));
                           ClickTab(box, 2);
                         },
                         [&](HWND box) {
                           third = ShownPage(box);
                           drives = TextOf(GetDlgItem(box, IDC_ABOUT_DRIVES));
                           DialogDriver::Click(box, IDOK);
                         }});
    const CommandOutcome outcome = Send(CMD_HELP_ABOUT);
    EXPECT_EQ(outcome.state, COMMAND_ENABLED);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
  }
  EXPECT_EQ(owner, frame);
  EXPECT_EQ(first, 0);
  EXPECT_NE(program.find(L"Tavro Raz"), std::wstring::npos);
  EXPECT_EQ(second, 1);
  EXPECT_NE(report.find(L"File I/O Plug-Ins"), std::wstring::npos) << "the component report";
  EXPECT_NE(report.find(L"tests"), std::wstring::npos) << "the program's path";
  EXPECT_EQ(third, 2);
  EXPECT_FALSE(drives.empty());
}

}  // namespace
