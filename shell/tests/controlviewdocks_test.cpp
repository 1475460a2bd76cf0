// A control view as the frame's tool window: it opens floating with the
// driver's page below the tool window's header, docks into the frame's dock
// area by a drag of its caption (the page goes with it), takes the page's keys
// to the dialog manager when clicked docked, and closes with its tool window; the page's keys and status changes reach the program through
// its site; a drag over the view asks the frame's drop handler of the view,
// which leaves files to nobody and hands plug-ins and packages to the page.
// With TAVRO_POOL_SHOTS naming a folder (under Xvfb) the docked view is saved
// there as a picture.
#include <gtest/gtest.h>

#include <objbase.h>

#include <vector>

#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/views/controlviewdock.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/views/controlviewwindow.h"
#include "interchange/open/openlist.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/tests/windowshot.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/filedrop.h"
#include "shell/frame/mainloop.h"
#include "shell/tests/dockmouse.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

constexpr wchar_t kPageClass[] = L"TavroDockTestViewPage";
const CLSID kPageId = {0x5A1E0C21, 0x2222, 0x4C2A, {0x90, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x72}};
constexpr SIZE kPageSize{240, 120};

int g_dragMessages = 0;
HRESULT g_keyAnswer = E_FAIL;
IPropertyPageSite* g_site = nullptr;

// The page hands its keys to its site as a driver's page does, and asks to be
// the modeless window when clicked, no more when right-clicked.
LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSurfaceViewDragMessage:
      ++g_dragMessages;
      return 1;
    case WM_KEYDOWN: {
      MSG msg{hwnd, message, wParam, lParam, 0, {}};
      g_keyAnswer = g_site ? g_site->TranslateAccelerator(&msg) : E_FAIL;
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g_site) g_site->OnStatusChange(0x100);
      return 0;
    case WM_RBUTTONDOWN:
      if (g_site) g_site->OnStatusChange(0x200);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Page final : public IPropertyPage {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (g_site) g_site->Release();
    g_site = site;
    if (g_site) g_site->AddRef();
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    window_ = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    info->pszTitle = nullptr;
    info->size = kPageSize;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT) override { return S_OK; }
  STDMETHODIMP Move(LPCRECT rect) override {
    if (window_) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ULONG refs_ = 0;
  HWND window_ = nullptr;
};

// A view driver with two pages: its configuration and one view.
class Driver final : public ISpecifyPropertyPages, public ISurfacePageFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISpecifyPropertyPages))
      *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (IsEqualIID(iid, IID_ISurfacePageFactory))
      *out = static_cast<ISurfacePageFactory*>(this);
    else
      return E_NOINTERFACE;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetPages(CAUUID* pages) override {
    pages->cElems = 2;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
    pages->pElems[0] = pages->pElems[1] = kPageId;
    return S_OK;
  }
  STDMETHODIMP CreatePage(REFCLSID, IPropertyPage** out) override {
    *out = new Page();
    (*out)->AddRef();
    return S_OK;
  }
};
Driver g_driver;

class Devices final : public IControlViewDevices {
 public:
  int ViewDeviceCount() override { return 1; }
  const SurfaceDriverClass* ViewDeviceClass(int) override { return &class_; }
  IUnknown* ViewDeviceDriver(int) override { return static_cast<ISpecifyPropertyPages*>(&g_driver); }
  HWND ViewOwner() override { return Frame_GetContext() ? Frame_GetContext()->frame : nullptr; }
  void TellViews(const GUID& message, uint32_t param0) override {
    if (IsEqualGUID(message, kSurfaceMsgControlView)) heard.push_back(param0);
  }
  std::vector<uint32_t> heard;  // what the drivers heard of the view's place

 private:
  SurfaceDriverClass class_{sizeof(SurfaceDriverClass), kPageId, L"Test Views"};
};

class ControlViewDocksTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);
    ShowWindow(frame, SW_SHOWNOACTIVATE);  // tool windows dock into a visible frame
    Pump();
    g_dragMessages = 0;
    g_keyAnswer = E_FAIL;
  }
  void TearDown() override {
    views_.CloseAll();
    Pump();
    FrameTest::TearDown();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Opens the one view: its tool window.
  DockWindow* Open() {
    EXPECT_EQ(views_.OpenNumber(0), S_OK);
    Pump();
    return DockManager_FindKind(Frame_GetContext()->docks, kDockFirstControlViewKind);
  }

  Devices devices_;
  ControlViews views_{&devices_};
};

