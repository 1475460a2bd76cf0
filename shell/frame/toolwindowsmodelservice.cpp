/*
 * Holds the table of open tool windows and sends them the model's notices: a close request, or
 * word that an event changed. Null entries are skipped, and SendMessageW returns only after a
 * window has dealt with its message.
 */
#include "shell/frame/toolwindowsmodelservice.h"

MainFrameToolWindows MainFrame_ToolWindows;
HWND MainFrame_WindowTable[kMainFrameWindowSlots];

namespace {

// Indexes into MainFrame_WindowTable, each below kMainFrameWindowSlots; windows are notified in
// this order.
constexpr int kEventFollowingSlots[] = {24, 25, 23, 30};

class ShellToolWindows final : public IModelToolWindows {
 public:
  HWND GetMainFrame() override { return MainFrame_ToolWindows.frame; }

  void CloseProjectToolWindows() override {
    if (!MainFrame_ToolWindows.frame) return;
    for (HWND window : {MainFrame_ToolWindows.videoFx, MainFrame_ToolWindows.mediaGenerator,
                        MainFrame_ToolWindows.trackMotion})
      if (window) SendMessageW(window, WM_CLOSE, 0, 0);
  }

  // A following window may take the focus while it updates; it goes back.
  void NotifyEventChanged(QZEVENT* event) override {
    bool any = false;
    for (int slot : kEventFollowingSlots) any |= MainFrame_WindowTable[slot] != nullptr;
    // With no follower open, the focus is left entirely alone.
    if (!any) return;
    HWND focus = GetFocus();
    for (int slot : kEventFollowingSlots)
      if (HWND window = MainFrame_WindowTable[slot])
        SendMessageW(window, TOOLWINDOW_MSG_EVENT_CHANGED, 0, reinterpret_cast<LPARAM>(event));
    if (focus) SetFocus(focus);
  }
};

}  // namespace

IModelToolWindows* ToolWindows_ModelService() {
  static ShellToolWindows windows;
  return &windows;
}
