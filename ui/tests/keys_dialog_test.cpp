// The keyboard customisation dialog driven as a user drives it: clicks on
// command lines and buttons, keys typed into the key capture control, map
// choices in the combo box; the key map folder is a fresh one per test.
#include "ui/keymap/keysdlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/keymap/hotkeycapture.h"
#include "ui/keymap/keymap.h"
#include "ui/tests/uitestwindows.h"
#include "ui/tests/testfolder.h"

namespace {

// Pages are told apart by position: these numbers are compared with Row::page and passed to
// PageAt, so they must follow the order of the dialog's contexts.
constexpr int kTrackViewPage = 0;
constexpr int kExplorerPage = 2;
constexpr int kGlobalPage = 7;

// A dialog whose questions, messages and naming dialog are answered by the test.
class TestKeysDlg : public CQzKeysDlg {
 public:
  using CQzKeysDlg::CQzKeysDlg;
  // One entry is used up per question. An empty queue stands for a cancelled naming dialog.
  std::vector<std::wstring> names;  // answers of the naming dialog, in order
  bool answer = true;
  // Neither list is ever cleared, so a test that checks them sees everything since its dialog was
  // made.
  std::vector<std::wstring> asked, shown;

 protected:
  bool Confirm(const std::wstring& text) override {
    asked.push_back(text);
    return answer;
  }
  void ShowMessage(const std::wstring& text) override { shown.push_back(text); }
  bool AskMapName(std::wstring* name) override {
    if (names.empty()) return false;
    *name = names.front();
    // The name is copied out before this line because erasing destroys the front element.
    names.erase(names.begin());
    return true;
  }
};

class KeysDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests append file names such as "Mine.ini" straight to this path, so it has to end with
    // a separator.
    folder_ = ui_test::MakeTestFolder(L"tavro_keysdlg_");
    KeyMapSettings settings;
    settings.folder = folder_.c_str();
    settings.noWindow = true;  // nothing is saved behind the test's back
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(S_OK, KeyMap_LoadAll(settings));
  }
  // The dialog goes first, while the key map lists it works on still exist; the folder goes last.
  void TearDown() override {
    dialog_.reset();
    KeyMap_FreeAllLists();
    ui_test::RemoveTestFolder(folder_);
  }
  // A second call in the same test destroys the earlier dialog, so references and rows obtained
  // from that one must not be used afterwards. The creation check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  TestKeysDlg& Open() {
    int count = 0;
    const KeyMapDialogContext* contexts = KeyMap_BuiltInDialogContexts(&count);
    dialog_ = std::make_unique<TestKeysDlg>(contexts, count);
    EXPECT_EQ(S_OK, dialog_->Create(parent_.Window()));
    ShowWindow(dialog_->Window(), SW_SHOW);
    return *dialog_;
  }
  HWND Item(int id) const { return GetDlgItem(dialog_->Window(), id); }

  // A click on a line of the command list (the release is queued first: the
  // list view waits for it while it looks for a drag).
  void ClickCommandLine(int line) {
    HWND list = Item(IDC_KEYS_COMMANDS);
    // A line scrolled out of view has a rectangle outside the client area, and the click would
    // miss it.
    SendMessageW(list, LVM_ENSUREVISIBLE, line, FALSE);
    // LVM_GETITEMRECT reads the wanted part of the item from the left member and then overwrites
    // the whole rectangle, hence the odd initial value.
    RECT r{LVIR_LABEL};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r)));
    // Client coordinates just inside the label, halfway down: a label with left 20, top 34 and
    // bottom 50 is clicked at (24, 42).
    const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
  }
  // The line of a command of a page by dotted name (its first binding's line).
  int LineOf(int page, const wchar_t* name) const {
    // RowOnLine returns null past the last line, which ends the loop. Heading rows have no command
    // and are passed over; the name must match exactly, case included.
    for (int line = 0; const CQzKeysDlg::Row* row = dialog_->RowOnLine(line); ++line)
      if (row->page == page && row->command && wcscmp(row->command->name, name) == 0) return line;
    return -1;
  }
  void ChooseCommand(int page, const wchar_t* name) {
    const int line = LineOf(page, name);
    // A failed ASSERT leaves only this helper, not the calling test, which carries on with
    // whatever row was selected before.
    ASSERT_GE(line, 0) << "no command line";
    ClickCommandLine(line);
  }
  // A heading is the page's row without a command. Clicking it chooses the context without
  // choosing a command.
  void ClickHeading(int page) {
    for (int line = 0; const CQzKeysDlg::Row* row = dialog_->RowOnLine(line); ++line)
      if (row->page == page && !row->command) return ClickCommandLine(line);
  }
  // Modifier keys go down, the key is pressed, then everything goes up.
  void Type(UINT modifiers, UINT key) {
    HWND capture = Item(IDC_KEYS_CAPTURE);
    SetFocus(capture);
    // With Alt held, Windows delivers keys as WM_SYSKEYDOWN. For Ctrl+Alt+J, the Ctrl, Alt and J
    // presses all go as system keys here, while without Alt they are plain WM_KEYDOWN.
    const UINT down = (modifiers & FHK_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    if (modifiers & FHK_CTRL) SendMessageW(capture, down, VK_CONTROL, 0);
    if (modifiers & FHK_SHIFT) SendMessageW(capture, down, VK_SHIFT, 0);
    if (modifiers & FHK_ALT) SendMessageW(capture, WM_SYSKEYDOWN, VK_MENU, 0);
    SendMessageW(capture, down, key, 0);
    SendMessageW(capture, down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP, key, 0);
    // Alt is released before Shift and Ctrl, so their releases are ordinary WM_KEYUP messages.
    if (modifiers & FHK_ALT) SendMessageW(capture, WM_SYSKEYUP, VK_MENU, 0);
    if (modifiers & FHK_SHIFT) SendMessageW(capture, WM_KEYUP, VK_SHIFT, 0);
    if (modifiers & FHK_CTRL) SendMessageW(capture, WM_KEYUP, VK_CONTROL, 0);
    PumpMessages();
  }
  void Click(int id) {
    RECT r;
    // A client rectangle starts at (0, 0), so half of right and bottom is the middle of the
    // control.
    GetClientRect(Item(id), &r);
    ClickAt(Item(id), r.right / 2, r.bottom / 2);
  }
  void ChooseMap(const std::wstring& name) {
    HWND combo = Item(IDC_KEYS_MAP);
    // Starting at -1 searches the whole list; the match covers the full string but ignores case.
    const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name.c_str()));
    ASSERT_NE(CB_ERR, at);
    SendMessageW(combo, CB_SETCURSEL, at, 0);
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
    // cause is sent by hand. Without it the dialog would not learn of the new map.
    SendMessageW(dialog_->Window(), WM_COMMAND, MAKEWPARAM(IDC_KEYS_MAP, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  std::wstring SelectedMapName() const {
    wchar_t text[128] = {};
    GetWindowTextW(Item(IDC_KEYS_MAP), text, 128);
    return text;
  }
  // Usage lines as "context|command|key", and which are selected.
  std::vector<std::wstring> UsageLines(std::vector<bool>* selected = nullptr) const {
    HWND usage = Item(IDC_KEYS_USAGE);
    std::vector<std::wstring> lines;
    const int count = static_cast<int>(SendMessageW(usage, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::wstring line;
      for (int column = 0; column < 3; ++column) {
        wchar_t text[128] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(usage, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        line += (column ? L"|" : L"") + std::wstring(text);
      }
      lines.push_back(line);
      if (selected) selected->push_back(SendMessageW(usage, LVM_GETITEMSTATE, i, LVIS_SELECTED) != 0);
    }
    return lines;
  }
  // True only for a single-stroke binding: one with a second key is passed over. Only the modifier
  // bits of the flags are compared, so other flags do not prevent a match.
  static bool Holds(const tQZLIST* list, UINT modifiers, UINT key, UINT command) {
    for (int i = 0; i < KeyList_Count(list); ++i) {
      const KeyBinding& b = *KeyList_At(list, i);
      if (b.key == key && (b.flags & FHK_MODIFIERS) == modifiers && b.secondKey == 0 && b.command == command)
        return true;
    }
    return false;
  }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

  std::wstring folder_;
  // Declared before the dialog so that it is destroyed after it: the parent window has to outlive
  // its child.
  RecordingParent parent_{200, 100};
  std::unique_ptr<TestKeysDlg> dialog_;
};

// The dialog keeps each context's command list while it asks for the others.
TEST_F(KeysDialogFixture, CommandListsKeepTheirAddressesAsMoreAreMade) {
  int count = 0;
  const KeyMapDialogContext* contexts = KeyMap_BuiltInDialogContexts(&count);
  std::vector<const std::vector<const KeyCommandDesc*>*> first;
  // All lists are requested before any is compared. In a single loop each address would be checked
  // before the later lists were made, and a move caused by making them would go unnoticed.
  for (int i = 0; i < count; ++i) first.push_back(KeyMap_GetCommandList(contexts[i].section));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(first[static_cast<size_t>(i)], KeyMap_GetCommandList(contexts[i].section)) << contexts[i].section;
    // Guards the dereference below, since equal pointers could both be null.
    ASSERT_NE(nullptr, first[static_cast<size_t>(i)]);
    EXPECT_FALSE(first[static_cast<size_t>(i)]->empty()) << contexts[i].section;
  }
}

// Whether a typed key is taken, per context and modifiers.
TEST_F(KeysDialogFixture, PlainKeysAreRefusedInGlobalAndExplorerWithABalloonNamingTheContext) {
  // Shift alone does not make a character key acceptable in Explorer, while Ctrl or Alt does. F5
  // needs no modifier even in Global, and Track view takes a plain K.
  struct Case {
    int page;
    UINT modifiers;
    UINT key;
    bool taken;
    const wchar_t* balloonNames;  // context named by the balloon, or null for none
  } const cases[] = {
      {kGlobalPage, 0, 'K', false, L"Global"},
      {kExplorerPage, FHK_SHIFT, '7', false, L"Explorer"},
      {kGlobalPage, FHK_CTRL, 'K', true, nullptr},
      {kExplorerPage, FHK_ALT, 'K', true, nullptr},
      {kGlobalPage, 0, VK_F5, true, nullptr},
      {kTrackViewPage, 0, 'K', true, nullptr},
  };
  TestKeysDlg& dialog = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " key " << c.key << " modifiers " << c.modifiers);
    // Clears the key left by the previous case; otherwise a refused key could not be told from an
    // old one.
    SendMessageW(Item(IDC_KEYS_CAPTURE), QZHKM_SETKEY, 0, 0);
    ClickHeading(c.page);
    Type(c.modifiers, c.key);
    const KeyBinding got = dialog.CapturedKey();
    EXPECT_EQ(c.taken ? c.key : 0u, got.key);
    if (c.taken) EXPECT_EQ(c.modifiers, got.flags & FHK_MODIFIERS);
    const std::wstring balloon = dialog.BalloonText();
    if (c.balloonNames)
      EXPECT_NE(std::wstring::npos, balloon.find(c.balloonNames)) << "balloon: " << balloon;
    else
      EXPECT_TRUE(balloon.empty());
  }
}

