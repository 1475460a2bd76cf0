// Chooses a command in the next popup menu to open, as a user does with the
// keyboard, from a thread of its own (the menu runs its loop on the test's
// thread): it reads the menu as it shows (every item, submenus included),
// finds the item with the command, and presses the arrows that reach it and
// Enter; without such an item it presses Escape. The items read stay for
// the test to check. With TAVRO_BUS_MENUS_HOLD set to a number of
// milliseconds the menu stays open that long before the last key (its
// submenus open), for a screen grab under Xvfb. A look given to it
// runs on the picker's thread once the menu shows, before any key.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/menuletters.h"

namespace busrows_test {

struct ShownItem {
  UINT id = 0;  // 0 for a separator or a submenu
  std::wstring text;
  bool grayed = false, checked = false, submenu = false;
  int depth = 0;  // 0 the menu itself, 1 a submenu of it...
};

class MenuPicker {
 public:
  // `command` 0 reads the menu and closes it.
  explicit MenuPicker(UINT command) : command_(command), thread_([this] { Run(); }) {}
  MenuPicker(UINT command, std::function<void()> look)
      : command_(command), look_(std::move(look)), thread_([this] { Run(); }) {}
  ~MenuPicker() {
    done_ = true;
    thread_.join();
  }
  bool Shown() const { return shown_; }
  bool Found() const { return found_; }
  // Read once the menu closed (after the click that opened it returned).
  const std::vector<ShownItem>& Items() const { return items_; }
  const ShownItem* Find(UINT id) const {
    for (const ShownItem& item : items_)
      if (item.id == id) return &item;
    return nullptr;
  }
  // The letters given to more than one item of a popup of the menu shown.
  const std::vector<std::string>& Clashes() const { return clashes_; }
  const ShownItem* FindText(const std::wstring& text) const {
    for (const ShownItem& item : items_)
      if (item.text == text) return &item;
    return nullptr;
  }

 private:
  static HWND VisibleMenu() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
    }
    return nullptr;
  }
  // Reads the menu into items_; the key path to the command into `keys`.
  bool Read(HMENU menu, int depth, std::vector<WPARAM>* keys) {
    bool found = false;
    int selectable = 0;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      wchar_t text[256] = L"";
      MENUITEMINFOW info{sizeof(info)};
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = 255;
      if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
      ShownItem item;
      item.depth = depth;
      if (info.fType & MFT_SEPARATOR) {
        items_.push_back(item);
        continue;
      }
      item.text = text;
      item.grayed = (info.fState & MFS_GRAYED) != 0;
      item.checked = (info.fState & MFS_CHECKED) != 0;
      item.submenu = info.hSubMenu != nullptr;
      item.id = item.submenu ? 0 : info.wID;
      items_.push_back(item);
      // Opening a submenu with the right arrow selects its first item; the
      // menu itself opens with none selected.
      const int downs = depth == 0 ? selectable + 1 : selectable;
      ++selectable;
      if (found) continue;
      if (item.submenu) {
        std::vector<WPARAM> inner;
        if (Read(info.hSubMenu, depth + 1, &inner)) {
          found = true;
          keys->assign(size_t(downs), VK_DOWN);
          keys->push_back(VK_RIGHT);
          keys->insert(keys->end(), inner.begin(), inner.end());
        }
      } else if (command_ && info.wID == command_) {
        found = true;
        keys->assign(size_t(downs), VK_DOWN);
        keys->push_back(VK_RETURN);
      }
    }
    return found;
  }
  void Run() {
    const DWORD deadline = GetTickCount() + 20000;
    while (!done_ && GetTickCount() < deadline) {
      HWND window = VisibleMenu();
      if (!window) {
        Sleep(2);
        continue;
      }
      shown_ = true;
      // The cursor leaves the menu first, so that it highlights no item of its own.
      RECT r{};
      GetWindowRect(window, &r);
      SetCursorPos(r.right + 40, r.bottom + 40);
      Sleep(30);
      if (look_) look_();
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
      std::vector<WPARAM> keys;
      clashes_ = menuletters::Clashes(menu, "menu");
      found_ = menu && Read(menu, 0, &keys);
      if (!found_) keys = {VK_ESCAPE, VK_ESCAPE};
      const char* hold = std::getenv("TAVRO_BUS_MENUS_HOLD");
      for (size_t k = 0; k < keys.size(); ++k) {
        if (k + 1 == keys.size() && hold) Sleep(DWORD(std::atoi(hold)));
        PostMessageW(window, WM_KEYDOWN, keys[k], 0);
        Sleep(30);
      }
      return;
    }
  }
  UINT command_;
  std::function<void()> look_;
  std::vector<ShownItem> items_;
  std::vector<std::string> clashes_;
  std::atomic<bool> done_{false}, shown_{false}, found_{false};
  std::thread thread_;
};

}  // namespace busrows_test
