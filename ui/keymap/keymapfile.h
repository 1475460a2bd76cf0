// Key map files: INI files in the key map folder, one section per binding
// context holding the user's changes to the factory bindings ("Null.n" keys
// for removed factory bindings), read and written by a registry of contexts.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "ui/keymap/keycontexts.h"

class CQzErrorLog;

// Save modes: 0 user changes only, 1 also the factory bindings in "<section>.Default",
// 2 factory bindings in the context's own section.
enum : int { QZKEYSAVE_CHANGES = 0, QZKEYSAVE_WITH_DEFAULTS = 1, QZKEYSAVE_ALL = 2 };

// The text of a key with modifiers ("Ctrl+Shift+F5"; punctuation keys as "VK_187"); "" for key 0.
std::wstring KeyMap_FormatKey(UINT modifiers, UINT key);
// The text of a binding: the first key with its modifiers and ",second" for a chord.
std::wstring KeyMap_FormatBinding(const KeyBinding& binding);
// Parses one key from text (modifier prefixes, a name, a letter or digit, or a
// decimal code). Sets the modifier bits of binding->flags and binding->key;
// returns false when no key could be read. *end receives where parsing stopped.
bool KeyMap_ParseKey(const wchar_t* text, KeyBinding* binding, const wchar_t** end);
// All bindings of one value ("Ctrl+D,1;Shift+F5"), each with the command and
// flags given; returns false when a key text did not parse (the bindings
// before it are kept).
bool KeyMap_ParseValue(const wchar_t* value, uint16_t command, uint16_t flags, std::vector<KeyBinding>* out);

// Commands registered at run time (scripts register them by name); merged into
// every command list of every registry, the lists already made included. A name registered again
// takes the new command; a built-in name, an empty name or command 0 fail.
HRESULT KeyMap_RegisterCommand(const wchar_t* name, uint16_t command, uint16_t value, const wchar_t* displayText);
void KeyMap_FreeRegisteredCommands();

class KeyMapRegistry {
 public:
  KeyMapRegistry();
  ~KeyMapRegistry();
  KeyMapRegistry(const KeyMapRegistry&) = delete;
  KeyMapRegistry& operator=(const KeyMapRegistry&) = delete;

  // The folder always ends in a backslash.
  void SetFolder(const wchar_t* folder);
  // "keyboard.ini" when null or empty.
  void SetFileName(const wchar_t* name);
  const std::wstring& Folder() const { return folder_; }
  const std::wstring& FileName() const { return fileName_; }
  std::wstring FilePath() const { return folder_ + fileName_; }
  // Uses the contexts of another table (the working table of the key map).
  void SetContexts(KeyContextDesc* contexts, int count);
  // A private copy of the named contexts of `global` with lists of its own.
  HRESULT CopyContexts(const KeyMapRegistry& global, const wchar_t* const* sections, int count);
  const KeyContextDesc* FindContext(const wchar_t* section) const;
  // Table rows and registered commands sorted by name without case.
  const std::vector<const KeyCommandDesc*>* GetCommandList(const KeyCommandDesc* table);

  // Factory lists for every context, then the file's changes. A file that
  // exists but is not a key map file leaves every context at its factory
  // bindings, is kept beside the original as "<name>.damaged" and adds an
  // error to the log; values that do not parse add a warning.
  HRESULT LoadAll(CQzErrorLog* log = nullptr);
  // Every context's section (and, given `name`, the map's name) written to
  // the file, which takes its new contents only once all are written: a
  // failure leaves the file that was there. `fresh` starts from an empty
  // file, so that nothing of an older map of that name stays behind.
  HRESULT SaveAll(int saveMode, bool fresh = false, const wchar_t* name = nullptr);
  // Frees the lists (shared ones only when asked), drops the contexts and the command lists.
  void Clear(bool freeShared);
  HRESULT ReadName(std::wstring* name) const;
  HRESULT WriteName(const wchar_t* name) const;
  static HRESULT WriteNameTo(const std::wstring& path, const wchar_t* name);
  bool LastLoadFoundDamage() const { return damaged_; }
  // True when a context's own command table has a row of that name (without case).
  bool IsBuiltInName(const wchar_t* name) const;
  // Puts a registered command's row into every merged list this registry made so far.
  void MergeRegistered(const KeyCommandDesc* row);

 private:
  HRESULT ReadSection(const KeyContextDesc& context, const std::wstring& path, std::vector<KeyBinding>* read,
                      bool* unparsed);
  HRESULT WriteSection(const KeyContextDesc& context, const std::wstring& path, int saveMode);
  const wchar_t* CommandName(const KeyContextDesc& context, uint16_t command);

  KeyContextDesc* contexts_ = nullptr;
  int count_ = 0;
  std::vector<KeyContextDesc> owned_;
  std::vector<tQZLIST*> privateSlots_;
  struct CachedList {
    const KeyCommandDesc* table;
    std::vector<const KeyCommandDesc*> rows;
  };
  std::deque<CachedList> cache_;  // handed-out lists keep their addresses as more are made
  std::wstring folder_;
  std::wstring fileName_;
  bool damaged_ = false;
};

// The application's registry; its contexts are the working table.
KeyMapRegistry& KeyMap_GlobalRegistry();
// Search by halving in a merged list, without case.
const KeyCommandDesc* KeyMap_FindCommandByName(const std::vector<const KeyCommandDesc*>& list, const wchar_t* name);
// The merged list of the context with that section name (without case), or null.
const std::vector<const KeyCommandDesc*>* KeyMap_GetCommandList(const wchar_t* section);