TEST_F(KeysDialogFixture, AKeyUsedElsewhereListsEveryUseAndAddBindsItInTheChosenContextOnly) {
  TestKeysDlg& dialog = Open();
  const tQZLIST* liveBefore = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW);
  ChooseCommand(kTrackViewPage, L"Edit.Copy");
  const CQzKeysDlg::Row* row = dialog.SelectedRow();
  ASSERT_NE(nullptr, row);
  // The number is copied because the row is not relied on once Add has changed the lines; the
  // selected row is then asked for again.
  const UINT copyCommand = row->command->command;
  Type(FHK_CTRL, 'S');  // the Global context saves with it
  EXPECT_EQ(std::vector<std::wstring>{L"Global|File.Save|Ctrl+S"}, UsageLines());
  // So far only another context uses the key, so there is something to add and nothing to remove.
  // After Add the two buttons swap states.
  EXPECT_TRUE(Enabled(IDC_KEYS_ADD));
  EXPECT_FALSE(Enabled(IDC_KEYS_REMOVE));
  Click(IDC_KEYS_ADD);

  std::vector<bool> selected;
  EXPECT_EQ((std::vector<std::wstring>{L"Track view|Edit.Copy|Ctrl+S", L"Global|File.Save|Ctrl+S"}),
            UsageLines(&selected));
  EXPECT_EQ((std::vector<bool>{true, false}), selected);  // the chosen context's use comes first, selected
  ASSERT_NE(nullptr, dialog.SelectedRow());
  EXPECT_TRUE(dialog.SelectedRow()->hasBinding);  // the new binding's line is selected
  EXPECT_TRUE(Enabled(IDC_KEYS_REMOVE));
  EXPECT_FALSE(Enabled(IDC_KEYS_ADD));
  EXPECT_TRUE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL, 'S', copyCommand));
  // The live list is untouched until OK.
  EXPECT_EQ(liveBefore, KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW));
  // The pointer check alone would miss a binding added in place, so the contents are checked too.
  EXPECT_FALSE(Holds(KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW), FHK_CTRL, 'S', copyCommand));

  // No new choice is needed: Add left the new binding's line selected, and that is what Remove
  // acts on.
  Click(IDC_KEYS_REMOVE);
  EXPECT_FALSE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL, 'S', copyCommand));
}

