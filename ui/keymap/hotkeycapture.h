// The key capture control ("QzHotkey2"): shows one key with its modifiers,
// takes the keys typed into it (Backspace empties it) and asks its parent
// first, which may refuse a key.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "ui/keymap/keybinding.h"

constexpr wchar_t kHotkeyCaptureClass[] = L"QzHotkey2";
// WM_NOTIFY code before a typed key is taken; clearing bit 0 of flags refuses it.
constexpr UINT QZHKN_KEYTYPED = static_cast<UINT>(-15);
// WM_COMMAND notification after the shown key changed.
constexpr WORD QZHKN_CHANGED = 3;
constexpr UINT QZHK_ACCEPT = 1;
// lParam: const KeyBinding* (null empties); no notification is sent.
constexpr UINT QZHKM_SETKEY = WM_USER + 1;
// lParam: KeyBinding* receiving the key (key 0 when empty).
constexpr UINT QZHKM_GETKEY = WM_USER + 2;

struct NMHOTKEYTYPED {
  NMHDR header;
  UINT key;
  UINT modifiers;  // FHK_SHIFT, FHK_CTRL, FHK_ALT
  UINT flags;      // QZHK_ACCEPT
};

// Registers the class for the module (once; later calls succeed) and removes it.
HRESULT Hotkey2Class_Initialize(HINSTANCE instance);
void Hotkey2Class_Terminate(HINSTANCE instance);
