// Reads a compound file (structured storage, 512- and 4096-byte sectors)
// held whole in memory: its directory of storages and streams, and the bytes
// of each stream. Every sector number, chain, name and size is checked
// against the input before it is used, so no walk leaves the input, loops
// or allocates more than the input holds; a damaged file answers
// CFB_E_CORRUPT.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

constexpr HRESULT CFB_E_CORRUPT = QZ_E_MALFORMED;  // not a compound file, or a damaged one

struct CfbEntry {
  std::wstring name;
  uint8_t type = 0;  // cfb::EntryType
  uint8_t colour = 0;
  uint32_t left = 0, right = 0, child = 0;
  GUID classId{};
  uint32_t start = 0;
  uint64_t size = 0;
};

class CfbReader {
 public:
  // Takes the file's bytes.
  HRESULT Open(std::vector<uint8_t> bytes);
  HRESULT OpenFile(const wchar_t* path);

  static constexpr uint32_t kRootId = 0;
  uint32_t SectorBytes() const { return 1u << shift_; }
  size_t EntryCount() const { return entries_.size(); }
  // The entry, or null for an id out of range.
  const CfbEntry* Entry(uint32_t id) const { return id < entries_.size() ? &entries_[id] : nullptr; }
  // The ids of a storage's children in the order of its sibling tree.
  HRESULT Children(uint32_t storage, std::vector<uint32_t>* ids) const;
  // The child of the name (compared as the container compares names), or
  // CFB_E_NOTFOUND.
  HRESULT FindChild(uint32_t storage, const wchar_t* name, uint32_t* id) const;
  // The whole of a stream.
  HRESULT ReadStream(uint32_t id, std::vector<uint8_t>* bytes) const;

 private:
  HRESULT ReadHeader();
  HRESULT ReadFat();
  HRESULT ReadDirectory();
  HRESULT ReadMiniFat();
  HRESULT Chain(uint32_t start, std::vector<uint32_t>* sectors) const;
  HRESULT MiniChain(uint32_t start, std::vector<uint32_t>* sectors) const;
  const uint8_t* Sector(uint32_t sector) const;

  std::vector<uint8_t> bytes_;
  uint32_t shift_ = 9;
  uint32_t sectorCount_ = 0;
  uint32_t fatSectors_ = 0, firstDir_ = 0, firstMiniFat_ = 0, miniFatSectors_ = 0, firstDifat_ = 0, difatSectors_ = 0;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  std::vector<uint8_t> miniStream_;
  std::vector<CfbEntry> entries_;
  // Storages whose sibling tree is out of order: their children sorted by
  // name, made on the first search the tree could not answer.
  mutable std::map<uint32_t, std::vector<uint32_t>> sortedChildren_;
};

constexpr HRESULT CFB_E_NOTFOUND = QZ_E_NOTFOUND;

// How the container orders sibling names: shorter first, then by upper-case characters.
int Cfb_CompareNames(const std::wstring& a, const std::wstring& b);
