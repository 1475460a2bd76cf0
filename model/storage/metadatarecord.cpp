/*
 * Counts, writes and reloads a container's metadata items, treating a null container like an empty
 * one wherever there are no items to move.
 */
#include "model/storage/metadatarecord.h"

#include "kernel/vocabulary/results.h"
#include "media/metadataitems.h"

uint32_t MetadataRecord_ItemCount(const GenericMetadataContainer* container) {
  return container && container->count > 0 ? static_cast<uint32_t>(container->count) : 0;
}

HRESULT MetadataRecord_Persist(const GenericMetadataContainer* container, IStream* stream) {
  if (!stream) return E_POINTER;
  if (!MetadataRecord_ItemCount(container)) return S_OK;
  return container->WriteItems(stream, 0);
}

HRESULT MetadataRecord_Load(IStream* stream, uint32_t count, GenericMetadataContainer* container) {
  if (!stream) return E_POINTER;
  if (count > kMetadataRecordMaxItems) return QZ_E_MALFORMED;
  if (!count) {
    if (container) container->ClearItems();
    return S_OK;
  }
  if (!container) return E_POINTER;
  container->ClearItems();
  const HRESULT hr = container->LoadItems(stream, count);
  // Items read before the failure are dropped, so the caller gets the whole list or an empty
  // container.
  if (FAILED(hr)) container->ClearItems();
  return hr;
}
