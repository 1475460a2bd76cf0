#include "ui/keymap/keymapfile.h"

#include <algorithm>
#include <new>
#include <cwchar>
#include <cwctype>

#include "framework/errorlog.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/text/qzkeyname.h"

namespace {

constexpr wchar_t kDefaultFile[] = L"keyboard.ini";
constexpr wchar_t kNameSection[] = L"QzKeyMap";
constexpr wchar_t kNameKey[] = L"Name";
constexpr wchar_t kNullPrefix[] = L"Null.";
constexpr wchar_t kDamagedSuffix[] = L".damaged";
constexpr int kSectionBuffer = 32000;
constexpr int kNameBuffer = 256;
constexpr int kTokenLimit = 259;
constexpr UINT kFirstPunctuationKey = 184, kLastPunctuationKey = 226;
constexpr int kRegisteredGrowth = 16;

struct RegisteredCommand {
  KeyCommandDesc row;
  std::wstring name;
  std::wstring display;
};

std::vector<RegisteredCommand*>& Registered() {
  static std::vector<RegisteredCommand*> commands;
  return commands;
}

// Every registry alive: a command registered joins the lists each has made,
// a private copy of the key map's as well as the application's.
std::vector<KeyMapRegistry*>& LiveRegistries() {
  static std::vector<KeyMapRegistry*> registries;
  return registries;
}

bool IsSeparator(wchar_t c) { return c == L',' || c == L':' || c == L';'; }

std::wstring Trim(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && iswspace(s[a])) ++a;
  while (b > a && iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Modifier prefixes at the start of text, Shift, Ctrl and Alt, again and again.
const wchar_t* ParseModifiers(const wchar_t* text, uint16_t* flags) {
  *flags = static_cast<uint16_t>(*flags & ~FHK_MODIFIERS);
  const UINT order[] = {QZKEY_SHIFT, QZKEY_CTRL, QZKEY_ALT};
  for (bool found = true; found;) {
    found = false;
    for (UINT modifier : order) {
      const wchar_t* prefix = QzKeyModifierPrefix(modifier);
      const size_t length = wcslen(prefix);
      if (_wcsnicmp(text, prefix, length) == 0) {
        *flags = static_cast<uint16_t>(*flags | modifier);
        text += length;
        found = true;
      }
    }
  }
  return text;
}

bool ParseToken(std::wstring token, uint16_t* key) {
  token = Trim(token);
  if (token.size() >= 2 && _wcsnicmp(token.c_str(), L"VK", 2) == 0) {
    token.erase(0, 2);
    if (!token.empty() && token[0] == L'_') token.erase(0, 1);
  }
  if (token.empty()) return false;
  if (token.size() == 1) {
    const wchar_t c = token[0];
    if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z')) {
      *key = c;
      return true;
    }
    if (c >= L'a' && c <= L'z') {
      *key = static_cast<uint16_t>(c - L'a' + L'A');
      return true;
    }
    return false;
  }
  if (iswdigit(token[0])) {
    // A virtual key code: 1 to 254; anything else is no key.
    const unsigned long value = wcstoul(token.c_str(), nullptr, 10);
    if (value < 1 || value > 254) return false;
    *key = static_cast<uint16_t>(value);
    return true;
  }
  for (UINT code = 1; code < 256; ++code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) continue;
    if (lstrcmpiW(token.c_str(), QzKeyName(code)) == 0) {
      *key = static_cast<uint16_t>(code);
      return true;
    }
  }
  return false;
}

// What a key map file must look like to be read: text lines that are blank,
// comments, "[section]" headers or "key=value" pairs, with at least one section.
bool LooksLikeKeyMapFile(const std::wstring& path, bool* exists) {
  *exists = false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  *exists = true;
  LARGE_INTEGER size{};
  std::vector<char> bytes;
  bool readable = GetFileSizeEx(file, &size) && size.QuadPart < (16 << 20);
  if (readable) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    readable = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                                 got == bytes.size());
  }
  CloseHandle(file);
  if (!readable) return false;
  if (bytes.empty()) return true;
  std::wstring text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    if (bytes.size() % 2) return false;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  } else {
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  bool sawSection = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    for (wchar_t c : line)
      if (c < 0x20 && c != L'\t' && c != L'\r') return false;
    line = Trim(line);
    if (!line.empty() && line[0] != L';' && line[0] != L'#') {
      if (line[0] == L'[') {
        if (line.back() != L']') return false;
        sawSection = true;
      } else if (line.find(L'=') == std::wstring::npos || !sawSection) {
        return false;
      }
    }
    start = end + 1;
  }
  return sawSection;
}

