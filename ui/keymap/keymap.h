// The key map's lifecycle: loading every binding context from the active key
// map file, saving the user's changes back, and contexts registered at run time.
#pragma once

#include <windows.h>

#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keymapfile.h"

class CQzErrorLog;

// The key map preferences: save mode, folder and active file ("keyboard.ini" when empty).
struct KeyMapSettings {
  int saveMode = QZKEYSAVE_CHANGES;
  const wchar_t* folder = L"";
  const wchar_t* fileName = L"";
  bool noWindow = false;       // the program runs without a window: nothing is saved
  CQzErrorLog* errorLog = nullptr;  // receives damaged-file and unreadable-key entries
};

// Saves the loaded maps (unless running without a window), frees them and
// loads every context again from the settings' file.
HRESULT KeyMap_LoadAll(const KeyMapSettings& settings);
// Saves (unless running without a window) and frees everything.
void KeyMap_Shutdown();
bool KeyMap_IsLoaded();
HRESULT KeyMap_SaveAllContexts(int saveMode);
void KeyMap_FreeAllLists();
HRESULT KeyMap_AddContext(const KeyContextDesc* desc);
HRESULT KeyMap_RemoveContext(const KeyContextDesc* desc);
// Copies the active file name; returns the smaller of its length and size - 1.
int KeyMap_GetActiveFileName(wchar_t* buffer, int size);
