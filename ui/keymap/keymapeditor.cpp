/*
 * Edits key maps for a dialog: Open builds one page per context and lists the map files, SelectMap
 * fills the pages from one of them, and Add, Remove and Replace change a page's list. A page
 * starts out showing the live list itself and gets a list of its own on the first edit or when
 * another map is loaded. A shown list that differs from *liveSlot therefore belongs to the page.
 * SaveAs writes the pages to a file, Commit makes their lists the live ones, and FreePageLists
 * drops them.
 */
#include "ui/keymap/keymapeditor.h"

#include <shellapi.h>

#include <algorithm>
#include <deque>

#include "framework/application.h"
#include "ui/keymap/keymap.h"

namespace {

// Bounds of the virtual keys that RefusesPlainKey checks, both included.
constexpr UINT kFirstPlainKey = 3;
constexpr UINT kLastPlainKey = 95;
// The FHK_USES_ bits and FHK_USES_REPEAT together.
constexpr uint16_t kUsesAndRepeat = 0x00F0;
constexpr wchar_t kFileNameForbidden[] = L"\\/:*?\"<>|";

struct KeysTextRow {
  UINT id;
  const wchar_t* text;
};
constexpr KeysTextRow kKeysTexts[] = {
    {18300, L"Global"},
    {18301, L"Track view"},
    {18302, L"Track list"},
    {18303, L"Explorer"},
    {18304, L"Trimmer"},
    {18305, L"Mixer"},
    {18306, L"Edit details"},
    {18307, L"Track motion"},
    {IDS_KEYS_DEFAULT_MAP, L"[Default]"},
    {IDS_KEYS_BAD_NAME, L"The name is empty or holds characters that are not allowed in a file name."},
    {IDS_KEYS_OVERWRITE, L"A key map of this name exists. Overwrite it?"},
    {IDS_KEYS_DISCARD, L"Choosing another key map discards the changes made to this one. Discard them?"},
    {IDS_KEYS_NEEDS_MODIFIER, L"To customise %1, the Ctrl or Alt modifier keys must be used."},
    {IDS_KEYS_DEFAULT_READ_ONLY, L"The default key map cannot be overwritten. Choose another name."},
};

constexpr KeyMapDialogContext kBuiltInDialogContexts[] = {
    {18301, L"TrackView", TRUE}, {18302, L"TrackList", TRUE},   {18303, L"Explorer", FALSE},
    {18304, L"Trimmer", TRUE},   {18305, L"Mixer", TRUE},       {18306, L"EditDetails", TRUE},
    {18307, L"TrackMotion", TRUE}, {18300, L"Global", FALSE},
};

struct DialogContextTable {
  bool inUse = false;
  std::vector<KeyMapDialogContext> entries;
  // A vector would move its strings when it grows, and short texts stored inside the string
  // objects would move too, leaving the entries' section pointers dangling.
  std::deque<std::wstring> sections;  // owned copies of added section names (stable addresses)
} g_dialogContexts;

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A context without a command list lists nothing.
bool ListsCommand(const std::vector<const KeyCommandDesc*>* commands, uint16_t command) {
  if (!commands) return false;
  return std::any_of(commands->begin(), commands->end(),
                     [command](const KeyCommandDesc* desc) { return desc->command == command; });
}

}  // namespace

// Never returns null; an unknown id gives an empty text, so callers may look at the first
// character at once.
const wchar_t* KeysText(UINT id) {
  for (const KeysTextRow& row : kKeysTexts)
    if (row.id == id) return row.text;
  return L"";
}

const KeyMapDialogContext* KeyMap_BuiltInDialogContexts(int* count) {
  if (count) *count = static_cast<int>(std::size(kBuiltInDialogContexts));
  return kBuiltInDialogContexts;
}

void KeyMap_InitDialogContexts() {
  // The entries are replaced before the sections are cleared, because added entries point into
  // those strings.
  g_dialogContexts.entries.assign(std::begin(kBuiltInDialogContexts), std::end(kBuiltInDialogContexts));
  g_dialogContexts.sections.clear();
  g_dialogContexts.inUse = true;
}

