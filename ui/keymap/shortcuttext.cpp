/*
 * Builds the shortcut texts for tooltips and menus from the binding lists that the caller passes
 * in order. KeyMap_FindBindingForCommand enumerates a command's bindings,
 * QzApp_GetKeyNamesForCommand joins their names within a fixed buffer, and the remaining functions
 * place that string into a tooltip, a menu text or a whole menu. Nothing is cached, so a changed
 * binding shows up only when the text is built again.
 */
#include "ui/keymap/shortcuttext.h"

#include <cwchar>
#include <string>

#include "kernel/text/qzkeyname.h"
#include "kernel/vocabulary/commandids.h"

namespace {

constexpr UINT kPlay = CMD_TRANSPORT_PLAY, kPlayToggle = CMD_TRANSPORT_PLAY_TOGGLE;
constexpr int kKeyNameBuffer = 128;
constexpr int kCompareCopy = 256;
constexpr int kMenuTextBuffer = 520;
constexpr int kMenuKeysBuffer = 130;
constexpr wchar_t kShortcutSeparator = 0x08;
constexpr wchar_t kJoin[] = L"; ";

}  // namespace

const KeyBinding* KeyMap_FindBindingForCommand(const tQZLIST* const* lists, int listCount, UINT command, int n) {
  if (command == kPlay) command = kPlayToggle;
  if (!lists) return nullptr;
  for (int l = 0; l < listCount; ++l) {
    const tQZLIST* list = lists[l];
    for (int i = 0; i < KeyList_Count(list); ++i) {
      const KeyBinding* b = KeyList_At(list, i);
      // n drops only on a match and carries over from list to list: with two matches in the first
      // list, n = 2 gives the first match of the second.
      if (b->command == command && n-- == 0) return b;
    }
  }
  return nullptr;
}

int KeyMap_ContainsKeyName(const wchar_t* name, const wchar_t* text) {
  if (!name || !text) return 0;
  wchar_t copy[kCompareCopy];
  // Works on a copy because the separators are overwritten below; only the first 255 characters
  // are compared.
  wcsncpy(copy, text, kCompareCopy - 1);
  copy[kCompareCopy - 1] = 0;
  for (wchar_t* part = copy; part;) {
    wchar_t* next = wcschr(part, L';');
    if (next) *next++ = 0;
    // Skips the space that the "; " join puts before each name after the first.
    if (*part == L' ') ++part;
    if (wcscmp(part, name) == 0) return 1;
    part = next;
  }
  return 0;
}

int QzApp_GetKeyNamesForCommand(wchar_t* buffer, int size, const tQZLIST* const* lists, int listCount, UINT command) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  int length = 0;
  for (int n = 0;; ++n) {
    const KeyBinding* b = KeyMap_FindBindingForCommand(lists, listCount, command, n);
    if (!b) break;
    wchar_t name[kKeyNameBuffer];
    Hotkey2_GetKeyName(name, kKeyNameBuffer, b->key, b->secondKey, b->flags & FHK_MODIFIERS);
    // The buffer doubles as the record of names already written, so a key bound in two lists
    // appears once.
    if (KeyMap_ContainsKeyName(name, buffer)) continue;
    const int separator = length ? static_cast<int>(wcslen(kJoin)) : 0;
    const int nameLength = static_cast<int>(wcslen(name));
    // Only whole names are written, and the first that does not fit ends the list. With size 10,
    // names of 6 and 2 characters would need 6 + 2 + 2 + 1 = 11, so just the first is kept.
    if (length + separator + nameLength + 1 > size) break;
    if (separator) wcscpy(buffer + length, kJoin);
    wcscpy(buffer + length + separator, name);
    length += separator + nameLength;
  }
  return length;
}

void Text_AppendShortcut(wchar_t* text, int size, UINT command, const tQZLIST* const* lists, int listCount) {
  if (!text || !KeyMap_FindBindingForCommand(lists, listCount, command, 0)) return;
  int length = static_cast<int>(wcslen(text));
  if (length + 3 >= size) return;
  if (length) text[length++] = L' ';
  text[length++] = L'(';
  // The size passed is the room left less one character for the closing bracket. With size 20 and
  // a 5-character text, length is 7 and 12 is passed: names end by index 17, the bracket takes 18
  // and the terminator 19.
  length += QzApp_GetKeyNamesForCommand(text + length, size - length - 3 + 2, lists, listCount, command);
  text[length++] = L')';
  text[length] = 0;
}

void MenuText_SetShortcut(wchar_t* text, int size, UINT command, const tQZLIST* const* lists, int listCount) {
  if (!text || size < 1) return;
  wchar_t* cut = wcschr(text, kShortcutSeparator);
  int position = cut ? static_cast<int>(cut - text) : static_cast<int>(wcslen(text));
  // Cutting first means that a command without keys ends up with no separator either.
  text[position] = 0;
  if (position + 1 >= size || !KeyMap_FindBindingForCommand(lists, listCount, command, 0)) return;
  // This overwrites the terminator; the call below writes a new one even if no name fits.
  text[position] = kShortcutSeparator;
  QzApp_GetKeyNamesForCommand(text + position + 1, size - position - 1, lists, listCount, command);
}

void Menu_AddShortcutTexts(HMENU menu, const tQZLIST* const* lists, int listCount, BOOL recursive) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[kMenuTextBuffer] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU | MIIM_ID | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = kMenuTextBuffer - 1;
    // Read by position, since separators and submenus have no usable command id.
    if (!GetMenuItemInfoW(menu, i, TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
    if (info.hSubMenu) {
      if (recursive) Menu_AddShortcutTexts(info.hSubMenu, lists, listCount, recursive);
      continue;
    }
    // Drops keys written by an earlier pass, so that repeated calls replace them instead of adding
    // more.
    if (wchar_t* cut = wcschr(text, kShortcutSeparator)) *cut = 0;
    wchar_t keys[kMenuKeysBuffer];
    if (!QzApp_GetKeyNamesForCommand(keys, kMenuKeysBuffer, lists, listCount, info.wID)) continue;
    std::wstring label = std::wstring(text) + kShortcutSeparator + keys;
    MENUITEMINFOW set{};
    set.cbSize = sizeof(set);
    // With only the string in the mask, the item's id, state and type stay as they are.
    set.fMask = MIIM_STRING;
    set.dwTypeData = const_cast<wchar_t*>(label.c_str());
    SetMenuItemInfoW(menu, i, TRUE, &set);
  }
}
