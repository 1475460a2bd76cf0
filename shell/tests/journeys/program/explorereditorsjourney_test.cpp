// The Explorer's image editor in tavro.exe: with an image editor set in the
// stored preferences (the system's text editor here, whose window names the
// file it opened), the user shows a folder in the Explorer (Alt+1),
// right-clicks a picture and chooses Open in Image Editor by its key: the
// editor comes up on the picture. A sound opens the same way in the audio
// editor the preferences name (Open in Audio Editor, whichever kind of
// editor it is: another program, the program's own editor or its light
// edition), and with none named the item says so in a box and starts
// nothing. Without the legacy path
// behaviour the item menu adds no media to an untitled project.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr wchar_t kEditorsJourneyImageEditor[] = L"11226";
constexpr wchar_t kEditorsJourneyReleaseMedia[] = L"10401";  // no question before an editor starts
constexpr wchar_t kEditorsJourneyEditor[] = L"C:\\windows\\notepad.exe";
constexpr wchar_t kEditorsJourneySoundEditor[] = L"11191";
constexpr wchar_t kEditorsJourneySoundEditorDirect[] = L"11192";
constexpr wchar_t kEditorsJourneyLegacyPaths[] = L"11110";
constexpr int kEditorsJourneyAddItem = 2;  // Add to Project Media List, below Open Project
constexpr DWORD kEditorsJourneyRefusedMs = 3000;
constexpr uint32_t kEditorsJourneySoundBytes = 4096;  // a tenth of a second of the fixture's samples

// The sound handed to the editor: the fixture's header and first samples,
// its sizes made to match. The editor here is a text editor, which names
// the file in its caption only once it has read all of it: the fixture's
// half megabyte of samples kept it reading for as long as the wait for its
// window allows on a loaded machine.
bool CopyShortSound(const std::wstring& from, const std::wstring& to) {
  const int64_t samples = WaveDataStart(from);
  if (samples < 12) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(samples) + kEditorsJourneySoundBytes);
  FILE* in = _wfopen(from.c_str(), L"rb");
  if (!in) return false;
  const size_t read = fread(bytes.data(), 1, bytes.size(), in);
  fclose(in);
  if (read != bytes.size()) return false;
  const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
  memcpy(bytes.data() + 4, &riffSize, 4);
  memcpy(bytes.data() + samples - 4, &kEditorsJourneySoundBytes, 4);
  FILE* out = _wfopen(to.c_str(), L"wb");
  if (!out) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return fclose(out) == 0 && written;
}

// The file right-clicked in the Explorer's list, its item menu open.
::testing::AssertionResult OpenExplorerItemMenu(RunningProgram& program, HWND list, const wchar_t* name) {
  POINT at{};
  if (!program.WaitUntil([&] {
        const int item = FindListItem(program, list, name);
        return item >= 0 && ListItemCentre(program, list, item, &at);
      }))
    return ::testing::AssertionFailure() << "the Explorer does not list the file; " << program.Failure();
  program.Click(list, at);
  program.RightClick(list, at);
  if (!program.WaitUntil([] { return MenuOpen(); }))
    return ::testing::AssertionFailure() << "no item menu; " << program.Failure();
  return ::testing::AssertionSuccess();
}

// The file right-clicked in the Explorer's list and the item chosen by its key.
::testing::AssertionResult ChooseOnExplorerItem(RunningProgram& program, HWND list, const wchar_t* name, WORD key) {
  const ::testing::AssertionResult open = OpenExplorerItemMenu(program, list, name);
  if (!open) return open;
  for (int tries = 0; tries < 4 && MenuOpen(); ++tries) {
    TapKeys({key});
    program.WaitUntil([] { return !MenuOpen(); }, 5000);
  }
  return ::testing::AssertionSuccess();
}

// The editor's window on the file, closed once seen.
::testing::AssertionResult EditorCameUpOn(RunningProgram& program, const std::wstring& name) {
  const DWORD pid = GetProcessId(program.Process());
  HWND editor = nullptr;
  if (!program.WaitUntil([&] { return (editor = OtherProgramWindowTitled(pid, name)) != nullptr; }))
    return ::testing::AssertionFailure() << "no editor window names " << testing::PrintToString(name) << "; "
                                         << program.Failure();
  PostMessageW(editor, WM_CLOSE, 0, 0);
  program.WaitUntil([&] { return !IsWindow(editor); }, 10000);
  return ::testing::AssertionSuccess();
}

