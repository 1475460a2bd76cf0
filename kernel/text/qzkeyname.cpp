/*
 * Builds display names for keys and joins them into shortcut texts. All names sit in one table,
 * filled on first use and constant afterwards, so the pointers handed out stay valid and threads
 * can share them. Shortcut texts are put together piece by piece in the caller's buffer, which is
 * terminated after each piece.
 */
#include "kernel/text/qzkeyname.h"

#include <cwchar>

namespace {

struct NamedKey {
  UINT key;
  const wchar_t* name;
};

constexpr NamedKey kNamedKeys[] = {
    {VK_LBUTTON, L"LeftButton"}, {VK_RBUTTON, L"RightButton"}, {VK_CANCEL, L"Break"},
    {VK_MBUTTON, L"MiddleButton"}, {VK_XBUTTON1, L"XButton1"}, {VK_XBUTTON2, L"XButton2"},
    {VK_BACK, L"Backspace"}, {VK_TAB, L"Tab"}, {VK_CLEAR, L"Clear"}, {VK_RETURN, L"Enter"},
    {VK_SHIFT, L"Shift"}, {VK_CONTROL, L"Ctrl"}, {VK_MENU, L"Alt"}, {VK_PAUSE, L"Pause"},
    {VK_CAPITAL, L"CapsLock"}, {VK_ESCAPE, L"Esc"}, {VK_SPACE, L"Space"}, {VK_PRIOR, L"PageUp"},
    {VK_NEXT, L"PageDown"}, {VK_END, L"End"}, {VK_HOME, L"Home"}, {VK_LEFT, L"Left"}, {VK_UP, L"Up"},
    {VK_RIGHT, L"Right"}, {VK_DOWN, L"Down"}, {VK_SELECT, L"Select"}, {VK_PRINT, L"Print"},
    {VK_EXECUTE, L"Execute"}, {VK_SNAPSHOT, L"PrintScreen"}, {VK_INSERT, L"Insert"}, {VK_DELETE, L"Delete"},
    {VK_HELP, L"Help"}, {VK_LWIN, L"LeftWin"}, {VK_RWIN, L"RightWin"}, {VK_APPS, L"Applications"},
    {VK_SLEEP, L"Sleep"}, {VK_MULTIPLY, L"NumMultiply"}, {VK_ADD, L"NumAdd"}, {VK_SEPARATOR, L"NumSeparator"},
    {VK_SUBTRACT, L"NumSubtract"}, {VK_DECIMAL, L"NumDecimal"}, {VK_DIVIDE, L"NumDivide"},
    {VK_NUMLOCK, L"NumLock"}, {VK_SCROLL, L"ScrollLock"}, {VK_LSHIFT, L"LeftShift"}, {VK_RSHIFT, L"RightShift"},
    {VK_LCONTROL, L"LeftCtrl"}, {VK_RCONTROL, L"RightCtrl"}, {VK_LMENU, L"LeftAlt"}, {VK_RMENU, L"RightAlt"},
    {VK_BROWSER_BACK, L"BrowserBack"}, {VK_BROWSER_FORWARD, L"BrowserForward"},
    {VK_BROWSER_REFRESH, L"BrowserRefresh"}, {VK_BROWSER_STOP, L"BrowserStop"},
    {VK_BROWSER_SEARCH, L"BrowserSearch"}, {VK_BROWSER_FAVORITES, L"BrowserFavorites"},
    {VK_BROWSER_HOME, L"BrowserHome"}, {VK_VOLUME_MUTE, L"VolumeMute"}, {VK_VOLUME_DOWN, L"VolumeDown"},
    {VK_VOLUME_UP, L"VolumeUp"}, {VK_MEDIA_NEXT_TRACK, L"MediaNextTrack"},
    {VK_MEDIA_PREV_TRACK, L"MediaPrevTrack"}, {VK_MEDIA_STOP, L"MediaStop"},
    {VK_MEDIA_PLAY_PAUSE, L"MediaPlayPause"}, {VK_LAUNCH_MAIL, L"LaunchMail"},
    {VK_LAUNCH_MEDIA_SELECT, L"LaunchMedia"}, {VK_LAUNCH_APP1, L"LaunchApp1"}, {VK_LAUNCH_APP2, L"LaunchApp2"},
};

struct KeyNameTable {
  // Indexed by virtual key code. A name may have at most 19 characters, as the terminator needs
  // the last place.
  wchar_t names[256][20];
  KeyNameTable() {
    // Every code first gets a numbered name, such as "Key007" for 7, and the loops below overwrite
    // those that have a better one. This one must therefore run first.
    for (UINT key = 1; key < 256; ++key) swprintf(names[key], 20, L"Key%03u", key);
    names[0][0] = 0;
    // The codes of the digit and letter keys equal their characters, so the code itself is the
    // name.
    for (UINT key = '0'; key <= '9'; ++key) swprintf(names[key], 20, L"%c", static_cast<wchar_t>(key));
    for (UINT key = 'A'; key <= 'Z'; ++key) swprintf(names[key], 20, L"%c", static_cast<wchar_t>(key));
    for (UINT key = 0; key < 10; ++key) swprintf(names[VK_NUMPAD0 + key], 20, L"Num%u", key);
    // Codes count from 0 but names from 1: VK_F1 + 4 becomes "F5".
    for (UINT key = 0; key < 24; ++key) swprintf(names[VK_F1 + key], 20, L"F%u", key + 1);
    for (const NamedKey& named : kNamedKeys) swprintf(names[named.key], 20, L"%ls", named.name);
  }
};

const KeyNameTable& Names() {
  static const KeyNameTable table;
  return table;
}

// Appends text, cut to the room left; returns false when it did not fit whole.
bool Append(wchar_t* buffer, int capacity, int* length, const wchar_t* text) {
  bool whole = true;
  for (; *text; ++text) {
    // Keeps one place for the terminator. Once the buffer is full, later pieces add nothing, so a
    // cut text is still the beginning of the whole one: at capacity 8, "Ctrl+Shift+F5" becomes
    // "Ctrl+Sh".
    if (*length + 1 >= capacity) {
      whole = false;
      break;
    }
    buffer[(*length)++] = *text;
  }
  buffer[*length] = 0;
  return whole;
}

}  // namespace

