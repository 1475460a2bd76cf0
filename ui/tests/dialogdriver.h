// Answers the modal dialogs of tests as a user would.
#pragma once

#include <windows.h>

#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Drives the modal dialog of the calling thread from a thread timer: each
// tick runs the next step on the dialog once it is up. Steps type into edits
// with WM_CHAR and click buttons with real mouse messages.
class DialogDriver {
 public:
  using Step = std::function<void(HWND dialog)>;
  explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 10, Tick);
  }
  ~DialogDriver() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool finished() const { return next_ == steps_.size(); }
  bool gaveUp() const { return gaveUp_; }

  static void Type(HWND dialog, int id, const std::wstring& text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    PostMessageW(edit, WM_CHAR, VK_BACK, 1);
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
  }
  static void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }
  static std::wstring TextOf(HWND dialog, int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
  }

 private:
  static BOOL CALLBACK FindDialog(HWND window, LPARAM out) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && wcscmp(name, L"#32770") == 0) {
      *reinterpret_cast<HWND*>(out) = window;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogDriver* self = current_;
    if (!self) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    if (self->next_ < self->steps_.size()) {
      self->steps_[self->next_++](dialog);
    } else if (++self->idle_ > 500) {
      // The script is done and the dialog still open: close it so the test ends.
      self->gaveUp_ = true;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  }
  static inline DialogDriver* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  bool gaveUp_ = false;
  UINT_PTR timer_ = 0;
};
