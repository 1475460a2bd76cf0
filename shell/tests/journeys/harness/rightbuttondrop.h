// A drag with the right button as the hand makes it, for journeys that drop
// onto the program's windows from outside: the drag's source holds the right
// button down once the window takes the drag, and a hand chooses the drop's
// menu item by its underlined key once the program shows the menu.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <thread>

namespace journey {

// The program's shown popup menu, or null.
inline HWND ProgramMenu(HANDLE process) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == GetProcessId(process) && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The hand on the menu of a right-button drop: once the program shows it,
// the item's underlined key typed (the drop waits for the menu meanwhile).
// A menu that does not close is closed with Escape, so that the drop ends.
class DropMenuHand {
 public:
  DropMenuHand(HANDLE process, WORD key) : thread_([this, process, key] { Run(process, key); }) {}
  ~DropMenuHand() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Whether the menu came and went with the key: the hand's last look is
  // awaited (the drop may end before the hand sees the menu gone).
  bool Chosen() {
    if (thread_.joinable()) thread_.join();
    return chosen_;
  }

 private:
  static void Type(WORD key) {
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = key;
    press[0].ki.wScan = press[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, press, sizeof(INPUT));
  }
  void Run(HANDLE process, WORD key) {
    const DWORD start = GetTickCount();
    while (!done_ && !ProgramMenu(process) && GetTickCount() - start < kGiveUpMs) Sleep(kLookMs);
    if (!ProgramMenu(process)) return;
    Sleep(kLookMs);
    Type(key);
    const DWORD typed = GetTickCount();
    while (ProgramMenu(process) && GetTickCount() - typed < kGiveUpMs) Sleep(kLookMs);
    chosen_ = !ProgramMenu(process);
    if (!chosen_) Type(VK_ESCAPE);
  }
  static constexpr DWORD kGiveUpMs = 8000;
  static constexpr DWORD kLookMs = 100;
  std::atomic<bool> done_{false};
  std::atomic<bool> chosen_{false};
  std::thread thread_;
};

// The drag's source for a right-button drag: once the window under the
// point takes the drag, the right button is down in the drag's key state for
// a while (the target's looks see it); then it goes up and the drop follows
// at the next look, as a hand's drag ends (the drop's own key state holds no
// button).
// The pointer leaves the window and comes back until the window takes it (the
// system may look before the pointer is there).
class RightButtonDropSource final : public IDropSource {
 public:
  RightButtonDropSource(HWND window, POINT at) : window_(window), at_(at) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    const DWORD now = GetTickCount();
    if (escape || now - start_ > kGiveUpMs) return DRAGDROP_S_CANCEL;
    if (accepted_) {
      if (!held_) {
        Hold(true);
        held_ = now;
      }
      if (now - held_ < kHeldMs) return S_OK;
      if (!released_) {
        Hold(false);
        released_ = true;
        return S_OK;
      }
      return DRAGDROP_S_DROP;
    }
    if (away_) {
      SetCursorPos(at_.x, at_.y);
      away_ = false;
      back_ = false;
      entered_ = now;
    } else if (!back_) {
      back_ = true;
    } else if (now - entered_ >= kEnterAgainMs) {
      RECT r{};
      GetWindowRect(window_, &r);
      SetCursorPos(r.right + 1, at_.y);
      away_ = true;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (effect != DROPEFFECT_NONE && back_ && !away_) accepted_ = true;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  // The right button up again in this thread's key state.
  static void Hold(bool down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_RBUTTON] = down ? 0x80 : 0;
    SetKeyboardState(state);
  }

 private:
  static constexpr DWORD kGiveUpMs = 30000;
  static constexpr DWORD kEnterAgainMs = 1000;
  static constexpr DWORD kHeldMs = 600;
  HWND window_;
  POINT at_;
  bool accepted_ = false;
  bool away_ = false;
  bool back_ = true;
  DWORD held_ = 0;
  bool released_ = false;
  DWORD start_ = GetTickCount();
  DWORD entered_ = start_;
};

}  // namespace journey
