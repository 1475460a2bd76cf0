// The FX button of a video event on the timeline, right-clicked: the menu of
// the event's own chain hangs from the button. The test plug-ins' invert is
// dropped on the ramp's event (the Video Preview shows the ramp inverted);
// the menu's Bypass All shows the plain ramp and Edit > Undo the inverted one
// again; its Remove All takes the effect off as one step, which Undo brings
// back. The picture checked is the engine's frame the preview shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEventFxMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kEventFxMenuSlack = 4;          // pixels between the button's corner and the menu's
constexpr double kInvertedBelowDb = 15.0;     // the inverted ramp against the plain one
constexpr int kBodyLeftOfButton = 12;         // a point of the event's body, left of its FX button


TEST(EventFxMenuJourney, TheVideoEventsFxButtonMenuBypassesAndRemovesItsEffectsAsSteps) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch frame;
  ASSERT_STEP(frame.Keep(program), program);

  HWND strip = program.FindChild(kEventFxMenuStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the first event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};

  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(strip, POINT{button.left - kBodyLeftOfButton, centre.y}, invert), S_OK)
      << program.Failure();
  invert->Release();

  auto shows = [&](bool inverted) { return frame.Shows(program, inverted, kInvertedBelowDb); };
  ASSERT_STEP(shows(true), program) << "the invert dropped on the event did not invert the picture";

  // The button's menu: it hangs from the button's lower-left corner, wherever
  // in the button the click was; `keys` choose its item.
  auto choose = [&](const std::vector<WORD>& keys) {
    POINT corner{button.left, button.bottom};
    ClientToScreen(strip, &corner);
    ASSERT_TRUE(OpenRightClickMenu(program, strip, centre)) << "on the event's FX button";
    RECT placed{};
    GetWindowRect(FindWindowW(L"#32768", nullptr), &placed);
    EXPECT_LE(std::abs(placed.left - corner.x), kEventFxMenuSlack) << "the chain's menu hangs from the button";
    EXPECT_LE(std::abs(placed.top - corner.y), kEventFxMenuSlack);
    TapKeys(keys);
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);
  };

  ASSERT_NO_FATAL_FAILURE(choose({VK_DOWN, VK_RETURN}));  // Bypass All
  ASSERT_STEP(shows(false), program) << "Bypass All left the picture inverted";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(shows(true), program) << "Undo did not take the bypass back";

  ASSERT_NO_FATAL_FAILURE(choose({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));  // Remove All
  ASSERT_STEP(shows(false), program) << "Remove All left the picture inverted";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(shows(true), program) << "Undo did not bring the removed effect back";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
