// The two window layouts the program ships, as a user reaches them with the
// keys: View > Window Layouts > Audio Mixing (Alt+V, L, M) docks the
// Explorer, the Trimmer and the Mixer in a taller dock area and closes the
// Video Preview; Color Correction (Alt+V, L, C) docks Video FX, the Video
// Preview and the Video Scopes side by side, left to right, and closes the
// Trimmer and the Mixer. The arrangement is there again after a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace standard_layouts_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";

bool IsClass(HWND window, const wchar_t* className) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpiW(name, className) == 0;
}

// The tool window of the title, shown or a hidden tab; null when it is closed.
HWND ToolWindow(const RunningProgram& program, const wchar_t* title) {
  return FindProgramWindowWhere(program, [title](HWND w) { return IsClass(w, kToolWindowClass) && WindowText(w) == title; });
}

bool IsDocked(HWND window) {
  for (HWND up = GetAncestor(window, GA_PARENT); up; up = GetAncestor(up, GA_PARENT)) {
    if (IsClass(up, kDockAreaClass)) return true;
  }
  return false;
}

bool ShownDocked(const RunningProgram& program, const wchar_t* title) {
  HWND w = ToolWindow(program, title);
  return w && IsWindowVisible(w) && IsDocked(w);
}

LONG LeftOnScreen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.left;
}

LONG DockAreaHeight(const RunningProgram& program) {
  HWND area = FindProgramWindow(program, kDockAreaClass);
  RECT r{};
  if (area) GetWindowRect(area, &r);
  return r.bottom - r.top;
}

// The layout of the access key in View > Window Layouts, chosen with the keys.
void ChooseLayout(RunningProgram& program, WORD letter) {
  SetForegroundWindow(program.Frame());
  RECT client{};
  GetClientRect(program.Frame(), &client);
  program.MoveMouse(program.Frame(), POINT{client.right / 2, client.bottom / 2});
  program.PressKeys({VK_MENU, 'V'});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the View menu did not open";
  program.PressKeys({'L'});
  program.PressKeys({letter});
  ASSERT_STEP(program.WaitUntil([&] { return !InMenu(program); }), program) << "the layout's item did not run";
}

struct Expected {
  std::vector<const wchar_t*> docked;  // shown and docked, left to right
  std::vector<const wchar_t*> closed;
};

bool Matches(const RunningProgram& program, const Expected& expected) {
  LONG previous = LONG_MIN;
  for (const wchar_t* title : expected.docked) {
    if (!ShownDocked(program, title)) return false;
    const LONG left = LeftOnScreen(ToolWindow(program, title));
    if (left <= previous) return false;
    previous = left;
  }
  for (const wchar_t* title : expected.closed) {
    if (ToolWindow(program, title)) return false;
  }
  return true;
}

std::string Describe(const RunningProgram& program, const Expected& expected) {
  std::string text;
  for (const auto* list : {&expected.docked, &expected.closed}) {
    for (const wchar_t* title : *list) {
      HWND w = ToolWindow(program, title);
      text += Narrow(title) + (w ? (IsWindowVisible(w) ? (IsDocked(w) ? " docked at " + std::to_string(LeftOnScreen(w))
                                                                     : " floating")
                                                     : " hidden")
                                 : " closed") +
              "; ";
    }
  }
  return text;
}

const Expected kAudioMixing{{L"Explorer", L"Trimmer", L"Mixer"}, {L"Video Preview", L"Video Scopes"}};
const Expected kColorCorrection{{L"Video FX", L"Video Preview", L"Video Scopes"}, {L"Trimmer", L"Mixer"}};

TEST(StandardLayoutsJourney, AudioMixingAndColorCorrectionArrangeTheWindowsAndStayAfterARestart) {
  const StoreSnapshot store;  // the layouts' arrangement is kept at the exit
  {
    RunningProgram program;
    ASSERT_STEP(program.Start(L"") && program.WaitForStatus(L"Init Complete") && program.WaitForStatus(L"Idle"), program);
    ASSERT_TRUE(ShownDocked(program, L"Video Preview")) << "the default layout shows the Video Preview";
    const LONG defaultHeight = DockAreaHeight(program);

    ChooseLayout(program, 'M');
    EXPECT_TRUE(program.WaitUntil([&] { return Matches(program, kAudioMixing); }))
        << "Audio Mixing: " << Describe(program, kAudioMixing);
    HWND media = ToolWindow(program, L"Project Media");
    EXPECT_TRUE(media && !IsWindowVisible(media)) << "Project Media is the tab behind the Explorer";
    std::printf("dock area %ld pixels high in the default layout, %ld in Audio Mixing\n", defaultHeight,
                DockAreaHeight(program));
    EXPECT_GT(DockAreaHeight(program), defaultHeight) << "Audio Mixing gives the mixer a taller dock area";

    ChooseLayout(program, 'C');
    EXPECT_TRUE(program.WaitUntil([&] { return Matches(program, kColorCorrection); }))
        << "Color Correction: " << Describe(program, kColorCorrection);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_STEP(again.Start(L"") && again.WaitForStatus(L"Idle"), again);
  EXPECT_TRUE(again.WaitUntil([&] { return Matches(again, kColorCorrection); }))
      << "after a restart: " << Describe(again, kColorCorrection);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace standard_layouts_journey
}  // namespace journey
