// Options > Preferences from the frame: the command opens the real sheet on
// its first page, owned by the frame; a switch clicked and OK makes it live,
// Cancel leaves the block as it was.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <memory>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/vocabulary/commandids.h"
#include "prefs/pages/prefsids.h"
#include "prefs/prefsheet.h"
#include "shell/tests/framefixture.h"
#include "ui/tests/dialogdriver.h"

namespace {

class PreferencesCommandTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved = std::make_unique<AppPrefs>(g_appPrefs);
    previous = PreferencesDialog_Install(PrefsSheet_Dialog());
  }
  void TearDown() override {
    PreferencesDialog_Install(previous);
    g_appPrefs = *saved;
    FrameTest::TearDown();
  }
  // Clicks the check box of the General page's first row.
  static void ClickFirstSwitch(HWND sheet) {
    HWND list = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_PREFS_LIST);
    RECT r{};
    ListView_GetItemRect(list, 0, &r, LVIR_BOUNDS);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2));
  }

  std::unique_ptr<AppPrefs> saved;
  IPreferencesDialog* previous = nullptr;
};

TEST_F(PreferencesCommandTest, OkMakesTheClickedSwitchLiveAndCancelDoesNot) {
  const int32_t was = g_appPrefs.startup.openPreviousProject;
  HWND owner = nullptr;
  {
    DialogDriver driver({[&](HWND sheet) { owner = GetWindow(sheet, GW_OWNER); ClickFirstSwitch(sheet); },
                         [](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); }});
    EXPECT_EQ(Send(CMD_OPTIONS_PREFERENCES).state, COMMAND_ENABLED);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(owner, frame);
  EXPECT_EQ(g_appPrefs.startup.openPreviousProject, was);
  {
    DialogDriver driver({[](HWND sheet) { ClickFirstSwitch(sheet); },
                         [](HWND sheet) { DialogDriver::Click(sheet, IDOK); }});
    const CommandOutcome outcome = Send(CMD_OPTIONS_PREFERENCES);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
  }
  EXPECT_EQ(g_appPrefs.startup.openPreviousProject, was ? 0 : 1);
  EXPECT_EQ(PrefsSheet_OpenSheet(), nullptr);
}

}  // namespace