TEST_F(KeysDialogFixture, SavedKeyMapsAreListedLoadedAndInstalledOnOk) {
  // Kept outside the block because the second Open destroys the dialog the number came from.
  UINT copyCommand = 0;
  {
    TestKeysDlg& dialog = Open();
    ChooseCommand(kTrackViewPage, L"Edit.Copy");
    copyCommand = dialog.SelectedRow()->command->command;
    Type(FHK_CTRL | FHK_SHIFT, 'Y');
    Click(IDC_KEYS_ADD);
    dialog.names = {L"Mine"};
    Click(IDC_KEYS_SAVE_AS);
    EXPECT_EQ(L"Mine", SelectedMapName());
    EXPECT_TRUE(Enabled(IDC_KEYS_DELETE));
    // The file exists as soon as Save As is done, before OK.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder_ + L"Mine.ini").c_str()));
    SendMessageW(dialog.Window(), WM_COMMAND, IDOK, 0);  // OK installs the lists
    EXPECT_TRUE(Holds(KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW), FHK_CTRL | FHK_SHIFT, 'Y', copyCommand));
    wchar_t active[64];
    KeyMap_GetActiveFileName(active, 64);
    EXPECT_STREQ(L"Mine.ini", active);
  }
  TestKeysDlg& dialog = Open();
  // The new dialog starts from the active map that OK recorded, not from the default.
  EXPECT_EQ(L"Mine", SelectedMapName());
  ChooseMap(KeysText(IDS_KEYS_DEFAULT_MAP));
  EXPECT_TRUE(dialog.asked.empty());  // nothing changed: no question
  EXPECT_FALSE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL | FHK_SHIFT, 'Y', copyCommand));
  EXPECT_FALSE(Enabled(IDC_KEYS_DELETE));  // the default map cannot be deleted
  ChooseMap(L"Mine");
  // The binding comes back on choosing the map again, after the default map's page was seen
  // without it.
  EXPECT_TRUE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL | FHK_SHIFT, 'Y', copyCommand));
}