void Log(CQzErrorLog* log, UINT kind, const std::wstring& text) {
  if (log) log->Add(kind, 0, text.c_str(), 0, 0, FALSE);
}

}  // namespace

std::wstring KeyMap_FormatKey(UINT modifiers, UINT key) {
  if (!key) return L"";
  wchar_t buffer[128];
  // Punctuation, and keys without a name of their own, are written by their
  // code, which reads back as the same key.
  if ((key >= kFirstPunctuationKey && key <= kLastPunctuationKey) || !*QzKeyName(key)) {
    std::wstring text;
    const UINT order[] = {QZKEY_CTRL, QZKEY_SHIFT, QZKEY_ALT};
    for (UINT m : order)
      if (modifiers & m) text += QzKeyModifierPrefix(m);
    swprintf(buffer, 128, L"VK_%03u", key);
    return text + buffer;
  }
  Hotkey2_GetKeyName(buffer, 128, key, 0, modifiers);
  return buffer;
}

std::wstring KeyMap_FormatBinding(const KeyBinding& b) {
  std::wstring text = KeyMap_FormatKey(b.flags & FHK_MODIFIERS, b.key);
  if (b.secondKey) text += L"," + KeyMap_FormatKey(0, b.secondKey);
  return text;
}

bool KeyMap_ParseKey(const wchar_t* text, KeyBinding* binding, const wchar_t** end) {
  if (!text || !binding) return false;
  if (IsSeparator(*text)) ++text;
  while (iswspace(*text)) ++text;
  text = ParseModifiers(text, &binding->flags);
  const wchar_t* tokenEnd = text;
  while (*tokenEnd && !IsSeparator(*tokenEnd)) ++tokenEnd;
  if (end) *end = tokenEnd;
  std::wstring token(text, std::min<size_t>(static_cast<size_t>(tokenEnd - text), kTokenLimit));
  return ParseToken(token, &binding->key);
}

bool KeyMap_ParseValue(const wchar_t* value, uint16_t command, uint16_t flags, std::vector<KeyBinding>* out) {
  const wchar_t* p = value;
  if (!p || !*p) return true;
  for (;;) {
    KeyBinding b{0, 0, flags, command};
    const wchar_t* end = nullptr;
    if (!KeyMap_ParseKey(p, &b, &end)) return false;
    p = end;
    if (*p == L',') {
      KeyBinding second{0, 0, 0, 0};
      const wchar_t* secondEnd = nullptr;
      if (KeyMap_ParseKey(p, &second, &secondEnd)) b.secondKey = second.key;
      p = secondEnd;
    }
    out->push_back(b);
    if (*p != L';' && *p != L':') return true;
  }
}

HRESULT KeyMap_RegisterCommand(const wchar_t* name, uint16_t command, uint16_t value, const wchar_t* displayText) {
  if (!name || !*name || command == 0) return E_INVALIDARG;
  KeyMapRegistry& global = KeyMap_GlobalRegistry();
  // A built-in name keeps its own command: key map files name bindings by it.
  if (global.IsBuiltInName(name)) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
  auto& list = Registered();
  for (RegisteredCommand* c : list) {
    if (lstrcmpiW(c->name.c_str(), name) != 0) continue;
    // Registering a name again (a script run once more) gives it the new command.
    c->display = displayText ? displayText : L"";
    c->row.command = command;
    c->row.reserved = static_cast<uint32_t>(value) << 16;
    c->row.displayName = reinterpret_cast<UINT_PTR>(c->display.c_str());
    return S_OK;
  }
  if (list.size() == list.capacity()) list.reserve(list.size() + kRegisteredGrowth);
  auto* entry = new (std::nothrow) RegisteredCommand;
  if (!entry) return E_OUTOFMEMORY;
  entry->name = name;
  entry->display = displayText ? displayText : L"";
  entry->row = KeyCommandDesc{entry->name.c_str(), command, 0, static_cast<uint32_t>(value) << 16,
                              reinterpret_cast<UINT_PTR>(entry->display.c_str())};
  list.push_back(entry);
  for (KeyMapRegistry* registry : LiveRegistries()) registry->MergeRegistered(&entry->row);
  return S_OK;
}

