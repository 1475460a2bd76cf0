// Options > Customize Keyboard through tavro.exe, by the menu's keys: the
// keyboard dialog opens over the frame; dragged larger by its corner it keeps
// OK and Cancel at its bottom right and gives the command list the room (the
// usage list's columns share its width); the
// user filters the commands, picks Options.Preferences in the Global context,
// presses Ctrl+F2 in the shortcut box, adds it, saves the keys as a key map
// of its own and presses OK. Ctrl+F2 then opens the Preferences sheet, that
// map's file (not the default map's) holds the key when the program ends,
// and the next start, which reads the map it was left with, opens the sheet
// with Ctrl+F2 again.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

#define CUSTOMIZE_KEYS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The dialog's controls.
constexpr int kCustomizeKeysFilterId = 111;
constexpr int kCustomizeKeysCommandsId = 112;
constexpr int kCustomizeKeysAddId = 113;
constexpr int kCustomizeKeysCaptureId = 115;
constexpr int kCustomizeKeysUsageId = 117;
constexpr int kCustomizeKeysSaveAsId = 110;
constexpr int kCustomizeKeysNameId = 123;
const wchar_t kCustomizeKeysNamingTitle[] = L"Save key map as";
const wchar_t kCustomizeKeysOwnMap[] = L"Journey Keys";
constexpr int kCustomizeKeysGrowX = 200, kCustomizeKeysGrowY = 120;
const wchar_t kCustomizeKeysCommandLine[] = L"    Options.Preferences";
const wchar_t kCustomizeKeysGlobalHeading[] = L"Global";
const wchar_t kCustomizeKeysSheetTitle[] = L"Preferences";

// A fresh key map: the factory bindings and five chords of Ctrl+Shift+F11
// in the Global context, more than the usage list shows at once.
const char kCustomizeKeysFreshMap[] =
    "[QzKeyMap]\r\nName=Journey Keyboard\r\n[Global]\r\nView.Explorer=Ctrl+Shift+F11,1\r\n"
    "View.Trimmer=Ctrl+Shift+F11,2\r\nView.Mixer=Ctrl+Shift+F11,3\r\nFile.New=Ctrl+Shift+F11,4\r\n"
    "File.Open=Ctrl+Shift+F11,5\r\n";
constexpr LRESULT kCustomizeKeysChordUsages = 5;

// A key map file of the program's folder of key maps.
std::wstring CustomizeKeysMapPath(const std::wstring& file) {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return std::wstring(appData) + L"\\Tavro Raz\\10.0\\" + file;
}

std::string CustomizeKeysRead(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The journey's own key map file, gone before and after (a failed step too).
struct CustomizeKeysOwnMapFile {
  explicit CustomizeKeysOwnMapFile(std::wstring file) : path(std::move(file)) { DeleteFileW(path.c_str()); }
  ~CustomizeKeysOwnMapFile() { DeleteFileW(path.c_str()); }
  CustomizeKeysOwnMapFile(const CustomizeKeysOwnMapFile&) = delete;
  CustomizeKeysOwnMapFile& operator=(const CustomizeKeysOwnMapFile&) = delete;
  const std::wstring path;
};

RECT CustomizeKeysRectIn(HWND window, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

POINT CustomizeKeysMiddle(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

// The corner's drag has ended: the program's thread has left its sizing loop,
// and a message sent to the dialog comes back only once the loop's last resize
// and the layout it makes are done.
bool CustomizeKeysSizingEnded(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || (info.flags & GUI_INMOVESIZE)) return false;
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &result) != 0;
}

// The usage list's columns share its width (less four borders, and less its
// vertical scroll bar while one shows) 30, 50 and 20 to the hundred.
void CustomizeKeysExpectUsageShares(HWND usage) {
  RECT usageClient{};
  GetClientRect(usage, &usageClient);
  const int usable = usageClient.right - 4 * GetSystemMetrics(SM_CXBORDER);
  const int shares[] = {30, 50, 20};
  for (int column = 0; column < 3; ++column)
    EXPECT_EQ(usable * shares[column] / 100, SendMessageW(usage, LVM_GETCOLUMNWIDTH, column, 0)) << "column " << column;
}

HWND CustomizeKeysDialog(const RunningProgram& program) {
  HWND box = program.OpenBox();
  return box && GetDlgItem(box, kCustomizeKeysCommandsId) ? box : nullptr;
}

// Ctrl+F2 in the frame opens the Preferences sheet; Cancel closes it.
void CustomizeKeysPressAndSeeTheSheet(RunningProgram& program) {
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  program.PressKeys({VK_CONTROL, VK_F2});
  HWND sheet = nullptr;
  CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kCustomizeKeysSheetTitle);
    return sheet && IsWindowVisible(sheet);
  }), program) << "Ctrl+F2 opens the Preferences";
  CUSTOMIZE_KEYS_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  program.AllowBoxes(false);
}

