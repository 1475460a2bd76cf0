// A stored sound device that is gone: the settings name a driver model by a
// kind the machine has and a name none of its models bears, with a playback
// port of that device as the master's. The program starts as a user meets
// it, with no box, on the default model: the Audio device page shows the
// first model it lists (the default) with the first of its ports, and once
// the program is closed the store holds the default model with no name and
// the first port, so that the next start does not look for the device again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

// Its own namespace: the journeys are built in unity batches.
namespace journey {
namespace driver_model_fallback_journey {
namespace {

constexpr int kDriverModelBox = 1516;  // the Audio device page's driver model list
constexpr wchar_t kModelMetric[] = L"10480", kModelNameMetric[] = L"10481";
constexpr wchar_t kMasterPortMetric[] = L"10524";
constexpr DWORD kStoredKind = 1;        // a kind of model the machine offers
constexpr DWORD kStoredMasterPort = 3;  // the gone device's fourth port
constexpr wchar_t kGoneModel[] = L"Sound card taken out";

constexpr long kNotStored = -1;  // StoredNumber's answer for a value the key does not hold
bool AtTheDefault(long stored) { return stored == 0 || stored == kNotStored; }

TEST(DriverModelFallbackJourney, AStoredDeviceThatIsGoneGivesWayToTheDefaultAndIsForgotten) {
  StoreSnapshot snapshot;
  StoreNumber(kModelMetric, kStoredKind);
  StoreText(kModelNameMetric, kGoneModel);
  StoreNumber(kMasterPortMetric, kStoredMasterPort);
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kDriverModelBox, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio device page; " << program.Failure();
    HWND models = GetDlgItem(page, kDriverModelBox);
    ASSERT_GT(SendMessageW(models, CB_GETCOUNT, 0, 0), 0) << "the page lists no driver model";
    EXPECT_EQ(SendMessageW(models, CB_GETCURSEL, 0, 0), 0)
        << "the page shows \"" << Narrow(ComboItem(models, int(SendMessageW(models, CB_GETCURSEL, 0, 0))))
        << "\", not the default model it lists first";
    for (const std::wstring& item : ComboItems(models))
      EXPECT_EQ(item.find(kGoneModel), std::wstring::npos) << "the gone device is offered";
    ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // A preference at its default may be kept as that value or not at all.
  EXPECT_TRUE(AtTheDefault(StoredNumber(kModelMetric))) << "the gone device's model is still stored";
  EXPECT_EQ(StoredText(kModelNameMetric), L"") << "the gone device's name is still stored";
  EXPECT_TRUE(AtTheDefault(StoredNumber(kMasterPortMetric))) << "the gone device's port is still the master's";
}

}  // namespace
}  // namespace driver_model_fallback_journey
}  // namespace journey
