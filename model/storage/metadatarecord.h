// The stored form of a project's, track's or event's metadata items: the
// owner's header carries the item count (0 when the container is empty, so
// older readers that take it for a flag still see "no items"), and the items
// follow the rest of the owner's record, each behind its 28-byte header.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct GenericMetadataContainer;

// More items than any owner keeps mean a damaged record.
constexpr uint32_t kMetadataRecordMaxItems = 4096;

// The count for the owner's header (0 for a null container).
uint32_t MetadataRecord_ItemCount(const GenericMetadataContainer* container);
// Writes every item of the container (nothing for a null or empty one).
HRESULT MetadataRecord_Persist(const GenericMetadataContainer* container, IStream* stream);
// Replaces the container's items by the `count` items the stream holds.
// QZ_E_MALFORMED for a count above kMetadataRecordMaxItems, QZ_E_SHORTREAD
// for a stream that ends inside an item, QZ_E_BADITEMHEADER for a header
// whose size or version is wrong; E_POINTER without a container to take
// items. On failure the container is left empty.
HRESULT MetadataRecord_Load(IStream* stream, uint32_t count, GenericMetadataContainer* container);
