/*
 * Keeps byte blocks keyed by GUID in a vector and carries them to and from streams, each as a
 * fixed header followed by its data. Stream reads pass through ReadBlock, which checks the size
 * before allocating, and StoreBlock then takes the block over. StoreBlock replaces an item whose
 * key exists, so keys stay unique. The vector holds raw malloc'd pointers, so whatever drops an
 * item must free its data, and whatever changes the vector's size must update the public count
 * that ItemAt checks against.
 */
#include "media/metadataitems.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"

// MetadataItem has no destructor of its own, so the blocks must be freed before the vector goes.
GenericMetadataContainer::~GenericMetadataContainer() { ClearItems(); }

int GenericMetadataContainer::IndexOf(const GUID& key) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (IsEqualGUID(items_[i].key, key)) return static_cast<int>(i);
  return -1;
}

// The pointer leads into the vector: storing, removing or clearing items can make it stale.
const MetadataItem* GenericMetadataContainer::FindItem(const GUID& key) const {
  const int index = IndexOf(key);
  return index < 0 ? nullptr : &items_[static_cast<size_t>(index)];
}

const MetadataItem* GenericMetadataContainer::ItemAt(int index) const {
  return index < 0 || index >= count ? nullptr : &items_[static_cast<size_t>(index)];
}

// On success the caller owns the block; on failure *block is null and nothing is left to free.
HRESULT GenericMetadataContainer::ReadBlock(IStream* source, uint32_t size, uint8_t** block) {
  *block = nullptr;
  if (size > kMetadataItemMaxBytes) return QZ_E_BADITEMHEADER;
  const int64_t left = Stream_BytesLeft(source);
  // A negative count does not refuse the read; the check of the bytes received then decides.
  if (left >= 0 && left < size) return QZ_E_SHORTREAD;  // refused before allocating
  // One byte is allocated for size 0, so a null result can only mean lack of memory.
  auto* data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!data) return E_OUTOFMEMORY;
  ULONG got = 0;
  HRESULT hr = source->Read(data, size, &got);
  if (SUCCEEDED(hr) && got != size) hr = QZ_E_SHORTREAD;
  if (FAILED(hr)) {
    std::free(data);
    return hr;
  }
  *block = data;
  return S_OK;
}

// Ownership of the block passes in on every path, so callers must not free it even after a
// failure.
HRESULT GenericMetadataContainer::StoreBlock(const GUID& key, uint32_t size, uint8_t* block) {
  const int index = IndexOf(key);
  if (index >= 0) {
    std::free(items_[static_cast<size_t>(index)].data);
    // Replaced in place: the item keeps its index and the count does not change.
    items_[static_cast<size_t>(index)] = MetadataItem{key, size, block};
    return S_OK;
  }
  try {
    items_.push_back(MetadataItem{key, size, block});
  } catch (const std::bad_alloc&) {
    std::free(block);
    return E_OUTOFMEMORY;
  }
  count = static_cast<int32_t>(items_.size());
  return S_OK;
}

// A header with data size 0 stores an empty item here, whereas SetItem with size 0 removes the
// item.
HRESULT GenericMetadataContainer::SetItemFromStream(const GenericMetadataItemHeader& header, IStream* source) {
  if (!source) return E_POINTER;
  uint8_t* block = nullptr;
  HRESULT hr = ReadBlock(source, header.dataSize, &block);
  if (FAILED(hr)) return hr;
  return StoreBlock(header.key, header.dataSize, block);
}

HRESULT GenericMetadataContainer::WriteItem(const MetadataItem& item, IStream* stream) const {
  if (!stream) return E_POINTER;
  // An item of 100 bytes goes out as one block of 28 + 100 = 128 bytes.
  const size_t total = kMetadataItemHeaderSize + item.size;
  auto* bytes = static_cast<uint8_t*>(std::malloc(total));
  if (!bytes) return E_OUTOFMEMORY;
  const GenericMetadataItemHeader header{kMetadataItemHeaderSize, kMetadataItemVersion, item.key, item.size};
  std::memcpy(bytes, &header, sizeof(header));
  if (item.size) std::memcpy(bytes + sizeof(header), item.data, item.size);
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes, static_cast<ULONG>(total), &written);
  // A stream may report success yet take fewer bytes; that counts as a full medium.
  if (SUCCEEDED(hr) && written != total) hr = STG_E_MEDIUMFULL;
  std::free(bytes);
  return FAILED(hr) ? hr : S_OK;
}