TEST(ExplorerEditorsJourney, TheItemMenuOpensAPictureInTheImageEditor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NE(GetFileAttributesW(kEditorsJourneyEditor), INVALID_FILE_ATTRIBUTES) << "no text editor here";
  const StoreSnapshot putBack;
  StoreText(kEditorsJourneyImageEditor, kEditorsJourneyEditor);
  StoreNumber(kEditorsJourneyReleaseMedia, 1);
  const std::wstring work = WorkFolder(L"ExplorerEditors");
  const std::wstring shown = work + L"files\\";
  CreateDirectoryW(shown.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"ramp.png").c_str(), (shown + L"picture.png").c_str(), FALSE));
  // The program runs a project of a take, not the last one it had open.
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (work + L"take.wav").c_str(), FALSE));
  const std::wstring edit = work + L"edit.tav";
  MakeProjectOf(L"\"" + work + L"take.wav\"", edit);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + edit + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = ExploreTypedFolder(program, shown.substr(0, shown.size() - 1));
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
  ASSERT_TRUE(ChooseOnExplorerItem(program, list, L"picture.png", 'I'));
  EXPECT_TRUE(EditorCameUpOn(program, L"picture.png"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct AudioEditorCase {
  const char* name;
  const wchar_t* editor;  // the stored audio editor; empty: none named
  const wchar_t* box;     // the text of the box the item shows, or null for none
  const wchar_t* copyAs;  // the editor copied under this file name first (the name gives the editor's kind), or null
};

TEST(ExplorerEditorsJourney, TheItemMenuOpensASoundInTheAudioEditor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_NE(GetFileAttributesW(kEditorsJourneyEditor), INVALID_FILE_ATTRIBUTES) << "no text editor here";
  const AudioEditorCase cases[] = {
      {"an audio editor named", kEditorsJourneyEditor, nullptr, nullptr},
      {"no audio editor named", L"", L"No audio editor is chosen", nullptr},
      // The item names the program's own editor and its lighter edition
      // by their kinds, still reached by its key.
      {"the program's own audio editor", kEditorsJourneyEditor, nullptr, L"TONMELD32.EXE"},
      {"the own audio editor's light edition", kEditorsJourneyEditor, nullptr, L"TONMXP32.EXE"},
  };
  for (const AudioEditorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot putBack;
    const std::wstring work = WorkFolder(L"ExplorerAudioEditor");
    std::wstring editor = c.editor;
    if (c.copyAs) {
      editor = work + c.copyAs;
      ASSERT_TRUE(CopyFileW(c.editor, editor.c_str(), FALSE));
    }
    StoreText(kEditorsJourneySoundEditor, editor.c_str());
    StoreNumber(kEditorsJourneySoundEditorDirect, 0);
    StoreNumber(kEditorsJourneyReleaseMedia, 1);
    const std::wstring shown = work + L"files\\";
    CreateDirectoryW(shown.c_str(), nullptr);
    ASSERT_TRUE(CopyShortSound(MediaFolder() + L"sine1k.wav", shown + L"voice.wav"));
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (work + L"take.wav").c_str(), FALSE));
    const std::wstring edit = work + L"edit.tav";
    MakeProjectOf(L"\"" + work + L"take.wav\"", edit);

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
    ASSERT_TRUE(ChooseOnExplorerItem(program, list, L"voice.wav", 'U'));
    if (c.box) {
      EXPECT_TRUE(program.WaitUntil([&] { return asked.find(c.box) != std::wstring::npos; }))
          << "no box says so; asked: " << Narrow(asked) << "; " << program.Failure();
      EXPECT_EQ(OtherProgramWindowTitled(GetProcessId(program.Process()), L"voice.wav"), nullptr)
          << "an editor started";
    } else {
      EXPECT_TRUE(EditorCameUpOn(program, L"voice.wav"));
      EXPECT_EQ(asked, L"") << "boxes: " << Narrow(asked);
    }
    program.AnswerBoxes(nullptr);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The item menu's Add to Project Media List, reached with the arrow keys and
// Enter, with the legacy path behaviour off: a saved project takes the file,
// an untitled one does not (the item is greyed: the same keys add nothing).
TEST(ExplorerEditorsJourney, AnUntitledProjectTakesNoMediaFromTheItemMenuWithoutTheLegacyPaths) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const struct {
    const char* name;
    bool saved;
  } cases[] = {{"a saved project", true}, {"an untitled project", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot putBack;
    StoreNumber(kEditorsJourneyLegacyPaths, 0);
    const std::wstring work = WorkFolder(L"ExplorerAddRefused");
    const std::wstring shown = work + L"files\\";
    CreateDirectoryW(shown.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (shown + L"voice.wav").c_str(), FALSE));
    std::wstring arguments;
    if (c.saved) {
      ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), (work + L"take.wav").c_str(), FALSE));
      const std::wstring edit = work + L"edit.tav";
      MakeProjectOf(L"\"" + work + L"take.wav\"", edit);
      arguments = L"\"" + edit + L"\"";
    }
    RunningProgram program;
    ASSERT_TRUE(program.Start(arguments)) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND pool = nullptr;
    // The saved project's own take listed first: counted before it shows, the
    // added file would look like a second one.
    const int held = c.saved ? 1 : 0;
    ASSERT_TRUE(program.WaitUntil([&] { return (pool = PoolList(program)) != nullptr && ListView_GetItemCount(pool) >= held; }))
        << program.Failure();
    const int before = ListView_GetItemCount(pool);
    HWND list = ExploreTypedFolder(program, shown.substr(0, shown.size() - 1));
    ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
    ASSERT_TRUE(OpenExplorerItemMenu(program, list, L"voice.wav"));
    std::vector<WORD> keys(kEditorsJourneyAddItem, VK_DOWN);
    keys.push_back(VK_RETURN);
    TapKeys(keys);
    if (c.saved) {
      EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(pool) == before + 1; }))
          << "the saved project does not take the file: " << ListView_GetItemCount(pool) << " items; "
          << program.Failure();
    } else {
      // The same keys as for the saved project: nothing comes.
      EXPECT_FALSE(program.WaitUntil([&] { return ListView_GetItemCount(pool) != before; }, kEditorsJourneyRefusedMs))
          << "the untitled project took the file";
    }
    CloseMenus(program);
    program.AnswerBoxes(
        [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    program.AnswerBoxes(nullptr);
  }
}

}  // namespace
}  // namespace journey