// Gives an empty text, not null, for codes outside the table, so the result can be appended
// unchecked.
const wchar_t* QzKeyName(UINT key) { return key < 256 ? Names().names[key] : L""; }

// Expects a single bit; a combination such as QZKEY_SHIFT | QZKEY_CTRL matches no case and gives
// "".
const wchar_t* QzKeyModifierPrefix(UINT modifier) {
  switch (modifier) {
    case QZKEY_SHIFT: return L"Shift+";
    case QZKEY_CTRL: return L"Ctrl+";
    case QZKEY_ALT: return L"Alt+";
    default: return L"";
  }
}

int Hotkey2_GetKeyName(wchar_t* buffer, int capacity, UINT key, UINT secondKey, UINT flags) {
  if (!buffer || capacity < 1) return 0;
  int length = 0;
  buffer[0] = 0;
  // The display order, which is not the order of the bit values. Other bits in flags are ignored.
  const UINT order[] = {QZKEY_CTRL, QZKEY_SHIFT, QZKEY_ALT};
  for (UINT modifier : order)
    if (flags & modifier) Append(buffer, capacity, &length, QzKeyModifierPrefix(modifier));
  Append(buffer, capacity, &length, QzKeyName(key));
  // With 'D', '1' and QZKEY_ALT the pieces are "Alt+", "D", "," and "1", giving "Alt+D,1" and a
  // return value of 7.
  if (secondKey) {
    Append(buffer, capacity, &length, L",");
    Append(buffer, capacity, &length, QzKeyName(secondKey));
  }
  return length;
}