TEST(CustomizeKeyboardJourney, AKeyAddedInTheDialogRunsItsCommandAndIsKeptForTheNextStart) {
  StoreSnapshot store;
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kCustomizeKeysFreshMap));
  const CustomizeKeysOwnMapFile ownMap(CustomizeKeysMapPath(std::wstring(kCustomizeKeysOwnMap) + L".ini"));

  {
    RunningProgram program;
    CUSTOMIZE_KEYS_STEP(program.Start(L"") && program.WaitForStatus(L"Idle"), program);
    // Nothing opens the sheet with Ctrl+F2 yet.
    program.PressKeys({VK_CONTROL, VK_F2});
    program.WaitUntil([] { return false; }, 500);
    ASSERT_EQ(nullptr, program.FindOwnWindow(kCustomizeKeysSheetTitle)) << "Ctrl+F2 is nobody's key before";

    program.PressKeys({VK_MENU, 'O'});
    program.PressKeysHere({'U'});
    HWND dialog = nullptr;
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] { return (dialog = CustomizeKeysDialog(program)) != nullptr; }), program)
        << "Options > Customize Keyboard opens the keyboard dialog";
    program.AllowBoxes(true);  // the dialog and its naming dialog are the program's
    HWND commands = GetDlgItem(dialog, kCustomizeKeysCommandsId);

    // Dragged larger by its corner: OK and Cancel keep their distance from
    // the bottom right, the command list takes the room.
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT okBefore = CustomizeKeysRectIn(dialog, GetDlgItem(dialog, IDOK));
    const RECT listBefore = CustomizeKeysRectIn(dialog, commands);
    RECT outer{};
    GetWindowRect(dialog, &outer);
    const POINT corner{outer.right - 2, outer.bottom - 2};
    POINT from = corner, to{corner.x + kCustomizeKeysGrowX, corner.y + kCustomizeKeysGrowY};
    ScreenToClient(dialog, &from);
    ScreenToClient(dialog, &to);
    program.Drag(dialog, from, to);
    RECT grown{};
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
      if (!CustomizeKeysSizingEnded(dialog)) return false;
      GetClientRect(dialog, &grown);
      return grown.right >= client.right + kCustomizeKeysGrowX / 2 && grown.bottom >= client.bottom + kCustomizeKeysGrowY / 2;
    }), program) << "the corner's drag makes the dialog larger";
    const RECT okAfter = CustomizeKeysRectIn(dialog, GetDlgItem(dialog, IDOK));
    const RECT listAfter = CustomizeKeysRectIn(dialog, commands);
    EXPECT_EQ(client.right - okBefore.right, grown.right - okAfter.right);
    EXPECT_EQ(client.bottom - okBefore.bottom, grown.bottom - okAfter.bottom);
    EXPECT_EQ(okBefore.right - okBefore.left, okAfter.right - okAfter.left);
    EXPECT_EQ(listBefore.left, listAfter.left);
    EXPECT_EQ(listBefore.top, listAfter.top);
    EXPECT_EQ(client.right - listBefore.right, grown.right - listAfter.right);
    EXPECT_EQ(client.bottom - listBefore.bottom, grown.bottom - listAfter.bottom);
    // The usage list's columns share its new width.
    HWND usage = GetDlgItem(dialog, kCustomizeKeysUsageId);
    CustomizeKeysExpectUsageShares(usage);

    // The command filtered, chosen in the Global context and Ctrl+F2 added.
    program.Click(GetDlgItem(dialog, kCustomizeKeysFilterId), CustomizeKeysMiddle(GetDlgItem(dialog, kCustomizeKeysFilterId)));
    TypeOverField(L"options.preferences");
    int line = -1;
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
      const std::vector<std::wstring> lines = ListViewLines(program, commands);
      const auto global = std::find(lines.begin(), lines.end(), kCustomizeKeysGlobalHeading);
      const auto found = global == lines.end() ? lines.end() : std::find(global, lines.end(), kCustomizeKeysCommandLine);
      line = found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
      return line >= 0;
    }), program) << "the filter shows Options.Preferences under Global";
    RECT item{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(commands, LVM_GETITEMRECT, static_cast<WPARAM>(line), &item));
    program.Click(commands, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    HWND capture = GetDlgItem(dialog, kCustomizeKeysCaptureId);
    program.Click(capture, CustomizeKeysMiddle(capture));
    program.PressKeysHere({VK_CONTROL, VK_F2});
    HWND add = GetDlgItem(dialog, kCustomizeKeysAddId);
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] { return IsWindowEnabled(add) != FALSE; }), program)
        << "the key typed in the shortcut box can be added";
    program.Click(add, CustomizeKeysMiddle(add));
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] { return IsWindowEnabled(add) == FALSE; }), program) << "Add took the key";

    // Saved as a key map of its own, which OK makes the active one.
    HWND saveAs = GetDlgItem(dialog, kCustomizeKeysSaveAsId);
    program.Click(saveAs, CustomizeKeysMiddle(saveAs));
    HWND naming = nullptr;
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
      naming = program.FindOwnWindow(kCustomizeKeysNamingTitle);
      return naming && IsWindowVisible(naming);
    }), program) << "Save As asks for the map's name";
    HWND name = GetDlgItem(naming, kCustomizeKeysNameId);
    program.Click(name, CustomizeKeysMiddle(name));
    TypeOverField(kCustomizeKeysOwnMap);
    TapKeys({VK_RETURN});
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] { return !IsWindow(naming); }), program);

    // Dragged far smaller, it stops at the size it opened with; then OK.
    GetWindowRect(dialog, &outer);
    from = POINT{outer.right - 2, outer.bottom - 2};
    to = POINT{outer.left + 40, outer.top + 40};
    ScreenToClient(dialog, &from);
    ScreenToClient(dialog, &to);
    program.Drag(dialog, from, to);
    RECT shrunk{};
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
      if (!CustomizeKeysSizingEnded(dialog)) return false;
      GetClientRect(dialog, &shrunk);
      return shrunk.right < grown.right;
    }), program);
    EXPECT_EQ(client.right, shrunk.right) << "the dialog is no narrower than it opened";
    EXPECT_EQ(client.bottom, shrunk.bottom) << "the dialog is no lower than it opened";

    // The first key of five chords at that size: their rows overflow the
    // usage list, whose scroll bar shows, and the columns share the width left
    // beside it (no sideways scroll bar).
    program.Click(capture, CustomizeKeysMiddle(capture));
    program.PressKeysHere({VK_CONTROL, VK_SHIFT, VK_F11});
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] {
      return SendMessageW(usage, LVM_GETITEMCOUNT, 0, 0) == kCustomizeKeysChordUsages;
    }), program) << "the usage list shows the five chords of Ctrl+Shift+F11";
    const LONG usageStyle = GetWindowLongW(usage, GWL_STYLE);
    EXPECT_NE(0, usageStyle & WS_VSCROLL) << "five rows overflow the usage list";
    EXPECT_EQ(0, usageStyle & WS_HSCROLL) << "the columns fit beside the scroll bar";
    CustomizeKeysExpectUsageShares(usage);

    program.ClickBoxButton(dialog, IDOK);
    CUSTOMIZE_KEYS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);

    ASSERT_NO_FATAL_FAILURE(CustomizeKeysPressAndSeeTheSheet(program));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // The key is in the map of its own, not in the default map.
  const std::string saved = CustomizeKeysRead(ownMap.path);
  EXPECT_NE(std::string::npos, saved.find("Ctrl+F2")) << saved;
  EXPECT_NE(std::string::npos, saved.find("Preferences")) << saved;
  const std::string defaultMap = CustomizeKeysRead(CustomizeKeysMapPath(L"keyboard.ini"));
  EXPECT_EQ(std::string::npos, defaultMap.find("Ctrl+F2")) << defaultMap;

  RunningProgram again;
  CUSTOMIZE_KEYS_STEP(again.Start(L"") && again.WaitForStatus(L"Idle"), again);
  // The next start reads the map it was left with: Ctrl+F2 is there.
  ASSERT_NO_FATAL_FAILURE(CustomizeKeysPressAndSeeTheSheet(again));
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
