/*
 * Connects the Preferences code to the frame through two adapters without state, one for commits
 * and one for the pages. Their calls pass on to the frame, dock, key and help functions. Both are
 * static objects handed out by pointer, so a caller must not delete them.
 */
#include "shell/frame/prefscommithost.h"

#include "prefs/pages/prefspage.h"
#include "prefs/prefapply.h"
#include "shell/app/framecontext.h"
#include "shell/frame/frame.h"
#include "shell/frame/framedocks.h"
#include "shell/app/programstate.h"
#include "shell/frame/framekeys.h"
#include "shell/jobs/helptopic.h"

namespace {

class FrameCommitHost final : public IPrefsCommitHost {
 public:
  HWND MainFrame() override {
    if (App_HasFlag(APPF_NO_WINDOW)) return nullptr;
    HWND frame = g_appState.frameWindow;
    // The stored handle can outlast its window, so it is tested before anyone uses it.
    return frame && IsWindow(frame) ? frame : nullptr;
  }
  void AddShortcutTexts() override { FrameKeys_AddShortcutTexts(MainFrame()); }
};

class FramePageHost final : public IPrefsPageHost {
 public:
  void ReloadSkinImages(HWND owner) override { Frame_ReloadSkinImages(owner); }
  void ShowHelp(HWND page, int topic) override { QzHelp_ContextHelp(1, page, topic, kHelpContextTopic, 0); }
  PrefsFrameLayout FrameLayout() override {
    const FrameLayoutSwitches s = FrameDocks_LayoutSwitches(Frame_GetContext());
    // The braces fill the fields by position, here and in SetFrameLayout, so reordering either
    // structure would silently swap switches.
    return PrefsFrameLayout{s.dockAutoMinimize ? 1 : 0, s.dockAtTop ? 1 : 0, s.tabsAbovePanes ? 1 : 0};
  }
  void SetFrameLayout(const PrefsFrameLayout& layout) override {
    FrameDocks_SetLayoutSwitches(Frame_GetContext(), {layout.dockAutoHide != 0, layout.dockAtTop != 0, layout.tabsAbovePanes != 0});
  }
};

FrameCommitHost g_prefsCommitHostHost;
FramePageHost g_prefsPageHost;

}  // namespace

IPrefsCommitHost* PrefsCommitHost_Service() { return &g_prefsCommitHostHost; }
IPrefsPageHost* PrefsPageHost_Service() { return &g_prefsPageHost; }
