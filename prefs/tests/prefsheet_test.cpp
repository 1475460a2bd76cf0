// The Preferences sheet as a user works it: tabs and check boxes clicked
// with the mouse, values typed with key messages, OK, Cancel and Apply
// clicked; then the live block is checked. The notices the commit shows are
// answered by a box installed in place of the system's.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <cwctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "framework/skinservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/services/transport.h"
#include "prefs/pages/generalpage.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/videopage.h"
#include "prefs/prefsheet.h"
#include "prefs/sheetloop.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"
#include "ui/controls/colorpicker.h"
#include "ui/tests/dialogdriver.h"

namespace {

// Works the real Preferences sheet through window messages and checks the block it was opened on.
// The fixture's Open gives a list of steps to a DialogDriver and shows the sheet, which returns
// once it has closed, so the last step of a list has to close it. Steps run one a tick: a message
// posted in one step is handled before the next one reads its effect. After that the tests compare
// live with before, the commit count and the texts NoticeBox kept. The key state, notice box,
// transport, skin service, loop and page host are shared between tests and are put back after use.
constexpr int kApplyButton = 0x3021;
// Rows of the General page's check list the tests click.
constexpr int kRowOpenLastProject = 0;
// These numbers serve both as item positions in the list and as indexes into GeneralPage_Rows, so
// a row inserted above one of them means changing the constant. This one brings no notice when it
// is committed.
constexpr int kRowConfirmDelete = 1;
constexpr int kRowMediaDatabase = 8;       // asks for a restart
constexpr int kRowInverseTelecine = 14;    // asks for the project to be reopened

// Answers OK to a notice at once and keeps its text. Without it a commit would stop at a real
// message box that the steps do not close.
struct NoticeBox final : IQzErrorBox {
  std::vector<std::wstring> texts;
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    texts.emplace_back(text ? text : L"");
    return IDOK;
  }
};

// A transport that says it is playing and recording, to make the sheet refuse to open. The
// remaining methods give neutral answers and do nothing.
struct RecordingTransport final : IModelTransport {
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return TRUE; }
  BOOL IsPlayingAny() override { return TRUE; }
  BOOL IsRecording() override { return TRUE; }
  BOOL IsAnyActive() override { return TRUE; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_OK; }
  HRESULT ResumeHeld() override { return S_OK; }
};

// Reads a string from the test program's own resources, so expected titles and notices follow the
// resources and are not written out twice. An id without a string gives an empty text, because the
// buffer starts zeroed.
std::wstring Text(UINT id) {
  wchar_t text[1024] = {};
  LoadStringW(GetModuleHandleW(nullptr), id, text, 1024);
  return text;
}

// Changes the listed keys in the calling thread's key table and leaves the others as they were.
// The high bit, 0x80, is what GetKeyState reports as held. The table belongs to the thread, so
// this works because the sheet runs on the test's thread.
void SetKeys(std::initializer_list<int> keys, bool down) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  for (int key : keys) state[key] = down ? 0x80 : 0;
  SetKeyboardState(state);
}
// The general and the left key are set together, as a real press of the left Shift does, so code
// asking for either sees the same answer.
void SetShift(bool down) { SetKeys({VK_SHIFT, VK_LSHIFT}, down); }

// The point is in the window's client coordinates. Both messages are posted, so a control that
// runs its own loop while the button is down finds the release waiting in the queue. The assertion
// needs a void function, and on a null window it leaves this helper alone, not the step that
// called it.
void PostClick(HWND window, POINT at) {
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

HWND Tabs(HWND sheet) { return PropSheet_GetTabControl(sheet); }
// Asked for again wherever a step needs it, because clicking a tab makes another window the
// current page.
HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// Gives the titles in tab order, so a position in the result is also an index for ClickTab.
std::vector<std::wstring> TabTitles(HWND sheet) {
  std::vector<std::wstring> titles;
  HWND tabs = Tabs(sheet);
  const int count = TabCtrl_GetItemCount(tabs);
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    TabCtrl_GetItem(tabs, i, &item);
    titles.emplace_back(text);
  }
  return titles;
}

std::wstring CurrentTitle(HWND sheet) {
  const int at = TabCtrl_GetCurSel(Tabs(sheet));
  const auto titles = TabTitles(sheet);
  // No selected tab gives -1, which yields an empty title instead of an index out of range.
  return at >= 0 && at < static_cast<int>(titles.size()) ? titles[at] : L"";
}

// Clicks the tab with the mouse.
void ClickTab(HWND sheet, int index) {
  // The rectangle comes in the tab control's client coordinates, which is what PostClick expects,
  // and the middle of it lies clear of the neighbouring tabs.
  RECT r{};
  TabCtrl_GetItemRect(Tabs(sheet), index, &r);
  PostClick(Tabs(sheet), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Clicks the check box of a row of the General page's list.
void ClickCheckRow(HWND page, int row) {
  HWND list = GetDlgItem(page, IDC_PREFS_LIST);
  // Scrolled into view first: the rectangle of a row outside the view lies outside the client
  // area, and a click there would miss it.
  ListView_EnsureVisible(list, row, FALSE);
  RECT r{};
  ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
  // Eight pixels in from the row's left edge falls on the check box; a click further right would
  // land on the text and select the row without switching it.
  PostClick(list, {r.left + 8, (r.top + r.bottom) / 2});
}

// The macro gives 0 for a cleared box and 1 for a ticked one.
bool Checked(HWND page, int row) { return ListView_GetCheckState(GetDlgItem(page, IDC_PREFS_LIST), row) != 0; }

// Names in list order. Rows with an empty name stay in the result, because the Internal page
// separates its groups with them and the filter test looks at where they stand.
std::vector<std::wstring> ListNames(HWND page) {
  std::vector<std::wstring> names;
  HWND list = GetDlgItem(page, IDC_PREFS_LIST);
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    wchar_t text[256] = {};
    ListView_GetItemText(list, i, 0, text, 256);
    names.emplace_back(text);
  }
  return names;
}

std::wstring SelectedName(HWND page) {
  HWND list = GetDlgItem(page, IDC_PREFS_LIST);
  // Starting from -1 searches from the first row. With no row selected the text stays empty.
  const int at = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  wchar_t text[256] = {};
  if (at >= 0) ListView_GetItemText(list, at, 0, text, 256);
  return text;
}

// Reads the preference behind a check row from any block by the row's byte offset, so a test can
// go from a clicked row to the stored value without naming the field. The row is not checked
// against the table's length; callers pass one of the kRow constants.
int32_t GeneralField(const AppPrefs& block, int row) {
  const GeneralCheckRow& r = GeneralPage_Rows(nullptr)[row];
  int32_t value;
  // Copied byte by byte, since the offset is a plain number and the address need not suit a direct
  // int32_t read.
  memcpy(&value, reinterpret_cast<const unsigned char*>(&block) + r.offset, 4);
  return value;
}

// Owns the block the sheet is opened on and a copy of it as it was before. Open runs a whole visit
// to the sheet; a test may call it several times, and each visit then starts from what the one
// before it left in live.
class PrefsSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    AppPrefs_Validate(live.get());
    // Taken after validation, so before equals what the sheet receives and a later difference
    // comes from the sheet or the test.
    before = std::make_unique<AppPrefs>(*live);
    previousBox = QzErrorHandler_InstallBox(&box);
    // A Shift left down by an earlier test would add the Internal tab and shift what "the last
    // tab" means.
    SetShift(false);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(previousBox);
    SetShift(false);
  }
  // Opens the sheet on the page key and runs the steps in it, one a tick.
  HRESULT Open(int key, std::vector<DialogDriver::Step> steps) {
    // The driver has to exist before the sheet is shown, because PrefsSheet_Show does not return
    // until the sheet has closed and the steps run meanwhile.
    DialogDriver driver(std::move(steps));
    const HRESULT hr = PrefsSheet_Show(nullptr, live.get(), key);
    // Checked here for every visit: a step that did not run would otherwise leave a test comparing
    // the starting values of its locals.
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp()) << "the sheet stayed open";
    EXPECT_EQ(PrefsSheet_OpenSheet(), nullptr);
    return hr;
  }
  // Compares the whole block byte for byte. A test that edits live before opening the sheet has to
  // copy it into before again, or this reports the test's own edit.
  bool LiveUnchanged() const { return memcmp(live.get(), before.get(), sizeof(AppPrefs)) == 0; }

  std::unique_ptr<AppPrefs> live, before;
  NoticeBox box;
  IQzErrorBox* previousBox = nullptr;
};

