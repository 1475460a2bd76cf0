#include "shell/frame/contexthelp.h"

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/framecontext.h"
#include "shell/frame/mainloop.h"
#include "shell/app/refresh.h"
#include "shell/jobs/statusbar.h"
#include "shell/docking/toolwindowheader.h"

namespace {


constexpr UINT kKeyF1Message = 0x4D;
constexpr int kHelpInfoSize = 28;

struct TopicRange {
  UINT first, last;
  int topic;
};

// Tested in this order; the first range that holds the command wins.
const TopicRange kRanges[] = {
    {CMD_FILE_RECENT_FIRST, CMD_FILE_RECENT_LAST, 1450},  {CMD_VIEW_ENVELOPE_FX_SEND_FIRST, CMD_VIEW_ENVELOPE_FX_SEND_LAST, 3150},  {CMD_VIEW_ENVELOPE_BUS_FIRST, CMD_VIEW_ENVELOPE_BUS_LAST, 3200},  {CMD_INSERT_ENVELOPE_FX_SEND_FIRST, CMD_INSERT_ENVELOPE_FX_SEND_LAST, 3801},
    {CMD_INSERT_ENVELOPE_BUS_FIRST, CMD_INSERT_ENVELOPE_BUS_LAST, 3802},  {CMD_EVENT_TAKE_FIRST, CMD_EVENT_TAKE_LAST, 11150}, {CMD_TRACK_COLOUR_FIRST, CMD_TRACK_COLOUR_LAST, 11200}, {CMD_TRACK_INPUT_STEREO_FIRST, CMD_TRACK_INPUT_STEREO_LAST, 11400},
    {CMD_TRACK_INPUT_CHANNELS_FIRST, CMD_TRACK_INPUT_DEFAULT_RIGHT, 11400}, {CMD_TRACK_OUTPUT_FIRST, CMD_TRACK_OUTPUT_LAST, 11450}, {CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0, CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9, 2855},
};

struct TopicPair {
  UINT command;
  int topic;
};

// The menu commands' topics, searched from the start; ends with {0, 0}.
const TopicPair kTopics[] = {
    {CMD_CANCEL_JOB, 1090},     {CMD_FILE_NEW, 1100}, {CMD_FILE_NEW_QUICK, 1100}, {CMD_FILE_OPEN, 1150}, {CMD_FILE_EXIT, 1200},
    {CMD_FILE_CLOSE, 1250}, {CMD_FILE_SAVE, 1300}, {CMD_FILE_SAVE_AS, 1350}, {CMD_FILE_RENDER_AS, 1410}, {CMD_FILE_PROPERTIES, 1400},
    {0, 0},
};

struct SystemTopic {
  UINT code;
  int topic;
};
const SystemTopic kSystemTopics[] = {
    {SC_RESTORE, 1050}, {SC_MOVE, 1051},  {SC_SIZE, 1052},    {SC_MINIMIZE, 1053},
    {SC_MAXIMIZE, 1054}, {SC_CLOSE, 1055}, {SC_DEFAULT, 1055},
};


HCURSOR HelpCursor() { return LoadCursorW(nullptr, IDC_HELP); }

void MarkCommandState() { InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], REFRESH_UI_COMMAND_STATE); }

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t text[64];
  return window && GetClassNameW(window, text, 64) && lstrcmpW(text, name) == 0;
}

// The tool window that holds `window`, or null.
HWND ToolWindowOf(HWND window, HWND frame) {
  for (HWND w = window; w && w != frame; w = GetParent(w)) {
    if (HasClass(w, kDockWindowClassName)) return w;
  }
  return nullptr;
}

bool IsStatusBarOrChild(HWND window) {
  HWND bar = StatusBar_GetWindow();
  return bar && window && (window == bar || IsChild(bar, window));
}

bool IsInMainPane(const FrameContext* context, HWND window) {
  return context->mainPane && window && window != context->mainPane && IsChild(context->mainPane, window);
}

