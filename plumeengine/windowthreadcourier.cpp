/*
 * Runs a task on the thread that created a message-only window, by posting the task to that
 * window. That thread must dispatch messages for the task to run. The window destroys itself after
 * its task, so a courier serves for one delivery.
 */
#include "plumeengine/windowthreadcourier.h"

namespace {

constexpr wchar_t kCourierClass[] = L"TavroWindowThreadCourier";
constexpr UINT kMsgRunTask = WM_APP + 1;  // wParam: the task, lParam: its data

HINSTANCE ThisModule() {
  HINSTANCE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK CourierProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kMsgRunTask) {
    if (auto task = reinterpret_cast<WindowThreadTask>(wp)) task(reinterpret_cast<void*>(lp));
    DestroyWindow(w);
    return 0;
  }
  return DefWindowProcW(w, message, wp, lp);
}

bool RegisterCourierClass(HINSTANCE module) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(module, kCourierClass, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = CourierProc;
  wc.hInstance = module;
  wc.lpszClassName = kCourierClass;
  // Two threads may register at once: the loser finds the class made.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND WindowThreadCourier_Create() {
  HINSTANCE module = ThisModule();
  if (!RegisterCourierClass(module)) return nullptr;
  return CreateWindowExW(0, kCourierClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
}

bool WindowThreadCourier_OnItsThread(HWND courier) {
  // With no window left there is no other thread to hand work to, so the caller counts as being on
  // the right one.
  if (courier == nullptr || !IsWindow(courier)) return true;
  return GetWindowThreadProcessId(courier, nullptr) == GetCurrentThreadId();
}

// True means only that the message was queued, not that the task has run; on false, data stays
// with the caller.
bool WindowThreadCourier_Hand(HWND courier, WindowThreadTask task, void* data) {
  if (courier == nullptr || task == nullptr) return false;
  return PostMessageW(courier, kMsgRunTask, reinterpret_cast<WPARAM>(task), reinterpret_cast<LPARAM>(data)) != FALSE;
}

void WindowThreadCourier_Destroy(HWND courier) {
  // DestroyWindow works only on the thread that created the window, so this must be called there.
  if (courier != nullptr && IsWindow(courier)) DestroyWindow(courier);
}
