// A render template as a file of its own: the template's whole record,
// written as it is and read back only when it holds together as a template
// a writer can be given (the settings store's check of the user's
// templates). Scripts keep templates this way (Template.SaveToFile,
// Tavro.Renderer.TemplateFromFile) and make them the user's own under a
// name of their choosing (Template.SaveAsCustom).
#pragma once

#include <windows.h>

#include <cstddef>

#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT ScriptTemplate_WriteFile(const QZTEMPLATE* format, const wchar_t* path);
// The record of the bytes as a new heap template (QzFio_FreeTemplate frees
// it): E_INVALIDARG for a size other than a record's, QZ_E_TEMPLATEDAMAGED
// for one that does not hold together.
HRESULT ScriptTemplate_FromBytes(const void* bytes, size_t count, QZTEMPLATE** format);
HRESULT ScriptTemplate_ReadFile(const wchar_t* path, QZTEMPLATE** format);
// A copy of the template named `name` (and described, unless null) kept as
// one of the user's templates of its class: the render dialogs list it.
// E_INVALIDARG for an empty name or one of the class's own templates.
HRESULT ScriptTemplate_SaveAsCustom(const QZTEMPLATE* format, const wchar_t* name, const wchar_t* description);