TEST_F(ControlViewDocksTest, AViewIsAToolWindowThatDocksByItsCaptionWithItsPageAndClosesWithIt) {
  ASSERT_NE(ControlViews_DockHost(), nullptr) << "the frame gives views their tool windows";
  DockWindow* tool = Open();
  ASSERT_NE(tool, nullptr);
  HWND view = ControlViews_ViewInDock(tool->window);
  ASSERT_NE(view, nullptr);
  HWND page = ControlViewWindow_PageWindow(tool->window);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(DockWindow_IsDocked(tool)) << "it opens floating";
  EXPECT_EQ(devices_.heard, std::vector<uint32_t>{kControlViewFloating}) << "the drivers hear it floats";
  // The page's size below the header.
  const RECT content = ToolWindow_ContentRect(tool->window);
  EXPECT_EQ(content.right - content.left, kPageSize.cx);
  EXPECT_EQ(content.bottom - content.top, kPageSize.cy);
  RECT placed{};
  GetWindowRect(view, &placed);
  MapWindowPoints(nullptr, tool->window, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_TRUE(EqualRect(&placed, &content)) << "the view fills the tool window below its header";
  wchar_t caption[64] = {};
  GetWindowTextW(tool->window, caption, 64);
  EXPECT_STREQ(caption, L"Control View 1");
  // A click in the page of a floating view: the system asks the page, which
  // asks the view, whether the click activates; the page's keys stay the page's.
  const LPARAM clickInPage = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
  App_SetModelessDialog(nullptr);
  EXPECT_EQ(SendMessageW(page, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), clickInPage), MA_ACTIVATE);
  EXPECT_EQ(App_GetModelessDialog(), nullptr) << "floating, the view is a window of its own";

  // A drag of the caption to the top of the frame's dock area docks it, the page inside.
  const POINT from = dock_test::CaptionPoint(tool->window);
  POINT target{4, 4};
  ClientToScreen(Frame_GetContext()->docks->mainArea->window, &target);
  const RECT r = dock_test::WindowRect(tool->window);
  dock_test::Drag(tool->window, from, POINT{from.x + target.x - r.left, from.y + target.y - r.top});
  Pump();
  ASSERT_TRUE(DockWindow_IsDocked(tool));
  EXPECT_EQ(devices_.heard, (std::vector<uint32_t>{kControlViewFloating, kControlViewDocked}))
      << "the drivers hear it docked, once";
  EXPECT_EQ(ControlViews_ViewInDock(tool->window), view);
  EXPECT_EQ(ControlViewWindow_PageWindow(tool->window), page);
  EXPECT_TRUE(IsWindowVisible(page)) << "docked among other tabs, its own is shown";
  const RECT dockedContent = ToolWindow_ContentRect(tool->window);
  GetWindowRect(view, &placed);
  MapWindowPoints(nullptr, tool->window, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_TRUE(EqualRect(&placed, &dockedContent)) << "docked, the view still fills it below the header";
  EXPECT_GT(dockedContent.top, 0) << "docked, the header names the view";
  SaveWindowShot(frame, L"controlview-docked");
  // Docked, a click on its header leaves the keys where they were; one in its
  // page makes the page the program's modeless window.
  EXPECT_EQ(SendMessageW(view, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), MAKELPARAM(HTCAPTION, WM_LBUTTONDOWN)),
            MA_ACTIVATE);
  EXPECT_EQ(App_GetModelessDialog(), nullptr);
  EXPECT_EQ(SendMessageW(page, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), clickInPage), MA_ACTIVATE);
  EXPECT_EQ(App_GetModelessDialog(), page) << "docked, its page's keys go through the dialog manager";
  EXPECT_TRUE(IsWindowVisible(page));
  ASSERT_EQ(views_.OpenNumbers().size(), 1u);

  // Closing the tool window closes the view.
  DestroyWindow(tool->window);
  Pump();
  EXPECT_TRUE(views_.OpenNumbers().empty());
  EXPECT_EQ(DockManager_FindKind(Frame_GetContext()->docks, kDockFirstControlViewKind), nullptr);
  EXPECT_EQ(g_site, nullptr) << "the page let go of its site";
}

TEST_F(ControlViewDocksTest, ThePagesKeysAndStatusChangesReachTheProgramThroughItsSite) {
  DockWindow* tool = Open();
  ASSERT_NE(tool, nullptr);
  HWND page = ControlViewWindow_PageWindow(tool->window);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(g_site, nullptr);
  // F11 is the program's (minimise the dock): the site answers that the program took it.
  outcomes.clear();
  SendMessageW(page, WM_KEYDOWN, VK_F11, 1);
  EXPECT_EQ(g_keyAnswer, S_OK);
  bool ran = false;
  for (const CommandOutcome& o : outcomes) ran |= o.id == CMD_VIEW_MINIMIZE_DOCK;
  EXPECT_TRUE(ran) << "the key's command ran";
  // A key nobody binds is left to the page.
  SendMessageW(page, WM_KEYDOWN, 'Q', 1);
  EXPECT_EQ(g_keyAnswer, S_FALSE);

  // Status 0x100 makes the page the program's modeless window, 0x200 takes that back.
  const POINT inside{10, 10};
  SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, dock_test::Point(inside));
  EXPECT_EQ(App_GetModelessDialog(), page);
  SendMessageW(page, WM_RBUTTONDOWN, MK_RBUTTON, dock_test::Point(inside));
  EXPECT_EQ(App_GetModelessDialog(), nullptr);
  // The view that goes takes the page's modeless place with it.
  SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, dock_test::Point(inside));
  DestroyWindow(tool->window);
  Pump();
  EXPECT_EQ(App_GetModelessDialog(), nullptr);
}

TEST_F(ControlViewDocksTest, AFileDraggedOverAViewIsRefusedAndAPackageWithoutItsDescriptorGoesNowhere) {
  DockWindow* tool = Open();
  ASSERT_NE(tool, nullptr);
  HWND view = ControlViews_ViewInDock(tool->window);
  POINT over{20, 20};
  ClientToScreen(view, &over);
  FrameContext* context = Frame_GetContext();
  struct Case {
    const char* what;
    int type;
    LRESULT over;
  } cases[] = {
      {"an audio file", OPENTYPE_AUDIO, kControlViewNoDrop},
      {"an FX package the list gives no descriptor", OPENTYPE_FXPACKAGE, 0},
  };
  for (const Case& c : cases) {
    OpenList list;
    OpenListEntry entry{};
    lstrcpynW(entry.path, L"C:\\dragged.wav", MAX_PATH);
    entry.type = c.type;
    list.entries.push_back(entry);
    FileDrop_Enter(context, &list, kDropSourceOutside);
    EXPECT_EQ(FileDrop_Over(context, &list, over.x, over.y), c.over) << c.what;
    FileDrop_Leave(context);
  }
  EXPECT_EQ(g_dragMessages, 0) << "the page was asked nothing";
}

}  // namespace
