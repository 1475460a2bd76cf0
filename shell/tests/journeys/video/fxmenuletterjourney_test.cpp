// The FX button of a video event on the timeline, right-clicked, and its
// menu's items reached by their letters, as a user who keeps to the keys:
// the test plug-ins' invert is dropped on the ramp's event (the Video
// Preview shows the ramp inverted); B (Bypass All) shows the plain ramp,
// E (Enable All) the inverted one again, and R (Remove All) takes the effect
// off (the plain ramp once more), which Edit > Undo brings back. The picture
// checked is the engine's frame the preview shows.
#include <gtest/gtest.h>

#include <windows.h>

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
namespace fx_menu_letter_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFxLetterStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr double kFxLetterInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr int kFxLetterBodyLeftOfButton = 12;      // a point of the event's body, left of its FX button

TEST(FxMenuLetterJourney, TheFxButtonsMenuItemsAreReachedByTheirLetters) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << Narrow(plugIns.Folder());
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"ramp.png\"")) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch frame;
  ASSERT_STEP(frame.Keep(program), program);

  HWND strip = program.FindChild(kFxLetterStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the first event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};

  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(program.DropData(strip, POINT{button.left - kFxLetterBodyLeftOfButton, centre.y}, invert), S_OK)
      << program.Failure();
  invert->Release();

  auto shows = [&](bool inverted) { return frame.Shows(program, inverted, kFxLetterInvertedBelowDb); };
  ASSERT_STEP(shows(true), program) << "the invert dropped on the event did not invert the picture";

  // A right click on the button opens its menu; the letter alone chooses.
  auto choose = [&](WORD letter) {
    ASSERT_TRUE(OpenRightClickMenu(program, strip, centre)) << "on the event's FX button";
    TapKeys({letter});
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program)
        << "the letter " << char(letter) << " chose no item: the menu stayed open";
  };

  ASSERT_NO_FATAL_FAILURE(choose('B'));
  ASSERT_STEP(shows(false), program) << "B (Bypass All) left the picture inverted";
  ASSERT_NO_FATAL_FAILURE(choose('E'));
  ASSERT_STEP(shows(true), program) << "E (Enable All) did not invert the picture again";
  ASSERT_NO_FATAL_FAILURE(choose('R'));
  ASSERT_STEP(shows(false), program) << "R (Remove All) left the picture inverted";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(shows(true), program) << "Undo did not bring the removed effect back";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace fx_menu_letter_journey
}  // namespace journey
