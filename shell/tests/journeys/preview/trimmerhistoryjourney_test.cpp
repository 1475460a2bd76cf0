// The Trimmer's history as a user keeps it, end to end through tavro.exe:
// three sound files dropped on the Trimmer one after another, each shown at
// the top of its history list; H sorts the list by its texts and Shift+H
// the other way, the file shown staying chosen; Ctrl+H takes the shown file
// out and shows the one above it; Ctrl+Shift+H clears the history. The list
// dropped down from its arrow is as wide as its longest path, on the screen.
// The keys a user gives History Next and Prev step through the list round
// its entry-less item, each file coming back with the selection it was left
// with; a pick from the dropped list goes to the top, a file dropped again
// does not; Ctrl+H on the first entry shows the one that takes its place.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keptkeymapfile.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace trimmer_history {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kHistoryDropListClass[] = L"ComboLBox";
// A folder whose path is wider than the Trimmer's history box.
constexpr wchar_t kLongFolder[] =
    L"a folder whose name is long enough that every path in it is wider than the trimmer history box\\";

// The list's texts and the chosen item, for a failure's message.
std::string Listed(HWND history) {
  std::string text = "chosen " + std::to_string(SendMessageW(history, CB_GETCURSEL, 0, 0)) + ":";
  for (const std::wstring& item : ComboItems(history)) text += " [" + Narrow(item) + "]";
  return text;
}

// The item texts' file names (the part after the last backslash) after the
// entry-less first item.
std::vector<std::wstring> ListedNames(HWND history) {
  std::vector<std::wstring> names;
  const std::vector<std::wstring> items = ComboItems(history);
  for (size_t i = 1; i < items.size(); ++i) {
    const size_t slash = items[i].find_last_of(L'\\');
    names.push_back(slash == std::wstring::npos ? items[i] : items[i].substr(slash + 1));
  }
  return names;
}

bool Shows(HWND history, const std::vector<std::wstring>& names, int chosen) {
  return ListedNames(history) == names && SendMessageW(history, CB_GETCURSEL, 0, 0) == chosen;
}

// The keys typed into the strip, given the focus with a click first.
bool KeysToStrip(RunningProgram& program, HWND strip, const std::vector<WORD>& keys) {
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 2, r.bottom / 2});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return false;
  program.PressKeysHere(keys);
  return true;
}

// The widest text of the list in the font the box draws with: the system's
// default GUI font (a font handle of the program's is not read from here).
int WidestItemPixels(HWND history) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (const std::wstring& item : ComboItems(history)) {
    SIZE size{};
    GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(item.size()), &size);
    widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return widest;
}