// For each key the sheet is opened, its tabs and current page are noted, and then every tab is
// visited in turn. Keys that lead to no offered page, such as 4 or Internal's without Shift, fall
// back to General.
TEST_F(PrefsSheetTest, OpensTheBuiltPagesInOrderOnTheAskedPage) {
  struct Case {
    const char* name;
    int key;
    bool shift;
    std::wstring current;
  };
  // The built pages in the table's order, Internal only with Shift.
  std::vector<std::wstring> built, withInternal;
  int count = 0;
  const PrefsPageEntry* pages = PrefsSheet_Pages(&count);
  for (int i = 0; i < count; ++i) {
    // The table may hold entries without a dialog procedure; these get no tab, so they are left
    // out of both expected lists.
    if (!pages[i].proc) continue;
    if (pages[i].key != kPrefsPageInternal) built.push_back(Text(pages[i].title));
    withInternal.push_back(Text(pages[i].title));
  }
  const std::wstring general = Text(IDS_PREFS_PAGE_GENERAL), video = Text(IDS_PREFS_PAGE_VIDEO),
                     editing = Text(IDS_PREFS_PAGE_EDITING), internal = Text(IDS_PREFS_PAGE_INTERNAL);
  const Case cases[] = {
      {"General by its key", kPrefsPageGeneral, false, general},
      {"Video by its key", kPrefsPageVideo, false, video},
      {"Editing by its key", kPrefsPageEditing, false, editing},
      {"Audio device by its key", kPrefsPageAudioDevice, false, Text(16024)},
      {"Sync by its key", kPrefsPageSync, false, Text(17397)},
      {"Internal's key without Shift", kPrefsPageInternal, false, general},
      {"Display by its key", kPrefsPageDisplay, false, Text(IDS_PREFS_PAGE_DISPLAY)},
      {"CD Settings by its key", kPrefsPageCdSettings, false, Text(IDS_PREFS_PAGE_CD_SETTINGS)},
      {"Preview device by its key", kPrefsPagePreviewDevice, false, Text(IDS_PREFS_PAGE_PREVIEW_DEVICE)},
      {"a key of no page", 4, false, general},
      {"Shift adds Internal last", kPrefsPageGeneral, true, general},
      {"Internal by its key with Shift", kPrefsPageInternal, true, internal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, also to false, because the state stays from one case to the next. It has
    // to be in place before the sheet opens.
    SetShift(c.shift);
    std::vector<std::wstring> tabs;
    std::wstring current;
    std::vector<std::wstring> empty;
    std::vector<DialogDriver::Step> steps;
    steps.push_back([&](HWND sheet) {
      tabs = TabTitles(sheet);
      current = CurrentTitle(sheet);
      // The visit starts from the first tab whichever page the key opened, so that step i below
      // meets tab i.
      ClickTab(sheet, 0);
    });
    // Every tab opens with its controls.
    for (size_t i = 0; i < (c.shift ? withInternal : built).size(); ++i) {
      // The index is captured by value because the loop is over when the step runs. Step i looks
      // at tab i and then clicks tab i + 1; at the last tab there is nothing more to click.
      steps.push_back([&, i](HWND sheet) {
        HWND page = CurrentPage(sheet);
        // A page counts as empty if it has no window or no child window.
        if (!page || !GetWindow(page, GW_CHILD)) empty.push_back(CurrentTitle(sheet));
        if (i + 1 < tabs.size()) ClickTab(sheet, static_cast<int>(i + 1));
      });
    }
    steps.push_back([&](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); });
    EXPECT_EQ(Open(c.key, steps), S_OK);
    EXPECT_EQ(tabs, c.shift ? withInternal : built);
    EXPECT_EQ(current, c.current);
    EXPECT_TRUE(empty.empty()) << "a tab without controls";
    EXPECT_TRUE(LiveUnchanged());
  }
}

