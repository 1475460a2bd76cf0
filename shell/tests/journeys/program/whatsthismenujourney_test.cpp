// What's This (Shift+F1) on the frame's menus as a user meets it: an item of
// the main menu (clicked, or chosen with the keys) or of the window's system
// menu (with the keys), chosen while the help mode is on, names its help topic
// in the status bar (there is no help viewer) instead of being carried out; a key other than Escape does
// nothing, and Escape leaves the mode, after which the same item is carried
// out again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/helpmode.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace whats_this_menu_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The help mode holds the mouse for the frame until a menu opens.
// A click at the middle of a screen rectangle, as the mouse gives it to the frame.
void ClickOnScreen(RunningProgram& program, const RECT& r) {
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(program.Frame(), &at);
  program.Click(program.Frame(), at);
}

struct PopupSearch {
  DWORD process;
  HWND popup = nullptr;
};

BOOL CALLBACK FindPopup(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<PopupSearch*>(data);
  wchar_t name[16] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  GetClassNameW(window, name, 16);
  if (owner == search->process && IsWindowVisible(window) && lstrcmpW(name, L"#32768") == 0) search->popup = window;
  return search->popup == nullptr;
}

// The program's menu window that is shown, or null.
HWND ShownMenuPopup(RunningProgram& program) {
  PopupSearch search{GetProcessId(program.Process())};
  EnumWindows(&FindPopup, reinterpret_cast<LPARAM>(&search));
  return search.popup;
}

// Where the first item of a shown menu window lies on the screen: its top row.
RECT FirstItemOnScreen(HWND popup) {
  RECT r{};
  GetWindowRect(popup, &r);
  r.bottom = r.top + GetSystemMetrics(SM_CYMENU);
  return r;
}

// Where the File menu's title lies on the screen: the first item of the
// menu bar, above the client area.
POINT FileMenuOnScreen(RunningProgram& program) {
  POINT origin{0, 0};
  ClientToScreen(program.Frame(), &origin);
  return POINT{origin.x + GetSystemMetrics(SM_CXMENUSIZE) / 2, origin.y - GetSystemMetrics(SM_CYMENU) / 2};
}

// An item chosen with the keys: the chord that opens its menu, then its letter.
struct KeyItemCase {
  const char* item;
  std::vector<WORD> opening;
  WORD letter;
  const wchar_t* topic;
};

const KeyItemCase kKeyItemCases[] = {
    {"File > Save As", {VK_MENU, 'F'}, 'A', L"Help topic 1350"},
    {"File > Close", {VK_MENU, 'F'}, 'C', L"Help topic 1250"},
    {"system menu > Minimize", {VK_MENU, VK_SPACE}, 'N', L"Help topic 1053"},
    {"system menu > Close", {VK_MENU, VK_SPACE}, 'C', L"Help topic 1055"},
};

TEST(WhatsThisMenuJourney, AMenuItemChosenInTheHelpModeNamesItsTopicInsteadOfBeingCarriedOut) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  const BOOL zoomed = IsZoomed(program.Frame());
  SetForegroundWindow(program.Frame());
  const int windowsBefore = VisibleTopLevelWindows(program);
  const auto helpModeOn = [&] {
    program.PressKeys({VK_SHIFT, VK_F1});
    return program.WaitUntil([&] { return HelpModeCaptured(program); });
  };
  // The item was not carried out: no dialog or box, the frame neither minimised nor closed.
  const auto nothingCarriedOut = [&](const wchar_t* topic) {
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
        << "the status bar shows \"" << Narrow(WindowText(bar)) << "\", not \"" << Narrow(topic) << "\"";
    EXPECT_TRUE(program.WaitUntil([&] { return !InMenu(program); })) << "the menu stayed open";
    EXPECT_FALSE(HelpModeCaptured(program)) << "the help mode goes on after the item";
    EXPECT_TRUE(IsWindow(program.Frame()));
    EXPECT_FALSE(IsIconic(program.Frame()));
    EXPECT_EQ(IsZoomed(program.Frame()), zoomed);
    EXPECT_EQ(VisibleTopLevelWindows(program), windowsBefore);
    EXPECT_EQ(program.OpenBox(), nullptr);
  };

  {
    SCOPED_TRACE("File > New, clicked");
    ASSERT_STEP(helpModeOn(), program) << "What's This did not start";
    const POINT file = FileMenuOnScreen(program);
    ClickOnScreen(program, RECT{file.x, file.y, file.x + 1, file.y + 1});
    HWND popup = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (popup = ShownMenuPopup(program)) != nullptr; }), program)
        << "the menu did not open";
    ClickOnScreen(program, FirstItemOnScreen(popup));
    nothingCarriedOut(L"Help topic 1100");
  }
  // The pointer rests in the client area, as a user's does while typing: a
  // menu follows the pointer when it lies over the menu bar.
  RECT client{};
  GetClientRect(program.Frame(), &client);
  const POINT middle{client.right / 2, client.bottom / 2};
  for (const KeyItemCase& c : kKeyItemCases) {
    SCOPED_TRACE(c.item);
    ASSERT_STEP(helpModeOn(), program) << "What's This did not start";
    program.MoveMouse(program.Frame(), middle);
    program.PressKeys(c.opening);
    ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the menu did not open";
    program.PressKeys({c.letter});
    nothingCarriedOut(c.topic);
  }

  // Another key does nothing; Escape leaves the mode, and the item is carried out again.
  ASSERT_STEP(helpModeOn(), program);
  program.PressKeys({'A'});
  EXPECT_TRUE(HelpModeCaptured(program)) << "a key other than Escape ends the help mode";
  program.PressKeys({VK_ESCAPE});
  EXPECT_TRUE(program.WaitUntil([&] { return !HelpModeCaptured(program); })) << "Escape does not end the help mode";
  program.PressKeys({VK_MENU, VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program);
  program.PressKeys({'N'});
  EXPECT_TRUE(program.WaitUntil([&] { return IsIconic(program.Frame()) != FALSE; }))
      << "Minimize is not carried out after the help mode";
  ShowWindow(program.Frame(), SW_RESTORE);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsIconic(program.Frame()); }));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace whats_this_menu_journey
}  // namespace journey