HRESULT KeyMap_AddDialogContext(const KeyMapDialogContext& context) {
  if (!context.section || !*context.section) return E_INVALIDARG;
  // The first addition brings in the built-in contexts, so the table never holds the added ones
  // alone.
  if (!g_dialogContexts.inUse) KeyMap_InitDialogContexts();
  g_dialogContexts.sections.emplace_back(context.section);
  KeyMapDialogContext copy = context;
  // Points at the owned copy, so the caller's section text may go away after the call.
  copy.section = g_dialogContexts.sections.back().c_str();
  g_dialogContexts.entries.push_back(copy);
  return S_OK;
}

// Removes the first entry of that name. Its owned section text stays until the next
// KeyMap_InitDialogContexts.
void KeyMap_RemoveDialogContext(const wchar_t* section) {
  if (!section) return;
  auto& entries = g_dialogContexts.entries;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (wcscmp(it->section, section) == 0) {
      entries.erase(it);
      return;
    }
}

// The pointer is good only until a context is added or removed, since the entries may move.
const KeyMapDialogContext* KeyMap_DialogContexts(int* count) {
  if (!g_dialogContexts.inUse) return KeyMap_BuiltInDialogContexts(count);
  if (count) *count = static_cast<int>(g_dialogContexts.entries.size());
  return g_dialogContexts.entries.data();
}

// Edits that were not committed are lost here. The live list variables must still exist, as
// FreePageLists reads them.
KeyMapEditor::~KeyMapEditor() { FreePageLists(); }

std::wstring KeyMapEditor::CommandLabel(const KeyCommandDesc& command) {
  const wchar_t* text = nullptr;
  // Values from 0x10000 up are text pointers, smaller ones are string ids, and 0 means no text.
  if (command.displayName >= 0x10000)
    text = reinterpret_cast<const wchar_t*>(command.displayName);
  else if (command.displayName != 0)
    text = QzGetString(g_pQzApp ? g_pQzApp->Language() : nullptr, static_cast<UINT>(command.displayName));
  // A missing or empty text falls back to the dotted name used in key map files.
  return text && *text ? text : command.name;
}

// Stricter than KeyMap_IsSameKeyAt: the second keys must be equal, so a single key never equals a
// chord on it.
bool KeyMapEditor::SameKey(const KeyBinding& a, const KeyBinding& b) {
  return a.key == b.key && a.secondKey == b.secondKey &&
         KeyBinding_EffectiveModifiers(a.flags) == KeyBinding_EffectiveModifiers(b.flags);
}

HRESULT KeyMapEditor::Open(const KeyMapDialogContext* contexts, int count) {
  if (!contexts || count < 0) return E_INVALIDARG;
  // Pages hold bare list pointers, so their lists are freed before the pages themselves go.
  FreePageLists();
  pages_.clear();
  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  for (int i = 0; i < count; ++i) {
    const KeyContextDesc* desc = global.FindContext(contexts[i].section);
    if (!desc || !desc->liveList) continue;  // a context the key map does not hold
    Page page;
    page.context = contexts[i];
    const wchar_t* name = contexts[i].displayNameId ? KeysText(contexts[i].displayNameId) : L"";
    page.displayName = *name ? name : contexts[i].section;
    page.liveSlot = desc->liveList;
    // The live list itself, not a copy; KeyMap_SetBinding makes the copy at the first edit.
    page.shown = *desc->liveList;
    page.commands = KeyMap_GetCommandList(contexts[i].section);
    pages_.push_back(std::move(page));
  }
  return FillMaps();
}

