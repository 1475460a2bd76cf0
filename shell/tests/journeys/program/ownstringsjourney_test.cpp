// Texts of tavro.exe that once lost their place to another text under the
// same string id, as the user reads them in the running program: the folder
// dialog of File > Properties' Audio page asks for the recorded-files folder
// (cancelled, the page keeps its folder); the Project Media window's details
// grid names its Tape Name column; its Remove and Delete Files question
// offers its "for the rest" check box (cancelled, the media stay).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolwindow.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

constexpr int kOwnStringsRecordFolderEdit = 1317, kOwnStringsRecordFolderBrowse = 1183;
constexpr wchar_t kOwnStringsRecordFolderTitle[] = L"Choose the folder for recorded files";
constexpr int kOwnStringsHeaderChars = 128;


struct ShownTexts {
  DWORD process;
  HWND exclude;
  std::vector<std::wstring> texts;
  HWND holder;  // the top-level window that holds `wanted`
  const wchar_t* wanted;
};

BOOL CALLBACK OwnStringsChildText(HWND child, LPARAM lParam) {
  auto* shown = reinterpret_cast<ShownTexts*>(lParam);
  if (!IsWindowVisible(child)) return TRUE;
  const std::wstring text = WindowText(child);
  if (!text.empty()) shown->texts.push_back(text);
  if (text == shown->wanted) shown->holder = GetAncestor(child, GA_ROOT);
  return TRUE;
}

BOOL CALLBACK OwnStringsTopWindow(HWND window, LPARAM lParam) {
  auto* shown = reinterpret_cast<ShownTexts*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == shown->process && window != shown->exclude && IsWindowVisible(window))
    EnumChildWindows(window, &OwnStringsChildText, lParam);
  return TRUE;
}

// The program's shown window (other than `exclude`) with a child that reads
// `wanted`, or null; `*seen` gets every text of its windows looked at.
HWND WindowShowing(const RunningProgram& program, HWND exclude, const wchar_t* wanted, std::wstring* seen) {
  ShownTexts shown{GetProcessId(program.Process()), exclude, {}, nullptr, wanted};
  EnumWindows(&OwnStringsTopWindow, reinterpret_cast<LPARAM>(&shown));
  seen->clear();
  for (const std::wstring& text : shown.texts) *seen += text + L" | ";
  return shown.holder;
}

// The header text of the grid's column, read in the program's own memory.
std::wstring ColumnHeaderText(const RunningProgram& program, HWND grid, int column) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  if (!header) return L"";
  const SIZE_T bytes = sizeof(HDITEMW) + kOwnStringsHeaderChars * sizeof(wchar_t);
  auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return L"";
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(HDITEMW));
  item.cchTextMax = kOwnStringsHeaderChars;
  wchar_t text[kOwnStringsHeaderChars] = {};
  SIZE_T done = 0;
  if (WriteProcessMemory(program.Process(), remote, &item, sizeof(item), &done) &&
      SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(remote)))
    ReadProcessMemory(program.Process(), remote + sizeof(HDITEMW), text, sizeof(text) - sizeof(wchar_t), &done);
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return text;
}

TEST(OwnStringsJourney, TheAudioPagesBrowseAsksForTheRecordedFilesFolderAndItsCancelKeepsTheFolder) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND sheet = nullptr, page = nullptr;
  OpenProjectAudioPage(program, &sheet, &page);
  if (HasFatalFailure()) return;
  HWND folderEdit = GetDlgItem(page, kOwnStringsRecordFolderEdit);
  ASSERT_NE(folderEdit, nullptr);
  const std::wstring folder = WindowText(folderEdit);
  program.AllowBoxes(true);  // the sheet and the folder dialog are the windows waited for
  ClickButton(program, page, kOwnStringsRecordFolderBrowse);
  std::wstring seen;
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    return (chooser = WindowShowing(program, sheet, kOwnStringsRecordFolderTitle, &seen)) != nullptr;
  })) << "the folder dialog shows: " << Narrow(seen);
  SetForegroundWindow(chooser);
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == chooser; }));
  TapKeys({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << "Esc closes the folder dialog";
  EXPECT_EQ(WindowText(folderEdit), folder) << "a cancelled browse changes no folder";
  program.AllowBoxes(false);
  ASSERT_TRUE(CloseSheet(program, sheet, IDCANCEL)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(OwnStringsJourney, TheMediaGridNamesItsTapeNameColumnAndRemoveAndDeleteOffersItsForAllCheckBox) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"OwnStrings");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  // The details view the user chooses is kept; the journeys after this one
  // meet the store they knew.
  const StoreSnapshot kept;
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(tone))) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the tone; " << program.Failure();
  HWND pool = PoolWindowOf(list);
  ASSERT_NE(pool, nullptr);
  if ((GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT) {
    PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdViewDetails, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] {
      list = PoolList(program);
      return list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT && ListView_GetItemCount(list) == 1;
    })) << "the media menu's View > Details shows the grid; " << program.Failure();
  }
  EXPECT_EQ(ColumnHeaderText(program, list, kColTapeName), L"Tape Name");
  EXPECT_EQ(ColumnHeaderText(program, list, kColName), L"Name");

  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); })) << program.Failure();
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }))
      << program.Failure();
  std::wstring asked;
  program.AnswerBoxes([&](const std::wstring& text) {
    asked += text + L"\n";
    return text.find(L"Remove this media") == std::wstring::npos ? 0 : IDCANCEL;
  });
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdRemoveAndDeleteFiles, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !asked.empty() && !program.OpenBox(); })) << program.Failure();
  program.AnswerBoxes(nullptr);
  EXPECT_NE(asked.find(L"Do the same for the rest"), std::wstring::npos) << Narrow(asked);
  EXPECT_EQ(asked.find(L"already exists"), std::wstring::npos) << Narrow(asked);
  EXPECT_NE(asked.find(L"tone.wav"), std::wstring::npos) << Narrow(asked);
  EXPECT_EQ(ListView_GetItemCount(list), 1) << "Cancel keeps the media";
  EXPECT_NE(GetFileAttributesW(tone.c_str()), INVALID_FILE_ATTRIBUTES) << "and its file";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") == std::wstring::npos ? 0 : IDNO; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
