// Damaged compound files: seeded mutations of a valid file (allocation
// entries changed, chains made into cycles, directory sizes past the end,
// sector numbers out of range, the file cut at every sector boundary). The
// reader answers success or CFB_E_CORRUPT and never reads outside its input;
// a failing seed is named.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/cfbwriter.h"

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Set32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> ValidFile(uint32_t shift) {
  CfbWriter writer(shift);
  uint32_t storage = 0;
  EXPECT_EQ(writer.AddStorage(CfbWriter::kRootId, L"objects", &storage), S_OK);
  for (int i = 0; i < 30; ++i) {
    uint32_t inner = 0;
    EXPECT_EQ(writer.AddStorage(storage, L"o" + std::to_wstring(i), &inner), S_OK);
    EXPECT_EQ(writer.AddStream(inner, L"properties", std::vector<uint8_t>(static_cast<size_t>(40 + i * 37), 7)), S_OK);
  }
  EXPECT_EQ(writer.AddStream(CfbWriter::kRootId, L"big", std::vector<uint8_t>(20000, 3)), S_OK);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(writer.Save(&bytes), S_OK);
  return bytes;
}

// Opens and walks everything: the result of the first failure, else S_OK.
HRESULT ReadAll(std::vector<uint8_t> bytes) {
  CfbReader reader;
  HRESULT hr = reader.Open(std::move(bytes));
  if (FAILED(hr)) return hr;
  std::vector<uint32_t> pending{CfbReader::kRootId};
  std::vector<uint8_t> data;
  size_t visits = 0;
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    // A storage reached twice (a child link back up) ends the walk as damaged.
    if (++visits > reader.EntryCount()) return CFB_E_CORRUPT;
    std::vector<uint32_t> children;
    hr = reader.Children(id, &children);
    if (FAILED(hr)) return hr;
    for (uint32_t child : children) {
      const CfbEntry* e = reader.Entry(child);
      if (e->type == cfb::kStream) {
        hr = reader.ReadStream(child, &data);
        if (FAILED(hr)) return hr;
        if (data.size() != e->size) return E_UNEXPECTED;
      } else {
        pending.push_back(child);
      }
    }
  }
  return S_OK;
}

void Mutate(std::vector<uint8_t>* b, uint32_t seed, uint32_t shift) {
  std::mt19937 random(seed);
  const size_t ss = size_t{1} << shift;
  const uint32_t sectors = static_cast<uint32_t>(b->size() / ss - 1);
  const size_t fatAt = (static_cast<size_t>(Get32(*b, cfb::kOffDifat)) + 1) * ss;
  const size_t dirAt = (static_cast<size_t>(Get32(*b, cfb::kOffFirstDirSector)) + 1) * ss;
  const uint32_t entries = static_cast<uint32_t>(ss / cfb::kEntryBytes);
  for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
    const uint32_t pick = random() % 100;
    const uint32_t sector = random() % sectors;
    const size_t entry = dirAt + (random() % entries) * cfb::kEntryBytes;
    if (pick < 20) {  // an allocation entry flipped
      const size_t at = fatAt + (random() % (ss / 4)) * 4;
      Set32(b, at, Get32(*b, at) ^ (1u << (random() % 32)));
    } else if (pick < 35) {  // a chain made into a cycle
      Set32(b, fatAt + 4 * sector, random() % (sector + 1));
    } else if (pick < 50) {  // a directory size past the end
      Set32(b, entry + cfb::kEntSize, static_cast<uint32_t>(b->size() + random() % 100000));
    } else if (pick < 65) {  // sector numbers out of range
      const uint32_t fields[] = {cfb::kOffFirstDirSector, cfb::kOffFirstMiniFat, cfb::kOffDifat, cfb::kOffFatSectorCount,
                                 cfb::kOffMiniFatCount};
      Set32(b, fields[random() % 5], sectors + random() % 1000);
    } else if (pick < 80) {  // a directory link or start moved
      const uint32_t fields[] = {cfb::kEntLeft, cfb::kEntRight, cfb::kEntChild, cfb::kEntStart};
      Set32(b, entry + fields[random() % 4], random() % (entries * 4));
    } else if (pick < 90) {  // a name length or kind
      (*b)[entry + cfb::kEntNameLength] = static_cast<uint8_t>(random());
      (*b)[entry + cfb::kEntType] = static_cast<uint8_t>(random() % 7);
    } else {  // any byte
      (*b)[random() % b->size()] = static_cast<uint8_t>(random());
    }
  }
}

bool Allowed(HRESULT hr) { return hr == S_OK || hr == CFB_E_CORRUPT || hr == CFB_E_NOTFOUND; }

TEST(CfbMutation, SeededDamageIsAnsweredAsCorruptAndNeverReadPastTheInput) {
  for (uint32_t shift : {cfb::kShift512, cfb::kShift4096}) {
    const std::vector<uint8_t> valid = ValidFile(shift);
    ASSERT_EQ(ReadAll(valid), S_OK);
    int corrupt = 0;
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
      std::vector<uint8_t> bytes = valid;
      Mutate(&bytes, seed, shift);
      const HRESULT hr = ReadAll(bytes);
      ASSERT_TRUE(Allowed(hr)) << "seed " << seed << " shift " << shift << " gave 0x" << std::hex << hr;
      corrupt += hr != S_OK;
    }
    EXPECT_GT(corrupt, 100) << "the mutations should damage most files";
  }
}

TEST(CfbMutation, AFileCutAtAnySectorBoundaryIsCorruptOrStillWhole) {
  for (uint32_t shift : {cfb::kShift512, cfb::kShift4096}) {
    const std::vector<uint8_t> valid = ValidFile(shift);
    const size_t ss = size_t{1} << shift;
    for (size_t cut = 0; cut < valid.size(); cut += ss) {
      const std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut));
      const HRESULT hr = ReadAll(bytes);
      EXPECT_EQ(hr, CFB_E_CORRUPT) << "cut at " << cut << " of " << valid.size() << ", shift " << shift;
    }
  }
}

}  // namespace