TEST_F(KeysDialogFixture, ChoosingAnotherMapAfterAChangeAsksAndCancelKeepsTheChange) {
  TestKeysDlg& dialog = Open();
  dialog.names = {L"Other"};
  // Saving before the change makes "Other" the current map and leaves the later binding as the
  // only unsaved edit.
  Click(IDC_KEYS_SAVE_AS);
  ChooseCommand(kTrackViewPage, L"Edit.Copy");
  const UINT copyCommand = dialog.SelectedRow()->command->command;
  Type(FHK_CTRL | FHK_ALT, 'J');
  Click(IDC_KEYS_ADD);
  dialog.answer = false;
  ChooseMap(KeysText(IDS_KEYS_DEFAULT_MAP));
  ASSERT_EQ(1u, dialog.asked.size());
  EXPECT_EQ(KeysText(IDS_KEYS_DISCARD), dialog.asked[0]);
  // ChooseMap had already moved the combo box to the default map, so this shows that the dialog
  // put the selection back after the refusal.
  EXPECT_EQ(L"Other", SelectedMapName());
  EXPECT_TRUE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL | FHK_ALT, 'J', copyCommand));
  dialog.answer = true;
  ChooseMap(KeysText(IDS_KEYS_DEFAULT_MAP));
  EXPECT_EQ(KeysText(IDS_KEYS_DEFAULT_MAP), SelectedMapName());
  EXPECT_FALSE(Holds(dialog.Editor().PageAt(kTrackViewPage).shown, FHK_CTRL | FHK_ALT, 'J', copyCommand));
}

