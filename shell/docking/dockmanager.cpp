/*
 * Keeps the list of tool windows and the dock areas they use, and finds or opens windows by kind.
 * Opening looks in the list first, so a kind already open is not created twice. A window leaves
 * the list through DockManager_Forget while it is being destroyed, and the manager's own teardown
 * relies on that to empty the list before the areas go.
 */
#include "shell/docking/dockmanager.h"

#include <algorithm>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockwindow.h"
#include "framework/appprefs.h"
#include "shell/app/refresh.h"

namespace {

// Indexed by kind, so the order is fixed: entry 2 is the trimmer and entry 17 the script window,
// matching the constants in the header.
constexpr const wchar_t* kKindTitles[kDockLastToolKind + 1] = {
    L"Timeline", L"Explorer", L"Trimmer", L"Mixer", L"Video Preview", L"Project Media", L"Edit Details",
    L"Transitions", L"Video FX", L"Media Generators", L"Plug-In Manager", L"Video Scopes", L"Surround Panner",
    L"Audio Plug-In", L"Fragments", L"Track Motion", L"Media Database", L"Script Window", L"Disc Camera",
    L"Script Editor", L"Mix Console", L"Device Explorer", L"Event Pan/Crop", L"Video FX Chain"};

}  // namespace

const wchar_t* DockManager_KindTitle(int kind) {
  return kind >= 0 && kind <= kDockLastToolKind ? kKindTitles[kind] : L"";
}

DockManager* DockManager_Create(HWND host, const RECT& areaRect) {
  if (!host) return nullptr;
  auto* manager = new (std::nothrow) DockManager{};
  if (!manager) return nullptr;
  manager->host = host;
  manager->mainArea = DockArea_Create(manager, host, areaRect, 0);
  if (!manager->mainArea) {
    delete manager;
    return nullptr;
  }
  return manager;
}

void DockManager_Destroy(DockManager* manager) {
  if (!manager) return;
  // The areas are marked before the first window goes, because destroying windows runs their
  // message handlers while the areas still exist.
  if (manager->mainArea) manager->mainArea->closing = true;
  for (DockArea* area : manager->additional) {
    if (area) area->closing = true;
  }
  while (!manager->windows.empty()) {
    DockWindow* w = manager->windows.back();
    HWND window = w->window;
    DestroyWindow(window);  // its WM_NCDESTROY forgets it
    // Ends the loop even if the window did not forget itself. Only the pointer is compared, as the
    // record may already be gone.
    if (!manager->windows.empty() && manager->windows.back() == w) manager->windows.pop_back();
  }
  for (DockArea* area : manager->additional) {
    if (area) DockAreas_Destroy(area);
  }
  DockArea_Destroy(manager->mainArea);
  delete manager;
}

DockWindow* DockManager_FindKind(const DockManager* manager, int kind) {
  if (!manager) return nullptr;
  for (DockWindow* w : manager->windows) {
    if (w->kind == kind) return w;
  }
  return nullptr;
}

// An open window is returned where it stands, and rect is then ignored.
DockWindow* DockManager_OpenKind(DockManager* manager, int kind, const RECT& rect) {
  if (DockWindow* open = DockManager_FindKind(manager, kind)) return open;
  return DockWindow_Create(manager, static_cast<uint16_t>(kind), DockManager_KindTitle(kind), rect);
}

void DockManager_Forget(DockManager* manager, DockWindow* window) {
  if (!manager) return;
  manager->windows.erase(std::remove(manager->windows.begin(), manager->windows.end(), window), manager->windows.end());
  // The manager's other pointers to the record are cleared with the list entry, so none outlives
  // it.
  if (manager->dragWindow == window) manager->dragWindow = nullptr;
  if (manager->hotWindow == window) manager->hotWindow = nullptr;
  if (manager->activeDocument == window) manager->activeDocument = nullptr;
}

void DockManager_SelectKind(DockManager* manager, int kind) {
  if (!manager || kind < 0 || kind > kDockLastToolKind) return;
  // Kind 0 can be selected without a window in the list.
  if (kind != 0 && !DockManager_FindKind(manager, kind)) return;
  const int previous = manager->selectedKind;
  if (kind == previous) return;
  // Leaving one kind and entering another can both count: going from 2 to 17 gives 0x2000 |
  // 0x4000000 = 0x4002000.
  uint32_t bits = 0;
  if (kind == kDockKindTrimmer) bits |= REFRESH_UI_TRIMMER_SELECTED;
  if (previous == kDockKindTrimmer) bits |= REFRESH_UI_TRIMMER_DESELECTED;
  if (kind == kDockKindScriptWindow) bits |= REFRESH_UI_SCRIPT_WINDOW_SELECTED;
  if (previous == kDockKindScriptWindow) bits |= REFRESH_UI_SCRIPT_WINDOW_DESELECTED;
  if (bits) RefreshFlags_Or(REFRESH_WORD_UI, bits);
  manager->selectedKind = kind;
}
