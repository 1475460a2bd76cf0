// The key map editing behind the keyboard customisation dialog: one page per
// binding context with a working list (the live list until the first change,
// then a private copy), the key map files of the key map folder, bindings
// added, replaced and removed, every place a key is used, saving as a named
// key map and installing the working lists as the live ones.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "ui/keymap/keymapfile.h"

// A context shown in the dialog.
struct KeyMapDialogContext {
  UINT displayNameId;    // 0: the section name is shown
  const wchar_t* section;
  BOOL plainKeysAllowed;  // letters, digits and other keys 3..95 without Ctrl or Alt
};

// Texts of the dialog by id (context names, messages, the default map's name).
const wchar_t* KeysText(UINT id);
enum : UINT {
  IDS_KEYS_DEFAULT_MAP = 33303,
  IDS_KEYS_BAD_NAME = 33304,
  IDS_KEYS_OVERWRITE = 33305,
  IDS_KEYS_DISCARD = 33306,
  IDS_KEYS_NEEDS_MODIFIER = 33308,
  IDS_KEYS_DEFAULT_READ_ONLY = 33309,
};
constexpr wchar_t kDefaultKeyMapFile[] = L"keyboard.ini";

// The built-in contexts of the dialog, and the working table that run-time
// contexts join.
const KeyMapDialogContext* KeyMap_BuiltInDialogContexts(int* count);
void KeyMap_InitDialogContexts();
HRESULT KeyMap_AddDialogContext(const KeyMapDialogContext& context);
void KeyMap_RemoveDialogContext(const wchar_t* section);
const KeyMapDialogContext* KeyMap_DialogContexts(int* count);

struct KeyUsage {
  int page;
  KeyBinding binding;
};

class KeyMapEditor {
 public:
  // Asks the user a question of the given text (OK true); tests answer themselves.
  using Confirm = bool (*)(void* context, UINT textId, const std::wstring& text);

  KeyMapEditor() = default;
  ~KeyMapEditor();
  KeyMapEditor(const KeyMapEditor&) = delete;
  KeyMapEditor& operator=(const KeyMapEditor&) = delete;

  // Pages for the contexts the global registry knows; maps from its folder.
  HRESULT Open(const KeyMapDialogContext* contexts, int count);
  void SetConfirm(Confirm confirm, void* context) {
    confirm_ = confirm;
    confirmContext_ = context;
  }

  struct Page {
    KeyMapDialogContext context;
    std::wstring displayName;
    tQZLIST** liveSlot = nullptr;
    tQZLIST* shown = nullptr;  // the live list or a list of ours
    bool changed = false;
    const std::vector<const KeyCommandDesc*>* commands = nullptr;
  };
  struct Map {
    std::wstring displayName;
    std::wstring fileName;
  };
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const Page& PageAt(int i) const { return pages_[static_cast<size_t>(i)]; }
  const std::vector<Map>& Maps() const { return maps_; }
  int SelectedMap() const { return selectedMap_; }
  bool AnyChanged() const;

  // Shows a map's bindings; asks before discarding changes (S_FALSE when the
  // user keeps them).
  HRESULT SelectMap(int index);
  // Whether a page refuses the key without Ctrl or Alt.
  bool RefusesPlainKey(int page, const KeyBinding& key) const;
  // The binding Add and Replace would make for a command.
  KeyBinding MakeBinding(int page, const KeyCommandDesc& command, const KeyBinding& key) const;
  HRESULT Add(int page, const KeyBinding& binding);
  HRESULT Remove(int page, const KeyBinding& binding);
  HRESULT Replace(int page, const KeyBinding& old, const KeyBinding& binding);
  // Every page's bindings of the key (its chords when only a first key is given
  // and no exact binding exists), for commands the page lists.
  std::vector<KeyUsage> Usages(const KeyBinding& key) const;
  // Saves the working lists as a named key map and selects it.
  HRESULT SaveAs(const std::wstring& name);
  // Deletes the selected map's file (not the default map's).
  HRESULT DeleteSelected(bool permanently);
  // OK: the working lists become the live ones and the selected map the active file.
  HRESULT Commit();

  // The message of the last refusal (QZKEYS_E_REFUSED).
  UINT LastRefusal() const { return lastRefusal_; }

  static std::wstring CommandLabel(const KeyCommandDesc& command);
  static bool SameKey(const KeyBinding& a, const KeyBinding& b);

 private:
  HRESULT FillMaps();
  void FreePageLists();
  bool Ask(UINT textId, const std::wstring& text);

  std::vector<Page> pages_;
  std::vector<Map> maps_;
  int selectedMap_ = -1;
  Confirm confirm_ = nullptr;
  void* confirmContext_ = nullptr;
  UINT lastRefusal_ = 0;
};