TEST(TrimmerHistoryJourney, HSortsCtrlHRemovesCtrlShiftHClearsAndTheDropDownShowsTheLongestPathWhole) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  const std::wstring folder = WorkFolder(L"TrimmerHistory") + kLongFolder;
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::vector<std::wstring> dropped = {L"cc.wav", L"aa.wav", L"bb.wav"};
  for (const std::wstring& name : dropped)
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), (folder + name).c_str(), FALSE));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = ShowTrimmerWithFile(program, folder + dropped[0]);
  ASSERT_NE(strip, nullptr) << "the first file is not in the Trimmer; " << program.Failure();
  HWND pane = GetParent(strip);
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  ASSERT_NE(history, nullptr);
  // Each file dropped goes to the top of the list and is shown.
  for (size_t i = 1; i < dropped.size(); ++i) {
    RECT area{};
    GetClientRect(pane, &area);
    ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {folder + dropped[i]}), S_OK)
        << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] {
                  return ListedNames(history).size() == i + 1 && ListedNames(history)[0] == dropped[i] &&
                         SendMessageW(history, CB_GETCURSEL, 0, 0) == 1;
                }),
                program)
        << Listed(history);
  }
  const std::wstring bb = L"bb.wav", aa = L"aa.wav", cc = L"cc.wav";
  ASSERT_TRUE(Shows(history, {bb, aa, cc}, 1)) << Listed(history);

  const struct {
    const char* name;
    std::vector<WORD> keys;
    std::vector<std::wstring> names;
    int chosen;
  } steps[] = {
      {"H: sorted, bb still shown", {'H'}, {aa, bb, cc}, 2},
      {"Shift+H: sorted the other way", {VK_SHIFT, 'H'}, {cc, bb, aa}, 2},
      {"Ctrl+H: bb out, the one above shown", {VK_CONTROL, 'H'}, {cc, aa}, 1},
  };
  for (const auto& step : steps) {
    ASSERT_STEP(KeysToStrip(program, strip, step.keys), program) << step.name << ": the strip took no focus";
    ASSERT_STEP(program.WaitUntil([&] { return Shows(history, step.names, step.chosen); }), program)
        << step.name << ": " << Listed(history);
  }

  // The drop-down opened from the box's arrow shows its longest path whole.
  RECT box{};
  GetClientRect(history, &box);
  program.Click(history, POINT{box.right - GetSystemMetrics(SM_CXVSCROLL) / 2, box.bottom / 2});
  HWND list = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                list = FindWindowW(kHistoryDropListClass, nullptr);
                return list && IsWindowVisible(list) && SendMessageW(history, CB_GETDROPPEDSTATE, 0, 0);
              }),
              program)
      << "the list did not drop down";
  RECT shown{};
  GetWindowRect(list, &shown);
  RECT boxOnScreen{};
  GetWindowRect(history, &boxOnScreen);
  const int widest = WidestItemPixels(history);
  ASSERT_GT(widest, boxOnScreen.right - boxOnScreen.left) << "the paths are wider than the box";
  EXPECT_GE(shown.right - shown.left, widest) << "the dropped list cuts its longest path";
  EXPECT_EQ(SendMessageW(history, CB_GETDROPPEDWIDTH, 0, 0), shown.right - shown.left);
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !SendMessageW(history, CB_GETDROPPEDSTATE, 0, 0); }), program);
  ASSERT_TRUE(Shows(history, {cc, aa}, 1)) << "Escape keeps the file shown: " << Listed(history);

  // Ctrl+Shift+H: nothing left but the entry-less item, chosen.
  ASSERT_STEP(KeysToStrip(program, strip, {VK_CONTROL, VK_SHIFT, 'H'}), program);
  ASSERT_STEP(program.WaitUntil([&] { return Shows(history, {}, 0); }), program) << Listed(history);
  EXPECT_EQ(ComboItems(history).size(), 1u) << Listed(history);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Trimmer.History.Next and Prev have no keys of their own: the user gives them some.
const char kHistoryStepKeys[] =
    "[QzKeyMap]\r\nName=Journey Trimmer History\r\n[Trimmer]\r\n"
    "Trimmer.History.Next=Ctrl+Shift+F11\r\nTrimmer.History.Prev=Ctrl+Shift+F12\r\n";
const std::vector<WORD> kNextKeys = {VK_CONTROL, VK_SHIFT, VK_F11};
const std::vector<WORD> kPrevKeys = {VK_CONTROL, VK_SHIFT, VK_F12};
constexpr wchar_t kTypedStart[] = L"0.25";  // seconds, typed into the selection's start box

// What a control of the program holds (asked of it: its caption is not what was typed).
std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

// The selection start the Trimmer shows: the text its start box's editor
// (Ctrl+G) opens with, the editor then closed with Escape; empty when no
// editor came.
std::wstring SelectionStartShown(RunningProgram& program, HWND strip, const wchar_t* typed = nullptr) {
  program.PressKeysHere({VK_CONTROL, 'G'});
  HWND edit = nullptr;
  if (!program.WaitUntil([&] {
        edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
        return edit && program.FocusWindow() == edit;
      }))
    return L"";
  const std::wstring shown = TextOf(edit);
  if (typed) {
    for (const wchar_t* c = typed; *c; ++c) program.PressKeysHere({*c == L'.' ? WORD(VK_OEM_PERIOD) : WORD(*c)});
    program.WaitUntil([&] { return TextOf(edit) == typed; });
  }
  program.PressKeysHere({WORD(typed ? VK_RETURN : VK_ESCAPE)});
  if (!program.WaitUntil([&] { return !IsWindow(edit) && program.FocusWindow() == strip; })) return L"";
  return shown;
}

