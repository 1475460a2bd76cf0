// Control views as a user meets them: a view driver's pages after the first
// become View menu items, choosing one opens a window that shows the page
// and choosing it again closes it; a ninth view's command is nobody's; the
// mixing console command leaves the menu without a mixing-console driver; a
// package marked unavailable dragged onto a view shows no-drop and reaches
// nothing.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "controlsurface/manager/controlsurfaceentry.h"
#include "controlsurface/manager/devicestate.h"
#include "controlsurface/tests/surfacefixture.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/views/devicepropertydialog.h"
#include "controlsurface/views/controlviewwindow.h"
#include "kernel/vocabulary/commandids.h"

namespace {

// Stands in for installed view drivers so that the view and dialog code can run against known
// pages. A class id goes to GetDriverClass, whose factory hands out one of the static PagedDriver
// objects, and that driver makes a TestPage for each page id it listed. The tests put the classes
// into the view host with Load, then work through menu commands and look at the real windows that
// result. What the pages went through is read from counters shared by the whole process, so a test
// resets a counter or compares it with an earlier value.
const CLSID kThreePageDriver = {0x5A1E0C01, 0x1111, 0x4C2A, {0x90, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71}};
const CLSID kTenPageDriver = {0x5A1E0C02, 0x1111, 0x4C2A, {0x90, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71}};
const CLSID kConsoleDriver = {0x5A1E0C03, 0x1111, 0x4C2A, {0x90, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71}};
constexpr wchar_t kPageClass[] = L"TavroTestSurfacePage";

// Raised by TestPage's constructor and lowered by its destructor, so a value above zero after a
// view has closed means a page reference is still held.
int g_pagesAlive = 0;
int g_dragMessages = 0;
// Never reset: the dialog test takes the value before each round and checks the difference.
int g_applies = 0;

// Answers 1 to a drag message so that a result which came from the page can be told from one
// decided before it. The drag test expects this 1 back from the drop it lets through.
LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSurfaceViewDragMessage) {
    ++g_dragMessages;
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A page that shows a child window of its own while active.
class TestPage final : public IPropertyPage {
 public:
  // The count of references starts at 0, so whoever makes a page must call AddRef before handing
  // it out, as CreatePage does.
  explicit TestPage(int index) : index_(index) { ++g_pagesAlive; }
  ~TestPage() { --g_pagesAlive; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // A null site releases the one held and stores nothing, which is how an owner ends the page's
  // hold on it.
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  // The window class must be registered first, which the fixture's SetUp does. The rectangle holds
  // edges while CreateWindowExW wants a width and height: left 10 and right 250 give a width of
  // 240.
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    window_ = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    return window_ ? S_OK : E_FAIL;
  }
  // Clearing the handle makes a second call harmless and lets a later Activate start afresh.
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    info->pszTitle = nullptr;  // untitled: the menu names it by its number
    // The tests' expected sizes derive from this: a view's client area is 240 by 120, and in the
    // dialog the line's top is 120 + 8 = 128 and its right end 240 - 8 = 232.
    info->size = {240, 120};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT) override { return S_OK; }
  STDMETHODIMP Move(LPCRECT) override { return S_OK; }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override {
    ++g_applies;
    return S_OK;
  }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ULONG refs_ = 0;
  int index_;
  IPropertyPageSite* site_ = nullptr;
  HWND window_ = nullptr;
};

