// The video output row's FX button in tavro.exe, with View > Video Bus Track
// on: a right click on it opens the output chain's own menu (Bypass All,
// Enable All, Remove All, then the plug-in chooser), not the row's menu of
// envelopes and fade colours. Up from none chosen, Enter takes the last
// item: the plug-in chooser of the Video Output FX opens; Escape cancels it
// and the project stays unmodified. A right click on the row's name box
// still opens the row's menu, whose last item is the fade colours' submenu:
// Up and Enter there open that submenu, and no chooser.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kVideoBusFxStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kVideoBusFxRowShown[] = L"10704";  // View > Video Bus Track
constexpr wchar_t kVideoBusFxChooserTitle[] = L"Plug-In Chooser - Video Output FX";
constexpr LONG kVideoBusFxNameItem = 0;    // the bus rows' item: the video output row's name box
constexpr LONG kVideoBusFxButtonItem = 3;  // the bus rows' item: the video output row's FX button

// The popup menus on the screen: a submenu opened adds one.
int ShownMenus() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM data) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring(name) == L"#32768") ++*reinterpret_cast<int*>(data);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(VideoBusFxMenuJourney, TheFxButtonsRightClickOffersTheOutputChainsMenuAndItsChooser) {
  const StoreSnapshot kept;
  StoreNumber(kVideoBusFxRowShown, 1);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kVideoBusFxStripClass);
  ASSERT_NE(strip, nullptr);
  RECT fx{kVideoBusFxButtonItem, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &fx); }), program)
      << "no FX button on the video output row";

  ASSERT_TRUE(OpenRightClickMenu(program, strip, Middle(fx)));
  TapKeys({VK_UP, VK_RETURN});
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kVideoBusFxChooserTitle)) != nullptr; }),
              program)
      << "the FX button's menu opened no chooser of the output chain";
  SetForegroundWindow(chooser);
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program) << "Escape did not cancel the chooser";

  // The row's own menu elsewhere on the row: its last item is a submenu.
  RECT name{kVideoBusFxNameItem, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &name));
  ASSERT_TRUE(OpenRightClickMenu(program, strip, Middle(name)));
  TapKeys({VK_UP, VK_RETURN});
  ASSERT_STEP(program.WaitUntil([] { return ShownMenus() == 2; }), program)
      << "the row's menu did not open its fade colours' submenu as its last item";
  EXPECT_EQ(program.FindOwnWindow(kVideoBusFxChooserTitle), nullptr) << "the row's menu took the FX button's items";
  TapKeys({VK_ESCAPE, VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !InMenu(program); }), program) << "the row's menu stayed open";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