// The lists made without integral height (to spare their layouts) must still
// drop down as they did with it: every item shown, no part of a row, no scrolling.
TEST_F(PrefsSheetTest, ListsWithoutIntegralHeightDropShowingEveryItemWhole) {
  // Faults are gathered and reported after the sheet has closed, so one bad list does not hide the
  // others.
  std::vector<std::wstring> faults;
  int checked = 0;
  // Goes through the current page's direct children and measures those combo boxes that carry
  // CBS_NOINTEGRALHEIGHT. Other controls, and lists with integral height, are passed over.
  auto checkPage = [&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    for (HWND child = page ? GetWindow(page, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[32] = {};
      GetClassNameW(child, name, 32);
      if (lstrcmpiW(name, L"ComboBox") != 0 || !(GetWindowLongW(child, GWL_STYLE) & CBS_NOINTEGRALHEIGHT)) continue;
      ++checked;
      // The list has to be open when it is measured. The message is sent, not posted, so the list
      // is down when the call returns.
      SendMessageW(child, CB_SHOWDROPDOWN, TRUE, 0);
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      // The drop-down list is a separate window and not a child found by id, so its handle is
      // asked from the combo box. The size field must be filled in before the call.
      GetComboBoxInfo(child, &info);
      RECT client{};
      GetClientRect(info.hwndList, &client);
      const LRESULT items = SendMessageW(child, CB_GETCOUNT, 0, 0);
      const LRESULT rowHeight = SendMessageW(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
      // An exact match is needed: 5 rows of 16 pixels want a client height of 80. At 72 the last
      // row is cut, and at 88 part of an empty row shows. A list without items is a fault too, as
      // 0 would equal 0.
      if (items <= 0 || client.bottom != items * rowHeight)
        faults.push_back(CurrentTitle(sheet) + L" list " + std::to_wstring(GetDlgCtrlID(child)) + L": " +
                         std::to_wstring(items) + L" rows of " + std::to_wstring(rowHeight) + L" in " +
                         std::to_wstring(client.bottom));
      SendMessageW(child, CB_SHOWDROPDOWN, FALSE, 0);
    }
  };
  int count = 0;
  PrefsSheet_Pages(&count);
  std::vector<DialogDriver::Step> steps;
  // Step 0 clicks the first tab; step i checks the page clicked in the step before and then clicks
  // tab i. With four entries in the table, tabs 0, 1 and 2 are clicked, 0 and 1 are checked here,
  // and the closing step checks 2.
  for (int i = 0; i < count - 1; ++i) {  // Internal (Shift) has no list
    steps.push_back([&, i](HWND sheet) {
      if (i > 0) checkPage(sheet);
      ClickTab(sheet, i);
    });
  }
  steps.push_back([&](HWND sheet) {
    checkPage(sheet);
    DialogDriver::Click(sheet, IDCANCEL);
  });
  EXPECT_EQ(Open(kPrefsPageGeneral, steps), S_OK);
  // If the style were dropped from every list, the loop would find nothing and the test would pass
  // without measuring.
  EXPECT_GT(checked, 0) << "no list without integral height was found";
  for (const std::wstring& fault : faults) ADD_FAILURE() << testing::PrintToString(fault);
  EXPECT_TRUE(LiveUnchanged());
}

// A page keeps its controls' handles; one destroyed and made again under the
// same id, or made after a look-up found none, is found anew.
TEST_F(PrefsSheetTest, APageFindsItsControlsAgainAfterOneIsMadeAnew) {
  // A bare window that is not shown is enough as the page, because the look-up goes by parent and
  // id.
  HWND page = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  // For a child window the menu argument carries the control's id.
  auto make = [page](int id) {
    return CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND first = make(5);
  PageControls_KeepItems(page);
  EXPECT_EQ(PageControls_Item(page, 5), first);
  // This look-up finds nothing, and that answer must not be remembered: the control made later
  // under id 6 has to be found.
  EXPECT_EQ(PageControls_Item(page, 6), nullptr);
  PageControls_SetCheck(page, 5, BST_CHECKED);
  EXPECT_EQ(PageControls_IsChecked(page, 5), static_cast<UINT>(BST_CHECKED));
  // The kept handle of id 5 goes dead here while the page lives on, so the page must notice it and
  // look again.
  DestroyWindow(first);
  HWND second = make(5);
  HWND late = make(6);
  EXPECT_EQ(PageControls_Item(page, 5), second);
  EXPECT_EQ(PageControls_Item(page, 6), late);
  // The first box was ticked and a new one starts cleared, so this shows that the question goes to
  // the new window.
  EXPECT_EQ(PageControls_IsChecked(page, 5), static_cast<UINT>(BST_UNCHECKED));
  // The value travels as an unsigned number; TRUE asks for it to be read as signed. The text is
  // then "-12", three characters, and not 4294967284.
  PageControls_SetInt(page, 6, static_cast<UINT>(-12), TRUE);
  wchar_t text[16] = {};
  EXPECT_EQ(PageControls_GetText(page, 6, text, 16), 3u);
  EXPECT_STREQ(text, L"-12");
  // The kept handles are dropped while the page still exists, before its window is destroyed.
  PageControls_ForgetItems(page);
  DestroyWindow(page);
}

// A dialog skin that answers the dialog colour message with a brush of its own.
class BrushSkin final : public IQzDialogSkin {
 public:
  // Counts itself in the service that made it, so a test can tell that a page asked for a skin.
  explicit BrushSkin(int* made) { ++*made; }
  // Returning 0 for other messages leaves them to the page's own procedure. The stock brush
  // belongs to the system and needs no deleting.
  INT_PTR DialogProc(HWND, UINT message, WPARAM, LPARAM) override {
    return message == WM_CTLCOLORDLG ? reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH)) : 0;
  }
  BOOL HandleMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) override { return FALSE; }
};
// Makes a new skin for each request and keeps no pointer to it, just the count.
class BrushSkinService final : public IQzDialogSkinService {
 public:
  IQzDialogSkin* CreateDialogSkin() override { return new BrushSkin(&made); }
  int made = 0;
};

// Sends a page the message that asks for its background brush and expects the skin's brush back,
// while the page still has the list its own procedure works with.
TEST_F(PrefsSheetTest, EveryPageTakesTheInstalledDialogSkin) {
  BrushSkinService service;
  IQzDialogSkinService* previous = QzDialogSkinService_Install(&service);
  INT_PTR brush = 0;
  bool filled = false;
  EXPECT_EQ(Open(kPrefsPageGeneral, {[&](HWND sheet) {
                   HWND page = CurrentPage(sheet);
                   HDC dc = GetDC(page);
                   // For this message a dialog procedure returns the brush itself as its result,
                   // so the answer can be compared directly with the stock brush.
                   brush = SendMessageW(page, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(page));
                   ReleaseDC(page, dc);
                   filled = GetDlgItem(page, IDC_PREFS_LIST) != nullptr;
                   DialogDriver::Click(sheet, IDCANCEL);
                 }}),
            S_OK);
  // The service is a local, so the earlier one goes back before this test ends, and after the
  // sheet that used it has closed.
  QzDialogSkinService_Install(previous);
  // At least one, not an exact number, because how many pages are made in one visit is not what is
  // tested.
  EXPECT_GE(service.made, 1) << "the shown page made its skin";
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH)), brush) << "the skin answered first";
  EXPECT_TRUE(filled) << "the page's own procedure still built it";
  EXPECT_TRUE(LiveUnchanged());
}

// Called without a driver, since no sheet should appear. The recording transport is a local and is
// installed for just the one call; the saved one is back before the checks.
TEST_F(PrefsSheetTest, WhileRecordingNothingOpens) {
  RecordingTransport recording;
  IModelTransport* saved = ModelServices_GetTransport();
  ModelServices_SetTransport(&recording);
  const HRESULT hr = PrefsSheet_Show(nullptr, live.get(), kPrefsPageGeneral);
  ModelServices_SetTransport(saved);
  // 1 is S_FALSE, a success code: the sheet did not open, but the caller is not told of a failure.
  EXPECT_EQ(hr, 1);
  EXPECT_EQ(PrefsSheet_OpenSheet(), nullptr);
  EXPECT_TRUE(LiveUnchanged());
}

// A loop that refuses, as the program's does while another modal loop runs.
struct RefusingLoop final : IPrefsSheetLoop {
  int Run(HWND sheet, HWND, HWND) override {
    // Notes whether the sheet's window was already made and still running when the loop was
    // called.
    shown = sheet && IsWindow(sheet) && PrefsSheetLoop_KeepsRunning(sheet);
    // Returns without handling a single message, so the caller has to take the sheet down by
    // itself.
    return -1;
  }
  bool shown = false;
};

