// Chooses a command from a popup menu in place of the user: tests read the
// real menu and answer as a user would (0: nothing chosen). A window that
// offers this keeps one replacement slot, `QzService<IQzMenuChooser>`, behind
// an `..._InstallMenuChooser` that returns the chooser it replaces; the
// program installs none, and without one the system's popup menu is tracked.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

struct IQzMenuChooser {
  virtual UINT Choose(HMENU menu, HWND owner, POINT screen) = 0;

 protected:
  ~IQzMenuChooser() = default;
};

// A chooser that calls a function (what a test writes as a lambda).
class QzMenuChooserCall final : public IQzMenuChooser {
 public:
  explicit QzMenuChooserCall(std::function<UINT(HMENU, HWND, POINT)> choose) : choose_(std::move(choose)) {}
  UINT Choose(HMENU menu, HWND owner, POINT screen) override { return choose_ ? choose_(menu, owner, screen) : 0; }

 private:
  std::function<UINT(HMENU, HWND, POINT)> choose_;
};

// The command chosen from `menu` at the screen point: the chooser's answer
// when one is given, else the system's popup menu over `owner`, tracked with
// `flags` (TPM_RETURNCMD and TPM_NONOTIFY always).
inline UINT QzMenu_Choose(IQzMenuChooser* chooser, HMENU menu, HWND owner, POINT screen, UINT flags) {
  if (chooser) return chooser->Choose(menu, owner, screen);
  return static_cast<UINT>(
      TrackPopupMenu(menu, flags | TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr));
}