TEST_F(KeysDialogFixture, RefusedNamesAskAgainAndAnExistingNameIsOverwrittenOnlyWhenConfirmed) {
  TestKeysDlg& dialog = Open();
  dialog.names = {L"Mine"};
  Click(IDC_KEYS_SAVE_AS);
  // The default map's name, a name with a path character, then a refused overwrite and a new name.
  dialog.names = {KeysText(IDS_KEYS_DEFAULT_MAP), L"a\\b", L"Mine", L"Yours"};
  dialog.answer = false;
  // One click uses up all four names: the first two each bring a message, "Mine" brings the
  // overwrite question and is refused, and "Yours" is accepted.
  Click(IDC_KEYS_SAVE_AS);
  EXPECT_EQ((std::vector<std::wstring>{KeysText(IDS_KEYS_DEFAULT_READ_ONLY), KeysText(IDS_KEYS_BAD_NAME)}),
            dialog.shown);
  EXPECT_EQ(std::vector<std::wstring>{KeysText(IDS_KEYS_OVERWRITE)}, dialog.asked);
  EXPECT_EQ(L"Yours", SelectedMapName());
  EXPECT_TRUE(dialog.names.empty());
  // The default map, "Mine" and "Yours"; the refused names added no entries.
  EXPECT_EQ(3, static_cast<int>(SendMessageW(Item(IDC_KEYS_MAP), CB_GETCOUNT, 0, 0)));
}

TEST_F(KeysDialogFixture, DeletingAMapRemovesItsFileAndFallsBackToTheDefault) {
  TestKeysDlg& dialog = Open();
  dialog.names = {L"Gone"};
  Click(IDC_KEYS_SAVE_AS);
  ASSERT_TRUE(Enabled(IDC_KEYS_DELETE));
  // The answer is still true, so a question asked here would be accepted.
  Click(IDC_KEYS_DELETE);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder_ + L"Gone.ini").c_str()));
  EXPECT_EQ(KeysText(IDS_KEYS_DEFAULT_MAP), SelectedMapName());
  EXPECT_EQ(1, static_cast<int>(SendMessageW(Item(IDC_KEYS_MAP), CB_GETCOUNT, 0, 0)));
  wchar_t active[64];
  KeyMap_GetActiveFileName(active, 64);
  EXPECT_STREQ(kDefaultKeyMapFile, active);
}