// The first part has an ordinary visit with an owner, checked during it and after it. The second
// installs a loop that refuses, and the sheet must be gone when PrefsSheet_Show returns, with
// nothing committed.
TEST_F(PrefsSheetTest, TheModelessSheetDisablesItsOwnerUntilItClosesAndGoesAtOnceWhenItsLoopIsRefused) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  bool disabled = false;
  {
    // The driver lives in its own block and is gone before the second showing, which has no steps
    // to run.
    DialogDriver driver({[&](HWND sheet) {
      disabled = !IsWindowEnabled(owner);
      DialogDriver::Click(sheet, IDCANCEL);
    }});
    EXPECT_EQ(PrefsSheet_Show(owner, live.get(), kPrefsPageGeneral), S_OK);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_TRUE(disabled) << "the owner took input under the sheet";
  EXPECT_TRUE(IsWindowEnabled(owner));

  RefusingLoop refusing;
  IPrefsSheetLoop* previous = PrefsSheetLoop_Install(&refusing);
  EXPECT_EQ(PrefsSheet_Show(owner, live.get(), kPrefsPageGeneral), S_OK);
  PrefsSheetLoop_Install(previous);
  EXPECT_TRUE(refusing.shown) << "the sheet was not up before its loop ran";
  EXPECT_EQ(PrefsSheet_OpenSheet(), nullptr);
  // Asks the system for a window with the sheet's title, so a window that was forgotten but not
  // destroyed would be found too.
  EXPECT_EQ(FindWindowW(nullptr, Text(IDS_PREFS_SHEET_TITLE).c_str()), nullptr) << "the refused sheet stayed";
  EXPECT_EQ(PrefsSheet_CommitCount(), 0);
  EXPECT_TRUE(LiveUnchanged());
  DestroyWindow(owner);
}

// Edits one page by a click and another by typing and closes with OK while the typed value is
// still in its edit, so OK has to take it. Shift puts Internal last, which is why the last tab is
// clicked.
TEST_F(PrefsSheetTest, OkCommitsTheEditsOfTwoPagesOnce) {
  SetShift(true);
  bool clicked = false;
  // The row's state is read one step after the click, since the click is only posted. The filter
  // text narrows the Internal list so that the value edit belongs to the wanted preference.
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) { ClickCheckRow(CurrentPage(sheet), kRowOpenLastProject); },
      [&](HWND sheet) { clicked = !Checked(CurrentPage(sheet), kRowOpenLastProject); ClickTab(sheet, TabCtrl_GetItemCount(Tabs(sheet)) - 1); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"meter range"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_VALUE, L"8388608"); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_TRUE(clicked) << "the click did not clear the check box";
  // One commit for two changed pages. The count has to start again at each showing: other tests in
  // this process expect 0 with no reset between.
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
  EXPECT_EQ(live->startup.openPreviousProject, 0);
  EXPECT_EQ(live->general.meterRange, 8388608);
  EXPECT_TRUE(box.texts.empty());
}

// The clicked row is one that asks for a restart when committed, so an empty notice list also
// shows that no commit was made.
TEST_F(PrefsSheetTest, CancelLeavesTheLiveBlock) {
  SetShift(true);
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) { ClickCheckRow(CurrentPage(sheet), kRowMediaDatabase); },
      [&](HWND sheet) { ClickTab(sheet, TabCtrl_GetItemCount(Tabs(sheet)) - 1); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"meter range"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_VALUE, L"8388608"); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); },
  });
  EXPECT_EQ(PrefsSheet_CommitCount(), 0);
  EXPECT_TRUE(LiveUnchanged());
  EXPECT_TRUE(box.texts.empty());
}

// The first change is applied and the second is made after that, so Cancel may drop the second
// alone.
TEST_F(PrefsSheetTest, ApplyKeepsWhatItCommittedWhenCancelFollows) {
  bool applyLit = false, applyDark = false;
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) { ClickCheckRow(CurrentPage(sheet), kRowOpenLastProject); },
      [&](HWND sheet) {
        // Read one step after the click, when the page has had time to report a change and the
        // sheet to enable the button.
        applyLit = IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) != FALSE;
        DialogDriver::Click(sheet, kApplyButton);
      },
      [&](HWND sheet) {
        // Nothing is pending after the commit, so the button must be grey again before the next
        // edit.
        applyDark = IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) == FALSE;
        ClickCheckRow(CurrentPage(sheet), kRowConfirmDelete);
      },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); },
  });
  EXPECT_TRUE(applyLit);
  EXPECT_TRUE(applyDark);
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
  EXPECT_EQ(live->startup.openPreviousProject, 0);
  // The second click reached the working copy at most, so the live value is the one from before
  // the visit.
  EXPECT_EQ(live->general.confirmDeleteMediaInUse, before->general.confirmDeleteMediaInUse);
}

// The whole list of notices is compared. Each case applies and then presses OK with nothing
// further changed, so a notice shown again at OK would appear as a second entry.
TEST_F(PrefsSheetTest, ApplyTellsWhatNeedsARestartOrAReopenedProject) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<std::wstring> notices;
  };
  const std::wstring restart = Text(IDS_PREFS_RESTART), reopen = Text(IDS_PREFS_REOPEN);
  // In the case with both, the reopen row is clicked first, so the restart notice cannot win
  // merely by being clicked first.
  const Case cases[] = {
      {"a restart preference", {kRowMediaDatabase}, {restart}},
      {"the reopen preference", {kRowInverseTelecine}, {reopen}},
      {"both: only the restart notice", {kRowInverseTelecine, kRowMediaDatabase}, {restart}},
      {"neither", {kRowConfirmDelete}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.texts.clear();
    *live = *before;
    std::vector<DialogDriver::Step> steps;
    // One step for each click, with the row captured by value because the steps run after the
    // loop.
    for (int row : c.rows) steps.push_back([row](HWND sheet) { ClickCheckRow(CurrentPage(sheet), row); });
    steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, kApplyButton); });
    steps.push_back([](HWND sheet) { DialogDriver::Click(sheet, IDOK); });
    Open(kPrefsPageGeneral, steps);
    EXPECT_EQ(box.texts, c.notices);
    // Shows that the clicks took effect; otherwise the case without notices would pass even if its
    // row had been missed.
    for (int row : c.rows) EXPECT_NE(GeneralField(*live, row), GeneralField(*before, row)) << "row " << row;
  }
}