HRESULT KeyMapEditor::FillMaps() {
  maps_.clear();
  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((global.Folder() + L"*.ini").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // The default map is left out here because it is added below whether or not its file exists.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || lstrcmpiW(found.cFileName, kDefaultKeyMapFile) == 0)
        continue;
      // A registry for each file, so that reading its name does not disturb the global one.
      KeyMapRegistry file;
      file.SetFolder(global.Folder().c_str());
      file.SetFileName(found.cFileName);
      std::wstring name;
      // An .ini file without a readable map name is not offered.
      if (FAILED(file.ReadName(&name)) || name.empty()) continue;
      maps_.push_back({name, found.cFileName});
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  KeyMapRegistry defaults;
  defaults.SetFolder(global.Folder().c_str());
  defaults.SetFileName(kDefaultKeyMapFile);
  defaults.WriteName(KeysText(IDS_KEYS_DEFAULT_MAP));
  maps_.push_back({KeysText(IDS_KEYS_DEFAULT_MAP), kDefaultKeyMapFile});
  std::stable_sort(maps_.begin(), maps_.end(), [](const Map& a, const Map& b) {
    return lstrcmpiW(a.displayName.c_str(), b.displayName.c_str()) < 0;
  });
  // Searched after the sort, which moves the entries. The fallback is always found, since the
  // default map was just added.
  int active = -1, fallback = -1;
  for (size_t i = 0; i < maps_.size(); ++i) {
    if (lstrcmpiW(maps_[i].fileName.c_str(), global.FileName().c_str()) == 0) active = static_cast<int>(i);
    if (lstrcmpiW(maps_[i].fileName.c_str(), kDefaultKeyMapFile) == 0) fallback = static_cast<int>(i);
  }
  // With no map selected, SelectMap does not ask about discarding changes.
  selectedMap_ = -1;
  return SelectMap(active >= 0 ? active : fallback);
}

bool KeyMapEditor::AnyChanged() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const Page& page) { return page.changed; });
}

bool KeyMapEditor::Ask(UINT textId, const std::wstring& text) {
  // Without a confirm callback every question counts as answered with yes.
  return confirm_ ? confirm_(confirmContext_, textId, text) : true;
}

// Leaves each page showing its live list, unchanged. Lists that are the live ones are not
// destroyed, as the key map still uses them.
void KeyMapEditor::FreePageLists() {
  for (Page& page : pages_) {
    if (page.shown && page.shown != *page.liveSlot) QzList_Destroy(page.shown);
    page.shown = *page.liveSlot;
    page.changed = false;
  }
}

HRESULT KeyMapEditor::SelectMap(int index) {
  if (index < 0 || index >= static_cast<int>(maps_.size())) return E_INVALIDARG;
  // Asked before anything is touched, so a refusal keeps the selection and the edits.
  if (selectedMap_ >= 0 && index != selectedMap_ && AnyChanged() &&
      !Ask(IDS_KEYS_DISCARD, KeysText(IDS_KEYS_DISCARD)))
    return S_FALSE;
  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  const Map& map = maps_[static_cast<size_t>(index)];
  FreePageLists();
  selectedMap_ = index;
  // The active map is already loaded, and FreePageLists has just put its lists on the pages.
  if (lstrcmpiW(map.fileName.c_str(), global.FileName().c_str()) == 0) return S_OK;  // the live lists

  std::vector<const wchar_t*> sections;
  for (const Page& page : pages_) sections.push_back(page.context.section);
  // The other map is loaded into a registry of its own, so the live lists stay in use while the
  // user looks at it.
  KeyMapRegistry file;
  HRESULT hr = file.CopyContexts(global, sections.data(), static_cast<int>(sections.size()));
  if (SUCCEEDED(hr)) {
    file.SetFileName(map.fileName.c_str());
    hr = file.LoadAll(nullptr);
  }
  if (FAILED(hr)) return hr;
  for (Page& page : pages_) {
    const KeyContextDesc* desc = file.FindContext(page.context.section);
    // A context with no list in that map keeps showing the live one.
    if (!desc || !*desc->liveList) continue;
    // The slot is emptied below so that the temporary registry no longer refers to the list when
    // it goes out of scope.
    page.shown = *desc->liveList;  // ours now
    *desc->liveList = nullptr;
  }
  return S_OK;
}

