/*
 * Moves render templates between memory, files and the user's template store as whole QZTEMPLATE
 * records. A file's bytes pass through ScriptTemplate_FromBytes, which checks size, then content,
 * and only then makes the heap copy the caller must free. Because the record is written raw, a
 * file can be read back only while QZTEMPLATE keeps its size.
 */
#include "scripting/render/templatefile.h"

#include <vector>

#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/templatestore.h"
#include "render/rendertemplates.h"
#include "scripting/scriptfile.h"

HRESULT ScriptTemplate_WriteFile(const QZTEMPLATE* format, const wchar_t* path) {
  if (!format || !path) return E_POINTER;
  if (!*path) return E_INVALIDARG;
  return ScriptFile_WriteBytes(path, format, sizeof(QZTEMPLATE));
}

HRESULT ScriptTemplate_FromBytes(const void* bytes, size_t count, QZTEMPLATE** format) {
  if (!format) return E_POINTER;
  *format = nullptr;
  if (!bytes) return E_POINTER;
  if (count != sizeof(QZTEMPLATE)) return E_INVALIDARG;
  const HRESULT hr = QzFio_CheckTemplate(bytes, count);
  if (FAILED(hr)) return hr;
  *format = QzFio_CopyTemplate(static_cast<const QZTEMPLATE*>(bytes));
  return *format ? S_OK : E_OUTOFMEMORY;
}

HRESULT ScriptTemplate_ReadFile(const wchar_t* path, QZTEMPLATE** format) {
  if (!format) return E_POINTER;
  *format = nullptr;
  if (!path) return E_POINTER;
  // One byte more than a record: a longer file shows as the wrong size.
  std::vector<char> bytes;
  const HRESULT hr = ScriptFile_ReadBytes(path, sizeof(QZTEMPLATE) + 1, &bytes);
  if (hr == E_OUTOFMEMORY) return E_INVALIDARG;
  if (FAILED(hr)) return hr;
  return ScriptTemplate_FromBytes(bytes.data(), bytes.size(), format);
}

HRESULT ScriptTemplate_SaveAsCustom(const QZTEMPLATE* format, const wchar_t* name, const wchar_t* description) {
  if (!format || !name) return E_POINTER;
  // The name must leave room for its terminator, so the copy below never shortens it; a
  // description that is too long is cut instead.
  if (!*name || lstrlenW(name) >= kQzTemplateNameChars) return E_INVALIDARG;
  // The new name goes into a copy, so the caller's template keeps its own.
  QZTEMPLATE* copy = QzFio_CopyTemplate(format);
  if (!copy) return E_OUTOFMEMORY;
  lstrcpynW(copy->name, name, kQzTemplateNameChars);
  if (description) lstrcpynW(copy->description, description, kQzTemplateDescriptionChars);
  const HRESULT hr = Render_SaveCustomTemplate(copy);
  QzFio_FreeTemplate(copy);
  return hr;
}
