// Writes a compound file from a tree of storages and streams made in memory:
// 512- or 4096-byte sectors, streams under 4096 bytes in the mini stream,
// each storage's children in a balanced red-black sibling tree (depth at
// most 2 log2(n + 1)), class ids on storages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CfbWriter {
 public:
  // Sector size by its shift: 9 (512 bytes) or 12 (4096 bytes).
  explicit CfbWriter(uint32_t sectorShift = 12);

  static constexpr uint32_t kRootId = 0;
  void SetClassId(uint32_t storage, const GUID& classId);
  // A child of the storage. E_INVALIDARG for a name the container does not
  // take (empty, over 31 characters, with / \ : or !), or one the storage has.
  HRESULT AddStorage(uint32_t parent, const std::wstring& name, uint32_t* id);
  HRESULT AddStream(uint32_t parent, const std::wstring& name, std::vector<uint8_t> data, uint32_t* id = nullptr);

  HRESULT Save(std::vector<uint8_t>* bytes) const;
  HRESULT SaveToFile(const wchar_t* path) const;

 private:
  struct Node {
    std::wstring name;
    uint8_t type;
    GUID classId{};
    std::vector<uint8_t> data;
    std::vector<uint32_t> children;
  };
  HRESULT Add(uint32_t parent, const std::wstring& name, uint8_t type, std::vector<uint8_t> data, uint32_t* id);
  // The file's bytes as Save lays them out, step by step (cfbwriter.cpp).
  class Image;

  uint32_t shift_;
  std::vector<Node> nodes_;
};