// Covers two values stored away from their defaults and one changed during the visit: all have to
// return, whether the change was saved or pending.
TEST_F(PrefsSheetTest, DefaultAllPutsThePageBackToTheFactoryValues) {
  live->startup.openPreviousProject = 0;
  live->startup.maxRecentFiles = 3;
  *before = *live;
  std::wstring shown;
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) { ClickCheckRow(CurrentPage(sheet), kRowConfirmDelete); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_DEFAULTS); },
      [&](HWND sheet) {
        // Read in the step after the click, and before OK, so it is the page's own edit that shows
        // the default and not just the block.
        shown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_RECENT_EDIT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  const AppPrefs& d = AppPrefs_Defaults();
  EXPECT_EQ(shown, std::to_wstring(d.startup.maxRecentFiles));
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
  EXPECT_EQ(live->startup.openPreviousProject, d.startup.openPreviousProject);
  EXPECT_EQ(live->general.confirmDeleteMediaInUse, d.general.confirmDeleteMediaInUse);
  EXPECT_EQ(live->startup.maxRecentFiles, d.startup.maxRecentFiles);
}

TEST_F(PrefsSheetTest, VideoPageHoldsTypedValuesToTheirRangesAndStepsWithItsSpinners) {
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatusEx(&memory);
  // Physical memory in MiB, rounded to the nearest: adding half a MiB (1 << 19) before the shift
  // makes 8 GiB less 300 KiB count as 8192, where cutting off would give 8191. The expected limit
  // therefore follows the machine the test runs on.
  const uint32_t limit = VideoPage_RamPreviewLimit((memory.ullTotalPhys + (1u << 19)) >> 20,
                                                   AppPrefs_Defaults().video.maxVideoRamBufferMiB, live->general.ramPreviewLimitMB);
  std::wstring threadsShown;
  // Each typed value is left when the next step moves on to another control, and leaving is when
  // the page holds it to its range.
  Open(kPrefsPageVideo, {
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_ACTION_EDIT, L"25"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_THREADS_EDIT, L"40"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_RAM_EDIT, L"9999999"); },
      // The up arrow of the title-safe spinner, clicked once.
      [&](HWND sheet) {
        HWND spin = GetDlgItem(CurrentPage(sheet), IDC_PREFS_TITLE_SPIN);
        RECT r{};
        GetClientRect(spin, &r);
        // A quarter of the way down is inside the upper arrow, which fills the top half of the
        // spinner.
        PostClick(spin, {r.right / 2, r.bottom / 4});
      },
      [&](HWND sheet) {
        threadsShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_THREADS_EDIT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(threadsShown, L"16");  // shown as kept once the edit was left
  // The edit shows a percentage and the block keeps a fraction, so 25 is stored as 0.25, and one
  // step of the title-safe spinner adds 0.01.
  EXPECT_DOUBLE_EQ(live->general.actionSafe, 0.25);
  EXPECT_EQ(live->video.maxRenderThreads, 16);
  EXPECT_EQ(live->video.maxVideoRamBufferMiB, static_cast<int32_t>(limit));
  EXPECT_DOUBLE_EQ(live->general.titleSafe, before->general.titleSafe + 0.01);
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
}

// The frame-number list's first item switches the numbers off and keeps
// their format; its others switch them on in a format. Grid divisions typed
// past 20 are held to 20.
TEST_F(PrefsSheetTest, VideoPageFrameNumbersThumbnailsAndGrid) {
  // Starts switched on with format 1, so choosing the first item has a switch to turn off and a
  // format other than 0 to leave alone.
  live->video.drawFrameNumbers = 1;
  live->video.frameNumberFormat = 1;
  // Setting the selection by message does not notify the page, so the change notice a user's
  // choice would cause is sent by hand. Without it the page would not store the item.
  auto pick = [](HWND page, int id, int item) {
    HWND list = GetDlgItem(page, id);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  };
  std::wstring gridShown;
  Open(kPrefsPageVideo, {
      [&](HWND sheet) { pick(CurrentPage(sheet), IDC_PREFS_FRAME_NUMBERS, 0); },
      [&](HWND sheet) { pick(CurrentPage(sheet), IDC_PREFS_THUMBNAILS, 1); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_GRID_H_EDIT, L"25"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_GRID_V_EDIT, L"0"); },
      [&](HWND sheet) {
        // Moves the focus out of the last typed edit, so that its value is taken before OK.
        SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_THUMBNAILS));
        gridShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_GRID_H_EDIT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(gridShown, L"20");
  EXPECT_EQ(live->video.drawFrameNumbers, 0);
  EXPECT_EQ(live->video.frameNumberFormat, 1) << "the format stays for the next time they are on";
  EXPECT_EQ(live->video.thumbnailsShown, 1);
  EXPECT_EQ(live->video.gridColumns, 20);
  // 0 is within the range and is stored as typed, unlike the 25 above it.
  EXPECT_EQ(live->video.gridRows, 0);
  // Opened again on what the first visit committed. Item 1 switches the numbers on with format 0,
  // so a list position is one more than the format it stands for.
  Open(kPrefsPageVideo, {
      [&](HWND sheet) { pick(CurrentPage(sheet), IDC_PREFS_FRAME_NUMBERS, 1); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_EQ(live->video.drawFrameNumbers, 1);
  EXPECT_EQ(live->video.frameNumberFormat, 0);
}

// The colour picker or another dialog the page opened over the sheet.
HWND DialogWith(int id) {
  // Carries the wanted id in and the found window out through the callback's one argument, because
  // a lambda with captures cannot be passed to the system as a callback.
  struct Find {
    int id;
    HWND found;
  } find{id, nullptr};
  // Goes through the top-level windows of this thread, where a dialog opened by a page also runs.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        Find* f = reinterpret_cast<Find*>(out);
        // TRUE goes on to the next window; returning FALSE at the first match ends the search.
        // Without a match the result is null, which the steps check before going on.
        if (!GetDlgItem(window, f->id)) return TRUE;
        f->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

TEST_F(PrefsSheetTest, VideoPageTakesTheCaptureProgramSwitchAndTheActiveTakeColour) {
  // Each local starts at the opposite of what is expected, so a step that did not run fails the
  // test.
  bool pathEnabledBefore = true, pathEnabledAfter = false, fullScreenShown = true;
  Open(kPrefsPageVideo, {
      [&](HWND sheet) {
        HWND page = CurrentPage(sheet);
        pathEnabledBefore = IsWindowEnabled(GetDlgItem(page, IDC_PREFS_CAPTURE_BROWSE));
        fullScreenShown = IsWindowVisible(GetDlgItem(page, IDC_PREFS_FULL_SCREEN));
        DialogDriver::Click(page, IDC_PREFS_CAPTURE_EXTERNAL);
      },
      [&](HWND sheet) {
        pathEnabledAfter = IsWindowEnabled(GetDlgItem(CurrentPage(sheet), IDC_PREFS_CAPTURE_BROWSE));
        // This opens the colour picker on top of the sheet. The next steps run while it is open
        // and look it up again each time.
        DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_ACTIVE_TAKE_COLOUR);
      },
      [&](HWND) {
        HWND picker = DialogWith(kColorPickerRed);
        ASSERT_NE(picker, nullptr) << "no colour picker";
        DialogDriver::Type(picker, kColorPickerRed, L"255");
      },
      // A field takes its value when it loses the focus: one field a step.
      [&](HWND) { DialogDriver::Type(DialogWith(kColorPickerRed), kColorPickerGreen, L"0"); },
      [&](HWND) { DialogDriver::Type(DialogWith(kColorPickerRed), kColorPickerBlue, L"128"); },
      [&](HWND) { DialogDriver::Click(DialogWith(kColorPickerRed), IDOK); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_FALSE(pathEnabledBefore) << "the path is greyed while the switch is off";
  EXPECT_TRUE(pathEnabledAfter);
  EXPECT_FALSE(fullScreenShown) << "the full-screen button shows only with Ctrl and Alt held";
  EXPECT_EQ(live->video.useExternalCaptureApp, 1);
  // Red 255 fills the lowest byte, green 0 the next, and blue 128, which is 0x80, the third.
  EXPECT_EQ(live->video.multicamActiveColour, 0x008000FFu) << "red | green << 8 | blue << 16";

  // Default All puts both back and empties the program's path.
  lstrcpyW(live->video.captureApp, L"C:\\none\\capture.exe");
  Open(kPrefsPageVideo, {
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_DEFAULTS); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_EQ(live->video.useExternalCaptureApp, AppPrefs_Defaults().video.useExternalCaptureApp);
  EXPECT_EQ(live->video.multicamActiveColour, AppPrefs_Defaults().video.multicamActiveColour);
  EXPECT_STREQ(live->video.captureApp, L"");
}

// In both cases the sheet itself is closed with OK, so what differs in the block comes from the
// button pressed in the full-screen settings.
TEST_F(PrefsSheetTest, WithCtrlAndAltHeldTheVideoPageOpensTheFullScreenSettings) {
  struct Case {
    const char* name;
    int button;
    bool kept;
  };
  for (const Case& c : {Case{"OK", IDOK, true}, Case{"Cancel", IDCANCEL, false}}) {
    SCOPED_TRACE(c.name);
    live->video.fullScreenOn = 0;
    live->video.fullScreenMode = kFullScreenAlways;  // more than this machine's one display offers
    bool shown = false, alwaysOffered = true;
    int resolutions = 0;
    // Held before the sheet opens, because the page shows the button according to the keys down at
    // that time.
    SetKeys({VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU}, true);
    Open(kPrefsPageVideo, {
        [&](HWND sheet) {
          // Released as soon as the page is up, so the following clicks are not taken as clicks
          // with Ctrl and Alt held.
          SetKeys({VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU}, false);
          shown = IsWindowVisible(GetDlgItem(CurrentPage(sheet), IDC_PREFS_FULL_SCREEN));
          // Clicked only if it is visible, as a user would have to; if not, the check of shown
          // below reports it.
          if (shown) DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_FULL_SCREEN);
        },
        [&](HWND) {
          HWND settings = DialogWith(IDC_FULL_SCREEN_ON);
          ASSERT_NE(settings, nullptr) << "no full-screen settings";
          DialogDriver::Click(settings, IDC_FULL_SCREEN_ON);
        },
        [&](HWND) {
          HWND settings = DialogWith(IDC_FULL_SCREEN_ON);
          ASSERT_NE(settings, nullptr);
          alwaysOffered = IsWindowEnabled(GetDlgItem(settings, IDC_FULL_SCREEN_ALWAYS));
          resolutions = static_cast<int>(SendDlgItemMessageW(settings, IDC_FULL_SCREEN_RESOLUTION, CB_GETCOUNT, 0, 0));
          DialogDriver::Click(settings, c.button);
        },
        [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
    });
    // Released again in case the first step did not run, so the keys do not stay down for the next
    // case.
    SetKeys({VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU}, false);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(alwaysOffered) << "always full screen needs a second display";
    EXPECT_GE(resolutions, 1) << "the current resolution at least";
    EXPECT_EQ(live->video.fullScreenOn, c.kept ? 1 : 0);
    // With one display, Always cannot be chosen, so OK stores the playing mode in its place.
    // Cancel leaves the stored Always untouched, even though it was not on offer.
    EXPECT_EQ(live->video.fullScreenMode, c.kept ? kFullScreenWhilePlaying : kFullScreenAlways);
  }
}

TEST_F(PrefsSheetTest, EditingPageStoresTimesHeldToTheirRanges) {
  // Just the lowest bit of loopDefault belongs to this check box, so the test looks at that bit
  // and expects it reversed.
  const int32_t loopWas = live->loopDefault & 1;
  // Both start at 0, so one click on each box turns it on.
  live->editing.loopRegionLink = 0;
  live->editing.overlapAddedMedia = 0;
  std::wstring fadeShown, overlapShown, stillShown, stillFrames;
  Open(kPrefsPageEditing, {
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_LOOP_EVENTS); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_SHRINK_LOOP); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_OVERLAP_ADDED); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FADE_EDIT, L"3000"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_STILL_EDIT, L"75"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_OVERLAP_EDIT, L"1.25"); },
      [&](HWND sheet) {
        // The fade and still edits were left when the next one was typed in, so they already show
        // their held values. The overlap edit still has the focus, and its text is read one step
        // later.
        fadeShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_FADE_EDIT);
        stillShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_STILL_EDIT);
        stillFrames = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_STILL_FRAMES);
        HWND page = CurrentPage(sheet);
        HWND align = GetDlgItem(page, IDC_PREFS_OVERLAP_ALIGN);
        SetFocus(align);  // leaving the overlap edit for the alignment list
        SendMessageW(align, CB_SETCURSEL, 2, 0);  // the user's choice in the drop-down
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_PREFS_OVERLAP_ALIGN, CBN_SELCHANGE), reinterpret_cast<LPARAM>(align));
      },
      [&](HWND sheet) {
        overlapShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_OVERLAP_EDIT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(fadeShown, L"2000");  // kept within 1 to 2,000 ms once the edit was left
  EXPECT_EQ(overlapShown, L"1.250");
  EXPECT_EQ(live->loopDefault & 1, loopWas ? 0 : 1);
  // Lengths are kept in units of 100 nanoseconds: 2000 ms is 20,000,000, the 1.25 s overlap is
  // 12,500,000 and the 60 s still is 600,000,000.
  EXPECT_EQ(live->audioQuickFadeLength, 20000000);
  EXPECT_EQ(live->transitions.defaultSize, 12500000);
  // The third item of the list, index 2, is stored as 1, so list position and stored value are not
  // the same here.
  EXPECT_EQ(live->transitions.alignment, 1);
  EXPECT_EQ(live->editing.loopRegionLink, 2) << "checked: the loop region is the time selection";
  EXPECT_EQ(live->editing.overlapAddedMedia, 1);
  EXPECT_EQ(stillShown, L"60.000");  // a still lasts a minute at most
  EXPECT_EQ(stillFrames, L"") << "no project: no frame count";
  EXPECT_EQ(live->defaultEventLength, 600000000);
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
}

// The shuttle row and the envelope-fade placement picked from their lists,
// the four switches clicked, a preview of 0.05 s held to 0.100 s and an
// envelope fade of 7000 ms to 5000 ms; Default All in a second visit gives
// every one of them back its default.
TEST_F(PrefsSheetTest, EditingPageKeepsTheShuttleRowPreviewLengthEnvelopeFadeAndSwitches) {
  const AppPrefs& d = AppPrefs_Defaults();
  // Starts from the defaults, because the checks expect each switch to be the reverse of its
  // default after one click.
  live->editing = d.editing;
  // Takes the focus first, as a user opening the list would, and then sends the change notice that
  // setting the selection does not cause.
  auto pick = [](HWND page, int id, int item) {
    HWND list = GetDlgItem(page, id);
    SetFocus(list);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  };
  std::wstring previewShown, fadeShown;
  Open(kPrefsPageEditing, {
      [&](HWND sheet) { pick(CurrentPage(sheet), IDC_PREFS_SHUTTLE_SPEED, 2); },
      [&](HWND sheet) { pick(CurrentPage(sheet), IDC_PREFS_ENV_FADE_ALIGN, 0); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_GROUPED_EDITS); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_AUDIO_OFF_FRAMES); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_CROP_STILLS); },
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_ENV_FADE); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_PREVIEW_EDIT, L"0.05"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_ENV_FADE_EDIT, L"7000"); },
      [&](HWND sheet) {
        SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_LOOP_EVENTS));  // the edit left
        previewShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_PREVIEW_EDIT);
        fadeShown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_ENV_FADE_EDIT);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(previewShown, L"0.100");
  EXPECT_EQ(fadeShown, L"5000");
  EXPECT_EQ(live->editing.shuttleSpeedRow, 2);
  EXPECT_EQ(live->editing.selectionEnvelopeFadePlacement, 0);
  EXPECT_EQ(live->editing.expandEditsToGroupMembers, d.editing.expandEditsToGroupMembers ? 0 : 1);
  EXPECT_EQ(live->editing.noFrameQuantizeForAudioOnly, d.editing.noFrameQuantizeForAudioOnly ? 0 : 1);
  EXPECT_EQ(live->editing.cropAddedStills, d.editing.cropAddedStills ? 0 : 1);
  EXPECT_EQ(live->editing.selectionEnvelopeFades, d.editing.selectionEnvelopeFades ? 0 : 1);
  // 0.100 s and 5000 ms in units of 100 nanoseconds.
  EXPECT_EQ(live->editing.cursorPreviewLength, 1000000);
  EXPECT_EQ(live->editing.selectionEnvelopeFadeLength, 50000000);

  // The block now holds the first visit's values, so Default All has every one of them to put
  // back.
  Open(kPrefsPageEditing, {
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_DEFAULTS); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_EQ(live->editing.shuttleSpeedRow, d.editing.shuttleSpeedRow);
  EXPECT_EQ(live->editing.selectionEnvelopeFadePlacement, d.editing.selectionEnvelopeFadePlacement);
  EXPECT_EQ(live->editing.expandEditsToGroupMembers, d.editing.expandEditsToGroupMembers);
  EXPECT_EQ(live->editing.noFrameQuantizeForAudioOnly, d.editing.noFrameQuantizeForAudioOnly);
  EXPECT_EQ(live->editing.cropAddedStills, d.editing.cropAddedStills);
  EXPECT_EQ(live->editing.selectionEnvelopeFades, d.editing.selectionEnvelopeFades);
  EXPECT_EQ(live->editing.cursorPreviewLength, d.editing.cursorPreviewLength);
  EXPECT_EQ(live->editing.selectionEnvelopeFadeLength, d.editing.selectionEnvelopeFadeLength);
}

