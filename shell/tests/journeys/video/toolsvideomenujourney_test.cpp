// Tools > Video from the keyboard on a project of two stills: with both
// events selected, Media FX is grayed (its key runs nothing: no chooser
// comes); with the ramp's event alone selected, Media FX asks the Plug-In
// Chooser for the media's empty chain and Video Event FX for the event's. The test
// plug-ins' invert chosen there inverts the picture the preview shows, and
// Edit > Undo gives the plain ramp back, for each chain.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include <commctrl.h>

#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolsVideoStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kToolsVideoBodyLeftOfButton = 12;  // a point of the event's body, left of its FX button
constexpr wchar_t kToolsVideoInvertName[] = L"Invert";  // the test plug-ins' invert, as the chooser lists it
constexpr double kToolsVideoInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr DWORD kToolsVideoNoWindowMs = 2000;       // how long a grayed item is watched for a window
constexpr int kToolsVideoEscapes = 4;               // enough to leave the bar's menus
constexpr DWORD kToolsVideoMenuOpensMs = 2000;      // from Alt+T to the Tools menu on screen


struct ToolsVideoMenuCount {
  DWORD process;
  int open;
};

BOOL CALLBACK ToolsVideoCountMenu(HWND window, LPARAM param) {
  auto* count = reinterpret_cast<ToolsVideoMenuCount*>(param);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == count->process && lstrcmpW(name, L"#32768") == 0 && IsWindowVisible(window)) ++count->open;
  return TRUE;
}

// The program's popup menus on screen.
int ToolsVideoOpenMenus(const RunningProgram& program) {
  ToolsVideoMenuCount count{GetProcessId(program.Process()), 0};
  EnumWindows(&ToolsVideoCountMenu, reinterpret_cast<LPARAM>(&count));
  return count.open;
}

// Alt+T (again when the first was lost), I (Tools > Video), then the item's key.
void ChooseToolsVideo(RunningProgram& program, WORD item) {
  ASSERT_STEP(program.WaitUntil([&] {
    program.PressKeys({VK_MENU, 'T'});
    return program.WaitUntil([&] { return ToolsVideoOpenMenus(program) == 1; }, kToolsVideoMenuOpensMs);
  }),
              program)
      << "Alt+T opened no Tools menu";
  program.PressKeysHere({'I'});
  ASSERT_STEP(program.WaitUntil([&] { return ToolsVideoOpenMenus(program) == 2; }), program)
      << "I opened no Video submenu";
  program.PressKeysHere({item});
}

void LeaveMenus(RunningProgram& program) {
  for (int i = 0; i < kToolsVideoEscapes && PopupMenuUp(); ++i) program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);
}

TEST(ToolsVideoMenuJourney, MediaFxAndVideoEventFxOpenTheirChainsForTheSelectedVideoEventOnly) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const KeyTreeSnapshot keptPlugInTree(kStoredPlugInTreeKey);
  keptPlugInTree.Clear();  // the invert listed under this start's label, from the top folder
  RunningProgram program;
  {
    // The test plug-ins named to this start only: cleared on every way out.
    const TestOfxPlugIns plugIns;
    ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
    ASSERT_TRUE(program.Start(Quoted(MediaFolder() + L"ramp.png") + L" " +
                              Quoted(MediaFolder() + L"bars75.png")))
        << program.Failure();
  }
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  CursorFrameWatch frame;
  ASSERT_STEP(frame.Keep(program), program);
  auto shows = [&](bool inverted) { return frame.Shows(program, inverted, kToolsVideoInvertedBelowDb); };

  // Both stills selected: the items are grayed, their keys run nothing (the
  // command alone would take the first selected event).
  program.PressKeys({VK_CONTROL, 'A'});  // Select All
  ASSERT_NO_FATAL_FAILURE(ChooseToolsVideo(program, 'A'));
  EXPECT_FALSE(program.WaitUntil([&] { return FindPlugInChooser(program) != nullptr; }, kToolsVideoNoWindowMs))
      << "Media FX asked for a plug-in with two events selected";
  ASSERT_NO_FATAL_FAILURE(LeaveMenus(program));

  // The ramp's event alone: a click on its body, left of its FX button.
  HWND strip = program.FindChild(kToolsVideoStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the first event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  program.Click(strip, POINT{button.left - kToolsVideoBodyLeftOfButton, (button.top + button.bottom) / 2});
  struct Case {
    WORD key;
    const wchar_t* title;  // the chain the chooser's title names
  };
  const Case cases[] = {{'A', L"Media FX"}, {'X', L"Video Event FX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title, c.title + lstrlenW(c.title)));
    program.AllowBoxes(true);  // the chooser is a dialog of the program's
    ASSERT_NO_FATAL_FAILURE(ChooseToolsVideo(program, c.key));
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the item did not run";
    HWND chooser = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (chooser = FindPlugInChooser(program)) != nullptr; }), program)
        << "no chooser for the empty chain";
    wchar_t title[200] = {};
    GetWindowTextW(chooser, title, 200);
    EXPECT_NE(std::wstring(title).find(c.title), std::wstring::npos) << testing::PrintToString(std::wstring(title));
    ASSERT_TRUE(AddFromPlugInChooser(program, chooser, kToolsVideoInvertName));
    program.AllowBoxes(false);
    ASSERT_STEP(shows(true), program) << "the invert dropped in the window did not invert the picture";
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
    ASSERT_STEP(shows(false), program) << "Undo left the picture inverted";
  }

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