void KeyMap_FreeRegisteredCommands() {
  for (RegisteredCommand* c : Registered()) delete c;
  Registered().clear();
}

const KeyCommandDesc* KeyMap_FindCommandByName(const std::vector<const KeyCommandDesc*>& list, const wchar_t* name) {
  if (!name) return nullptr;
  size_t low = 0, high = list.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    const int c = lstrcmpiW(list[mid]->name, name);
    if (c == 0) return list[mid];
    if (c < 0) low = mid + 1; else high = mid;
  }
  return nullptr;
}

// ---- registry ----

KeyMapRegistry::KeyMapRegistry() : fileName_(kDefaultFile) { LiveRegistries().push_back(this); }
KeyMapRegistry::~KeyMapRegistry() {
  Clear(false);
  auto& live = LiveRegistries();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void KeyMapRegistry::SetFolder(const wchar_t* folder) {
  folder_ = folder ? folder : L"";
  if (!folder_.empty() && folder_.back() != L'\\' && folder_.back() != L'/') folder_ += L'\\';
}

void KeyMapRegistry::SetFileName(const wchar_t* name) { fileName_ = name && *name ? name : kDefaultFile; }

void KeyMapRegistry::SetContexts(KeyContextDesc* contexts, int count) {
  contexts_ = contexts;
  count_ = count;
}

HRESULT KeyMapRegistry::CopyContexts(const KeyMapRegistry& global, const wchar_t* const* sections, int count) {
  owned_.clear();
  privateSlots_.assign(static_cast<size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    const KeyContextDesc* source = global.FindContext(sections[i]);
    if (!source) return E_UNEXPECTED;
    KeyContextDesc copy = *source;
    copy.liveList = &privateSlots_[static_cast<size_t>(i)];
    owned_.push_back(copy);
  }
  contexts_ = owned_.data();
  count_ = count;
  folder_ = global.folder_;
  return S_OK;
}

const KeyContextDesc* KeyMapRegistry::FindContext(const wchar_t* section) const {
  if (!section) return nullptr;
  for (int i = 0; i < count_; ++i)
    if (contexts_[i].section && lstrcmpiW(contexts_[i].section, section) == 0) return &contexts_[i];
  return nullptr;
}

const std::vector<const KeyCommandDesc*>* KeyMapRegistry::GetCommandList(const KeyCommandDesc* table) {
  if (!table) return nullptr;
  for (const CachedList& cached : cache_)
    if (cached.table == table) return &cached.rows;
  CachedList made{table, {}};
  for (const KeyCommandDesc* row = table; row->name; ++row) made.rows.push_back(row);
  for (const RegisteredCommand* c : Registered()) made.rows.push_back(&c->row);
  std::stable_sort(made.rows.begin(), made.rows.end(),
                   [](const KeyCommandDesc* a, const KeyCommandDesc* b) { return lstrcmpiW(a->name, b->name) < 0; });
  cache_.push_back(std::move(made));
  return &cache_.back().rows;
}

bool KeyMapRegistry::IsBuiltInName(const wchar_t* name) const {
  for (int i = 0; i < count_; ++i)
    for (const KeyCommandDesc* row = contexts_[i].commands; row && row->name; ++row)
      if (lstrcmpiW(row->name, name) == 0) return true;
  return false;
}

void KeyMapRegistry::MergeRegistered(const KeyCommandDesc* row) {
  for (CachedList& cached : cache_) {
    auto at = std::upper_bound(cached.rows.begin(), cached.rows.end(), row,
                               [](const KeyCommandDesc* a, const KeyCommandDesc* b) { return lstrcmpiW(a->name, b->name) < 0; });
    cached.rows.insert(at, row);
  }
}

const wchar_t* KeyMapRegistry::CommandName(const KeyContextDesc& context, uint16_t command) {
  const auto* list = GetCommandList(context.commands);
  if (!list) return nullptr;
  for (const KeyCommandDesc* row : *list)
    if (row->command == command) return row->name;
  return nullptr;
}

HRESULT KeyMapRegistry::ReadSection(const KeyContextDesc& context, const std::wstring& path,
                                    std::vector<KeyBinding>* read, bool* unparsed) {
  if (!context.section || !*context.section) return S_FALSE;
  std::vector<wchar_t> buffer(kSectionBuffer);
  const DWORD got = GetPrivateProfileSectionW(context.section, buffer.data(), kSectionBuffer, path.c_str());
  const auto* list = GetCommandList(context.commands);
  for (const wchar_t* entry = buffer.data(); got && *entry; entry += wcslen(entry) + 1) {
    const wchar_t* equals = wcschr(entry, L'=');
    if (!equals) continue;
    const std::wstring name = Trim(std::wstring(entry, equals));
    const KeyCommandDesc* row = list ? KeyMap_FindCommandByName(*list, name.c_str()) : nullptr;
    uint16_t command = 0, flags = 0;
    if (row) {
      command = row->command;
      flags = row->defaultFlags;
    } else if (_wcsnicmp(name.c_str(), kNullPrefix, wcslen(kNullPrefix)) != 0) {
      continue;
    }
    if (!KeyMap_ParseValue(equals + 1, command, flags, read)) *unparsed = true;
  }
  return S_OK;
}

HRESULT KeyMapRegistry::LoadAll(CQzErrorLog* log) {
  damaged_ = false;
  const std::wstring path = FilePath();
  bool exists = false;
  const bool readable = LooksLikeKeyMapFile(path, &exists);
  if (exists && !readable) {
    damaged_ = true;
    const std::wstring kept = path + kDamagedSuffix;
    const BOOL copied = CopyFileW(path.c_str(), kept.c_str(), FALSE);
    Log(log, QZERRORLOG_ERROR,
        L"The key map file \"" + path + L"\" is damaged; the factory key bindings are used" +
            (copied ? L" and the file was kept as \"" + kept + L"\"." : L"."));
  }
  for (int i = 0; i < count_; ++i) {
    const KeyContextDesc& context = contexts_[i];
    if (!context.liveList) continue;
    if (*context.liveList) QzList_Destroy(*context.liveList);
    *context.liveList = nullptr;
    tQZLIST* list = nullptr;
    HRESULT hr = KeyMap_CreateDefaultList(context.defaults, &list);
    if (FAILED(hr)) return hr;
    *context.liveList = list;
    if (damaged_ || !exists) continue;
    std::vector<KeyBinding> read;
    bool unparsed = false;
    ReadSection(context, path, &read, &unparsed);
    hr = KeyMap_ApplyOverrides(list, read.data(), static_cast<int>(read.size()));
    if (FAILED(hr)) return hr;
    if (unparsed)
      Log(log, QZERRORLOG_WARNING,
          L"Some keys of section \"" + std::wstring(context.section) + L"\" of \"" + path + L"\" could not be read.");
  }
  return S_OK;
}

HRESULT KeyMapRegistry::WriteSection(const KeyContextDesc& context, const std::wstring& path, int saveMode) {
  const std::wstring section = context.section;
  const std::wstring defaultSection = section + L".Default";
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, path.c_str());
  if (saveMode == QZKEYSAVE_WITH_DEFAULTS) WritePrivateProfileStringW(defaultSection.c_str(), nullptr, nullptr, path.c_str());
  // Values per command name in the order the names first occur.
  struct Entry {
    std::wstring key, value;
  };
  std::vector<Entry> own, factory;
  auto add = [](std::vector<Entry>* entries, const std::wstring& key, const std::wstring& text) {
    for (Entry& e : *entries)
      if (e.key == key) {
        e.value += L";" + text;
        return;
      }
    entries->push_back(Entry{key, text});
  };
  const tQZLIST* list = *context.liveList;
  for (int i = 0; i < KeyList_Count(list); ++i) {
    const KeyBinding& b = *KeyList_At(list, i);
    const bool isDefault = (b.flags & FHK_DEFAULT) != 0;
    if (isDefault && saveMode == QZKEYSAVE_CHANGES) continue;
    const wchar_t* name = CommandName(context, b.command);
    if (!name) continue;
    add(isDefault && saveMode == QZKEYSAVE_WITH_DEFAULTS ? &factory : &own, name, KeyMap_FormatBinding(b));
  }
  unsigned removed = 0;
  for (const KeyBinding* row = context.defaults; row && row->key != kKeyTableEnd; ++row) {
    bool present = false;
    for (int i = 0; i < KeyList_Count(list) && !present; ++i) present = KeyBinding_Compare(*KeyList_At(list, i), *row) == 0;
    if (present) continue;
    wchar_t key[32];
    swprintf(key, 32, L"Null.%u", removed++);
    own.push_back(Entry{key, KeyMap_FormatBinding(*row)});
  }
  auto write = [&path](const std::wstring& name, const std::vector<Entry>& entries) -> HRESULT {
    if (entries.empty()) return S_OK;
    std::wstring block;
    for (const Entry& e : entries) {
      block += e.key + L"=" + e.value;
      block.push_back(0);
    }
    block.push_back(0);
    return WritePrivateProfileSectionW(name.c_str(), block.c_str(), path.c_str()) ? S_OK
                                                                                   : HRESULT_FROM_WIN32(GetLastError());
  };
  HRESULT hr = write(section, own);
  if (SUCCEEDED(hr)) hr = write(defaultSection, factory);
  return hr;
}