bool KeyMapEditor::RefusesPlainKey(int page, const KeyBinding& key) const {
  if (page < 0 || page >= PageCount() || PageAt(page).context.plainKeysAllowed) return false;
  // Shift alone does not count as a modifier: Shift+A (key 65) is refused, while F5 (116) lies
  // outside the range and passes.
  return !(key.flags & (FHK_CTRL | FHK_ALT)) && key.key >= kFirstPlainKey && key.key <= kLastPlainKey;
}

// Modifiers come from the typed key, uses and repeat bits from the command, and other bits are
// dropped. Key flags 0x0104 with default flags 0x0020 give 0x0024.
KeyBinding KeyMapEditor::MakeBinding(int, const KeyCommandDesc& command, const KeyBinding& key) const {
  KeyBinding binding{};
  binding.key = key.key;
  binding.secondKey = key.secondKey;
  binding.flags = static_cast<uint16_t>((key.flags & FHK_MODIFIERS) | (command.defaultFlags & kUsesAndRepeat));
  binding.command = command.command;
  return binding;
}

HRESULT KeyMapEditor::Add(int page, const KeyBinding& binding) {
  if (page < 0 || page >= PageCount() || binding.key == 0) return E_INVALIDARG;
  Page& p = pages_[static_cast<size_t>(page)];
  // Copies the live list into p.shown if the page still shows it; a list the page owns is edited
  // in place.
  const HRESULT hr = KeyMap_SetBinding(binding, &p.shown, *p.liveSlot, FALSE);
  if (SUCCEEDED(hr)) p.changed = true;
  return hr;
}

HRESULT KeyMapEditor::Remove(int page, const KeyBinding& binding) {
  if (page < 0 || page >= PageCount()) return E_INVALIDARG;
  Page& p = pages_[static_cast<size_t>(page)];
  const HRESULT hr = KeyMap_SetBinding(binding, &p.shown, *p.liveSlot, TRUE);
  if (SUCCEEDED(hr)) p.changed = true;
  return hr;
}

HRESULT KeyMapEditor::Replace(int page, const KeyBinding& old, const KeyBinding& binding) {
  // The old key has to go first: if both bindings were on the same key, removing it afterwards
  // would take away the new one.
  HRESULT hr = Remove(page, old);
  return FAILED(hr) ? hr : Add(page, binding);
}

// Lists where a key is already bound, page by page, with copies of the bindings. Key 0, an empty
// capture control, gives none.
std::vector<KeyUsage> KeyMapEditor::Usages(const KeyBinding& key) const {
  std::vector<KeyUsage> usages;
  if (key.key == 0) return usages;
  for (int i = 0; i < PageCount(); ++i) {
    const Page& page = PageAt(i);
    std::vector<KeyBinding> exact, chords;
    for (int j = 0; j < KeyList_Count(page.shown); ++j) {
      const KeyBinding& b = *KeyList_At(page.shown, j);
      if (SameKey(b, key))
        exact.push_back(b);
      else if (key.secondKey == 0 && b.secondKey != 0 && b.key == key.key &&
               KeyBinding_EffectiveModifiers(b.flags) == KeyBinding_EffectiveModifiers(key.flags))
        chords.push_back(b);
    }
    // Chords are reported only on pages where the key itself is not bound.
    for (const KeyBinding& b : exact.empty() ? chords : exact)
      if (ListsCommand(page.commands, b.command)) usages.push_back({i, b});
  }
  return usages;
}

