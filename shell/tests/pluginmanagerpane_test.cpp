// The Plug-In Manager as the frame's tool window: View.Plug-InManager opens it
// with the plug-in explorer over the whole tree filling the room below the
// tool window's header, browsing by double-clicks reaches a registered audio
// plug-in, and the command again closes the tool window and the explorer.
// The modal chooser disables the floating tool windows and puts the control
// surfaces in their modal state while it runs.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controlsurface/controlsurface.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/tests/windowshot.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/pluginmanagerpane.h"
#include "model/services/toolwindows.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framefixture.h"
#include "shell/startup/programservices.h"

namespace {

using framefixture::FrameTest;

// SetUp registers this class under the name "Shell Gain" and TearDown removes it, so the explorer
// has a known audio plug-in to list, whatever the machine has installed.
const CLSID kShellGain = {0x7c1000a0, 0xa0, 0xa0, {1, 2, 3, 4, 5, 6, 7, 8}};
// This product name and version select a settings tree of the tests' own. It is deleted before and
// after each test, so no stored explorer setting carries over.
constexpr const wchar_t* kPluginManagerPaneProduct = L"Tavro Shell Plug-In Tests";
constexpr DWORD kPluginManagerPaneVersion = 1;

class PlugInManagerPaneTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    QzPlugIn_RegisterClass(kShellGain, L"Shell Gain", 1);
    QzMetric_DeleteUserMetrics(kPluginManagerPaneProduct, kPluginManagerPaneVersion);
    ASSERT_EQ(QzMetric_Open(kPluginManagerPaneProduct, kPluginManagerPaneVersion, L"Plug-In Manager.1", &settings_), S_OK);
    PlugInTree_SetSettingsKey(settings_);
    ASSERT_NE(PlugInLists_Init(TRUE, FALSE, TRUE, FALSE), 0);
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(PlugInManagerPane_Start(), S_OK);
  }
  void TearDown() override {
    // Taken down roughly in the reverse order of SetUp. The tree's settings key is cleared before
    // the handle is closed, so the tree is not left with a closed key, and the stored values are
    // deleted last.
    PlugInManagerPane_Stop();
    ProgramServices_UninstallPaneHosts();
    PlugInLists_Free();
    PlugInTree_SetSettingsKey(nullptr);
    QzMetric_Close(settings_);
    QzMetric_DeleteUserMetrics(kPluginManagerPaneProduct, kPluginManagerPaneVersion);
    QzPlugIn_UnregisterClass(kShellGain);
    FrameTest::TearDown();
  }

  // Dispatches what is queued without ever waiting: PeekMessageW returns zero on an empty queue.
  // The second and third rounds pick up messages that arrive just after the queue was found empty.
  static void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }
  static HWND List(PlugInExplorer* w) { return reinterpret_cast<HWND>(SendMessageW(w->explorer, QZEXP_GETLIST, 0, 0)); }
  // Reads the first column of each row as the list shows it now, cutting a text at 259 characters.
  // After a folder is opened the caller must read again.
  static std::vector<std::wstring> Items(PlugInExplorer* w) {
    std::vector<std::wstring> out;
    HWND list = List(w);
    for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) {
      wchar_t text[260] = {};
      ListView_GetItemText(list, i, 0, text, 260);
      out.emplace_back(text);
    }
    return out;
  }
  // Double-clicks the item of that text, as the user opens a folder.
  static bool Open(PlugInExplorer* w, const wchar_t* name) {
    HWND list = List(w);
    LVFINDINFOW find{};
    // Without LVFI_PARTIAL the whole text has to match, so "All" does not find an item that merely
    // begins with it.
    find.flags = LVFI_STRING;
    find.psz = name;
    const int index = ListView_FindItem(list, -1, &find);
    // False means that no such item is listed. True means only that the clicks were delivered;
    // whether the folder opened shows in the next Items or Open.
    if (index < 0) return false;
    RECT r{};
    ListView_GetItemRect(list, index, &r, LVIR_LABEL);
    // The middle of the label in the list's client coordinates: a label from 20 to 80 across and 4
    // to 20 down is clicked at (50, 12).
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The four messages of a real double-click, in Windows' order. They are posted, not sent,
    // because a list view may run its own message loop on the press and must find the release
    // already queued.
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    Pump();
    return true;
  }

  HQZMETRIC settings_ = nullptr;
};

