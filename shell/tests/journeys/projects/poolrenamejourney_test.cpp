// A file renamed in the Project Media window of tavro.exe: the sound opened
// from the command line clicked in the thumbnail view, F2, a new name typed
// over the name the editor selects (the extension left out of it), Enter. The
// file and its peak file are renamed on disk with the sound untouched, and
// the window shows the new name.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

std::vector<char> PoolRenameBytes(const std::wstring& path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

bool PoolRenameExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(PoolRenameJourney, F2RenamesTheClickedFileOnDiskKeepingItsExtension) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolRename");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::vector<char> sound = PoolRenameBytes(tone);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the tone; " << program.Failure();
  // The peaks of the opened sound are written beside it before the rename.
  ASSERT_TRUE(program.WaitUntil([&] { return PoolRenameExists(work + L"tone.qzk"); })) << "no peak file";
  POINT at{};
  ASSERT_TRUE(ShownItemPoint(program, list, 0, &at)) << "the tone's label is not in the list's client area";
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }));
  program.PressKeys({VK_F2});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETEDITCONTROL, 0, 0) != 0; }))
      << "F2 opens no editor on the file's name";
  HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
  DWORD start = 0, end = 0;
  ASSERT_TRUE(program.WaitUntil([&] {
    const LRESULT selection = SendMessageW(edit, EM_GETSEL, 0, 0);
    start = LOWORD(selection);
    end = HIWORD(selection);
    return start == 0 && end == 4;
  })) << "the editor selects " << start << " to " << end << ", not the name without its extension";
  std::vector<INPUT> typed;
  for (wchar_t c : std::wstring(L"drone")) {
    typed.push_back(CharInput(c, false));
    typed.push_back(CharInput(c, true));
  }
  SendInput(static_cast<UINT>(typed.size()), typed.data(), sizeof(INPUT));
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return PoolRenameExists(work + L"drone.wav"); }))
      << "the name typed made no drone.wav; " << program.Failure();
  EXPECT_FALSE(PoolRenameExists(tone));
  EXPECT_TRUE(PoolRenameExists(work + L"drone.qzk")) << "the peak file stayed behind";
  EXPECT_EQ(PoolRenameBytes(work + L"drone.wav"), sound) << "the renamed file's sound changed";
  EXPECT_TRUE(program.WaitUntil([&] { return FindListItem(program, list, L"drone.wav") == 0; }))
      << "the window does not show the new name";
  program.AnswerBoxes(
      [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
