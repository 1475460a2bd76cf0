// Metadata items keyed by GUID: the container that projects, tracks, events
// and media records carry. Each item is stored as a 28-byte header (header
// size 28, version 100, key, data size) followed by its data.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#pragma pack(push, 4)
struct GenericMetadataItemHeader {
  uint32_t headerSize;  // 28
  uint32_t version;     // 100
  GUID key;
  uint32_t dataSize;
};
#pragma pack(pop)
static_assert(sizeof(GenericMetadataItemHeader) == 28, "stored item header is 28 bytes");

constexpr uint32_t kMetadataItemHeaderSize = 28;
constexpr uint32_t kMetadataItemVersion = 100;
// Larger items are taken for damaged data.
constexpr uint32_t kMetadataItemMaxBytes = 64u << 20;

struct MetadataItem {
  GUID key;
  uint32_t size;
  uint8_t* data;  // malloc'd, owned
};

struct GenericMetadataContainer {
  GenericMetadataContainer() = default;
  GenericMetadataContainer(const GenericMetadataContainer&) = delete;
  GenericMetadataContainer& operator=(const GenericMetadataContainer&) = delete;
  virtual ~GenericMetadataContainer();

  // Reads the header's data size from the source into the item of its key,
  // replacing any earlier one.
  virtual HRESULT SetItemFromStream(const GenericMetadataItemHeader& header, IStream* source);
  // Writes header and data in one write.
  virtual HRESULT WriteItem(const MetadataItem& item, IStream* stream) const;

  // Removes any item of the key; then, with a size, stores a new item from
  // memory or by reading exactly `size` bytes of the stream (QZ_E_SHORTREAD
  // when fewer arrive). Size 0 only removes: S_OK when an item was removed,
  // S_FALSE when none existed. A size with neither data nor stream: E_POINTER.
  HRESULT SetItem(const GUID& key, uint32_t size, const void* data, IStream* source);
  // QZ_E_MEDIANOTFOUND when absent; QZ_E_BUFFERTOOSMALL (and the needed size)
  // when the buffer is too small. A null buffer asks only for the size.
  HRESULT GetItem(const GUID& key, void* buffer, uint32_t capacity, uint32_t* size) const;
  // Writes only the item's data; QZ_E_MEDIANOTFOUND when absent.
  HRESULT WriteItemData(const GUID& key, IStream* stream) const;
  // Reads `count` items: each header (QZ_E_SHORTREAD when short; header size
  // 28 and version 100, else QZ_E_BADITEMHEADER), then SetItemFromStream.
  HRESULT LoadItems(IStream* stream, uint32_t itemCount);
  // WriteItem for each item from the index on.
  HRESULT WriteItems(IStream* stream, int firstIndex) const;
  void ClearItems();
  // Copies every item of the other container (replacing this one's).
  HRESULT CopyItemsFrom(const GenericMetadataContainer& other);
  // Takes over every item of the other container, which is left empty.
  void MoveItemsFrom(GenericMetadataContainer& other);
  const MetadataItem* FindItem(const GUID& key) const;
  const MetadataItem* ItemAt(int index) const;

  int32_t count = 0;  // number of items

 protected:
  // Reads exactly `size` bytes into a new block (QZ_E_SHORTREAD when fewer arrive).
  static HRESULT ReadBlock(IStream* source, uint32_t size, uint8_t** block);
  // Replaces the item of the key by the block (taken over); E_OUTOFMEMORY leaves the block freed.
  HRESULT StoreBlock(const GUID& key, uint32_t size, uint8_t* block);

 private:
  int IndexOf(const GUID& key) const;
  std::vector<MetadataItem> items_;
};

// Creates an empty container into *container (what was there is not freed).
HRESULT GenericMetadataContainer_Init(GenericMetadataContainer** container);
void GenericMetadataContainer_Free(GenericMetadataContainer* container);
