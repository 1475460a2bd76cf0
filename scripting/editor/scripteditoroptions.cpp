/*
 * Reads and writes the options word through the application's settings key, looked up anew on each
 * call; without one, reading gives 0 and writing fails.
 */
#include "scripting/editor/scripteditoroptions.h"

#include "framework/application.h"
#include "kernel/base/qzmetric.h"

namespace {

HQZMETRIC EditorOptionsStore() { return g_pQzApp ? g_pQzApp->SettingsKey() : nullptr; }

}  // namespace

DWORD ScriptEditorOptions_Get() {
  HQZMETRIC key = EditorOptionsStore();
  return key ? static_cast<DWORD>(QzGetMetric(key, kMetricScriptEditorOptions, 0)) : 0;
}

// The word is stored as a signed 32-bit value; the casts keep its bits.
HRESULT ScriptEditorOptions_Set(DWORD options) {
  HQZMETRIC key = EditorOptionsStore();
  if (!key) return E_UNEXPECTED;
  return QzSetMetric(key, kMetricScriptEditorOptions, static_cast<int32_t>(options));
}
