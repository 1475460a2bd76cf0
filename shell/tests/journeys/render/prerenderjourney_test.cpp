// Prerendered video as a user makes and throws it away: Shift+M (Tools >
// Selectively Prerender Video) renders the project into a file the saved
// project lists as a prerendered segment; the segment's right-click menu on
// the marker bar's strip, its Delete item by its mnemonic, takes the segment
// out of the project and its files off the disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/prerenderkeys.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPrerenderJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMenuClass[] = L"#32768";
// The prerendered strip runs along the top of the marker bar, at the
// strip's top.
constexpr int kSegmentStripY = 4;
constexpr int kScanStepPixels = 6;
constexpr DWORD kPrerenderJourneyMenuWaitMs = 3000;
// The segment's menu has four items and a separator; the bar's own menu
// and the bars' other menus hold more.
constexpr int kSegmentMenuMostItems = 5;


bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HWND OpenMenu() {
  HWND menu = FindWindowW(kMenuClass, nullptr);
  return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// The project as Ctrl+S saves it now.
ProjectSeen PrerenderJourneySaveAndRead(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  EXPECT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  return project;
}

// Right-clicks along the strip from the left until the menu that opens is
// the segment's (judged by its height against one item's); the menu stays open.
bool OpenSegmentMenu(RunningProgram& program, HWND strip) {
  RECT client{};
  GetClientRect(strip, &client);
  const int itemHeight = GetSystemMetrics(SM_CYMENU);
  for (int x = kScanStepPixels; x < client.right * 3 / 4; x += kScanStepPixels) {
    SetForegroundWindow(program.Frame());  // the menu takes the keys of the window in front
    program.RightClick(strip, POINT{x, kSegmentStripY});
    HWND menu = nullptr;
    if (!program.WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, kPrerenderJourneyMenuWaitMs)) continue;
    RECT placed{};
    GetWindowRect(menu, &placed);
    if (placed.bottom - placed.top < itemHeight * kSegmentMenuMostItems) return true;
    program.PressKeysHere({VK_ESCAPE});
    program.WaitUntil([] { return OpenMenu() == nullptr; }, kPrerenderJourneyMenuWaitMs);
  }
  return false;
}

TEST(PrerenderJourney, TheSegmentsDeleteTakesItOutOfTheProjectAndItsFilesOffTheDisk) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"Prerender");
  const std::wstring camera = work + L"camera.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), camera.c_str(), FALSE));
  const std::wstring saved = work + L"prerender.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(camera), saved));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kPrerenderJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});  // the view starts at the project's start

  ASSERT_NO_FATAL_FAILURE(PrerenderWholeProjectByKey(program));

  ProjectSeen rendered;
  ASSERT_TRUE(program.WaitUntil([&] {
    rendered = PrerenderJourneySaveAndRead(program, saved);
    return !rendered.prerenderedFiles.empty();
  })) << "the saved project lists no prerendered segment";
  ASSERT_EQ(rendered.prerenderedFiles.size(), 1u);
  const std::wstring file = rendered.prerenderedFiles[0];
  ASSERT_TRUE(Exists(file)) << Narrow(file);

  // The segment's menu on the strip, and its Delete.
  ASSERT_STEP(OpenSegmentMenu(program, strip), program) << "no right click on the strip opened the segment's menu";
  program.PressKeysHere({'D'});
  ASSERT_TRUE(program.WaitUntil([] { return OpenMenu() == nullptr; }, kPrerenderJourneyMenuWaitMs)) << "the menu took no Delete";
  EXPECT_TRUE(program.WaitUntil([&] { return !Exists(file); })) << "the segment's file is still there: " << Narrow(file)
      << "; box: " << Narrow(program.BoxText(program.OpenBox())) << "; " << program.Failure();
  EXPECT_FALSE(Exists(file + L".qzk"));
  EXPECT_FALSE(Exists(file + L".qzl"));
  const ProjectSeen deleted = PrerenderJourneySaveAndRead(program, saved);
  EXPECT_TRUE(deleted.prerenderedFiles.empty()) << "the saved project still lists the segment";
  EXPECT_EQ(deleted.CountEvents(QZTRACK_VIDEO, camera), 1) << "the timeline keeps its event";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
