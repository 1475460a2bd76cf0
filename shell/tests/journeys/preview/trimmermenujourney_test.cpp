// The Trimmer's context menu: a WAV file dropped on the Trimmer and the
// strip right-clicked gives the menu, whose Media Properties opens the
// media's properties sheet naming the file; cancelled, the file stays in
// the Trimmer. Its Auto-Save Markers switch is the General page's "save
// trimmer regions and markers with the media file" (on for a new user):
// picked from the same menu it goes off, and is stored off for the next start.
// Its Trimmer on External Monitor, while the Trimmer's monitor shows beside
// the Video Preview, asks for a device at the Preferences' Preview device
// page (none is installed here), and the Trimmer's toolbar button stays off.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kMediaPageFileName = 1550;  // the media page's file name
constexpr int kPrefsPreviewDeviceList = 1639;  // the Preferences' Preview device page: its device list
constexpr int kTrimmerToolbar = 1263;
constexpr UINT kTrimmerExternalMonitor = 32790;  // the toolbar button and the menu item
constexpr wchar_t kAutoSaveMarkersValue[] = L"10315";

struct AutoSaveForgotten {
  AutoSaveForgotten() { DeleteStored(kAutoSaveMarkersValue); }
  ~AutoSaveForgotten() { DeleteStored(kAutoSaveMarkersValue); }
};

// The strip's menu, right-clicked in the middle of its rows, then the item's key.
bool PickFromMenu(RunningProgram& program, HWND strip, WORD key) {
  RECT r{};
  GetClientRect(strip, &r);
  const POINT at{r.right / 2, r.bottom / 2};
  if (!program.WaitUntil([&] {
        if (PopupMenuUp()) return true;
        program.RightClick(strip, at);
        return program.WaitUntil(PopupMenuUp, 3000);
      }))
    return false;
  TapKeys({key});
  return true;
}

TEST(TrimmerMenuJourney, MediaPropertiesOfTheStripsMenuShowsTheFilesSheet) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerMenu"), L"tone.wav", &strip));

  auto sheetOpen = std::make_unique<SheetOpen>(program);
  ASSERT_STEP(PickFromMenu(program, strip, 'R'), program) << "no menu on the Trimmer's strip";  // Media P&roperties...
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (sheet = FindPropertiesSheet(program)) != nullptr; }), program)
      << "Media Properties opened no properties sheet";
  HWND name = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    name = FindControl(sheet, kMediaPageFileName);
    return name && WindowText(name).find(L"tone") != std::wstring::npos;
  }),
              program)
      << "the sheet does not name the Trimmer's file: \"" << (name ? "" : "(no name box)") << "\"";
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindPropertiesSheet(program) == nullptr; }), program)
      << "the sheet stayed after Cancel";
  sheetOpen.reset();
  HWND pane = program.FindChild(kTrimmerPaneClass);
  EXPECT_GT(SendMessageW(GetDlgItem(pane, kTrimmerHistoryCombo), CB_GETCURSEL, 0, 0), 0)
      << "the file left the Trimmer";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerMenuJourney, AutoSaveMarkersPickedOffFromTheMenuIsStoredOffForTheNextStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const AutoSaveForgotten forgotten;
  {
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerMenuAutoSave"), L"tone.wav", &strip));
    ASSERT_STEP(PickFromMenu(program, strip, 'A'), program) << "no menu on the Trimmer's strip";  // &Auto-Save Markers
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the menu stayed up";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kAutoSaveMarkersValue), 0) << "Auto-Save Markers picked off from the menu was not kept";
}

TEST(TrimmerMenuJourney, ExternalMonitorFromTheStripsMenuAsksForADeviceAndStaysOff) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerMenuExternal"), L"tone.wav", &strip));
  HWND toolbar = GetDlgItem(program.FindChild(kTrimmerPaneClass), kTrimmerToolbar);
  ASSERT_NE(toolbar, nullptr) << "the Trimmer's toolbar";
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONENABLED, kTrimmerExternalMonitor, 0) != 0; }),
              program)
      << "the external monitor is not offered: the Trimmer's monitor does not show beside the Video Preview";

  program.AllowBoxes(true);
  ASSERT_STEP(PickFromMenu(program, strip, 'X'), program) << "no menu on the Trimmer's strip";  // E&xternal Monitor
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.FindOwnWindow(L"Preferences");
                HWND page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
                return page && GetDlgItem(page, kPrefsPreviewDeviceList);
              }),
              program)
      << "the menu's external monitor opened no Preferences on the Preview device page";
  program.ClickBoxButton(sheet, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(SendMessageW(toolbar, TB_ISBUTTONCHECKED, kTrimmerExternalMonitor, 0), 0)
      << "the toolbar says a monitor shows the Trimmer's video when no device does";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
