// The track-view strips' painting settings as a user changes them: "Minimum
// visible grid" and "Paint Trackview Direct" typed on the Preferences'
// Internal page are kept in the settings store, and the program started
// again (painting its strips straight into their windows) shows them there.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace stripsettings {
namespace {

constexpr wchar_t kStripPaintDirect[] = L"11408";    // "Paint Trackview Direct"
constexpr wchar_t kStripMinimumGrid[] = L"11409";    // "Minimum visible grid"
constexpr wchar_t kStripOpenLast[] = L"10004";
constexpr long kStripTypedGrid = 40;

struct StripRow {
  const wchar_t* filter;
  const wchar_t* name;
  const wchar_t* metric;
  const wchar_t* factory;
  long typed;
};
constexpr StripRow kStripRows[] = {
    {L"minimum visible grid", L"Minimum visible grid", kStripMinimumGrid, L"9", kStripTypedGrid},
    {L"paint trackview direct", L"Paint Trackview Direct", kStripPaintDirect, L"0", 1},
};

// The program started with no project and its Internal page shown: the page,
// or null (the failure reported).
HWND StripStartOnInternalPage(RunningProgram& program, HWND* sheet) {
  if (!program.StartIdle(L"")) return nullptr;
  return OpenInternalPage(program, sheet);
}

TEST(StripSettingsJourney, ThePaintingSettingsTypedOnTheInternalPageAreKeptAndShownAgain) {
  const StoreSnapshot snapshot;
  StoreNumber(kStripOpenLast, 0);
  for (const StripRow& row : kStripRows) StoreNumber(row.metric, _wtol(row.factory));
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StripStartOnInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    for (const StripRow& row : kStripRows)
      ASSERT_TRUE(InternalTypeRow(program, page, row.filter, row.name, row.factory, std::to_wstring(row.typed)))
          << program.Failure();
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  for (const StripRow& row : kStripRows) EXPECT_EQ(StoredNumber(row.metric), row.typed) << "not kept: " << row.metric;

  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StripStartOnInternalPage(again, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  for (const StripRow& row : kStripRows)
    EXPECT_GE(InternalChooseRow(again, page, row.filter, row.name, std::to_wstring(row.typed)), 0)
        << "the started program does not show the kept value of " << row.metric << ": " << again.Failure();
  ASSERT_TRUE(CloseSheet(again, sheet, IDCANCEL)) << again.Failure();
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace stripsettings
}  // namespace journey