// A view driver with a number of pages, which it makes itself.
class PagedDriver final : public ISurfaceDriverSink, public ISpecifyPropertyPages, public ISurfacePageFactory {
 public:
  // The number of pages is the driver's whole state, so one static object can serve several tests
  // without carrying anything over.
  explicit PagedDriver(int pages) : pages_(pages) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each base brings its own IUnknown, so a plain cast to IUnknown would be ambiguous. Going
    // through ISurfaceDriverSink gives the same pointer on every request for IUnknown, which COM's
    // identity rule demands.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISurfaceDriverSink))
      *out = static_cast<ISurfaceDriverSink*>(this);
    else if (IsEqualIID(iid, IID_ISpecifyPropertyPages))
      *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (IsEqualIID(iid, IID_ISurfacePageFactory))
      *out = static_cast<ISurfacePageFactory*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Fixed answers, as the drivers are static objects and must never be deleted through a reference
  // count.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnMessage(const SurfaceDriverMessage*) override { return S_OK; }
  STDMETHODIMP OnTime(int64_t) override { return S_OK; }
  // The array comes from CoTaskMemAlloc because the caller of GetPages owns it and frees it with
  // CoTaskMemFree. With no pages the count is 0 and the loop writes nothing.
  STDMETHODIMP GetPages(CAUUID* pages) override {
    pages->cElems = static_cast<ULONG>(pages_);
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * pages_));
    for (int i = 0; i < pages_; ++i) {
      pages->pElems[i] = kThreePageDriver;
      // The page's index replaces Data2 of a borrowed class id, so three pages get ids that differ
      // just in the values 0, 1 and 2. CreatePage reads the index back from the same field.
      pages->pElems[i].Data2 = static_cast<unsigned short>(i);
    }
    return S_OK;
  }
  STDMETHODIMP CreatePage(REFCLSID page, IPropertyPage** out) override {
    *out = new TestPage(page.Data2);
    (*out)->AddRef();
    return S_OK;
  }

 private:
  int pages_;
};
// A driver's first page gives no numbered view, so these counts lead to 2, 9 and 1 views. The last
// driver has no factory: it is passed straight to the properties dialog to show the case without
// pages.
PagedDriver g_three(3), g_ten(10), g_console(2), g_none(0);

class DriverFactory final : public IClassFactory {
 public:
  // Keeps a plain pointer without AddRef, which holds because the drivers are static and outlive
  // each use by a test.
  explicit DriverFactory(IUnknown* driver) : driver_(driver) {}
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Returns the same driver object each time instead of a new one; the interface asked for is
  // checked by the driver's own QueryInterface.
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return driver_->QueryInterface(iid, out); }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  IUnknown* driver_;
};
// The factories come after the drivers because objects in one source file are constructed in the
// order of their definition.
DriverFactory g_threeFactory(static_cast<ISurfaceDriverSink*>(&g_three));
DriverFactory g_tenFactory(static_cast<ISurfaceDriverSink*>(&g_ten));
DriverFactory g_consoleFactory(static_cast<ISurfaceDriverSink*>(&g_console));

// Plays the part of a driver module's class object function, and is given to AddClass along with
// each entry. An id it does not know gets the standard COM refusal.
HRESULT __stdcall GetDriverClass(REFCLSID clsid, REFIID iid, void** out) {
  if (IsEqualCLSID(clsid, kThreePageDriver)) return g_threeFactory.QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, kTenPageDriver)) return g_tenFactory.QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, kConsoleDriver)) return g_consoleFactory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Each entry carries the auto-load flag, because the tests call LoadViewDrivers without naming a
// driver. Further flags, such as the one for a mixing console, are added to it.
SurfaceDriverClass ViewClass(const CLSID& clsid, uint32_t flags = 0) {
  SurfaceDriverClass entry{};
  entry.size = sizeof entry;
  entry.clsid = clsid;
  // Cuts a longer name to fit the field and still ends it with a null.
  lstrcpynW(entry.name, L"Test Views", kSurfaceDriverNameChars);
  entry.flags = kSurfaceDriverAutoLoad | flags;
  return entry;
}

// Reads the menu by position, so an index in the result is the item's place and the tests can
// check order as well as content. Texts beyond 63 characters would be cut.
std::vector<std::pair<UINT, std::wstring>> Items(HMENU menu) {
  std::vector<std::pair<UINT, std::wstring>> items;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    items.push_back({GetMenuItemID(menu, i), text});
  }
  return items;
}

class ControlViewsTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPageClass;
    // The class stays registered for the life of the process, so from the second test on this call
    // fails and the first registration goes on serving. That is why its result is not checked.
    RegisterClassW(&wc);
    // The folder does not exist, so the drivers on the machine cannot join in and the numbers of
    // views stay predictable.
    ASSERT_EQ(surface->CreateViewHost(L"C:\\no such folder"), S_OK);
  }
  void TearDown() override {
    // The base goes first because it ends the manager, which closes views a test left open.
    // Counting the pages before that would find those of windows still showing.
    SurfaceTest::TearDown();
    EXPECT_EQ(g_pagesAlive, 0) << "every page was let go";
  }
  // Classes must be added before LoadViewDrivers and the host opened after it. A failed ASSERT
  // here leaves just this helper; the test that called it runs on.
  void Load(std::initializer_list<SurfaceDriverClass> classes) {
    for (const SurfaceDriverClass& c : classes) surface->ViewHost()->AddClass(c, &GetDriverClass);
    ASSERT_EQ(surface->LoadViewDrivers(), S_OK);
    surface->OpenViewHost();
  }
  // The script editor stands at position 1, so views inserted after it begin at position 2. The
  // mixing console and toolbar items behind it show what happens to the rest of the menu. The
  // caller destroys the menu.
  HMENU ViewMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, CMD_VIEW_EXPLORER, L"Explorer");
    AppendMenuW(menu, MF_STRING, CMD_VIEW_SCRIPT_EDIT, L"Script Editor");
    AppendMenuW(menu, MF_STRING, CMD_VIEW_MIX_CONSOLE, L"Mixing Console");
    AppendMenuW(menu, MF_STRING, CMD_VIEW_TOOLBAR, L"Toolbar");
    return menu;
  }
};

TEST_F(ControlViewsTest, ThreePagesGiveTwoViewsThatOpenAndCloseFromTheirMenuItems) {
  Load({ViewClass(kThreePageDriver)});
  ControlViews* views = surface->Views();
  HMENU menu = ViewMenu();
  ASSERT_EQ(views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT), S_OK);
  const auto items = Items(menu);
  // The four items of ViewMenu plus two views, as three pages give one view fewer than pages.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[2], (std::pair<UINT, std::wstring>{kControlViewFirstCommand, L"Control View &1"}));
  EXPECT_EQ(items[3], (std::pair<UINT, std::wstring>{kControlViewFirstCommand + 1, L"Control View &2"}));
  EXPECT_EQ(views->CommandHelp(kControlViewFirstCommand), L"") << "an untitled view's item has no help";
  EXPECT_EQ(views->CommandHelp(CMD_VIEW_TOOLBAR), L"") << "nor has another command";
  // The first view's item opens its window with the page inside; the item is checked.
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand), S_OK);
  // The handle is copied so that it can still be tested after closing, when the view's own field
  // is null.
  const HWND window = views->Views()[0].window;
  ASSERT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Control View 1") << "an untitled page's window is named as its item";
  const HWND page = ControlViewWindow_PageWindow(window);
  ASSERT_NE(page, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(page, className, 64);
  EXPECT_STREQ(className, kPageClass);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 240) << "the window takes the page's size";
  EXPECT_EQ(client.bottom, 120);
  // Building the same menu again is what brings the check marks up to date; it must not insert the
  // views twice.
  views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT);
  EXPECT_EQ(GetMenuState(menu, kControlViewFirstCommand, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(Items(menu).size(), 6u) << "the items are inserted once";
  // Chosen again, it closes and the page goes.
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand), S_OK);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(views->Views()[0].window, nullptr);
  EXPECT_EQ(g_pagesAlive, 0);
  views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT);
  EXPECT_EQ(GetMenuState(menu, kControlViewFirstCommand, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // The second view opens on its own; the manager's end closes it.
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand + 1), S_OK);
  // Left open on purpose: TearDown then proves that ending the manager lets the page go.
  EXPECT_TRUE(IsWindow(views->Views()[1].window));
  DestroyMenu(menu);
}