// The new block is complete before StoreBlock frees the old one, so a failed read or allocation
// leaves the earlier item in place, and `data` may even point into that item. When both sources
// are given, memory wins over the stream.
HRESULT GenericMetadataContainer::SetItem(const GUID& key, uint32_t size, const void* data, IStream* source) {
  if (size && !data && !source) return E_POINTER;
  if (!size) {
    const int index = IndexOf(key);
    if (index < 0) return S_FALSE;
    std::free(items_[static_cast<size_t>(index)].data);
    items_.erase(items_.begin() + index);
    count = static_cast<int32_t>(items_.size());
    return S_OK;
  }
  uint8_t* block = nullptr;
  if (data) {
    if (size > kMetadataItemMaxBytes) return E_INVALIDARG;
    block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(block, data, size);
  } else {
    HRESULT hr = ReadBlock(source, size, &block);
    if (FAILED(hr)) return hr;
  }
  return StoreBlock(key, size, block);
}

// The size is reported before any check fails. A null buffer gives QZ_E_BUFFERTOOSMALL even for an
// empty item.
HRESULT GenericMetadataContainer::GetItem(const GUID& key, void* buffer, uint32_t capacity, uint32_t* size) const {
  const MetadataItem* item = FindItem(key);
  if (size) *size = item ? item->size : 0;
  if (!item) return QZ_E_MEDIANOTFOUND;
  if (!buffer || capacity < item->size) return QZ_E_BUFFERTOOSMALL;
  if (item->size) std::memcpy(buffer, item->data, item->size);
  return S_OK;
}

HRESULT GenericMetadataContainer::WriteItemData(const GUID& key, IStream* stream) const {
  if (!stream) return E_POINTER;
  const MetadataItem* item = FindItem(key);
  if (!item) return QZ_E_MEDIANOTFOUND;
  if (!item->size) return S_OK;
  ULONG written = 0;
  HRESULT hr = stream->Write(item->data, item->size, &written);
  if (SUCCEEDED(hr) && written != item->size) hr = STG_E_MEDIUMFULL;
  return FAILED(hr) ? hr : S_OK;
}

// Adds to what the container already holds. Items read before a failure stay, and a repeated key
// replaces the earlier item, so the count can grow by less than `itemCount`.
HRESULT GenericMetadataContainer::LoadItems(IStream* stream, uint32_t itemCount) {
  if (!stream) return E_POINTER;
  for (uint32_t i = 0; i < itemCount; ++i) {
    GenericMetadataItemHeader header{};
    ULONG got = 0;
    HRESULT hr = stream->Read(&header, sizeof(header), &got);
    if (FAILED(hr)) return hr;
    if (got != sizeof(header)) return QZ_E_SHORTREAD;
    if (header.headerSize != kMetadataItemHeaderSize || header.version != kMetadataItemVersion)
      return QZ_E_BADITEMHEADER;
    hr = SetItemFromStream(header, stream);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT GenericMetadataContainer::WriteItems(IStream* stream, int firstIndex) const {
  if (!stream) return E_POINTER;
  // A negative index starts at 0; one past the end writes nothing and returns S_OK.
  for (size_t i = firstIndex > 0 ? static_cast<size_t>(firstIndex) : 0; i < items_.size(); ++i) {
    HRESULT hr = WriteItem(items_[i], stream);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void GenericMetadataContainer::ClearItems() {
  for (MetadataItem& item : items_) std::free(item.data);
  items_.clear();
  count = 0;
}

HRESULT GenericMetadataContainer::CopyItemsFrom(const GenericMetadataContainer& other) {
  if (&other == this) return S_OK;
  std::vector<MetadataItem> copies;
  try {
    // With the room reserved, push_back below cannot throw and leak the block just allocated.
    copies.reserve(other.items_.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (const MetadataItem& item : other.items_) {
    auto* block = static_cast<uint8_t*>(std::malloc(item.size ? item.size : 1));
    if (!block) {
      for (MetadataItem& made : copies) std::free(made.data);
      return E_OUTOFMEMORY;
    }
    if (item.size) std::memcpy(block, item.data, item.size);
    copies.push_back(MetadataItem{item.key, item.size, block});
  }
  // The old items go only once every copy exists, so running out of memory leaves this container
  // unchanged.
  ClearItems();
  items_.swap(copies);
  count = static_cast<int32_t>(items_.size());
  return S_OK;
}

void GenericMetadataContainer::MoveItemsFrom(GenericMetadataContainer& other) {
  if (&other == this) return;
  ClearItems();
  // This vector was just cleared, so the swap leaves the other one empty; the blocks change owner
  // without being copied.
  items_.swap(other.items_);
  count = static_cast<int32_t>(items_.size());
  other.count = 0;
}

HRESULT GenericMetadataContainer_Init(GenericMetadataContainer** container) {
  if (!container) return E_POINTER;
  *container = new (std::nothrow) GenericMetadataContainer();
  return *container ? S_OK : E_OUTOFMEMORY;
}

void GenericMetadataContainer_Free(GenericMetadataContainer* container) { delete container; }
