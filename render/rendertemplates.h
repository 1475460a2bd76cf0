// The program's side of the render templates: the template memory (the last
// template chosen per use and format, kept in the settings store) and the
// user's own templates, read at start-up and written back as they change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"
#include "kernel/fileio/qzrenderinterfaces.h"

// Slots of the template memory: the use that chose the template.
enum : int32_t {
  kTemplateSlotRenderAs = 1,
  kTemplateSlotPreview = 3,
  kTemplateSlotPrerender = 4,
};

// At start-up: the memory (at most `maxEntries`) and the custom templates
// from the store (null: an empty memory and no custom templates that last
// past the session). QZ_E_TEMPLATEDAMAGED when something stored was refused
// (what was sound is taken; the built-in templates are always there).
HRESULT RenderTemplateMRU_Init(HQZMETRIC store, int32_t maxEntries);
// At exit: the memory written to the store given at start-up when `save`, then freed.
void RenderTemplateMRU_SaveAndFree(bool save);
// The remembered template name of the slot and class; "" when none.
const wchar_t* Render_GetMRUTemplateName(int32_t slot, const GUID& classId);
HRESULT Render_SetMRUTemplateName(int32_t slot, const GUID& classId, const wchar_t* name);
// A template of the user's, kept in the store given at start-up.
HRESULT Render_SaveCustomTemplate(const QZTEMPLATE* format);
