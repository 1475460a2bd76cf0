/*
 * Edits the main menu in place, before it is shown, through one entry point that runs its steps in
 * a fixed order. A recursive search finds the popup that holds Help Contents, and the About item
 * there gets its text with the program name put in. The separators are tidied last, because
 * deleting an item can leave two of them side by side or one at a popup's end.
 */
#include "shell/frame/mainmenuprep.h"

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/programstate.h"

namespace {

constexpr UINT IDS_ABOUT_ITEM = 16103;  // "&About %s..."

// The popup of `menu` (at any depth) that holds the command, or null.
HMENU PopupHolding(HMENU menu, UINT command) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // GetMenuItemID gives -1 for an item that opens a popup, so such an item does not match and is
    // searched one level down.
    if (GetMenuItemID(menu, i) == command) return menu;
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (HMENU found = PopupHolding(sub, command)) return found;
    }
  }
  return nullptr;
}

void NameTheAboutItem(HMENU menu) {
  HMENU help = PopupHolding(menu, CMD_HELP_CONTENTS);
  // GetMenuState answers -1 for an absent item; the menu is then left as it is.
  if (!help || GetMenuState(help, CMD_HELP_ABOUT, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
  std::wstring text = QzGetString(nullptr, IDS_ABOUT_ITEM);
  const size_t slot = text.find(L"%s");
  if (slot == std::wstring::npos) return;
  // In "&About %s..." the slot is 7, and the two characters of %s give way to the name. A text
  // without %s has returned above.
  text.replace(slot, 2, kProductName);
  MENUITEMINFOW item{sizeof(item)};
  item.fMask = MIIM_STRING;
  item.dwTypeData = text.data();
  SetMenuItemInfoW(help, CMD_HELP_ABOUT, FALSE, &item);
}

bool IsSeparator(HMENU menu, int position) {
  MENUITEMINFOW item{sizeof(item)};
  item.fMask = MIIM_FTYPE | MIIM_SUBMENU;
  return GetMenuItemInfoW(menu, position, TRUE, &item) && (item.fType & MFT_SEPARATOR) && !item.hSubMenu;
}

// Separators at a popup's start or end, or after another, go (in every popup).
void CleanSeparators(HMENU menu) {
  // Nested popups come first; this pass deletes nothing at its own level, so the positions stay
  // valid.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    if (HMENU sub = GetSubMenu(menu, i)) CleanSeparators(sub);
  }
  // A separator after another goes first, then those left at either end.
  for (int i = GetMenuItemCount(menu) - 1; i > 0; --i) {
    // Going backwards, a deletion shifts only positions already checked. With A, sep, sep, sep, B
    // the items at 3 and then 2 go, which leaves A, sep, B.
    if (IsSeparator(menu, i) && IsSeparator(menu, i - 1)) DeleteMenu(menu, i, MF_BYPOSITION);
  }
  if (GetMenuItemCount(menu) > 0 && IsSeparator(menu, 0)) DeleteMenu(menu, 0, MF_BYPOSITION);
  // The count is read again because the deletion above may have shortened the popup; one that held
  // a lone separator is now empty and gives -1.
  const int last = GetMenuItemCount(menu) - 1;
  if (last >= 0 && IsSeparator(menu, last)) DeleteMenu(menu, last, MF_BYPOSITION);
}

}  // namespace

void Frame_PrepareMainMenu(HMENU menu) {
  if (!menu) return;
  NameTheAboutItem(menu);
  DeleteMenu(menu, CMD_FILE_PUBLISH_SETUP, MF_BYCOMMAND);
  EnableMenuItem(menu, CMD_INSERT_VIDEO_TRACK, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(menu, CMD_INSERT_AUDIO_TRACK, MF_BYCOMMAND | MF_ENABLED);
  CleanSeparators(menu);
}
