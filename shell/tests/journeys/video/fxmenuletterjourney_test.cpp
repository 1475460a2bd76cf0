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
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace fx_menu_letter_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFxLetterStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr double kFxLetterInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr int kFxLetterBodyLeftOfButton = 12;      // a point of the event's body, left of its FX button
constexpr DWORD kFxLetterMenuAgainMs = 3000;       // how long a right click waits for its menu before it is made again

// The engine's frame the preview shows at the cursor; empty until it shows one.
std::vector<uint32_t> FxLetterEngineFrame(RunningProgram& program, int* width, int* height) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return {};
  if (head.engineResult != S_OK || head.shownPosition != head.cursor || shown != engine) return {};
  *width = head.width;
  *height = head.height;
  return engine;
}

bool FxLetterMenuUp() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// The test plug-ins' folder, named to the program for the journey's length.
struct FxLetterPlugIns {
  FxLetterPlugIns() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~FxLetterPlugIns() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
};

TEST(FxMenuLetterJourney, TheFxButtonsMenuItemsAreReachedByTheirLetters) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FxLetterPlugIns plugIns;
  ASSERT_TRUE(FileExists(plugIns.folder + L"\\invert.ofx"));
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + MediaFolder() + L"ramp.png\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  int width = 0, height = 0;
  std::vector<uint32_t> plain;
  ASSERT_STEP(program.WaitUntil([&] { return !(plain = FxLetterEngineFrame(program, &width, &height)).empty(); }),
              program);
  const PictureCells plainCells = CellsOfPicture(plain, width, height);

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

  auto shows = [&](bool inverted) {
    return program.WaitUntil([&] {
      int w = 0, h = 0;
      const std::vector<uint32_t> now = FxLetterEngineFrame(program, &w, &h);
      if (now.empty()) return false;
      return inverted ? CellsPsnr(CellsOfPicture(now, w, h), plainCells) < kFxLetterInvertedBelowDb : now == plain;
    });
  };
  ASSERT_STEP(shows(true), program) << "the invert dropped on the event did not invert the picture";

  // A right click on the button opens its menu; the letter alone chooses.
  auto choose = [&](WORD letter) {
    POINT onScreen = centre;
    ClientToScreen(strip, &onScreen);
    SetForegroundWindow(program.Frame());
    ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(onScreen) == strip; }), program)
        << "another window lies over the event's FX button";
    ASSERT_STEP(program.WaitUntil([&] {
      if (FxLetterMenuUp()) return true;
      program.RightClick(strip, centre);
      return program.WaitUntil(FxLetterMenuUp, kFxLetterMenuAgainMs);
    }),
                program)
        << "no menu opened on the event's FX button";
    TapKeys({letter});
    ASSERT_STEP(program.WaitUntil([] { return !FxLetterMenuUp(); }), program)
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
