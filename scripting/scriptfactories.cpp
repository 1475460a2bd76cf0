#include "scripting/scriptfactories.h"

#include "scripting/objectbase.h"

namespace {

const ScriptObjectFactory* g_table = nullptr;
int g_count = 0;

}  // namespace

void ScriptFactories_Install(const ScriptObjectFactory* table, int count) {
  g_table = table;
  g_count = table ? count : 0;
}

HRESULT ScriptFactories_Create(const wchar_t* member, ScriptRoot* root, const ScriptArgs& args, VARIANT* result) {
  for (int i = 0; i < g_count; ++i) {
    if (lstrcmpiW(g_table[i].member, member) != 0) continue;
    IDispatch* object = nullptr;
    const HRESULT hr = g_table[i].create(root, args, &object);
    if (FAILED(hr)) return hr;
    if (!object) return E_OUTOFMEMORY;
    return ScriptResult_Object(result, object);
  }
  return E_NOTIMPL;
}
