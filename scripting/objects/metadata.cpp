/*
 * Parses a script's GUID key and reads or writes the container item under it as raw UTF-16 text.
 */
#include "scripting/objects/metadata.h"

#include <objbase.h>

#include "media/metadataitems.h"
#include "scripting/bstr.h"

HRESULT ScriptMetadata_Key(const ScriptArgs& args, UINT index, GUID* key) {
  std::wstring text;
  const HRESULT hr = ScriptArgs_CutText(args, index, &text);
  if (FAILED(hr)) return hr;
  // The empty test must precede front(), which is undefined on an empty string.
  if (text.empty() || text.front() != L'{' || FAILED(IIDFromString(text.c_str(), key))) return E_INVALIDARG;
  return S_OK;
}

HRESULT ScriptMetadata_Read(const GenericMetadataContainer* container, const GUID& key, VARIANT* result) {
  const MetadataItem* item = container ? container->FindItem(key) : nullptr;
  if (!item) {
    ScriptResult_Object(result, nullptr);
    return S_FALSE;
  }
  // The length comes from the byte size, as the data has no terminator: 10 bytes give 5
  // characters.
  const std::wstring text(reinterpret_cast<const wchar_t*>(item->data), item->size / sizeof(wchar_t));
  return ScriptResult_Text(result, text.c_str());
}

HRESULT ScriptMetadata_Write(GenericMetadataContainer* container, const GUID& key, const std::wstring& text) {
  if (!container) return E_FAIL;
  const uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(wchar_t));
  // Empty text passes zero bytes and a null pointer, which is the removal request.
  const HRESULT hr = container->SetItem(key, bytes, bytes ? text.data() : nullptr, nullptr);
  return FAILED(hr) ? hr : S_OK;
}