// The gap between CD tracks typed as a time code: kept in CD frames, shown
// as seconds and frames once the edit is left, held to a minute; a text
// that is no time code keeps the gap it had.
TEST_F(PrefsSheetTest, EditingPageKeepsTheCdGapInFramesOfATypedTimeCode) {
  struct Case {
    const wchar_t* typed;
    int32_t frames;
    const wchar_t* shown;
  };
  // There are 75 CD frames in a second, so 1:30 is 75 + 30 = 105, and a single number counts as
  // frames. Two minutes would be 9000 frames and is held to 4500, shown as 60:00 because minutes
  // are not split off.
  const Case cases[] = {
      {L"00:00:01:30", 105, L"1:30"}, {L"2:00", 150, L"2:00"}, {L"40", 40, L"0:40"},
      {L"0:02:00:00", 4500, L"60:00"}, {L"1:00:00:00", 4500, L"60:00"}, {L"x:1", 150, L"2:00"},
  };
  for (const Case& c : cases) {
    // The case is named by its place in the table, found from its address, as the typed text is a
    // wide string.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Set again for each case: it is the gap an unreadable text has to fall back to.
    live->disc.trackGapFrames = 150;
    std::wstring shown;
    Open(kPrefsPageEditing, {
        [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_CD_GAP_EDIT, c.typed); },
        [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_FADE_EDIT)); },
        [&](HWND sheet) {
          // Read after the step that moved the focus to the fade edit, since the text is rewritten
          // when the gap edit is left.
          shown = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_CD_GAP_EDIT);
          DialogDriver::Click(sheet, IDOK);
        },
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(live->disc.trackGapFrames, c.frames);
  }
}