void SendWindowHelp(HWND window, POINT screen) {
  HELPINFO info{};
  info.cbSize = kHelpInfoSize;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = GetDlgCtrlID(window);
  info.hItemHandle = window;
  info.MousePos = screen;
  SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void ShowTopic(FrameContext* context, int topic) {
  QzHelp_ContextHelp(1, context->frame, topic, topic ? kHelpContextTopic : 0, 0);
}

LRESULT OnSystemCode(FrameContext* context, UINT code) {
  const int topic = Help_TopicForSystemCommand(code);
  if (!topic) return 0;
  Frame_EndContextHelpMode(context);
  ShowTopic(context, topic);
  return 1;
}

LRESULT OnClick(FrameContext* context, LPARAM lParam) {
  POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(context->frame, &screen);
  HWND target = WindowFromPoint(screen);
  if (target == context->frame) {
    const LRESULT hit = DefWindowProcW(context->frame, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit != HTCLIENT) {
      ReleaseCapture();
      const LPARAM at = MAKELPARAM(screen.x, screen.y);
      if (!Frame_ContextHelpFilter(context, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at)) {
        DefWindowProcW(context->frame, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
      }
    }
    return 1;  // the frame's own client area: the mode goes on
  }
  if (IsStatusBarOrChild(target)) {
    Frame_EndContextHelpMode(context);
    ShowTopic(context, kHelpTopicStatusBar);
    return 1;
  }
  HWND tool = ToolWindowOf(target, context->frame);
  Frame_EndContextHelpMode(context);
  if (!tool) {
    // The Tracks pane is no tool window: its strip names the topic of the
    // pane under the point.
    if (IsInMainPane(context, target)) SendWindowHelp(target, screen);
    return 1;
  }
  // A window of a kind with a topic shows it; the others are asked for their help.
  if (const DockWindow* record = DockWindow_FromWindow(tool); record && ToolWindow_ShowContextHelp(tool, record->kind))
    return 1;
  POINT client = screen;
  ScreenToClient(tool, &client);
  HWND control = ChildWindowFromPointEx(tool, client, CWP_SKIPINVISIBLE);
  if (!control || control == tool) control = target != tool ? target : tool;
  HELPINFO info{};
  info.cbSize = kHelpInfoSize;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = GetDlgCtrlID(control);
  info.hItemHandle = control;
  info.dwContextId = 0;
  info.MousePos = screen;
  SendMessageW(tool, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

LRESULT OnSysCommand(FrameContext* context, WPARAM wParam, LPARAM lParam) {
  const UINT code = static_cast<UINT>(wParam & 0xFFF0);
  if (code != SC_KEYMENU && code != SC_MOUSEMENU) return OnSystemCode(context, code);
  if (code == SC_KEYMENU && context->helpCapture) {
    ReleaseCapture();
    context->helpCapture = FALSE;
  }
  // The system menu runs; what was chosen waits in the queue.
  DefWindowProcW(context->frame, WM_SYSCOMMAND, wParam, lParam);
  MSG waiting;
  if (PeekMessageW(&waiting, context->frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    return Frame_ContextHelpFilter(context, WM_COMMAND, waiting.wParam, waiting.lParam);
  }
  if (PeekMessageW(&waiting, context->frame, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
    return OnSystemCode(context, static_cast<UINT>(waiting.wParam & 0xFFF0));
  }
  Frame_EndContextHelpMode(context);
  return 1;
}

// The mode's message-loop filter: the frame whose mode is on.
struct ContextHelpFilter final : IAppMessageFilter {
  BOOL Filter(MSG* msg) override { return ContextHelp_FilterMessage(msg, context); }
  FrameContext* context = nullptr;
} g_helpFilter;

}  // namespace

int Frame_BeginContextHelpMode(FrameContext* context) {
  if (!context || !context->frame) return 0;
  SetCapture(context->frame);
  context->helpMode = TRUE;
  context->helpCapture = TRUE;
  SetCursor(HelpCursor());
  g_helpFilter.context = context;
  const int installed = App_InstallMessageFilter(&g_helpFilter);
  MarkCommandState();
  return installed;
}

void Frame_EndContextHelpMode(FrameContext* context) {
  if (!context || !context->helpMode) return;
  context->helpMode = FALSE;
  App_TakeBackMessageFilter(&g_helpFilter);
  const bool hadCapture = context->helpCapture;
  context->helpCapture = FALSE;
  if (hadCapture && GetCapture() == context->frame) ReleaseCapture();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  MarkCommandState();
}

BOOL Frame_IsContextHelpMode(const FrameContext* context) { return context && context->helpMode; }

IAppMessageFilter* ContextHelp_MessageFilter() { return &g_helpFilter; }

BOOL ContextHelp_FilterMessage(MSG* msg, FrameContext* context) {
  if (!context || !context->helpMode) {
    App_TakeBackMessageFilter(&g_helpFilter);
    return FALSE;
  }
  if (!msg) return FALSE;
  switch (msg->message) {
    case kKeyF1Message:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
      msg->hwnd = context->frame;
      break;
  }
  return FALSE;
}

LRESULT Frame_ContextHelpFilter(FrameContext* context, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!context || !context->helpMode) return 0;
  switch (message) {
    case WM_CLOSE:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
      Frame_EndContextHelpMode(context);
      return 0;
    case WM_SETCURSOR:
      if (GetCursor() != HelpCursor()) SetCursor(HelpCursor());
      return 1;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION) {
        Frame_EndContextHelpMode(context);
        QzHelp_ContextHelp(1, context->frame, 0, 0, 0);
      } else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) {
        Frame_EndContextHelpMode(context);
      }
      return 0;
    case WM_SYSCOMMAND:
      return OnSysCommand(context, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) Frame_EndContextHelpMode(context);
      return 1;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
      DefWindowProcW(context->frame, message, wParam, lParam);
      return 1;
    case kKeyF1Message:
    case WM_KEYUP:
      return 1;
    case WM_COMMAND: {
      Frame_EndContextHelpMode(context);
      const UINT command = LOWORD(wParam);
      if (command == kCommandWhatsThis) {
        MSG pending;
        PeekMessageW(&pending, nullptr, kKeyF1Message, kKeyF1Message, PM_REMOVE);
        return 1;
      }
      HELPINFO info{};
      info.cbSize = kHelpInfoSize;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = static_cast<int>(command);
      info.hItemHandle = context->frame;
      SendMessageW(context->frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return 1;
    }
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      if (context->helpCapture) {
        context->helpCapture = FALSE;
        if (GetCapture() == context->frame) ReleaseCapture();
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return context->helpCapture ? 1 : 0;
    case WM_LBUTTONDOWN:
      return context->helpCapture ? OnClick(context, lParam) : 0;
    case WM_CAPTURECHANGED:
      context->helpCapture = FALSE;
      App_TakeBackMessageFilter(&g_helpFilter);
      return 1;
  }
  return 0;
}

void Frame_OnHelp(FrameContext* context, const HELPINFO* info) {
  if (!context || !info) return;
  // A window that names its own help context (the timeline's parts do) is
  // shown that topic; otherwise the command or control id picks one.
  const int topic = info->iContextType == HELPINFO_WINDOW && info->dwContextId
                        ? static_cast<int>(info->dwContextId)
                        : Help_TopicForCommand(static_cast<UINT>(info->iCtrlId));
  QzHelp_ContextHelp(1, context->frame, topic, kHelpContextTopic, 0);
}

int Help_TopicForCommand(UINT command) {
  for (const TopicRange& range : kRanges) {
    if (command >= range.first && command <= range.last) return range.topic;
  }
  for (const TopicPair* pair = kTopics; pair->command || pair->topic; ++pair) {
    if (pair->command == command) return pair->topic;
  }
  return 0;
}

int Help_TopicForSystemCommand(UINT code) {
  for (const SystemTopic& entry : kSystemTopics) {
    if (entry.code == code) return entry.topic;
  }
  return 0;
}

HRESULT HelpCommand_WhatsThis(CommandCall*) {
  FrameContext* context = Frame_GetContext();
  if (!context) return S_FALSE;
  if (context->helpMode) {
    Frame_EndContextHelpMode(context);
    return S_OK;
  }
  Frame_BeginContextHelpMode(context);
  return S_OK;
}

int ToolWindow_ShowContextHelp(HWND window, int kind) {
  const int topic = ToolWindow_HelpTopic(kind);
  if (!topic) return 0;
  QzHelp_ContextHelp(1, window, topic, kHelpContextTopic, 0);
  return 1;
}