TEST_F(KeysDialogFixture, TheFilterHidesCommandsWhoseLabelLacksTheText) {
  TestKeysDlg& dialog = Open();
  // Upper case on purpose: the names checked below contain "Copy", so the filter has to ignore
  // case.
  SetDlgItemTextW(dialog.Window(), IDC_KEYS_FILTER, L"COPY");  // sends EN_CHANGE
  int commands = 0;
  for (int line = 0; const CQzKeysDlg::Row* row = dialog.RowOnLine(line); ++line) {
    if (!row->command) continue;
    ++commands;
    EXPECT_NE(std::wstring::npos, std::wstring(row->command->name).find(L"Copy")) << row->command->name;
  }
  // Without this the test would also pass if the filter hid every command.
  EXPECT_GT(commands, 0);
}

// Cancel ends with 2 and leaves the live lists alone; OK ends with 1.
class ScriptedKeysDlg : public TestKeysDlg {
 public:
  using TestKeysDlg::TestKeysDlg;
  // Message and wParam pairs, posted in order with a zero lParam.
  std::vector<std::pair<UINT, WPARAM>> script;
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    const INT_PTR result = TestKeysDlg::DlgProc(dialog, message, wParam, lParam);
    // The base class handles WM_INITDIALOG first. The script is posted, not sent, so it runs from
    // the modal loop after initialisation; with nobody to click a button, it is what brings
    // DoModal to an end.
    if (message == WM_INITDIALOG)
      for (const auto& [m, w] : script) PostMessageW(dialog, m, w, 0);
    return result;
  }
};

TEST_F(KeysDialogFixture, ModalDialogEndsWithOneOnOkAndTwoOnCancel) {
  int count = 0;
  const KeyMapDialogContext* contexts = KeyMap_BuiltInDialogContexts(&count);
  const tQZLIST* live = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
  // IDOK is 1 and IDCANCEL is 2, so each button's identifier is also the expected result.
  for (const auto& [button, result] : {std::pair{IDCANCEL, IDCANCEL}, std::pair{IDOK, IDOK}}) {
    ScriptedKeysDlg dialog(contexts, count);
    dialog.script = {{WM_COMMAND, static_cast<WPARAM>(button)}};
    EXPECT_EQ(result, dialog.DoModal(parent_.Window()));
  }
  EXPECT_EQ(live, KeyMap_BuiltInList(QZKEYCTX_GLOBAL));  // nothing changed: the same lists stay live
}

// Resized, the dialog gives the usage list the width and its context,
// command and key columns share it 30, 50 and 20 to the hundred.
TEST_F(KeysDialogFixture, TheUsageColumnsShareTheListsWidthAtEverySize) {
  TestKeysDlg& dialog = Open();
  HWND usage = Item(IDC_KEYS_USAGE);
  RECT outer{};
  GetWindowRect(dialog.Window(), &outer);
  // Each amount is added to the original width, not to the previous one, so the last step from 160
  // to 40 also tests shrinking.
  for (const int grow : {0, 160, 40}) {
    SetWindowPos(dialog.Window(), nullptr, 0, 0, outer.right - outer.left + grow, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(usage, &client);
    // Four border widths are kept free. With a client width of 404 and a border of 1, 400 remain
    // and the columns get 120, 200 and 80. Each share is rounded down by itself: 333 gives 99, 166
    // and 66, which leaves 2 pixels over.
    const int width = client.right - 4 * GetSystemMetrics(SM_CXBORDER);
    EXPECT_EQ(width * 30 / 100, SendMessageW(usage, LVM_GETCOLUMNWIDTH, 0, 0)) << grow;
    EXPECT_EQ(width * 50 / 100, SendMessageW(usage, LVM_GETCOLUMNWIDTH, 1, 0)) << grow;
    EXPECT_EQ(width * 20 / 100, SendMessageW(usage, LVM_GETCOLUMNWIDTH, 2, 0)) << grow;
  }
}

}  // namespace