// OK is pressed with the focus still in the edit, so the value has to be both taken and held to 9
// by the commit itself.
TEST_F(PrefsSheetTest, RecentFilesAboveNineAreStoredAsNine) {
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_RECENT_EDIT, L"15"); },
      [&](HWND sheet) { DialogDriver::Click(sheet, IDOK); },
  });
  EXPECT_EQ(live->startup.maxRecentFiles, 9u);
}

// A live block holding values out of their ranges (as a caller may hand
// over): the pages show them validated, and Cancel leaves the block as it came.
TEST_F(PrefsSheetTest, ThePagesShowTheWorkingCopyValidated) {
  // Set after the fixture's validation, so the block really holds values that validation would
  // change.
  live->startup.maxRecentFiles = 12;
  live->general.meterRange = 65536;
  *before = *live;
  SetShift(true);
  std::wstring recent, meterRange;
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) {
        recent = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_RECENT_EDIT);
        ClickTab(sheet, TabCtrl_GetItemCount(Tabs(sheet)) - 1);
      },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"Meter Range"); },
      [&](HWND sheet) {
        meterRange = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_VALUE);
        DialogDriver::Click(sheet, IDCANCEL);
      },
  });
  EXPECT_EQ(recent, L"9");
  EXPECT_EQ(meterRange, L"32768");
  // The pages showed 9 and 32768, yet the block must still hold 12 and 65536: validation may touch
  // the working copy but not the caller's block before a commit.
  EXPECT_TRUE(LiveUnchanged());
}

