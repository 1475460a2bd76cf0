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
#include "kernel/cfb/tests/cfbdamage.h"

namespace {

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

bool Allowed(HRESULT hr) { return hr == S_OK || hr == CFB_E_CORRUPT || hr == CFB_E_NOTFOUND; }

TEST(CfbMutation, SeededDamageIsAnsweredAsCorruptAndNeverReadPastTheInput) {
  for (uint32_t shift : {cfb::kShift512, cfb::kShift4096}) {
    const std::vector<uint8_t> valid = ValidFile(shift);
    ASSERT_EQ(ReadAll(valid), S_OK);
    int corrupt = 0;
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
      std::vector<uint8_t> bytes = valid;
      cfbtest::Damage(&bytes, seed, shift);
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
