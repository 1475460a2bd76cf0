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
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEventFxMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kEventFxMenuSlack = 4;          // pixels between the button's corner and the menu's
constexpr double kInvertedBelowDb = 15.0;     // the inverted ramp against the plain one
constexpr int kBodyLeftOfButton = 12;         // a point of the event's body, left of its FX button
constexpr DWORD kEventFxMenuAgainMs = 3000;   // how long a right click waits for its menu before it is made again

std::wstring EventFxMenuQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The engine's frame the preview shows at the cursor; empty until it shows one.
std::vector<uint32_t> EngineFrame(RunningProgram& program, int* width, int* height) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return {};
  if (head.engineResult != S_OK || head.shownPosition != head.cursor || shown != engine) return {};
  *width = head.width;
  *height = head.height;
  return engine;
}

bool EventFxMenuUp() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

struct EventFxMenuRamp {
  EventFxMenuRamp() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~EventFxMenuRamp() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
};

TEST(EventFxMenuJourney, TheVideoEventsFxButtonMenuBypassesAndRemovesItsEffectsAsSteps) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const EventFxMenuRamp ramp;
  ASSERT_TRUE(FileExists(ramp.folder + L"\\invert.ofx"));
  RunningProgram program;
  ASSERT_TRUE(program.Start(EventFxMenuQuoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  int width = 0, height = 0;
  std::vector<uint32_t> plain;
  ASSERT_STEP(program.WaitUntil([&] { return !(plain = EngineFrame(program, &width, &height)).empty(); }), program);
  const PictureCells plainCells = CellsOfPicture(plain, width, height);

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

  auto shows = [&](bool inverted) {
    return program.WaitUntil([&] {
      int w = 0, h = 0;
      const std::vector<uint32_t> now = EngineFrame(program, &w, &h);
      if (now.empty()) return false;
      return inverted ? CellsPsnr(CellsOfPicture(now, w, h), plainCells) < kInvertedBelowDb : now == plain;
    });
  };
  ASSERT_STEP(shows(true), program) << "the invert dropped on the event did not invert the picture";

  // The button's menu: it hangs from the button's lower-left corner, wherever
  // in the button the click was; `keys` choose its item.
  auto choose = [&](const std::vector<WORD>& keys) {
    POINT corner{button.left, button.bottom};
    ClientToScreen(strip, &corner);
    POINT onScreen = centre;
    ClientToScreen(strip, &onScreen);
    SetForegroundWindow(program.Frame());
    ASSERT_STEP(program.WaitUntil([&] { return WindowFromPoint(onScreen) == strip; }), program)
        << "another window lies over the event's FX button";
    ASSERT_STEP(program.WaitUntil([&] {
      if (EventFxMenuUp()) return true;
      program.RightClick(strip, centre);
      return program.WaitUntil(EventFxMenuUp, kEventFxMenuAgainMs);
    }),
                program)
        << "no menu opened on the event's FX button";
    RECT placed{};
    GetWindowRect(FindWindowW(L"#32768", nullptr), &placed);
    EXPECT_LE(std::abs(placed.left - corner.x), kEventFxMenuSlack) << "the chain's menu hangs from the button";
    EXPECT_LE(std::abs(placed.top - corner.y), kEventFxMenuSlack);
    TapKeys(keys);
    ASSERT_STEP(program.WaitUntil([] { return !EventFxMenuUp(); }), program);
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
