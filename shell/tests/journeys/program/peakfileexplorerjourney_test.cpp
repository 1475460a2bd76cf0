// The peak file a sound's opening builds shows in the Explorer at once, in
// tavro.exe: a copy of the tone in a folder of its own, Alt+1 and that folder
// typed into the Explorer's path box, the Views menu's All Files chosen (the
// filtered list shows no peak files), then the tone opened by File > Open. The tone opens, its peaks are built beside it in the background, and
// the Explorer (with "Explorer Auto Refresh" at its default) lists the new
// peak file without F5 (nothing else reads the folder again).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kPeakExplorerRefreshMetric[] = L"11397";  // "Explorer Auto Refresh"

// The list's row of the file, shown with its extension or without it (as the
// shell's setting for known types asks), or -1.
int PeakExplorerRowOf(RunningProgram& program, HWND list, const std::wstring& stem, const std::wstring& extension) {
  const int whole = FindListItem(program, list, stem + extension);
  return whole >= 0 ? whole : FindListItem(program, list, stem);
}

int PeakExplorerRows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

bool PeakExplorerExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(PeakFileExplorerJourney, ThePeakFileOfASoundOpenedFromTheExplorerIsListedAtOnce) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot putBack;
  const KeyTreeSnapshot kept(L"");  // the open dialog's recent folders too
  DeleteStored(kPeakExplorerRefreshMetric);
  const std::wstring work = WorkFolder(L"PeakFileExplorer");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  DeleteFileW((work + L"tone.qzk").c_str());
  // A file only the All Files view lists.
  HANDLE other = CreateFileW((work + L"takes.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  CloseHandle(other);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND list = ExploreTypedFolder(program, work);
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
  // Views > All Files, as its menu item sends it to the Explorer.
  PostMessageW(program.FindChild(kQzExplorerClass), WM_COMMAND, kExpCmdToggleAllFiles, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return PeakExplorerRowOf(program, list, L"takes", L".dat") >= 0; }))
      << "All Files does not list every file of the folder; " << program.Failure();
  // The tone is listed; its peaks are not there yet.
  int toneRow = -1;
  ASSERT_TRUE(program.WaitUntil([&] { return (toneRow = PeakExplorerRowOf(program, list, L"tone", L".wav")) >= 0; }))
      << "the Explorer does not list the tone; " << program.Failure();
  const int rowsBefore = PeakExplorerRows(list);
  ASSERT_FALSE(PeakExplorerExists(work + L"tone.qzk"));

  // File > Open of the tone.
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, tone));
  program.AllowBoxes(false);
  ASSERT_TRUE(program.WaitUntil([&] { return PeakExplorerExists(work + L"tone.qzk"); }))
      << "the opened tone got no peak file; " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return PeakExplorerRows(list) == rowsBefore + 1; }))
      << "the Explorer did not read the folder again when the peaks were written (rows " << PeakExplorerRows(list)
      << ", before " << rowsBefore << "); " << program.Failure();
  if (FindListItem(program, list, L"tone.wav") >= 0)  // extensions shown: the new row is the peak file's
    EXPECT_GE(FindListItem(program, list, L"tone.qzk"), 0) << "the new row is not the peak file";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
