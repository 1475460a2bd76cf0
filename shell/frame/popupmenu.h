// Context menus of the program: a popup taken out of a menu resource of the
// language resources, and tracking it with its items set as it opens.
#pragma once

#include <windows.h>

// The sub-menu at `position` of menu resource `menuId`, detached (the rest
// is destroyed); null when the resource or position does not exist.
HMENU Menu_LoadPopup(UINT menuId, int position);
// Sets the popup's items (as the frame does when a popup opens), shows it at
// `point` (screen) or at the last message's position and destroys it; the
// chosen command, 0 when none.
UINT Menu_TrackPopup(HWND owner, HMENU menu, const POINT* point, UINT flags);
// While a tracked popup is open.
BOOL Menu_IsPopupOpen();