TEST_F(ControlViewsTest, ANinthViewsCommandIsNobodysAndTheMixingConsoleCommandLeavesWithoutItsDriver) {
  Load({ViewClass(kTenPageDriver)});
  ControlViews* views = surface->Views();
  HMENU menu = ViewMenu();
  ASSERT_EQ(views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT), S_OK);
  // Ten pages give nine views. The ninth is listed and has a number, yet its command lies past the
  // eight that are taken, so the view cannot be opened from the menu.
  ASSERT_EQ(views->Views().size(), 9u);
  EXPECT_EQ(views->Views()[8].command, kControlViewFirstCommand + 8);  // one past the external-control commands
  EXPECT_EQ(views->OnCommand(kControlViewFirstCommand + 8), S_FALSE) << "nobody takes it";
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand + 7), S_OK) << "the eighth opens";
  EXPECT_TRUE(IsWindow(views->Views()[7].window));
  EXPECT_EQ(views->Views()[8].window, nullptr);
  EXPECT_FALSE(views->HasMixingConsole());
  // Without a manager of the program's own the mixing console item is removed all the same.
  ControlSurface_UpdateViewMenu(menu, CMD_VIEW_SCRIPT_EDIT);
  // GetMenuState answers -1 for an item that does not exist. The toolbar's item must still be
  // found, or the update would have removed too much.
  EXPECT_EQ(GetMenuState(menu, CMD_VIEW_MIX_CONSOLE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(menu, CMD_VIEW_TOOLBAR, MF_BYCOMMAND), static_cast<UINT>(-1));
  DestroyMenu(menu);
}

TEST_F(ControlViewsTest, TheMixingConsolesFirstViewIsTheMixingConsoleCommand) {
  // Two console pages give one view and three pages give two, so with the script editor's item the
  // menu holds four.
  Load({ViewClass(kConsoleDriver, kSurfaceDriverMixingConsole), ViewClass(kThreePageDriver)});
  ControlViews* views = surface->Views();
  // This menu starts without a mixing console item, so the one found later must have been inserted
  // for the driver's view.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, CMD_VIEW_SCRIPT_EDIT, L"Script Editor");
  ASSERT_EQ(views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT), S_OK);
  EXPECT_TRUE(views->HasMixingConsole());
  const auto items = Items(menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].first, static_cast<UINT>(CMD_VIEW_MIX_CONSOLE));
  // The console's view does not use up a numbered command: the next driver's views still begin at
  // the first one.
  EXPECT_EQ(items[2].first, kControlViewFirstCommand);
  EXPECT_EQ(items[3].first, kControlViewFirstCommand + 1);
  ASSERT_EQ(views->OnCommand(CMD_VIEW_MIX_CONSOLE), S_OK);
  EXPECT_TRUE(IsWindow(views->Views()[0].window));
  DestroyMenu(menu);
}

TEST_F(ControlViewsTest, AnUnavailablePackageDraggedOntoAViewShowsNoDropAndReachesNothing) {
  Load({ViewClass(kThreePageDriver)});
  ControlViews* views = surface->Views();
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand), S_FALSE) << "no menu yet: no command";
  HMENU menu = ViewMenu();
  // Building a menu is what gives the views their commands. They stay valid after the menu is
  // destroyed, so the next OnCommand succeeds.
  views->BuildMenu(menu, CMD_VIEW_SCRIPT_EDIT);
  DestroyMenu(menu);
  ASSERT_EQ(views->OnCommand(kControlViewFirstCommand), S_OK);
  const HWND page = ControlViewWindow_PageWindow(views->Views()[0].window);
  ASSERT_NE(page, nullptr);
  g_dragMessages = 0;
  // An unavailable item gets the explicit no-drop answer, while one that is not droppable or has
  // no descriptor gets 0; in none of these cases may the page hear of the drag. The last case
  // shows that the page can be reached, so the zeros before it mean something.
  const struct {
    const char* what;
    ControlViewDragItem item;
    LRESULT over, drop;
    int messages;
  } cases[] = {
      {"unavailable package", {true, true, kPlugInDescriptorUnavailable, {}}, kControlViewNoDrop, kControlViewNoDrop, 0},
      {"unavailable plug-in", {false, true, kPlugInDescriptorUnavailable, {}}, kControlViewNoDrop, kControlViewNoDrop, 0},
      {"not droppable plug-in", {false, true, kPlugInDescriptorNotDroppable, {}}, 0, 0, 0},
      {"no descriptor", {true, false, 0, {}}, 0, 0, 0},
      {"package the page takes", {true, true, 0, {}}, kControlViewCopy, 1, 2},
  };
  for (const auto& c : cases) {
    g_dragMessages = 0;
    EXPECT_EQ(ControlView_OnDrag(page, {c.item}, 10, 10, 0), c.over) << c.what;
    // The same item is sent twice, first as it hovers and then with 3 as it is dropped. The
    // accepted package therefore reaches the page with two messages.
    EXPECT_EQ(ControlView_OnDrag(page, {c.item}, 10, 10, 3), c.drop) << c.what;
    EXPECT_EQ(g_dragMessages, c.messages) << c.what;
  }
}

}  // namespace

