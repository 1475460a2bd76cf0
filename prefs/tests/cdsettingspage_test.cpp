// The CD Settings page as a user works it: each check box clicked with the
// mouse, then OK or Cancel; the all-defaults button, which also forgets the
// remembered recorder and its write speed.
#include <gtest/gtest.h>

#include <prsht.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/prefsids.h"
#include "prefs/prefsheet.h"
#include "prefs/validate/appprefsvalidate.h"
#include "ui/tests/dialogdriver.h"

namespace {

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

struct NoBox final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return IDOK; }
};

class CdSettingsPageTest : public testing::Test {
 protected:
  void SetUp() override {
    live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    AppPrefs_Validate(live.get());
    previous = QzErrorHandler_InstallBox(&box);
  }
  void TearDown() override { QzErrorHandler_InstallBox(previous); }
  void Open(std::vector<DialogDriver::Step> steps) {
    DialogDriver driver(std::move(steps));
    PrefsSheet_Show(nullptr, live.get(), kPrefsPageCdSettings);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp()) << "the sheet stayed open";
  }
  std::unique_ptr<AppPrefs> live;
  NoBox box;
  IQzErrorBox* previous = nullptr;
};

// A click on each box turns its switch over at OK; Cancel keeps them all.
TEST_F(CdSettingsPageTest, EachBoxTurnsItsSwitchOverAtOkAndCancelKeepsThem) {
  struct Case {
    int control;
    int32_t AppDiscPrefs::*field;
    int32_t initial;
  };
  const Case cases[] = {
      {IDC_CDSET_STRICT_RED_BOOK, &AppDiscPrefs::strictRedBook, 1},
      {IDC_CDSET_WIDE_SCSI, &AppDiscPrefs::wideScsiDevices, 0},
      {IDC_CDSET_NO_DRIVE_DATABASE, &AppDiscPrefs::noDriveDatabase, 0},
      {IDC_CDSET_SPTI_REDIRECTION, &AppDiscPrefs::sptiRedirection, 0},
      {IDC_CDSET_LEGACY_DRIVERS, &AppDiscPrefs::legacyDiscDrivers, 1},
  };
  for (const int button : {IDOK, IDCANCEL}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "control " << c.control << (button == IDOK ? " OK" : " Cancel"));
      live->disc = AppDiscPrefs{};
      ASSERT_EQ(live->disc.*c.field, c.initial);
      bool hidden = false;
      Open({
          [&](HWND sheet) {
            hidden = !IsWindowVisible(GetDlgItem(CurrentPage(sheet), IDC_CDSET_AUTOCOMPLETE));
            DialogDriver::Click(CurrentPage(sheet), c.control);
          },
          [&](HWND sheet) { DialogDriver::Click(sheet, button); },
      });
      EXPECT_TRUE(hidden) << "the path completion box is not on the page";
      EXPECT_EQ(live->disc.*c.field, button == IDOK ? 1 - c.initial : c.initial);
    }
  }
}

// All to defaults: the switches, the remembered recorder and its speed, the
// extraction's read speed and mode; not what other pages edit (the Editing
// page's CD gap) nor the extraction's drive and switches.
TEST_F(CdSettingsPageTest, DefaultAllForgetsTheRecorderAndItsSpeed) {
  live->disc.trackGapFrames = 300;
  live->disc.extractNoFileDialog = 1;
  live->disc.extractWriteRegions = 1;
  live->disc.cdDatabaseTestSubmit = 1;
  wcscpy(live->disc.extractDevice, L"C:\\reader");
  live->disc.extractSpeed = 4;
  live->disc.extractReadMode = 1;
  live->disc.strictRedBook = 0;
  live->disc.legacyDiscDrivers = 0;
  live->disc.pathAutoComplete = 1;
  wcscpy(live->disc.recorderProduct, L"Image Recorder");
  wcscpy(live->disc.recorderDevice, L"C:\\recorder");
  live->disc.recorderAddress[0] = 2;
  live->makeMovie.cdWriteSpeed = 8;
  Open({
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_CDSET_DEFAULTS); },
      [&](HWND sheet) {
        EXPECT_EQ(IsDlgButtonChecked(CurrentPage(sheet), IDC_CDSET_STRICT_RED_BOOK), BST_CHECKED);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(live->disc.strictRedBook, 1);
  EXPECT_EQ(live->disc.legacyDiscDrivers, 1);
  EXPECT_EQ(live->disc.pathAutoComplete, 0);
  EXPECT_EQ(std::wstring(live->disc.recorderProduct), L"");
  EXPECT_EQ(std::wstring(live->disc.recorderDevice), L"");
  EXPECT_EQ(live->disc.recorderAddress[0], -1);
  EXPECT_EQ(live->makeMovie.cdWriteSpeed, 0);
  EXPECT_EQ(live->disc.extractSpeed, 65535);
  EXPECT_EQ(live->disc.extractReadMode, 3);
  EXPECT_EQ(live->disc.trackGapFrames, 300) << "the Editing page's gap is not this page's";
  EXPECT_EQ(live->disc.extractNoFileDialog, 1);
  EXPECT_EQ(live->disc.extractWriteRegions, 1);
  EXPECT_EQ(live->disc.cdDatabaseTestSubmit, 1);
  EXPECT_EQ(std::wstring(live->disc.extractDevice), L"C:\\reader");
}

}  // namespace