HRESULT KeyMapEditor::SaveAs(const std::wstring& name) {
  lastRefusal_ = 0;
  // The emptiness test comes first because back() needs at least one character. Windows drops a
  // dot or space at the end of a file name, so such names are refused.
  if (name.empty() || name.find_first_of(kFileNameForbidden) != std::wstring::npos || name.size() > 126 ||
      std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 32; }) || name.back() == L'.' ||
      name.back() == L' ') {
    lastRefusal_ = IDS_KEYS_BAD_NAME;
    return QZKEYS_E_REFUSED;
  }
  // The default map's display name is reserved, whatever the letter case.
  if (lstrcmpiW(name.c_str(), KeysText(IDS_KEYS_DEFAULT_MAP)) == 0) {
    lastRefusal_ = IDS_KEYS_DEFAULT_READ_ONLY;
    return QZKEYS_E_REFUSED;
  }
  int index = -1;
  for (size_t i = 0; i < maps_.size(); ++i)
    if (lstrcmpiW(maps_[i].displayName.c_str(), name.c_str()) == 0) index = static_cast<int>(i);
  if (index >= 0 && !Ask(IDS_KEYS_OVERWRITE, KeysText(IDS_KEYS_OVERWRITE))) return S_FALSE;

  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  std::vector<const wchar_t*> sections;
  for (const Page& page : pages_) sections.push_back(page.context.section);
  // Written through a registry of its own, so neither the live lists nor the global file name
  // change here.
  KeyMapRegistry file;
  HRESULT hr = file.CopyContexts(global, sections.data(), static_cast<int>(sections.size()));
  if (FAILED(hr)) return hr;
  const std::wstring fileName = index >= 0 ? maps_[static_cast<size_t>(index)].fileName : name + L".ini";
  file.SetFileName(fileName.c_str());
  for (const Page& page : pages_) {
    const KeyContextDesc* desc = file.FindContext(page.context.section);
    if (!desc || !page.shown || KeyList_Count(page.shown) == 0) continue;  // empty contexts are not written
    // The registry gets a copy, since the page goes on using its own list.
    hr = KeyMap_CopyList(page.shown, desc->liveList);
    if (FAILED(hr)) return hr;
  }
  // A fresh file: nothing of an older map of that name stays behind, and
  // the older map stays whole where the new one cannot be written.
  hr = file.SaveAll(QZKEYSAVE_WITH_DEFAULTS, true, name.c_str());
  if (FAILED(hr)) return hr;
  if (index < 0) {
    maps_.push_back({name, fileName});
    index = static_cast<int>(maps_.size()) - 1;
  }
  // The pages keep their lists: they are the selected map's now.
  selectedMap_ = index;
  for (Page& page : pages_) page.changed = false;
  return S_OK;
}

HRESULT KeyMapEditor::DeleteSelected(bool permanently) {
  if (selectedMap_ < 0) return S_FALSE;
  // A copy, because the entry is erased from maps_ below while its names are still needed before
  // that.
  const Map map = maps_[static_cast<size_t>(selectedMap_)];
  if (lstrcmpiW(map.fileName.c_str(), kDefaultKeyMapFile) == 0) return S_FALSE;
  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  const std::wstring path = global.Folder() + map.fileName;
  std::wstring from = path;
  from.push_back(0);  // the list of paths ends with an empty one
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // Unless the deletion is permanent, Windows is asked to allow undo, which means the Recycle Bin.
  operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | (permanently ? 0 : FOF_ALLOWUNDO);
  SHFileOperationW(&operation);
  // Success is judged by whether the file is gone, not by the shell's return value.
  if (FileExists(path)) return E_FAIL;  // still there: nothing changes

  const int removed = selectedMap_;
  global.SetFileName(kDefaultKeyMapFile);
  maps_.erase(maps_.begin() + removed);
  selectedMap_ = -1;
  // The default map is looked up by file name because the erase may have shifted its index.
  for (size_t i = 0; i < maps_.size(); ++i)
    if (lstrcmpiW(maps_[i].fileName.c_str(), kDefaultKeyMapFile) == 0) {
      FreePageLists();
      selectedMap_ = static_cast<int>(i);
    }
  return S_OK;
}

HRESULT KeyMapEditor::Commit() {
  // The selected map's file becomes the active one, which later saves of the live lists use.
  if (selectedMap_ >= 0) KeyMap_GlobalRegistry().SetFileName(maps_[static_cast<size_t>(selectedMap_)].fileName.c_str());
  for (Page& page : pages_) {
    if (page.shown != *page.liveSlot) {
      // The old live list goes before its slot is overwritten. Afterwards the page shows the live
      // list again, so FreePageLists will not destroy it.
      if (*page.liveSlot) QzList_Destroy(*page.liveSlot);
      *page.liveSlot = page.shown;
    }
    page.changed = false;
  }
  return S_OK;
}
