// The Explorer's refresh after the program writes a file, as the preference
// "Explorer Auto Refresh" (stored under 11397) asks, in tavro.exe: a tone
// opened, Alt+1 and the work folder typed into the Explorer's path box, then
// File > Render As a wave file into that folder. With the preference at its
// default the rendered file is listed at once; stored off, the list stays as
// it was until F5 reads the folder again (the file is there all the same).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRefreshJourneyMetric[] = L"11397";  // "Explorer Auto Refresh"
constexpr wchar_t kRefreshJourneyTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
constexpr DWORD kRefreshJourneyStaleMs = 2000;  // how long a list left as it was is watched

// The list's row of a file, shown with its extension or without it (as the
// shell's setting for known types asks), or -1.
int RefreshRowOf(RunningProgram& program, HWND list, const std::wstring& stem, const std::wstring& extension) {
  const int whole = FindListItem(program, list, stem + extension);
  return whole >= 0 ? whole : FindListItem(program, list, stem);
}

bool RefreshWriteText(const std::wstring& path, const char* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool written = WriteFile(file, text, static_cast<DWORD>(strlen(text)), &put, nullptr) != FALSE;
  CloseHandle(file);
  return written;
}

TEST(ExplorerRefreshJourney, ARenderedFileIsListedAtOnceOnlyWhileAutoRefreshIsOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot putBack;
  struct Case {
    const char* name;
    long stored;  // -1: not stored (the default, on)
    const wchar_t* stem;
    bool listedAtOnce;
  } const cases[] = {
      {"auto refresh at its default", -1, L"listed", true},
      {"auto refresh stored off", 0, L"stale", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(std::wstring(L"ExplorerRefresh_") + c.stem);
    ASSERT_TRUE(RefreshWriteText(work + L"notes.txt", "takes of the day"));
    if (c.stored < 0)
      DeleteStored(kRefreshJourneyMetric);
    else
      StoreNumber(kRefreshJourneyMetric, static_cast<DWORD>(c.stored));
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
    HWND list = ExploreTypedFolder(program, work);
    ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return RefreshRowOf(program, list, L"notes", L".txt") >= 0; }), program)
        << "the Explorer does not list the work folder";
    EXPECT_LT(RefreshRowOf(program, list, c.stem, L".wav"), 0);

    std::wstring out;
    HWND dialog = nullptr;
    ASSERT_EQ(StartRenderThroughTheDialog(program, L"Wave", kRefreshJourneyTemplate, work + c.stem + L".wav", &out,
                                          &dialog),
              "");
    ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
    ASSERT_NE(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "the render wrote no file";
    if (c.listedAtOnce) {
      EXPECT_TRUE(program.WaitUntil([&] { return RefreshRowOf(program, list, c.stem, L".wav") >= 0; }))
          << "the rendered file is not listed";
    } else {
      EXPECT_FALSE(program.WaitUntil([&] { return RefreshRowOf(program, list, c.stem, L".wav") >= 0; },
                                     kRefreshJourneyStaleMs))
          << "the list was read again with auto refresh off";
      POINT notes{};
      ASSERT_TRUE(ListItemCentre(program, list, RefreshRowOf(program, list, L"notes", L".txt"), &notes));
      program.Click(list, notes);
      program.PressKeys({VK_F5});
      EXPECT_TRUE(program.WaitUntil([&] { return RefreshRowOf(program, list, c.stem, L".wav") >= 0; }))
          << "F5 did not list the rendered file";
    }
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
