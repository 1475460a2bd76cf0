// The program's menu manager: menu items of commands that have a toolbar
// button show that button's image, taken from the main toolbar's image list
// each time a popup opens. The main frame and the tool windows add the
// images when a popup opens and free them when it closes; owner-draw
// messages of menu items go to the manager first.
#pragma once

#include <windows.h>

#include "kernel/ui/qzmenumanager.h"

class CQzAppMenuManager : public CQzMenuManager {
 public:
  // The command's image from the button tables.
  int MenuMan_GetImageIndex(UINT command) override;
  void MenuMan_InitMenuState(HMENU) override {}
  // Accelerator texts come from the key map, not from the manager.
  int MenuMan_GetAcceleratorInfo(UINT, wchar_t*, int) override { return 0; }
};

// Creates the frame's manager (at frame creation) and frees it (at destruction).
HRESULT Frame_InitMenuManager(HWND frame);
void Frame_DeInitMenuManager();
CQzAppMenuManager* Frame_GetMenuManager();
// WM_INITMENUPOPUP / WM_UNINITMENUPOPUP: a popup that is not the window menu
// (high word of lParam 0) gets its item images, or loses them. The images
// are the loaded toolbar strip's, else the main toolbar's while it is shown;
// without either nothing is added.
void Frame_AddMenuButtons(HMENU popup, LPARAM lParam);
void Frame_FreeMenuButtons(HMENU popup, LPARAM lParam);
// WM_MEASUREITEM and WM_DRAWITEM: TRUE when the item was one of the manager's.
BOOL Frame_MenuMeasureItem(MEASUREITEMSTRUCT* measure);
BOOL Frame_MenuDrawItem(const DRAWITEMSTRUCT* draw);
// The four messages above for a window that shows popups: adds or frees the
// images at WM_(UN)INITMENUPOPUP (FALSE, the window goes on with the message)
// and answers TRUE when a measured or drawn item was the manager's.
BOOL Frame_HandleMenuImageMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Sets the image list the manager draws from in place of the main toolbar's
// (null: the main toolbar's again); for windows that carry their own strip.
void Frame_SetMenuImageList(HIMAGELIST images);