TEST_F(PlugInManagerPaneTest, TheViewCommandOpensTheExplorerInItsToolWindowAndClosesIt) {
  EXPECT_EQ(PlugInExplorer_Manager(), nullptr);
  ASSERT_EQ(Send(CMD_VIEW_PLUG_IN_MANAGER).result, S_OK);
  PlugInExplorer* manager = PlugInExplorer_Manager();
  ASSERT_NE(manager, nullptr);
  // The window kind is looked up through its command instead of being fixed here; it stays -1 when
  // no kind has that command, which the next assertion catches.
  int kind = -1;
  for (int k = 0; k < kWindowSetKinds; ++k)
    if (WindowSet_KindCommand(k) == CMD_VIEW_PLUG_IN_MANAGER) kind = k;
  ASSERT_GE(kind, 0);
  DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(manager->host, tool->window);

  // It fills the tool window as the tool window changes size: floating, from
  // just under the caption (which holds the title: no empty band between);
  // docked, below the header that shows the title.
  const auto innerRect = [&] {
    // The explorer's inner window in the tool window's client coordinates. Mapping two points
    // converts both corners of the rectangle, so it compares directly with GetClientRect, whose
    // left and top are 0.
    RECT r{};
    GetWindowRect(manager->inner, &r);
    MapWindowPoints(nullptr, tool->window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  ASSERT_FALSE(DockWindow_IsDocked(tool)) << "it opens floating";
  ASSERT_NE(GetWindowLongW(tool->window, GWL_STYLE) & WS_CAPTION, 0);
  // 620 by 380 is the outer size, caption and borders included, so the checks below compare with
  // the client rectangle and not with these numbers.
  MoveWindow(tool->window, 0, 0, 620, 380, TRUE);
  Pump();
  RECT toolClient{};
  GetClientRect(tool->window, &toolClient);
  RECT inner = innerRect();
  EXPECT_EQ(inner.left, 0);
  EXPECT_EQ(inner.right, toolClient.right);
  EXPECT_EQ(inner.bottom, toolClient.bottom);
  EXPECT_EQ(inner.top, 0) << "an empty band under the caption";
  DockArea* area = Frame_GetContext()->docks->mainArea;
  RECT areaRect{};
  GetClientRect(area->window, &areaRect);
  ASSERT_EQ(DockWindow_DockAt(tool, DockWordA(0, 0), 0, &areaRect), 1);
  Pump();
  // Docking resizes the tool window, so the client rectangle from the floating state no longer
  // holds and is read again.
  GetClientRect(tool->window, &toolClient);
  inner = innerRect();
  EXPECT_GT(inner.top, 0) << "docked, the header with its title stays visible";
  EXPECT_EQ(inner.bottom, toolClient.bottom);
  // 60 to 680 by 60 to 440 is the same 620 by 380 as before docking.
  DockWindow_Float(tool, RECT{60, 60, 680, 440});
  Pump();
  EXPECT_EQ(innerRect().top, 0) << "floating again, the header goes";

  EXPECT_EQ(Items(manager), (std::vector<std::wstring>{L"Audio", L"Video"}));
  ASSERT_TRUE(Open(manager, L"Audio"));
  // "All" is found only if the double-click on "Audio" has already refilled the list; Open pumps
  // the messages before it returns for that reason.
  ASSERT_TRUE(Open(manager, L"All"));
  const std::vector<std::wstring> all = Items(manager);
  EXPECT_NE(std::find(all.begin(), all.end(), L"Shell Gain"), all.end());
  SaveWindowShot(tool->window, L"plugin-manager");

  ASSERT_EQ(Send(CMD_VIEW_PLUG_IN_MANAGER).result, S_OK);
  EXPECT_EQ(PlugInExplorer_Manager(), nullptr);
  // The window is looked up again by kind, since the pointer in tool may not be used once the
  // command has closed it.
  EXPECT_EQ(DockManager_FindKind(Frame_GetContext()->docks, kind), nullptr);
}


// While the modal chooser runs, the frame's floating tool windows take no input; afterwards they do again.
// The control surfaces' modal notices, in order (the open word times 10 plus the second word).
struct ModalNotices final : IControlSurfaceModal {
  void ModalDialog(int open, int second) override { seen.push_back(open * 10 + second); }
  std::vector<int> seen;
};

struct FloatingSeen {
  HWND floating = nullptr;
  // Starts as true, the failing value, so the test cannot pass on this field unless the watcher
  // really ran and saw the window disabled.
  bool enabledWhileShown = true;
  int runs = 0;
  const ModalNotices* notices = nullptr;
  std::vector<int> noticesWhileShown;
};

void CancelWhenShown(PlugInExplorer* w, FloatingSeen* seen) {
  ++seen->runs;
  seen->enabledWhileShown = IsWindowEnabled(seen->floating) != FALSE;
  // A copy, because the list goes on growing: it holds {10} here, from a call with 1 and 0, and
  // {10, 0} once the chooser has closed.
  if (seen->notices) seen->noticesWhileShown = seen->notices->seen;
  // Posted so that the click on Cancel is handled by the chooser's own message loop after this
  // watcher has returned.
  PostMessageW(w->cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(w->cancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

TEST_F(PlugInManagerPaneTest, TheModalChooserDisablesTheFloatingToolWindowsAndTellsTheSurfacesWhileItRuns) {
  int kind = -1;
  for (int k = 0; k < kWindowSetKinds && kind < 0; ++k)
    if (WindowSet_KindCommand(k) == CMD_VIEW_PLUG_IN_MANAGER) kind = k;
  ASSERT_GE(kind, 0);
  DockWindow* floating = DockManager_OpenKind(Frame_GetContext()->docks, kind, RECT{60, 60, 460, 360});
  ASSERT_NE(floating, nullptr);
  ASSERT_FALSE(floating->flags & DOCKF_ATTACHED);
  ASSERT_TRUE(IsWindowEnabled(floating->window));
  FloatingSeen seen;
  seen.floating = floating->window;
  ModalNotices notices;
  seen.notices = &notices;
  IControlSurfaceModal* previousModal = ControlSurface_InstallModal(&notices);
  QzWindowWatcherCall<PlugInExplorer*> cancel([&seen](PlugInExplorer* w) { CancelWhenShown(w, &seen); });
  // Installed before the chooser opens, because PlugInChooser_Open returns only after the dialog
  // has closed; the watcher is the test's one chance to look at it and to cancel it.
  PlugInExplorer_InstallWatcher(&cancel);
  struct OverTheFrame final : IModelToolWindows {
    HWND frame = nullptr;
    HWND GetMainFrame() override { return frame; }
    void CloseProjectToolWindows() override {}
    void NotifyEventChanged(QZEVENT*) override {}
  } overTheFrame;
  overTheFrame.frame = frame;
  IModelToolWindows* previous = ModelServices_GetToolWindows();
  ModelServices_SetToolWindows(&overTheFrame);  // the chooser runs over the frame
  ChooserChain* chain = PlugInChooser_CreateChain(-1);
  const HRESULT hr = PlugInChooser_Open(frame, L"Plug-In Chooser", kViewVideoFx, chain, nullptr, 1, nullptr, nullptr,
                                        TRUE);
  // The watcher, the notices and the tool-window service are locals of this test, so each is taken
  // out again before the checks and before they go out of scope.
  ModelServices_SetToolWindows(previous);
  PlugInExplorer_InstallWatcher(nullptr);
  ControlSurface_InstallModal(previousModal);
  PlugInChooser_FreeChain(chain, TRUE);
  EXPECT_EQ(hr, S_FALSE) << std::hex << hr;  // cancelled
  EXPECT_EQ(seen.runs, 1);
  EXPECT_FALSE(seen.enabledWhileShown);
  EXPECT_EQ(seen.noticesWhileShown, std::vector<int>{10}) << "the surfaces were not in their modal state while it showed";
  EXPECT_EQ(notices.seen, (std::vector<int>{10, 0})) << "the surfaces were not let out of their modal state";
  EXPECT_TRUE(IsWindowEnabled(floating->window));
  EXPECT_TRUE(IsWindowEnabled(frame));
}

}  // namespace