// Reads the list three times: in full, filtered, and with the filter emptied again. The last has
// to equal the first, and the selected row must stay the same.
TEST_F(PrefsSheetTest, InternalFilterKeepsMatchingRowsAndTheSelection) {
  SetShift(true);
  std::vector<std::wstring> all, filtered, restored;
  std::wstring selectedBefore, selectedAfter;
  // The full list is read before the filter is typed in the same step. The filter is in capitals
  // to show that case does not matter.
  Open(kPrefsPageInternal, {
      [&](HWND sheet) { all = ListNames(CurrentPage(sheet)); DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"PATH"); },
      [&](HWND sheet) {
        filtered = ListNames(CurrentPage(sheet));
        selectedBefore = SelectedName(CurrentPage(sheet));
        DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"");
      },
      [&](HWND sheet) {
        restored = ListNames(CurrentPage(sheet));
        selectedAfter = SelectedName(CurrentPage(sheet));
        DialogDriver::Click(sheet, IDCANCEL);
      },
  });
  ASSERT_GT(all.size(), 100u);
  ASSERT_GE(filtered.size(), 3u);
  EXPECT_FALSE(filtered.front().empty());
  EXPECT_FALSE(filtered.back().empty());
  // Rows with an empty name separate groups. After filtering none may stand at either end or next
  // to another, and each named row has to contain the filter text.
  for (size_t i = 0; i < filtered.size(); ++i) {
    if (filtered[i].empty()) {
      EXPECT_FALSE(filtered[i - 1].empty()) << "two separators at " << i;
      continue;
    }
    std::wstring lower = filtered[i];
    // Lowered for the comparison, since the names keep their own capitals.
    for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
    EXPECT_NE(lower.find(L"path"), std::wstring::npos) << std::string(filtered[i].begin(), filtered[i].end());
  }
  EXPECT_EQ(restored, all);
  EXPECT_EQ(selectedAfter, selectedBefore);
  // Every named preference of the table is listed.
  int named = 0;
  // Entries of the table without a name are not counted, and neither are the separators in the
  // list, so the two totals can be compared.
  for (int i = 0; i < AppPrefs_TableSize(); ++i) named += AppPrefs_Table()[i].name ? 1 : 0;
  int listedNames = 0;
  for (const auto& name : all) listedNames += name.empty() ? 0 : 1;
  EXPECT_EQ(listedNames, named);
}

// Text that is no number brings a notice and the old value back. A number out of range is
// corrected without one: 12 becomes 9.
TEST_F(PrefsSheetTest, InternalRefusesTextInANumberAndValidatesWhatItTakes) {
  SetShift(true);
  std::wstring refused, validated;
  Open(kPrefsPageInternal, {
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"Maximum Recent Files"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_VALUE, L"abc"); },
      // Leaving the edit for the filter box takes the value.
      [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_FILTER)); },
      [&](HWND sheet) {
        // Read one step after the focus left the edit, when the refusal has been shown and
        // answered.
        refused = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_VALUE);
        DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_VALUE, L"12");
      },
      [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_FILTER)); },
      [&](HWND sheet) {
        validated = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_VALUE);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  // Exactly one: the notice for "abc" and none for the 12. As an assertion it also guards the
  // access to the first text below.
  ASSERT_EQ(box.texts.size(), 1u);
  EXPECT_NE(box.texts[0].find(L"abc"), std::wstring::npos);
  EXPECT_EQ(refused, std::to_wstring(before->startup.maxRecentFiles));
  EXPECT_EQ(validated, L"9");
  EXPECT_EQ(live->startup.maxRecentFiles, 9u);
}

// The pages' help: the sheet's Help button on the General page and F1 on a
// control of the Display page show their topics; a page without a topic
// leaves the Help button away.
std::vector<int> g_helpTopics;
// Takes the place of the program's help viewer and notes the topic numbers in the order they are
// asked for.
struct RecordingHost final : IPrefsPageHost {
  void ReloadSkinImages(HWND) override {}
  void ShowHelp(HWND, int topic) override { g_helpTopics.push_back(topic); }
};
// Installed by pointer, so it is a global that outlives the sheets using it; the test takes it out
// again at its end.
RecordingHost g_recordingHost;

TEST_F(PrefsSheetTest, TheHelpButtonAndF1ShowThePagesHelpTopic) {
  // The list is global and would still hold topics from an earlier run of the test.
  g_helpTopics.clear();
  PrefsPage_InstallHost(&g_recordingHost);
  bool helpOnMidi = true;
  int midiTab = -1, displayTab = -1;
  Open(kPrefsPageGeneral, {
      [&](HWND sheet) {
        const auto titles = TabTitles(sheet);
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
          // The tabs are found by title, so the test does not depend on their order in the page
          // table.
          if (titles[i] == Text(1759)) midiTab = i;
          if (titles[i] == Text(IDS_PREFS_PAGE_DISPLAY)) displayTab = i;
        }
        DialogDriver::Click(sheet, IDHELP);
      },
      [&](HWND sheet) { ClickTab(sheet, midiTab); },
      [&](HWND sheet) {
        HWND help = GetDlgItem(sheet, IDHELP);
        // The button counts as present only if it exists, is visible and is enabled, so any way of
        // taking it away will do.
        helpOnMidi = help && IsWindowVisible(help) && IsWindowEnabled(help);
        ClickTab(sheet, displayTab);
      },
      [&](HWND sheet) {
        // F1 as the keyboard gives it, to the focused control.
        SetForegroundWindow(sheet);
        SetFocus(GetDlgItem(CurrentPage(sheet), IDC_DISPLAY_SATURATION));
        // SendInput feeds the system's input queue, and the key goes to whatever window has the
        // foreground and the focus. That is why both are set first. The press and the release are
        // sent together.
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
      },
      [](HWND) {},  // the key's turn
      [&](HWND sheet) { DialogDriver::Click(sheet, IDCANCEL); },
  });
  PrefsPage_InstallHost(nullptr);
  // The order matters: first the General page's topic from the button, then the Display page's
  // from F1. The visit to the MIDI page adds nothing.
  EXPECT_EQ(g_helpTopics, (std::vector<int>{99033, 99037}));
  EXPECT_FALSE(helpOnMidi) << "the MIDI page has no topic";
}

// The engine's meter switches are rows of the Internal page: a meter type
// typed there is held to its range and committed at OK (the commit hands the
// meter modes to the mixer).
TEST_F(PrefsSheetTest, InternalEditsTheEnginesMeterModes) {
  SetShift(true);
  std::wstring validated;
  Open(kPrefsPageInternal, {
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_FILTER, L"VU Meter Type"); },
      [&](HWND sheet) { DialogDriver::Type(CurrentPage(sheet), IDC_PREFS_VALUE, L"7"); },
      [&](HWND sheet) { SetFocus(GetDlgItem(CurrentPage(sheet), IDC_PREFS_FILTER)); },
      [&](HWND sheet) {
        validated = DialogDriver::TextOf(CurrentPage(sheet), IDC_PREFS_VALUE);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  // The old value is 0, so the 1 at the end comes from the typed 7 being held to the range.
  EXPECT_EQ(before->engine.vuMeterType, 0);
  EXPECT_EQ(validated, L"1");
  EXPECT_EQ(live->engine.vuMeterType, 1);
  EXPECT_EQ(PrefsSheet_CommitCount(), 1);
}

}  // namespace
