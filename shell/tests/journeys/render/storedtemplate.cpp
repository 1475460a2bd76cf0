/*
 * Copies a built-in render template, lets the caller's function alter the copy, and writes the
 * whole structure as one binary value under the current user's registry key. The number that names
 * the value is kept, so that the destructor can take the same value out again.
 */
#include "shell/tests/journeys/render/storedtemplate.h"

#include <string>

namespace journey {

namespace {
constexpr wchar_t kTemplatesKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Render Templates";
}  // namespace

// An unknown built-in name or a key that cannot be opened returns early with stored_ still false,
// so callers check Stored() before relying on the template.
StoredTemplate::StoredTemplate(const wchar_t* builtIn, const wchar_t* name,
                               const std::function<void(QZTEMPLATE*)>& change) {
  QZTEMPLATE made{};
  bool found = false;
  int32_t rows = 0;
  const QzRenderFormat* const* formats = QzRenderFormat_BuiltIn(&rows);
  for (int32_t r = 0; r < rows && !found; ++r) {
    int32_t count = 0;
    const QZTEMPLATE* const* all = formats[r]->templates(&count);
    for (int32_t i = 0; i < count && !found; ++i) {
      if (wcscmp(all[i]->name, builtIn) != 0) continue;
      made = *all[i];
      found = true;
    }
  }
  if (!found) return;
  lstrcpynW(made.name, name, kQzTemplateNameChars);
  change(&made);
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kTemplatesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr))
    return;
  // After the templates stored before (they are read while their numbers run on).
  while (RegQueryValueExW(key_, std::to_wstring(id_).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
    ++id_;
  // With values "0" and "1" already there, id_ has stopped at 2 and the copy becomes "2".
  stored_ = RegSetValueExW(key_, std::to_wstring(id_).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&made),
                           sizeof(made)) == ERROR_SUCCESS;
}

StoredTemplate::~StoredTemplate() {
  if (stored_) RegDeleteValueW(key_, std::to_wstring(id_).c_str());
  if (key_) RegCloseKey(key_);
}

}  // namespace journey
