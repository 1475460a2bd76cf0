#include "render/rendertemplates.h"

#include "kernel/fileio/writers/templatestore.h"
#include "kernel/vocabulary/results.h"

namespace {

// Both touched on the GUI thread only.
QzTemplateMemory* g_memory = nullptr;
HQZMETRIC g_store = nullptr;  // the caller's, not owned

}  // namespace

HRESULT RenderTemplateMRU_Init(HQZMETRIC store, int32_t maxEntries) {
  g_store = store;
  const HRESULT memory = FioTemplateMRU_InitIfNot(&g_memory, store, kTemplateMemoryMetric,
                                                  maxEntries > 0 ? maxEntries : kTemplateMemoryDefaultEntries);
  const HRESULT custom = QzFio_LoadCustomTemplates(store);
  if (FAILED(memory) && memory != QZ_E_TEMPLATEDAMAGED) return memory;
  if (FAILED(custom) && custom != QZ_E_TEMPLATEDAMAGED) return custom;
  return FAILED(memory) ? memory : FAILED(custom) ? custom : S_OK;
}

void RenderTemplateMRU_SaveAndFree(bool save) {
  if (save && g_memory && g_store) FioTemplateMRU_Save(g_memory, g_store, kTemplateMemoryMetric);
  FioTemplateMRU_Free(&g_memory);
  QzFio_LoadCustomTemplates(nullptr);
  g_store = nullptr;
}

const wchar_t* Render_GetMRUTemplateName(int32_t slot, const GUID& classId) {
  const wchar_t* name = FioTemplateMRU_GetMRUTemplate(g_memory, slot, classId);
  return name ? name : L"";
}

HRESULT Render_SetMRUTemplateName(int32_t slot, const GUID& classId, const wchar_t* name) {
  if (!g_memory) {
    const HRESULT hr = FioTemplateMRU_InitIfNot(&g_memory, nullptr, kTemplateMemoryMetric, kTemplateMemoryDefaultEntries);
    if (FAILED(hr)) return hr;
  }
  return FioTemplateMRU_SetMRUTemplate(g_memory, slot, classId, name);
}

HRESULT Render_SaveCustomTemplate(const QZTEMPLATE* format) { return QzFio_SaveCustomTemplate(g_store, format); }
