#include "shell/jobs/busyoverlay.h"

#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"
#include "shell/app/programstate.h"
#include "shell/app/splashscreen.h"
#include "shell/jobs/statusbar.h"

const wchar_t kPlexiClassName[] = L"Tavro.Class.Plexi";

namespace {

FrameContext* Resolve(FrameContext* context) { return context ? context : Frame_GetContext(); }

// Whether the window and each window it lies in, up to the frame or to its
// own top-level window, is shown (whether the frame itself is shown is not
// asked: the focus comes back only while the frame is active).
bool ShownInFrame(HWND window, HWND frame) {
  for (HWND w = window; w && w != frame; w = GetAncestor(w, GA_PARENT)) {
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    if (!(style & WS_VISIBLE)) return false;
    if (!(style & WS_CHILD)) break;
  }
  return true;
}

// The status bar's Cancel button while it shows a job: the one control the
// overlay leaves to the user's clicks and Escape.
HWND ShownCancelButton() {
  HWND cancel = StatusBar_GetCancelButton();
  return cancel && StatusBar_IsJobShown() && IsWindowVisible(cancel) ? cancel : nullptr;
}

bool OverCancelButton(LPARAM screenPoint) {
  HWND cancel = ShownCancelButton();
  if (!cancel) return false;
  RECT r{};
  GetWindowRect(cancel, &r);
  const POINT at{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
  return PtInRect(&r, at) != FALSE;
}

bool OnFrameThread(const FrameContext* context) {
  return GetWindowThreadProcessId(context->frame, nullptr) == GetCurrentThreadId();
}

LRESULT BeginOnGui(WPARAM) {
  Frame_BeginBusy(nullptr);
  return 0;
}

LRESULT EndOnGui(WPARAM) {
  Frame_EndBusy(nullptr);
  return 0;
}

void EnableMenuItems(HWND frame, bool enable) {
  HMENU menu = GetMenu(frame);
  if (!menu) return;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
  }
  DrawMenuBar(frame);
}

}  // namespace

void Frame_BeginBusy(FrameContext* given) {
  FrameContext* context = Resolve(given);
  if (!context || !context->frame) return;
  if (!OnFrameThread(context)) {
    // Windows belong to the GUI thread: the overlay is made there.
    PostMessageW(context->frame, FRAME_MSG_RUN_ON_GUI, 0, reinterpret_cast<LPARAM>(&BeginOnGui));
    return;
  }
  if (context->busyCount++ > 0) return;
  // The focus goes back where it was (a tool window's list, not the main
  // pane) when the frame is no longer busy.
  HWND focus = GetFocus();
  context->busyFocus =
      focus && focus != context->frame && GetAncestor(focus, GA_ROOTOWNER) == context->frame ? focus : nullptr;
  UpdateWindow(context->frame);
  RECT client{};
  GetClientRect(context->frame, &client);
  context->busyOverlay = CreateWindowExW(WS_EX_TRANSPARENT, kPlexiClassName, L"", WS_CHILD, 0, 0, client.right,
                                         client.bottom, context->frame, nullptr, g_appState.instance, nullptr);
  if (context->busyOverlay) {
    SetWindowPos(context->busyOverlay, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetFocus(context->busyOverlay);
  }
  EnableMenuItems(context->frame, false);
}

void Frame_EndBusy(FrameContext* given) {
  FrameContext* context = Resolve(given);
  if (!context || !context->frame) return;
  if (!OnFrameThread(context)) {
    PostMessageW(context->frame, FRAME_MSG_RUN_ON_GUI, 0, reinterpret_cast<LPARAM>(&EndOnGui));
    return;
  }
  if (context->busyCount <= 0) return;
  if (--context->busyCount > 0) return;
  HWND back = context->busyFocus;
  context->busyFocus = nullptr;
  // A window the job closed, hid or disabled takes no keys: the frame's main pane does.
  if (back && (!IsWindow(back) || !ShownInFrame(back, context->frame) || !IsWindowEnabled(back))) back = nullptr;
  if (back) context->savedFocus = back;  // the frame's own focus hand-over while the overlay goes
  if (context->busyOverlay) {
    HWND overlay = context->busyOverlay;
    context->busyOverlay = nullptr;
    DestroyWindow(overlay);
  }
  Splash_Close();
  if (App_HasFlag(APPF_FRAME_ACTIVE)) {
    const HWND focus = GetFocus();
    if (!back) {
      SetFocus(context->frame);
    } else if (focus != back) {
      SetFocus(back);
    }
  }
  EnableMenuItems(context->frame, true);
  if (context->activationPending) {
    context->activationPending = FALSE;
    PostMessageW(context->frame, FRAME_MSG_ACTIVATED, 1, 0);
  }
}

HWND Frame_GetBusyOverlay(FrameContext* given) {
  FrameContext* context = Resolve(given);
  return context ? context->busyOverlay : nullptr;
}

int Frame_GetBusyCount(FrameContext* given) {
  FrameContext* context = Resolve(given);
  return context ? context->busyCount : 0;
}

LRESULT CALLBACK BusyOverlay_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CONTEXTMENU:
      return 0;
    case WM_SIZE: {
      FrameContext* context = Frame_GetContext();
      HWND progress = context ? context->jobProgressWindow : nullptr;
      if (progress && GetParent(progress) == window) {
        RECT r{}, client{};
        GetWindowRect(progress, &r);
        GetClientRect(window, &client);
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(progress, nullptr, (client.right - w) / 2, (client.bottom - h) / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_NCHITTEST:
      // Clicks on the job's Cancel button go through to it.
      if (OverCancelButton(lParam)) return HTTRANSPARENT;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        // Escape is the job's Cancel button while one is shown.
        if (!StatusBar_PressCancel())
          if (HWND frame = Frame_GetWindow())
          SendMessageW(frame, WM_COMMAND, IDCANCEL, 0);
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
