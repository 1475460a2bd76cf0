// Key bindings and sorted binding lists: a key (with Shift, Ctrl and Alt,
// optionally followed by a second key, a two-key chord) bound to a command.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct KeyBinding {
  uint16_t key;        // virtual key of the first key; 0xFFFF ends a factory table
  uint16_t secondKey;  // 0 for a single key; the chord's second key carries no modifiers
  uint16_t flags;      // FHK_*
  uint16_t command;    // 0 in a read "Null." entry: the key is removed
};
static_assert(sizeof(KeyBinding) == 8, "bindings are 8-byte list items");

enum : uint16_t {
  FHK_SHIFT = 0x0002,
  FHK_CTRL = 0x0004,
  FHK_ALT = 0x0008,
  FHK_MODIFIERS = 0x000E,
  FHK_USES_REPEAT = 0x0010,
  FHK_USES_SHIFT = 0x0020,
  FHK_USES_CTRL = 0x0040,
  FHK_USES_ALT = 0x0080,
  FHK_DEFAULT = 0x0100,
};
constexpr uint16_t kKeyTableEnd = 0xFFFF;

// A row of a command-name table; a table ends with a row whose name is null.
struct KeyCommandDesc {
  const wchar_t* name;  // dotted, the key in key map files
  uint16_t command;
  uint16_t defaultFlags;  // uses and repeat bits a binding read for this command receives
  uint32_t reserved;
  UINT_PTR displayName;  // a string id (below 0x10000) or a pointer to text; 0 none
};

// Modifiers that must match: the modifier bits less the ones the binding reads itself.
inline uint16_t KeyBinding_EffectiveModifiers(uint16_t flags) {
  return static_cast<uint16_t>((flags & FHK_MODIFIERS) & ~(flags >> 4));
}
// Sort order: key, then modifier bits, then second key with 0 counting as
// 0xFFFF (the chords of a key sort before its single-key binding). -1, 0 or 1.
int KeyBinding_Compare(const KeyBinding& a, const KeyBinding& b);

// A new empty binding list (E_OUTOFMEMORY).
HRESULT KeyList_Create(tQZLIST** list);
inline int KeyList_Count(const tQZLIST* list) { return list ? list->count : 0; }
inline KeyBinding* KeyList_At(const tQZLIST* list, int i) { return QzList_Item<KeyBinding>(list, i); }
// The position of the first entry that does not sort before the binding.
int KeyList_SortedPosition(const tQZLIST* list, const KeyBinding& binding);
// The factory list of a table ended by key 0xFFFF (none: an empty list).
HRESULT KeyMap_CreateDefaultList(const KeyBinding* defaults, tQZLIST** list);
// A copy of a list (null gives an empty list).
HRESULT KeyMap_CopyList(const tQZLIST* source, tQZLIST** copy);

// The binding that a key press (key, second key or 0, modifier word) hits, or null.
const KeyBinding* KeyMap_FindBinding(const tQZLIST* list, UINT key, UINT secondKey, UINT modifiers);
// Whether the entry at the binding's sorted position binds the same key.
bool KeyMap_IsSameKeyAt(const tQZLIST* list, int position, const KeyBinding& binding);

// Applies bindings read from a file: an equal key is overwritten (or removed
// by command 0), a new single key replaces the chords on that key.
HRESULT KeyMap_ApplyOverrides(tQZLIST* list, const KeyBinding* read, int count);
// Edits one binding on a private copy: when *slot still holds liveList it
// first becomes a copy, so the live list stays untouched.
HRESULT KeyMap_SetBinding(const KeyBinding& binding, tQZLIST** slot, const tQZLIST* liveList, BOOL remove);
