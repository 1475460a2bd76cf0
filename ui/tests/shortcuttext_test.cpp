/*
 * Checks how the keys bound to a command turn into text: joined with "; ", put in brackets after a
 * tooltip, or placed behind a backspace character in a menu text. The fixture fills two binding
 * lists, and the tests hand them over as an array with its count, the context list first. Where
 * bindings are looked up, the expected names come from the key-name function itself, so the rows
 * follow its wording.
 */
#include "ui/keymap/shortcuttext.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "kernel/text/qzkeyname.h"
#include "kernel/vocabulary/commandids.h"

namespace {

// These are the program's own ids, because the tie from play to its toggle is tested through them.
constexpr UINT kPlay = CMD_TRANSPORT_PLAY, kPlayToggle = CMD_TRANSPORT_PLAY_TOGGLE;
// Made-up ids of the other commands.
constexpr UINT kShortcutTextSave = 40001, kCut = 40002, kUnbound = 40999;

// Two lists the way a window sees them: its own context first, then the global map.
class ShortcutLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, KeyList_Create(&context_));
    ASSERT_EQ(S_OK, KeyList_Create(&global_));
    Add(context_, {'X', 0, FHK_CTRL, kCut});
    Add(global_, {'S', 0, FHK_CTRL, kShortcutTextSave});
    Add(global_, {VK_F12, 0, FHK_SHIFT, kShortcutTextSave});
    Add(global_, {'X', 0, FHK_CTRL, kCut});  // the same key again: shown once
    // Only the toggle is bound; play has no key of its own.
    Add(global_, {VK_SPACE, 0, 0, kPlayToggle});
    lists_[0] = context_;
    lists_[1] = global_;
  }
  // The array only borrows the two lists, so each is destroyed once, through its own pointer.
  void TearDown() override {
    QzList_Destroy(context_);
    QzList_Destroy(global_);
  }
  // Inserting at the current count appends, so the order of the Add calls is the order of the
  // names in the text.
  static void Add(tQZLIST* list, KeyBinding b) { ASSERT_EQ(S_OK, QzList_InsertList(list, list->count, &b, 1)); }
  static std::wstring KeyName(UINT key, UINT flags) {
    wchar_t name[128];
    Hotkey2_GetKeyName(name, 128, key, 0, flags);
    return name;
  }
  tQZLIST* context_ = nullptr;
  tQZLIST* global_ = nullptr;
  const tQZLIST* lists_[2] = {};
};

TEST_F(ShortcutLists, KeyNamesOfEachCommandJoinedOnceInListOrder) {
  const std::wstring ctrlS = KeyName('S', FHK_CTRL), shiftF12 = KeyName(VK_F12, FHK_SHIFT),
                     ctrlX = KeyName('X', FHK_CTRL), space = KeyName(VK_SPACE, 0);
  ASSERT_FALSE(ctrlS.empty());
  struct Row {
    UINT command;
    std::wstring text;
  } rows[] = {
      {kShortcutTextSave, ctrlS + L"; " + shiftF12},
      {kCut, ctrlX},
      {kPlay, space},  // play shows the keys of the play toggle
      {kPlayToggle, space},
      {kUnbound, L""},
  };
  for (const Row& row : rows) {
    wchar_t buffer[64];
    // The result is the length without the terminating zero, and 0 with an empty text for a
    // command that has no key.
    const int written = QzApp_GetKeyNamesForCommand(buffer, 64, lists_, 2, row.command);
    EXPECT_EQ(row.text, buffer) << row.command;
    EXPECT_EQ(static_cast<int>(row.text.size()), written) << row.command;
  }
  // A buffer too small for the second name keeps the first whole.
  wchar_t small[16];
  // Three more than the first name leaves space for the separator and the terminating zero but for
  // no letter of the second name. A name of 6 letters gives 9.
  const int room = static_cast<int>(ctrlS.size()) + 3;
  ASSERT_LE(room, 16);
  QzApp_GetKeyNamesForCommand(small, room, lists_, 2, kShortcutTextSave);
  EXPECT_EQ(ctrlS, small);
  EXPECT_EQ(0, QzApp_GetKeyNamesForCommand(nullptr, 10, lists_, 2, kShortcutTextSave));
}

