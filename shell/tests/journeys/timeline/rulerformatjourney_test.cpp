// The main timeline ruler's format through a restart of tavro.exe: the ruler
// right-clicked gives its menu, whose Samples makes the ruler count samples;
// the program closed keeps the format (metric 10013), and started again it
// gives a new project that format, as the project saved from that run shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRulerFormat[] = L"10013";
// "Open the last project at start-up" and the last project: an earlier
// journey's project would bring its own format.
constexpr wchar_t kRulerFormatOpenLastProject[] = L"10004";
constexpr wchar_t kRulerFormatLastProject[] = L"10006";
constexpr wchar_t kRulerFormatTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kSamplesFormat = 0;    // the menu's "&Samples"
constexpr int kFirstRunFormat = 3;   // time and frames

struct RulerFormatFirstRun {
  RulerFormatFirstRun() {
    Forget();
    StoreNumber(kRulerFormatOpenLastProject, 0);
  }
  ~RulerFormatFirstRun() {
    Forget();
    DeleteStored(kRulerFormatOpenLastProject);
  }
  static void Forget() {
    DeleteStored(kRulerFormat);
    DeleteStored(kRulerFormatLastProject);
  }
};


// The format a new project of a fresh run takes, as the project saved from it holds.
int NewProjectsFormat(const std::wstring& saved) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_TRUE(program.Start(L"")) << program.Failure();
  EXPECT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  EXPECT_TRUE(SUCCEEDED(project.opened));
  return project.timeFormat;
}

TEST(RulerFormatJourney, TheFormatChosenOnTheRulerIsANewProjectsAfterARestart) {
  const RulerFormatFirstRun firstRun;
  const std::wstring work = WorkFolder(L"RulerFormat");
  ASSERT_EQ(NewProjectsFormat(work + L"before.tav"), kFirstRunFormat) << "a first run's new project";
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = program.FindChild(kRulerFormatTrackViewClass);
    ASSERT_NE(strip, nullptr);
    RECT ruler{};
    ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &ruler); }),
                program)
        << "the ruler gives no place to click";
    ASSERT_STEP(program.WaitUntil([&] {
      if (PopupMenuUp()) return true;
      program.RightClick(strip, POINT{ruler.left, ruler.top});
      return program.WaitUntil(PopupMenuUp, 3000);
    }),
                program)
        << "no menu on the ruler";
    TapKeys({'S'});  // &Samples
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the menu stayed up";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kRulerFormat), kSamplesFormat) << "the ruler's format was not kept";
  EXPECT_EQ(NewProjectsFormat(work + L"after.tav"), kSamplesFormat) << "the next run's new project";
}

}  // namespace
}  // namespace journey