namespace {

// The dialog of the device's configuration, once it shows (from another thread), or null.
HWND WaitForDialog(const wchar_t* caption) {
  // Polls up to 500 times with 10 ms between, about 5 seconds, so that a missing dialog fails the
  // test instead of hanging it. #32770 is the window class Windows gives its dialogs.
  for (int i = 0; i < 500; ++i) {
    HWND dialog = FindWindowW(L"#32770", caption);
    if (dialog && IsWindowVisible(dialog)) return dialog;
    Sleep(10);
  }
  return nullptr;
}

// Filled in by the helper thread and read by the test after the join, so it needs no lock. The
// rectangles are in the dialog's client coordinates; if no dialog was found everything stays zero.
struct DialogSeen {
  SIZE page{};
  RECT line{}, ok{}, client{};
};

// The user's hand: waits for the dialog, reads its layout, then presses
// Escape or clicks OK with the mouse.
void Answer(const wchar_t* caption, bool clickOk, DialogSeen* seen, std::atomic<bool>* found) {
  HWND dialog = WaitForDialog(caption);
  *found = dialog != nullptr;
  if (!dialog) {
    // Close whatever dialog is there, so that the test ends and says what it missed.
    PostMessageW(FindWindowW(L"#32770", nullptr), WM_COMMAND, IDCANCEL, 0);
    return;
  }
  HWND area = GetDlgItem(dialog, kDevicePropertiesPageArea);
  HWND page = FindWindowExW(dialog, nullptr, kPageClass, nullptr);
  // Stays empty when the dialog has no page window, so a missing page shows up as a size of 0 by
  // 0.
  RECT r{};
  if (page) GetClientRect(page, &r);
  seen->page = {r.right, r.bottom};
  auto place = [dialog](HWND control) {
    RECT w{};
    GetWindowRect(control, &w);
    // Treats the rectangle as two points and moves both from screen to dialog coordinates, so the
    // expected numbers do not depend on where the dialog appeared.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&w), 2);
    return w;
  };
  (void)area;
  seen->line = place(GetDlgItem(dialog, kDevicePropertiesLine));
  HWND ok = GetDlgItem(dialog, IDOK);
  seen->ok = place(ok);
  GetClientRect(dialog, &seen->client);
  if (clickOk) {
    RECT b{};
    GetClientRect(ok, &b);
    // Mouse messages carry client coordinates of the button itself, and its middle is sure to lie
    // inside. A button counts a click when it is released within its own area, hence the pair of
    // messages.
    const LPARAM at = MAKELPARAM(b.right / 2, b.bottom / 2);
    PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(ok, WM_LBUTTONUP, 0, at);
  } else {
    // The key goes to the button as a posted message, so that the dialog's message loop sees it
    // and turns Escape into a cancel.
    PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0);
  }
}