HRESULT KeyMapRegistry::SaveAll(int saveMode, bool fresh, const wchar_t* name) {
  return QzFile_EditWhole(FilePath().c_str(), fresh, [&](const wchar_t* side) {
    const std::wstring path = side;
    HRESULT result = S_OK;
    for (int i = 0; i < count_; ++i) {
      const KeyContextDesc& context = contexts_[i];
      if (!context.liveList || !*context.liveList || !context.section || !*context.section) continue;
      const HRESULT hr = WriteSection(context, path, saveMode);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    if (SUCCEEDED(result) && name) result = WriteNameTo(path, name);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());  // flush
    return result;
  });
}

void KeyMapRegistry::Clear(bool freeShared) {
  // A private copy owns its lists; the global registry's lists are the live ones.
  const bool shared = owned_.empty();
  for (int i = 0; i < count_; ++i) {
    tQZLIST** slot = contexts_[i].liveList;
    if (!slot || !*slot || (shared && !freeShared)) continue;
    QzList_Destroy(*slot);
    *slot = nullptr;
  }
  contexts_ = nullptr;
  count_ = 0;
  owned_.clear();
  privateSlots_.clear();
  cache_.clear();
}

HRESULT KeyMapRegistry::ReadName(std::wstring* name) const {
  if (!name) return E_POINTER;
  wchar_t buffer[kNameBuffer] = {};
  GetPrivateProfileStringW(kNameSection, kNameKey, L"", buffer, kNameBuffer, FilePath().c_str());
  *name = buffer;
  return S_OK;
}

HRESULT KeyMapRegistry::WriteName(const wchar_t* name) const { return WriteNameTo(FilePath(), name); }

HRESULT KeyMapRegistry::WriteNameTo(const std::wstring& path, const wchar_t* name) {
  return WritePrivateProfileStringW(kNameSection, kNameKey, name ? name : L"", path.c_str())
             ? S_OK
             : HRESULT_FROM_WIN32(GetLastError());
}

KeyMapRegistry& KeyMap_GlobalRegistry() {
  static KeyMapRegistry registry;
  return registry;
}

const std::vector<const KeyCommandDesc*>* KeyMap_GetCommandList(const wchar_t* section) {
  KeyMapRegistry& registry = KeyMap_GlobalRegistry();
  const KeyContextDesc* context = registry.FindContext(section);
  return context ? registry.GetCommandList(context->commands) : nullptr;
}