// The history list dropped from its arrow and its item `item` clicked.
bool PickFromDropDown(RunningProgram& program, HWND history, int item) {
  RECT box{};
  GetClientRect(history, &box);
  program.Click(history, POINT{box.right - GetSystemMetrics(SM_CXVSCROLL) / 2, box.bottom / 2});
  HWND list = nullptr;
  if (!program.WaitUntil([&] {
        list = FindWindowW(kHistoryDropListClass, nullptr);
        return list && IsWindowVisible(list) && SendMessageW(history, CB_GETDROPPEDSTATE, 0, 0);
      }))
    return false;
  RECT row{};
  if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row)) == LB_ERR)
    return false;
  program.Click(list, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
  return program.WaitUntil([&] { return !SendMessageW(history, CB_GETDROPPEDSTATE, 0, 0); });
}

TEST(TrimmerHistoryJourney, NextAndPrevStepRoundTheEntryLessItemAndAPickFromTheListGoesToTheTop) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  KeptKeyMapFile keyMap;
  ASSERT_TRUE(keyMap.Write(kHistoryStepKeys));
  const std::wstring folder = WorkFolder(L"TrimmerHistoryStep");
  const std::wstring bb = L"bb.wav", aa = L"aa.wav", cc = L"cc.wav";
  for (const std::wstring& name : {cc, aa, bb})
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), (folder + name).c_str(), FALSE));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  EXPECT_EQ(program.OpenBox(), nullptr) << "the key map file loads without a box";
  HWND strip = ShowTrimmerWithFile(program, folder + cc);
  ASSERT_NE(strip, nullptr) << "the first file is not in the Trimmer; " << program.Failure();
  HWND pane = GetParent(strip);
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  ASSERT_NE(history, nullptr);
  RECT area{};
  GetClientRect(pane, &area);
  for (const std::wstring& name : {aa, bb}) {
    ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {folder + name}), S_OK) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] {
                  return !ListedNames(history).empty() && ListedNames(history)[0] == name &&
                         SendMessageW(history, CB_GETCURSEL, 0, 0) == 1;
                }),
                program)
        << Listed(history);
  }
  ASSERT_TRUE(Shows(history, {bb, aa, cc}, 1)) << Listed(history);

  // bb left with a selection start of its own, typed into its box.
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  const std::wstring clicked = SelectionStartShown(program, strip);
  ASSERT_FALSE(clicked.empty()) << "no start box editor; " << program.Failure();
  ASSERT_FALSE(SelectionStartShown(program, strip, kTypedStart).empty()) << program.Failure();
  const std::wstring bbStart = SelectionStartShown(program, strip);
  ASSERT_NE(bbStart, clicked) << "the typed start did not take";

  const struct {
    const char* name;
    const std::vector<WORD>& keys;
    int chosen;
  } steps[] = {
      {"Next: aa", kNextKeys, 2},  {"Next: cc", kNextKeys, 3},  {"Next: the entry-less item", kNextKeys, 0},
      {"Next: bb again", kNextKeys, 1}, {"Prev: the entry-less item", kPrevKeys, 0},
      {"Prev: round to the last", kPrevKeys, 3}, {"Prev: aa", kPrevKeys, 2}, {"Prev: bb", kPrevKeys, 1},
  };
  for (const auto& step : steps) {
    program.PressKeysHere(step.keys);
    ASSERT_STEP(program.WaitUntil([&] { return Shows(history, {bb, aa, cc}, step.chosen); }), program)
        << step.name << ": " << Listed(history);
    if (step.chosen == 2)
      EXPECT_NE(SelectionStartShown(program, strip), bbStart) << step.name << ": aa took bb's selection";
  }
  EXPECT_EQ(SelectionStartShown(program, strip), bbStart) << "bb came back without the selection it was left with";

  // A file dropped again keeps its place and is shown; a pick from the list goes to the top.
  ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {folder + cc}), S_OK) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return Shows(history, {bb, aa, cc}, 3); }), program) << Listed(history);
  ASSERT_STEP(PickFromDropDown(program, history, 2), program) << "the list did not drop or close";
  ASSERT_STEP(program.WaitUntil([&] { return Shows(history, {aa, bb, cc}, 1); }), program) << Listed(history);
  // Ctrl+H on the first entry: the one that takes its place is shown, with its selection.
  ASSERT_STEP(KeysToStrip(program, strip, {VK_CONTROL, 'H'}), program) << "the strip took no focus";
  ASSERT_STEP(program.WaitUntil([&] { return Shows(history, {bb, cc}, 1); }), program) << Listed(history);
  EXPECT_EQ(SelectionStartShown(program, strip), bbStart) << "bb came back without its selection";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace trimmer_history
}  // namespace journey