TEST_F(ShortcutLists, ContainsKeyNameMatchesWholeNamesOnly) {
  struct Row {
    const wchar_t* name;
    const wchar_t* text;
    int expected;
  } rows[] = {
      {L"Ctrl+S", L"Ctrl+S; Shift+F12", 1}, {L"Shift+F12", L"Ctrl+S; Shift+F12", 1},
      {L"S", L"Ctrl+S; Shift+F12", 0},      {L"Ctrl+S", L"", 0},
      {L"F12", L"Shift+F12", 0},            {L"Ctrl+S", L"Ctrl+S", 1},
  };
  // A plain substring search would find "S" in "Ctrl+S" and "F12" in "Shift+F12"; both rows expect
  // 0.
  for (const Row& row : rows) EXPECT_EQ(row.expected, KeyMap_ContainsKeyName(row.name, row.text)) << row.name << " in " << row.text;
  EXPECT_EQ(0, KeyMap_ContainsKeyName(nullptr, L"x"));
}

TEST_F(ShortcutLists, TooltipAndMenuTextsCarryTheKeys) {
  const std::wstring ctrlX = KeyName('X', FHK_CTRL);
  struct Row {
    const wchar_t* before;
    UINT command;
    int size;
    std::wstring tooltip;
  } rows[] = {
      {L"Cut", kCut, 64, L"Cut (" + ctrlX + L")"},
      {L"", kCut, 64, L"(" + ctrlX + L")"},
      {L"Cut", kUnbound, 64, L"Cut"},
      {L"Cut", kCut, 5, L"Cut"},  // no room: unchanged
  };
  for (const Row& row : rows) {
    wchar_t text[64];
    wcscpy(text, row.before);
    // With size 5, "Cut" and its zero take 4, so the addition is dropped whole and not cut short.
    // An empty text gets no space before the bracket.
    Text_AppendShortcut(text, row.size, row.command, lists_, 2);
    EXPECT_EQ(row.tooltip, text) << row.before << " size " << row.size;
    EXPECT_LT(wcslen(text), static_cast<size_t>(row.size));
  }
  wchar_t menu[64] = L"Cu&t\bOld keys";
  // What follows the backspace character is replaced; for a command without keys the character
  // itself goes too.
  MenuText_SetShortcut(menu, 64, kCut, lists_, 2);
  EXPECT_EQ(L"Cu&t\b" + ctrlX, menu);
  wchar_t unbound[64] = L"Nothing\bOld";
  MenuText_SetShortcut(unbound, 64, kUnbound, lists_, 2);
  EXPECT_STREQ(L"Nothing", unbound);
}

TEST_F(ShortcutLists, MenusGetTheKeysOfEveryItemAndOfSubmenus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, kShortcutTextSave, L"Save");
  AppendMenuW(menu, MF_STRING, kCut, L"Cut\bstale");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // As a popup item the submenu belongs to the menu, so the single DestroyMenu at the end frees
  // both.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"File");
  AppendMenuW(menu, MF_STRING, kUnbound, L"Other");
  Menu_AddShortcutTexts(menu, lists_, 2, TRUE);
  auto text = [](HMENU m, int i) {
    wchar_t buffer[128] = {};
    // Read by position because the popup item has no command id of its own. The separator counts
    // as position 1, which puts "File" at 2 and "Other" at 3.
    GetMenuStringW(m, i, buffer, 128, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  EXPECT_EQ(L"Cut\b" + KeyName('X', FHK_CTRL), text(menu, 0));
  EXPECT_EQ(L"Save\b" + KeyName('S', FHK_CTRL) + L"; " + KeyName(VK_F12, FHK_SHIFT), text(sub, 0));
  EXPECT_EQ(L"Other", text(menu, 3));
  EXPECT_EQ(L"File", text(menu, 2));
  DestroyMenu(menu);
}

}  // namespace
