// The application object's nested message loop for modal phases.
#include <mmsystem.h>

#include "framework/application.h"
#include "framework/draghandler.h"

namespace {

constexpr UINT kSysTimer = 0x0118;
constexpr DWORD kHandlerInterval = 100;

// Decides which messages rearm idle work. Paints, mouse moves and the timer message are left out
// because a steady stream of them would keep resetting the idle count.
bool IsInputMessage(UINT message) {
  return message != WM_PAINT && message != kSysTimer && message != WM_NCMOUSEMOVE && message != WM_MOUSEMOVE;
}

}  // namespace

void CQzApp::SetHidingDialog(HWND dialog, HWND) { hidingDialog_ = dialog; }

int CQzApp::RunModalLoop(BOOL idleFlag, ModalLoopCallback callback, void* user, DWORD loopFlags) {
  int goOn = 1;
  bool idlePending = true;
  int idleCount = 0;
  DWORD lastHandlerTime = timeGetTime();
  MSG msg;

  auto noteInput = [&](const MSG& m) {
    if (IsInputMessage(m.message)) {
      idlePending = true;
      idleCount = 0;
    }
  };
  // Idle work, then a wait for the next message once there is none left to do.
  auto idle = [&] {
    // Result 1 raises the count for the next call and 2 keeps it; both stay pending. Any other
    // result ends idle work, so idle passes just wait until noteInput rearms them.
    if (idlePending) {
      const int result = OnIdle(idleCount, idleFlag);
      if (result == 1) {
        ++idleCount;
        return;
      }
      if (result == 2) return;
      idlePending = false;
    }
    WaitMessage();
  };

  while (goOn) {
    if (CQzDragHandler* handler = GetMouseHandler()) {
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (msg.message == WM_QUIT) break;
        noteInput(msg);
        const DWORD now = timeGetTime();
        // The unsigned difference stays right when timeGetTime wraps. With the last offer at 1000,
        // a message at 1060 goes straight to FilterMessage and one at 1100 is offered to the
        // handler first.
        if (now - lastHandlerTime < kHandlerInterval) {
          goOn = FilterMessage(&msg, loopFlags, callback, user);
        } else {
          lastHandlerTime = now;
          if (!handler->OnDragTick(&msg)) goOn = FilterMessage(&msg, loopFlags, callback, user);
        }
      } else {
        if (handler->OnDragTick(nullptr)) continue;
        goOn = callback ? callback(nullptr, QZMODAL_IDLE, user) : 1;
        if (!goOn) break;
        idle();
      }
      continue;
    }
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // The message is still queued here, so a callback that returns 0 ends the loop and leaves it
      // for the next reader.
      if (callback && !callback(&msg, QZMODAL_PEEK, user)) break;
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0 || msg.message == WM_QUIT) break;
      noteInput(msg);
      goOn = FilterMessage(&msg, loopFlags, callback, user);
    } else {
      goOn = callback ? callback(nullptr, QZMODAL_IDLE, user) : 1;
      if (!goOn) break;
      idle();
    }
  }
  return 0;
}

int CQzApp::FilterMessage(MSG* msg, DWORD loopFlags, ModalLoopCallback callback, void* user) {
  if (PreTranslateMessage(msg)) return 1;
  if (msg->message == WM_MOUSEWHEEL) {
    // The casts to short keep the sign: left of the primary monitor, 0xFFF6 must become -10, not
    // 65526.
    POINT pt{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
    HWND under = WindowFromPoint(pt);
    if (under && under != msg->hwnd) {
      DWORD process = 0;
      const DWORD thread = GetWindowThreadProcessId(under, &process);
      if (thread != GetCurrentThreadId() || process != GetCurrentProcessId()) return 1;  // not ours: dropped
      msg->hwnd = under;
    }
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // With the mouse captured, Escape only cancels the capture; the dialog below never sees that
    // key press.
    if (HWND capture = GetCapture()) {
      SendMessageW(capture, WM_CANCELMODE, 0, 0);
      return 1;
    }
  }
  const bool systemKey = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  // Without bit 2 in loopFlags, Alt key messages skip the dialog's keyboard handling and go on to
  // normal dispatch.
  if (!(systemKey && !(loopFlags & 2))) {
    HWND dialog = hidingDialog_;
    if (dialog && IsWindowEnabled(dialog) && IsDialogMessageW(dialog, msg))
      return callback ? callback(msg, QZMODAL_DIALOGMESSAGE, user) : 1;
  }
  if (callback && !callback(msg, QZMODAL_DISPATCH, user)) return 0;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return 1;
}
