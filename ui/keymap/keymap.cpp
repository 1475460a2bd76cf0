/*
 * Runs the load, save and free cycle of all contexts on the global registry. Each load or free
 * first hands the registry the current working table, since registering a context changes its
 * length. The loaded flag in g_state decides whether there is anything to save, and adding or
 * removing a context while loaded ends in a full reload.
 */
#include "ui/keymap/keymap.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

struct State {
  bool loaded = false;
  int saveMode = QZKEYSAVE_CHANGES;
  bool noWindow = false;
  CQzErrorLog* errorLog = nullptr;
} g_state;

// Does nothing before a successful load, so lists that were never read are not written over the
// user's file.
void SaveIfAllowed() {
  if (g_state.loaded && !g_state.noWindow) KeyMap_SaveAllContexts(g_state.saveMode);
}

HRESULT Reload() {
  KeyMapRegistry& registry = KeyMap_GlobalRegistry();
  int count = 0;
  KeyContextDesc* contexts = KeyMap_WorkingContexts(&count);
  registry.SetContexts(contexts, count);
  const HRESULT hr = registry.LoadAll(g_state.errorLog);
  g_state.loaded = SUCCEEDED(hr);
  return hr;
}

}  // namespace

HRESULT KeyMap_LoadAll(const KeyMapSettings& settings) {
  if (g_state.loaded) {
    // Must come before the new settings are stored: the old maps are saved with the old mode,
    // folder and file name.
    SaveIfAllowed();
    KeyMap_FreeAllLists();
  }
  g_state.saveMode = settings.saveMode;
  g_state.noWindow = settings.noWindow;
  g_state.errorLog = settings.errorLog;
  KeyMapRegistry& registry = KeyMap_GlobalRegistry();
  registry.SetFolder(settings.folder);
  registry.SetFileName(settings.fileName);
  return Reload();
}

void KeyMap_Shutdown() {
  SaveIfAllowed();
  KeyMap_FreeAllLists();
}

bool KeyMap_IsLoaded() { return g_state.loaded; }

HRESULT KeyMap_SaveAllContexts(int saveMode) { return KeyMap_GlobalRegistry().SaveAll(saveMode); }

void KeyMap_FreeAllLists() {
  KeyMapRegistry& registry = KeyMap_GlobalRegistry();
  int count = 0;
  KeyContextDesc* contexts = KeyMap_WorkingContexts(&count);
  registry.SetContexts(contexts, count);
  registry.Clear(true);
  KeyMap_FreeRegisteredCommands();
  // Keeps a second KeyMap_Shutdown from saving the freed lists.
  g_state.loaded = false;
}

HRESULT KeyMap_AddContext(const KeyContextDesc* desc) {
  if (!desc) return E_INVALIDARG;
  HRESULT hr = KeyMap_RegisterContext(*desc);
  if (FAILED(hr)) return hr;
  // Before the first load the table entry is enough; KeyMap_LoadAll picks it up.
  if (g_state.loaded) {
    return Reload();
  }
  return S_OK;
}

HRESULT KeyMap_RemoveContext(const KeyContextDesc* desc) {
  if (!desc) return E_INVALIDARG;
  const bool wasLoaded = g_state.loaded;
  if (wasLoaded) {
    // Saved and cleared while the context is still in the working table, so that its own list is
    // included.
    SaveIfAllowed();
    KeyMap_GlobalRegistry().Clear(true);
  }
  // E_UNEXPECTED when nothing was ever registered, S_FALSE (1) when not found.
  const HRESULT hr = KeyMap_UnregisterContext(*desc);
  if (wasLoaded) {
    const HRESULT reloaded = Reload();
    // A failed reload outranks the result of the removal.
    if (FAILED(reloaded)) return reloaded;
  }
  return hr;
}

// Cuts a long name and always ends it with a null: "keyboard.ini" with size 8 gives "keyboar" and
// returns 7. A size of 1 gives an empty text.
int KeyMap_GetActiveFileName(wchar_t* buffer, int size) {
  if (!buffer || size < 1) return 0;
  const std::wstring& name = KeyMap_GlobalRegistry().FileName();
  const int length = static_cast<int>(std::min<size_t>(name.size(), static_cast<size_t>(size - 1)));
  wmemcpy(buffer, name.c_str(), length);
  buffer[length] = 0;
  return length;
}