// A device's configuration: page 0 in its dialog at the page's size, the
// line 8 pixels under it and in from both sides, OK under the line at the
// right; Escape closes without applying, a click on OK applies the page and
// closes. A driver without pages shows nothing.
TEST_F(ControlViewsTest, ADevicesConfigurationPageShowsInItsDialogAndOkAppliesIt) {
  constexpr wchar_t kCaption[] = L"Configure Test Device";
  for (bool clickOk : {false, true}) {
    const int appliesBefore = g_applies;
    DialogSeen seen;
    std::atomic<bool> found{false};
    // Must start before the dialog is shown, because DeviceProperties_Show does not return until
    // somebody closes it.
    std::thread hand(&Answer, kCaption, clickOk, &seen, &found);
    const HRESULT hr = DeviceProperties_Show(nullptr, static_cast<ISurfaceDriverSink*>(&g_three), L"Test Device");
    // The join comes before the first ASSERT: leaving the test with a thread still joinable would
    // end the whole process. It also makes what the thread wrote visible here.
    hand.join();
    ASSERT_TRUE(found.load()) << "no dialog captioned after the device";
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(seen.page.cx, 240);
    EXPECT_EQ(seen.page.cy, 120);
    // Follows from the page of 240 by 120 and a gap of 8: the line at 120 + 8 = 128 runs from 8 to
    // 232, and OK begins at 128 + 8 = 136 with its right edge also at 232.
    EXPECT_EQ(seen.line.top, 128);
    EXPECT_EQ(seen.line.left, 8);
    EXPECT_EQ(seen.line.right, 232);
    EXPECT_EQ(seen.ok.top, 136);
    EXPECT_EQ(seen.ok.right, 232);
    EXPECT_EQ(seen.client.right, 240);
    EXPECT_EQ(seen.client.bottom, seen.ok.bottom + 8);
    EXPECT_EQ(g_applies - appliesBefore, clickOk ? 1 : 0) << (clickOk ? "OK" : "Escape");
  }
  EXPECT_EQ(g_pagesAlive, 0);
  // No helper thread is needed here, as no dialog opens and the call returns at once.
  EXPECT_EQ(DeviceProperties_Show(nullptr, static_cast<ISurfaceDriverSink*>(&g_none), L"Test Device"), S_FALSE);
}

// The views open as the frame closes are recorded (metric 3500 + number) and
// open again in the next session; the others stay closed.
TEST_F(ControlViewsTest, TheViewsOpenAtTheEndOpenAgainInTheNextSession) {
  // The process id keeps test programs running at the same time out of each other's stored
  // settings.
  const std::wstring product = L"Tavro Control Views Test " + std::to_wstring(GetCurrentProcessId());
  constexpr DWORD kVersion = 0x0A000000;
  // Clears what an earlier run with the same process id may have left behind after stopping
  // halfway.
  QzMetric_DeleteUserMetrics(product.c_str(), kVersion);
  HQZMETRIC key = nullptr;
  ASSERT_EQ(QzMetric_Open(product.c_str(), kVersion, L"Application", &key), S_OK);
  Load({ViewClass(kTenPageDriver)});
  ASSERT_EQ(surface->Views()->OpenNumber(1), S_OK);
  ASSERT_EQ(surface->Views()->OpenNumber(4), S_OK);
  EXPECT_EQ(surface->Views()->OpenNumber(9), S_FALSE) << "nine views: numbers 0 to 8";
  ASSERT_EQ(SurfaceState_RecordOpenViews(surface, key), S_OK);
  // Plays the end of the session: with every view closed, those open after the next call can have
  // come from the record alone.
  surface->Views()->CloseAll();
  EXPECT_TRUE(surface->Views()->OpenNumbers().empty());
  ASSERT_EQ(SurfaceState_ReopenViews(surface, key), S_OK);
  EXPECT_EQ(surface->Views()->OpenNumbers(), (std::vector<int>{1, 4}));
  // Closed at the end: closed in the next session.
  surface->Views()->CloseAll();
  // Recording with no view open must wipe out the earlier record of 1 and 4, or both would open
  // again here.
  ASSERT_EQ(SurfaceState_RecordOpenViews(surface, key), S_OK);
  ASSERT_EQ(SurfaceState_ReopenViews(surface, key), S_OK);
  EXPECT_TRUE(surface->Views()->OpenNumbers().empty());
  QzMetric_Close(key);
  QzMetric_DeleteUserMetrics(product.c_str(), kVersion);
}

}  // namespace
