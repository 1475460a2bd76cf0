/*
 * Reads and writes the scripts' stored values as metrics under one settings key. Each call first
 * resolves that key through Store(), then picks the metric by dispatch id; a put goes through
 * WriteText, a get through ReadText or, for the option, QzGetMetric. The key given to
 * ScriptStoredSettings_UseKey is shared by all calls and goes before the application's own.
 */
#include "scripting/rootsettings.h"

#include <iterator>
#include <string>
#include <vector>

#include "framework/application.h"
#include "kernel/base/qzmetric.h"
#include "scripting/bstr.h"

namespace {

// Set by tests; the program's own key otherwise.
QZMETRICKEY* g_storedSettingsKey = nullptr;

}  // namespace

// Named, not anonymous: the library compiles its files in batches, and these
// names are short.
namespace root_settings {

enum : DISPID {
  kStoredFolder = kRootSettingsFirstId,
  kStoredPath,
  kStoredText,
  kStoredOption,
  kLastId = kStoredOption,
};

constexpr ScriptMember kMembers[] = {
    {L"StoredFolder", kStoredFolder},
    {L"StoredPath", kStoredPath},
    {L"StoredText", kStoredText},
    {L"StoredOption", kStoredOption},
};

HQZMETRIC Store() {
  if (g_storedSettingsKey) return g_storedSettingsKey;
  return g_pQzApp ? g_pQzApp->SettingsKey() : nullptr;
}

HRESULT ReadText(HQZMETRIC key, int metric, int chars, VARIANT* result) {
  // One more than the limit for the terminator: a path of 259 characters needs 260.
  std::vector<wchar_t> text(static_cast<size_t>(chars) + 1, L'\0');
  QzGetMetricStringEx(key, metric, text.data(), chars + 1, L"");
  return ScriptResult_Text(result, text.data());
}

// The text argument at `index`, cut to `chars`, stored; null: E_POINTER.
HRESULT WriteText(HQZMETRIC key, int metric, int chars, const ScriptArgs& args, UINT index) {
  if (args.IsNothing(index)) return E_POINTER;
  std::wstring text;
  const HRESULT hr = ScriptArgs_CutText(args, index, &text);
  if (FAILED(hr)) return hr;
  // A longer text is cut without an error, so it fits ReadText's buffer later: of a 300-character
  // path the first 259 are stored.
  if (text.size() > static_cast<size_t>(chars)) text.resize(static_cast<size_t>(chars));
  return QzSetMetricString(key, metric, text.c_str());
}

}  // namespace root_settings

// Only the pointer is kept, so the key has to stay open until another one, or null, is set.
void ScriptStoredSettings_UseKey(QZMETRICKEY* key) { g_storedSettingsKey = key; }

const ScriptMember* ScriptRootSettings_Members(int* count) {
  using namespace root_settings;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptRootSettings_Owns(DISPID id) {
  using namespace root_settings;
  return id >= kRootSettingsFirstId && id <= kLastId;
}

HRESULT ScriptRootSettings_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  using namespace root_settings;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  HQZMETRIC key = Store();
  if (!key) return E_UNEXPECTED;
  switch (id) {
    case kStoredFolder: {
      LONG index = 0;
      const HRESULT hr = args.Long(0, &index);
      if (FAILED(hr)) return hr;
      if (index < 0 || index >= kScriptStoredFolders) return E_INVALIDARG;
      // Index 1 gives 3951. The range check above matters here: index 2 would reach 3952, the
      // stored path's metric.
      const int metric = kMetricScriptFolderFirst + static_cast<int>(index);
      // The folder's index is argument 0, so the text of a put is argument 1.
      return put ? WriteText(key, metric, kScriptStoredPathChars, args, 1)
                 : ReadText(key, metric, kScriptStoredPathChars, result);
    }
    case kStoredPath:
      return put ? WriteText(key, kMetricScriptPath, kScriptStoredPathChars, args, 0)
                 : ReadText(key, kMetricScriptPath, kScriptStoredPathChars, result);
    case kStoredText:
      return put ? WriteText(key, kMetricScriptText, kScriptStoredTextChars, args, 0)
                 : ReadText(key, kMetricScriptText, kScriptStoredTextChars, result);
    default:
      if (put) return DISP_E_MEMBERNOTFOUND;
      return ScriptResult_Long(result, QzGetMetric(key, kMetricScriptOption, 0));
  }
}
