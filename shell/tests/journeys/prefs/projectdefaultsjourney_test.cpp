// The defaults new projects take, as a user changes them: "Record Path", a
// summary text, the resample quality and the LFE cutoff typed on the
// Preferences' Internal page are kept in the settings store, the program
// started again shows them there, and File > New gives the new project the
// kept summary title.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/newprojectsheet.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace projectdefaults {
namespace {

constexpr wchar_t kDefaultsOpenLast[] = L"10004";
constexpr wchar_t kDefaultsTitle[] = L"Kept Title";

struct DefaultsRow {
  const wchar_t* filter;
  const wchar_t* name;
  const wchar_t* metric;
  bool text;             // a text row, else a number
  const wchar_t* before;  // stored before the first start
  const wchar_t* typed;
};
constexpr DefaultsRow kDefaultsRows[] = {
    // Folders that exist: one that is gone is reset at the start and on the page.
    {L"record path", L"Record Path", L"11438", true, L"C:\\windows", L"C:\\windows\\temp"},
    {L"summary title", L"Default Summary Title", L"11441", true, L"Before", kDefaultsTitle},
    {L"resample quality", L"Default Resample Quality", L"11445", false, L"0", L"2"},
    {L"lfe cutoff", L"Default LFE Cutoff (Hz)", L"11447", false, L"0", L"120"},
};

std::wstring DefaultsStored(const DefaultsRow& row) {
  return row.text ? StoredText(row.metric) : std::to_wstring(StoredNumber(row.metric));
}

TEST(ProjectDefaultsJourney, DefaultsTypedOnTheInternalPageAreKeptShownAndTakenByANewProject) {
  const StoreSnapshot snapshot;
  StoreNumber(kDefaultsOpenLast, 0);
  for (const DefaultsRow& row : kDefaultsRows) {
    if (row.text) StoreText(row.metric, row.before);
    else StoreNumber(row.metric, _wtol(row.before));
  }
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    for (const DefaultsRow& row : kDefaultsRows)
      ASSERT_TRUE(InternalTypeRow(program, page, row.filter, row.name, row.before, row.typed)) << program.Failure();
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  for (const DefaultsRow& row : kDefaultsRows)
    EXPECT_EQ(DefaultsStored(row), row.typed) << "not kept: " << Narrow(row.metric);

  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnInternalPage(again, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  for (const DefaultsRow& row : kDefaultsRows)
    EXPECT_GE(InternalChooseRow(again, page, row.filter, row.name, row.typed), 0)
        << "the started program does not show the kept value of " << Narrow(row.metric) << ": " << again.Failure();
  ASSERT_TRUE(CloseSheet(again, sheet, IDCANCEL)) << again.Failure();

  // File > New, its sheet taken as it opens: the new project's title is the kept one.
  ASSERT_TRUE(NewProjectThroughSheet(again)) << "File > New: " << again.Failure();
  const std::wstring saved = WorkFolder(L"ProjectDefaultsJourney") + L"new project.tav";
  DeleteFileW(saved.c_str());
  ASSERT_TRUE(again.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << again.Failure();
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << again.Failure();
  EXPECT_EQ(seen.title, kDefaultsTitle) << "the new project does not take the kept summary title";
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace projectdefaults
}  // namespace journey
