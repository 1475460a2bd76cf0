#include "shell/frame/prefscommithost.h"

#include "prefs/prefapply.h"
#include "shell/app/programstate.h"
#include "shell/frame/framekeys.h"
#include "shell/jobs/helptopic.h"

namespace {

class FrameCommitHost final : public IPrefsCommitHost {
 public:
  HWND MainFrame() override {
    if (App_HasFlag(APPF_NO_WINDOW)) return nullptr;
    HWND frame = g_appState.frameWindow;
    return frame && IsWindow(frame) ? frame : nullptr;
  }
  void AddShortcutTexts() override { FrameKeys_AddShortcutTexts(MainFrame()); }
};

FrameCommitHost g_prefsCommitHostHost;

}  // namespace

IPrefsCommitHost* PrefsCommitHost_Service() { return &g_prefsCommitHostHost; }

void PrefsHelp_ShowTopic(HWND page, int topic) { QzHelp_ContextHelp(1, page, topic, kHelpContextTopic, 0); }
