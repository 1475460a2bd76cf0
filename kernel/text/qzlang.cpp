/*
 * Loads strings from module resources by language and id, replaces $(name) tokens in them and
 * caches the results. A null language stands for the current one, or for a built-in fallback if
 * none is set. One shared cache holds texts, tokens and current language; lookups first try it
 * under a shared lock and take the exclusive lock only to add a text. Cached texts are not
 * removed, so returned pointers outlast later token changes and the closing of a language.
 */
#include "kernel/text/qzlang.h"

#include <algorithm>
#include <map>
#include <new>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

struct QZLANGUAGE {
  HMODULE module;
  LCID lcid;
};

namespace {

struct StringCache {
  std::shared_mutex lock;
  // Keyed by module and locale rather than by handle, so two handles opened alike share their
  // texts. The last part is the token generation, which sends lookups past texts expanded with
  // older tokens.
  std::map<std::tuple<HMODULE, LCID, UINT, unsigned>, std::unique_ptr<std::wstring>> texts;
  std::vector<std::pair<std::wstring, std::wstring>> tokens;
  unsigned tokenGeneration = 0;
  // A null module means the program's own executable, and locale 0 the user's interface language.
  QZLANGUAGE fallback{nullptr, 0};
  HQZLANG current = nullptr;
};

StringCache& Cache() {
  static StringCache cache;
  return cache;
}

// Finds the string block holding `id` in the first language that has it.
bool FindRawString(HMODULE module, LCID lcid, UINT id, std::wstring& text) {
  // String resources come in blocks of 16, numbered from 1: id 100 is entry 4 of block 7.
  const WORD block = static_cast<WORD>(id / 16 + 1);
  const LANGID tries[] = {LANGIDFROMLCID(lcid), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                          MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
  HRSRC resource = nullptr;
  // The language is chosen per block, so a string left empty in the block found is not sought in
  // the next language.
  for (LANGID lang : tries) {
    resource = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING), MAKEINTRESOURCEW(block), lang);
    if (resource) break;
  }
  if (!resource) resource = FindResourceW(module, MAKEINTRESOURCEW(block), reinterpret_cast<LPCWSTR>(RT_STRING));
  if (!resource) return false;
  HGLOBAL data = LoadResource(module, resource);
  const DWORD size = SizeofResource(module, resource);
  auto* p = static_cast<const WCHAR*>(LockResource(data));
  if (!p) return false;
  const WCHAR* end = p + size / sizeof(WCHAR);
  // Entries are a length followed by that many characters, without a terminator, so the ones
  // before must be stepped over one at a time.
  for (UINT i = 0; i < id % 16; ++i) {
    if (p >= end) return false;
    p += 1 + *p;
  }
  // A length of 0 marks an id without a string; a length running past the resource is refused as
  // well.
  if (p >= end || *p == 0 || p + 1 + *p > end) return false;
  text.assign(p + 1, *p);
  return true;
}

std::wstring ExpandTokens(const std::wstring& raw,
                          const std::vector<std::pair<std::wstring, std::wstring>>& tokens) {
  if (tokens.empty() || raw.find(L"$(") == std::wstring::npos) return raw;
  std::wstring out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw.compare(i, 2, L"$(") == 0) {
      size_t close = raw.find(L')', i + 2);
      if (close != std::wstring::npos) {
        std::wstring name = raw.substr(i + 2, close - i - 2);
        auto it = std::find_if(tokens.begin(), tokens.end(), [&](auto& t) { return t.first == name; });
        if (it != tokens.end()) {
          // The value is not scanned again, so a token inside a value stays as it is and expansion
          // always ends.
          out += it->second;
          i = close + 1;
          continue;
        }
      }
    }
    // An unknown or unclosed token is copied as text, one character at a time, so a token inside
    // it is still found: with App set to Foo, "$($(App))" becomes "$(Foo)".
    out += raw[i++];
  }
  return out;
}

// Takes no lock itself, because QzGetString calls it with the shared lock already held.
const QZLANGUAGE& Resolve(HQZLANG language) {
  StringCache& cache = Cache();
  if (language) return *language;
  if (cache.current) return *cache.current;
  return cache.fallback;
}

}  // namespace

// The caller owns the handle and ends it with QzLang_Close. A locale of 0 is replaced here by the
// user's interface language.
HRESULT QzLang_Open(HMODULE module, LCID lcid, HQZLANG* language) {
  if (!language) return E_POINTER;
  *language = new (std::nothrow) QZLANGUAGE{module, lcid ? lcid : MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT)};
  return *language ? S_OK : E_OUTOFMEMORY;
}

void QzLang_Close(HQZLANG language) {
  StringCache& cache = Cache();
  {
    std::unique_lock guard(cache.lock);
    // Closing the current language brings back the fallback; otherwise lookups with null would use
    // a deleted object.
    if (cache.current == language) cache.current = nullptr;
  }
  delete language;
}

HMODULE QzLang_GetModule(HQZLANG language) { return Resolve(language).module; }

LCID QzLang_GetLCID(HQZLANG language) {
  const QZLANGUAGE& lang = Resolve(language);
  return lang.lcid ? lang.lcid : MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
}

void QzLang_SetCurrent(HQZLANG language) {
  StringCache& cache = Cache();
  std::unique_lock guard(cache.lock);
  cache.current = language;
}

HQZLANG QzLang_GetCurrent() {
  StringCache& cache = Cache();
  std::shared_lock guard(cache.lock);
  return cache.current;
}

HRESULT QzLang_DefineToken(const wchar_t* name, const wchar_t* value) {
  if (!name || !*name) return E_INVALIDARG;
  StringCache& cache = Cache();
  std::unique_lock guard(cache.lock);
  std::wstring v = value ? value : L"";
  auto it = std::find_if(cache.tokens.begin(), cache.tokens.end(), [&](auto& t) { return t.first == name; });
  if (it != cache.tokens.end())
    it->second = v;
  else
    cache.tokens.emplace_back(name, v);
  ++cache.tokenGeneration;  // older texts stay valid; new lookups see the new value
  return S_OK;
}

const wchar_t* QzGetString(HQZLANG language, UINT id) {
  StringCache& cache = Cache();
  QZLANGUAGE lang;
  unsigned generation;
  {
    std::shared_lock guard(cache.lock);
    // Copied, so the handle is not needed once the lock is released.
    lang = Resolve(language);
    generation = cache.tokenGeneration;
    auto it = cache.texts.find({lang.module, lang.lcid, id, generation});
    if (it != cache.texts.end()) return it->second->c_str();
  }
  std::wstring raw;
  // Returns an empty text, not null, and does not cache the miss, so the next call searches the
  // resources again.
  if (!FindRawString(lang.module, lang.lcid ? lang.lcid : QzLang_GetLCID(nullptr), id, raw)) return L"";
  std::unique_lock guard(cache.lock);
  auto& slot = cache.texts[{lang.module, lang.lcid, id, generation}];
  // Another thread may have added the text between the two locks; its string is kept, because its
  // pointer may already be in use.
  if (!slot) slot = std::make_unique<std::wstring>(ExpandTokens(raw, cache.tokens));
  return slot->c_str();
}

int QzLoadString(HQZLANG language, UINT id, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  const wchar_t* text = QzGetString(language, id);
  int length = 0;
  while (text[length] && length < capacity - 1) ++length;
  // Avoids ending on half a surrogate pair: with capacity 4, two letters and a pair are cut to the
  // two letters.
  if (length > 0 && length == capacity - 1 && IS_HIGH_SURROGATE(text[length - 1])) --length;
  wmemcpy(buffer, text, length);
  buffer[length] = 0;
  return length;
}
