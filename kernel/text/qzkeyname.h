// Display texts of keys with their modifiers ("Ctrl+Shift+F5", "Alt+D,1").
#pragma once

#include <windows.h>

// Modifier word bits as key bindings carry them.
enum : UINT {
  QZKEY_SHIFT = 0x0002,
  QZKEY_CTRL = 0x0004,
  QZKEY_ALT = 0x0008,
  QZKEY_MODIFIERS = 0x000E,
};

// The name of a virtual key without modifiers ("F5", "Num 1", "A"); "" for 0.
// Every code from 1 to 255 has a name of its own.
const wchar_t* QzKeyName(UINT key);
// The prefix text of one modifier bit ("Shift+", "Ctrl+", "Alt+"); "" for another value.
const wchar_t* QzKeyModifierPrefix(UINT modifier);
// Writes the modifier prefixes of `flags` (Ctrl, Shift, Alt in that order), the
// key's name and, when secondKey is not 0, "," and its name. Returns the
// characters written (the text is cut to the buffer and always terminated).
int Hotkey2_GetKeyName(wchar_t* buffer, int capacity, UINT key, UINT secondKey, UINT flags);
