// Keys the user bound in the Explorer's own list reach the Explorer while it
// has the focus: with a key map file binding Open in Audio Editor to
// Ctrl+Shift+F12 in the Explorer's list (the Global list's Dim), the user
// shows a folder in the Explorer (Alt+1), clicks a sound and types the key:
// the audio editor the preferences name (the system's text editor here,
// whose window names the file it opened) comes up on the sound.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace {

constexpr char kExplorerKeysMap[] =
    "[QzKeyMap]\r\nName=Journey Explorer Keys\r\n[Explorer]\r\nTools.Audio.OpenInAudioEditor=Ctrl+Shift+F12\r\n";
constexpr wchar_t kExplorerKeysSoundEditor[] = L"11191";
constexpr wchar_t kExplorerKeysSoundEditorDirect[] = L"11192";
constexpr wchar_t kExplorerKeysReleaseMedia[] = L"10401";  // no question before an editor starts
constexpr wchar_t kExplorerKeysEditor[] = L"C:\\windows\\notepad.exe";

TEST(ExplorerOwnKeysJourney, AKeyBoundInTheExplorersListOpensTheSelectedSoundInTheAudioEditor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NE(GetFileAttributesW(kExplorerKeysEditor), INVALID_FILE_ATTRIBUTES) << "no text editor here";
  const StoreSnapshot putBack;
  StoreText(kExplorerKeysSoundEditor, kExplorerKeysEditor);
  StoreNumber(kExplorerKeysSoundEditorDirect, 0);
  StoreNumber(kExplorerKeysReleaseMedia, 1);
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kExplorerKeysMap));
  const std::wstring work = WorkFolder(L"ExplorerOwnKeys");
  const std::wstring shown = work + L"files\\";
  CreateDirectoryW(shown.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (shown + L"keyed voice.wav").c_str(), FALSE));
  // The program runs a project of a take, not the last one it had open.
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (work + L"take.wav").c_str(), FALSE));
  const std::wstring edit = work + L"edit.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + work + L"take.wav\"", edit));

  RunningProgram program;
  std::wstring asked;
  program.AnswerBoxes([&](const std::wstring& text) {
    asked += text + L"\n";
    return IDOK;
  });
  ASSERT_TRUE(program.Start(L"\"" + edit + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = ExploreTypedFolder(program, shown.substr(0, shown.size() - 1));
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] {
    const int item = FindListItem(program, list, L"keyed voice.wav");
    return item >= 0 && ListItemCentre(program, list, item, &at);
  })) << "the Explorer does not list the sound; "
      << program.Failure();
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == list; }))
      << "the Explorer's list did not take the focus; " << program.Failure();

  program.PressKeysHere({VK_CONTROL, VK_SHIFT, VK_F12});
  const DWORD pid = GetProcessId(program.Process());
  HWND editor = nullptr;
  EXPECT_TRUE(
      program.WaitUntil([&] { return (editor = OtherProgramWindowTitled(pid, L"keyed voice.wav")) != nullptr; }))
      << "the key opened no editor on the sound; " << program.Failure();
  if (editor) {
    PostMessageW(editor, WM_CLOSE, 0, 0);
    program.WaitUntil([&] { return !IsWindow(editor); }, 10000);
  }
  EXPECT_EQ(asked, L"") << "boxes: " << Narrow(asked);
  program.AnswerBoxes(nullptr);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
