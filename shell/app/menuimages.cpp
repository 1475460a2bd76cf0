#include "shell/app/menuimages.h"

#include <commctrl.h>

#include <new>

#include "shell/app/commandimages.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/maintoolbar.h"

namespace {

CQzAppMenuManager* g_manager = nullptr;
HIMAGELIST g_override = nullptr;

HIMAGELIST CurrentImages() {
  if (g_override) return g_override;
  if (g_toolbarImages.normal) return g_toolbarImages.normal;  // the loaded strip, toolbar shown or not
  CQzMainToolbarPane* pane = MainToolbar_Get();
  HWND toolbar = pane ? pane->Toolbar() : nullptr;
  return toolbar ? reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)) : nullptr;
}

}  // namespace

int CQzAppMenuManager::MenuMan_GetImageIndex(UINT command) { return Command_GetImageIndex(static_cast<int>(command)); }

HRESULT Frame_InitMenuManager(HWND frame) {
  Frame_DeInitMenuManager();
  auto* manager = new (std::nothrow) CQzAppMenuManager();
  if (!manager) return E_OUTOFMEMORY;
  const HRESULT hr = manager->MenuMan_Init(frame, nullptr);
  if (FAILED(hr)) {
    delete manager;
    return hr;
  }
  g_manager = manager;
  return S_OK;
}

void Frame_DeInitMenuManager() {
  delete g_manager;  // its destructor takes the images out of every popup still marked
  g_manager = nullptr;
}

CQzAppMenuManager* Frame_GetMenuManager() { return g_manager; }

void Frame_AddMenuButtons(HMENU popup, LPARAM lParam) {
  if (!g_manager || HIWORD(lParam)) return;
  g_manager->MenuMan_SetImageList(CurrentImages());
  g_manager->AddButtons(popup, TRUE);
}

void Frame_FreeMenuButtons(HMENU popup, LPARAM lParam) {
  if (!g_manager || HIWORD(lParam)) return;
  g_manager->FreeButtons(popup, TRUE);
}

BOOL Frame_MenuMeasureItem(MEASUREITEMSTRUCT* measure) { return g_manager ? g_manager->OnMeasureItem(measure) : FALSE; }

BOOL Frame_MenuDrawItem(const DRAWITEMSTRUCT* draw) { return g_manager ? g_manager->OnDrawItem(draw) : FALSE; }

BOOL Frame_HandleMenuImageMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      Frame_AddMenuButtons(reinterpret_cast<HMENU>(wParam), lParam);
      return FALSE;
    case WM_UNINITMENUPOPUP:
      Frame_FreeMenuButtons(reinterpret_cast<HMENU>(wParam), lParam);
      return FALSE;
    case WM_MEASUREITEM:
      return Frame_MenuMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    case WM_DRAWITEM:
      return Frame_MenuDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
      return FALSE;
  }
}

void Frame_SetMenuImageList(HIMAGELIST images) { g_override = images; }
