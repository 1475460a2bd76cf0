// Drives the modal plug-in chooser as a user does, with real mouse messages:
// opens a folder of the explorer by double-clicking it, clicks the plug-ins
// to pick and the Add button, and ends with OK (or Cancel when there is
// nothing to pick).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/ui/qzexplorerctl.h"

namespace fx_test {

inline void PumpMessages() {
  MSG msg;
  for (int round = 0; round < 3; ++round)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
}

inline void PostClick(HWND w, POINT p, WPARAM keys = 0) {
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
  PostMessageW(w, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
  PumpMessages();
}

inline void PressButton(HWND button) { PostClick(button, POINT{4, 4}); }

// The explorer's item list and the client centre of the item of that text (-1, -1 when absent).
inline HWND ExplorerList(PlugInExplorer* w) {
  return reinterpret_cast<HWND>(SendMessageW(w->explorer, QZEXP_GETLIST, 0, 0));
}
inline POINT ItemPoint(PlugInExplorer* w, const std::wstring& name) {
  HWND list = ExplorerList(w);
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = name.c_str();
  const int index = ListView_FindItem(list, -1, &find);
  if (index < 0) return POINT{-1, -1};
  RECT r{};
  ListView_GetItemRect(list, index, &r, LVIR_LABEL);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
inline bool ClickItem(PlugInExplorer* w, const std::wstring& name, WPARAM keys = 0) {
  const POINT p = ItemPoint(w, name);
  if (p.x < 0) return false;
  PostClick(ExplorerList(w), p, keys);
  return true;
}
inline bool OpenFolder(PlugInExplorer* w, const std::wstring& name) {
  const POINT p = ItemPoint(w, name);
  if (p.x < 0) return false;
  HWND list = ExplorerList(w);
  PostClick(list, p);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  PumpMessages();
  return true;
}
// Backspace until the explorer shows the top of its view.
inline void ToViewRoot(PlugInExplorer* w) {
  HWND list = ExplorerList(w);
  for (int i = 0; i < 8; ++i) {
    PostMessageW(list, WM_KEYDOWN, VK_BACK, 1);
    PostMessageW(list, WM_KEYUP, VK_BACK, 0xC0000001);
    PumpMessages();
  }
}
// The texts of the explorer's items in their order.
inline std::vector<std::wstring> ItemTexts(PlugInExplorer* w) {
  std::vector<std::wstring> out;
  HWND list = ExplorerList(w);
  for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) {
    wchar_t text[260] = {};
    ListView_GetItemText(list, i, 0, text, 260);
    out.push_back(text);
  }
  return out;
}

// Picks the named plug-ins (each clicked and added in turn) from `folder`
// (empty: the view's root), then OK; with no picks it cancels. `extra` runs
// before OK for tests that do more in the chooser.
class ChooserDriver final : public IQzWindowWatcher<PlugInExplorer*> {
 public:
  ChooserDriver() { PlugInExplorer_InstallWatcher(this); }
  ~ChooserDriver() { PlugInExplorer_InstallWatcher(nullptr); }
  ChooserDriver(const ChooserDriver&) = delete;
  ChooserDriver& operator=(const ChooserDriver&) = delete;

  std::vector<std::wstring> picks;
  // When set, the picks are asked for at each run.
  std::function<std::vector<std::wstring>()> namesOf;
  std::wstring folder;
  std::function<void(PlugInExplorer*)> extra;
  bool pressOk = true;
  int runs = 0;
  std::wstring lastTitle;
  std::vector<std::wstring> missed;  // picks that were not found

 private:
  void Shown(PlugInExplorer* w) override {
    ++runs;
    wchar_t title[400] = {};
    GetWindowTextW(w->host, title, 400);
    lastTitle = title;
    if (namesOf) picks = namesOf();
    if (!folder.empty()) {
      ToViewRoot(w);  // the explorer opens where the user last was
      OpenFolder(w, folder);
    }
    for (const std::wstring& pick : picks) {
      if (!ClickItem(w, pick)) {
        missed.push_back(pick);
        continue;
      }
      PressButton(w->add);
    }
    if (extra) extra(w);
    if (!pressOk) return;
    PressButton(picks.empty() && !extra ? w->cancel : w->ok);
  }
};

}  // namespace fx_test
