// The video output row's FX button in tavro.exe, with View > Video Bus Track
// on: a right click on it opens the output chain's own menu (Bypass All,
// Enable All, Remove All, then the plug-in chooser), not the row's menu of
// envelopes and fade colours. Up from none chosen, Enter takes the last
// item: the plug-in chooser of the Video Output FX opens; Escape cancels it
// and the project stays unmodified. A right click on the row's name box
// still opens the row's menu, whose last item is the fade colours' submenu:
// Up and Enter there open that submenu, and no chooser.
// The button tells the chain: with the test plug-ins' invert dropped on the
// Video Preview's picture (it goes on the output chain) its glyph shows
// marked; the menu's Bypass All greys it (the bypassed effects' colour, not
// the empty chain's look) and Edit > Undo marks it again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "shell/tests/journeys/harness/journeypackages.h"

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "kernel/vocabulary/commandids.h"
#include "video/edits/videofxedits.h"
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

constexpr uint32_t kVideoBusFxMarkedInk = 0x006EC8;  // the glyph of a chain with a plug-in at work

// The strip's pixels inside the button.
std::vector<uint32_t> ButtonPixels(const Picture& picture, const RECT& r) {
  std::vector<uint32_t> inside;
  for (int y = r.top; y < r.bottom && y < picture.height; ++y)
    for (int x = r.left; x < r.right && x < picture.width; ++x)
      inside.push_back(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
  return inside;
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(VideoBusFxMenuJourney, TheFxButtonsRightClickOffersTheOutputChainsMenuAndItsChooser) {
  const StoreSnapshot kept;
  StoreNumber(kVideoBusFxRowShown, 1);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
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

TEST(VideoBusFxMenuJourney, TheFxButtonTellsTheOutputChainAndItsBypassAllIsAnUndoStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring plugIns = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
  ASSERT_TRUE(FileExists(plugIns + L"\\invert.ofx"));
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugIns.c_str());
  const StoreSnapshot kept;
  StoreNumber(kVideoBusFxRowShown, 1);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  const bool started = program.Start(L"\"" + MediaFolder() + L"ramp.png\"");
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kVideoBusFxStripClass);
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(output, nullptr);
  RECT fx{kVideoBusFxButtonItem, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &fx); }), program)
      << "no FX button on the video output row";
  auto button = [&](std::vector<uint32_t>* pixels) {
    Picture picture;
    if (!AskWindowPicture(program, strip, &picture)) return false;
    *pixels = ButtonPixels(picture, fx);
    return !pixels->empty();
  };
  auto marked = [](const std::vector<uint32_t>& pixels) {
    return std::count(pixels.begin(), pixels.end(), kVideoBusFxMarkedInk) > 0;
  };
  std::vector<uint32_t> empty;
  ASSERT_STEP(button(&empty), program);
  EXPECT_FALSE(marked(empty)) << "the button of an empty chain shows marked";

  IDataObject* invert = EffectDrag(L"{Plume:net.tavro.test.invert}", L"Invert", kVideoFxKindEffect);
  ASSERT_NE(invert, nullptr);
  RECT client{};
  GetClientRect(output, &client);
  EXPECT_EQ(program.DropData(output, Middle(client), invert), S_OK) << program.Failure();
  invert->Release();
  std::vector<uint32_t> shown;
  ASSERT_STEP(program.WaitUntil([&] { return button(&shown) && marked(shown); }), program)
      << "the button does not show the output chain's plug-in";

  // Bypass All: the first item of the button's menu.
  ASSERT_TRUE(OpenRightClickMenu(program, strip, Middle(fx)));
  TapKeys({VK_DOWN, VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return !InMenu(program) && button(&shown) && !marked(shown); }), program)
      << "Bypass All left the button marked";
  EXPECT_NE(shown, empty) << "a bypassed chain's button looks like an empty chain's";

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return button(&shown) && marked(shown); }), program)
      << "Undo did not take the bypass back";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
