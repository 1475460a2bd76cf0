// File > New as a user gives it (Ctrl+N) on a project with a track: the New
// Project sheet opens; its Cancel leaves the project open as it was, and its
// OK replaces it with an empty project that carries what the sheet was given
// (the Summary page's title), checked in what the program saves.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFileNewSheetTitle[] = L"New Project";
constexpr int kFileNewSummaryTab = 3;
constexpr int kFileNewSummaryTitle = 1322;  // the Summary page's title edit


// Ctrl+N given to the frame; the New Project sheet once it shows a page.
HWND FileNewSheet(RunningProgram& program) {
  program.PressKeys({VK_CONTROL, 'N'});
  HWND sheet = nullptr;
  program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kFileNewSheetTitle);
    return sheet && SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
  });
  return sheet;
}

// The open project as the program saves it under `name` in `work`.
ProjectSeen FileNewSaved(RunningProgram& program, const std::wstring& work, const wchar_t* name) {
  const std::wstring path = work + name;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return {};
  return ReadProject(path);
}

TEST(FileNewJourney, TheSheetsCancelKeepsTheProjectAndItsOkStartsAnEmptyOneWithWhatItWasGiven) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"file new");
  const std::wstring made = work + L"with a track.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), made));
  const ProjectSeen before = ReadProject(made);
  ASSERT_TRUE(SUCCEEDED(before.opened));
  ASSERT_GE(before.trackCount, 1);

  RunningProgram program;
  ASSERT_STEP(program.Start(Quoted(made)), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  SheetOpen sheets(program);

  // Cancel: nothing changes.
  HWND sheet = FileNewSheet(program);
  ASSERT_NE(sheet, nullptr) << "Ctrl+N opened no New Project sheet; " << program.Failure();
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  const ProjectSeen kept = FileNewSaved(program, work, L"kept.tav");
  ASSERT_TRUE(SUCCEEDED(kept.opened)) << program.Failure();
  EXPECT_EQ(kept.trackCount, before.trackCount) << "the cancelled sheet replaced the project";
  EXPECT_EQ(kept.events.size(), before.events.size());

  // OK with a title typed on the Summary page: an empty project of that title.
  sheet = FileNewSheet(program);
  ASSERT_NE(sheet, nullptr) << "Ctrl+N opened no New Project sheet; " << program.Failure();
  ASSERT_TRUE(ClickTab(program, sheet, kFileNewSummaryTab));
  HWND page = ShownPageWith(sheet, kFileNewSummaryTitle);
  ASSERT_NE(page, nullptr) << "no Summary page with a title";
  HWND title = GetDlgItem(page, kFileNewSummaryTitle);
  RECT r{};
  GetClientRect(title, &r);
  program.Click(title, {r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == title; }), program);
  TypeOverField(L"Fresh start");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(title) == L"Fresh start"; }), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  const ProjectSeen fresh = FileNewSaved(program, work, L"fresh.tav");
  ASSERT_TRUE(SUCCEEDED(fresh.opened)) << program.Failure();
  EXPECT_EQ(fresh.trackCount, 0);
  EXPECT_TRUE(fresh.events.empty());
  EXPECT_EQ(fresh.title, L"Fresh start");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
