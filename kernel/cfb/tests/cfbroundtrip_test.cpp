// The compound-file writer and reader against each other and against the
// system's structured storage: what we write the system reads with the same
// entries and bytes, what the system writes (its sibling trees included) we
// read, and large sibling sets keep shallow trees.
#include <windows.h>

#include <objbase.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/cfbwriter.h"

namespace {

// No multi-byte field reads the same with its bytes reversed, so a class id stored in the wrong
// byte order would not compare equal.
constexpr GUID kRootClass = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kStorageClass = {0xCAFEF00D, 0x1234, 0x5678, {9, 10, 11, 12, 13, 14, 15, 16}};

// GetTempPathW ends the folder with a backslash, so the name is appended directly. The process id
// keeps two test processes running at once off each other's files; within one process the same
// name gives the same path.
std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_cfb_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

// A linear congruential generator whose unsigned arithmetic wraps modulo 2^32, so a size and seed
// give the same bytes on each run. Bits 16 to 23 are taken because the lowest bits of such a
// generator repeat after a few steps.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

// Everything below a storage as "path" -> bytes (streams) or "path/" (storages).
using Tree = std::map<std::wstring, std::vector<uint8_t>>;

// Walks depth first, the prefix growing by one "name/" per level, so a stream s64 in Beta under
// Alpha lands at "Alpha/Beta/s64". The ASSERT macros leave just this call; the failure is recorded
// and the caller goes on with a partly filled tree.
void ReadOurs(const CfbReader& reader, uint32_t storage, const std::wstring& prefix, Tree* tree) {
  std::vector<uint32_t> children;
  ASSERT_EQ(reader.Children(storage, &children), S_OK);
  for (uint32_t id : children) {
    const CfbEntry* e = reader.Entry(id);
    // A storage gets a key of its own with no bytes, so an empty storage that went missing shows
    // up when the trees are compared.
    if (e->type == cfb::kStorage) {
      (*tree)[prefix + e->name + L"/"] = {};
      ReadOurs(reader, id, prefix + e->name + L"/", tree);
    } else {
      // operator[] makes the map entry that the read then fills, so a stream of zero bytes still
      // counts as present.
      ASSERT_EQ(reader.ReadStream(id, &(*tree)[prefix + e->name]), S_OK) << e->name.c_str();
    }
  }
}

void ReadSystem(IStorage* storage, const std::wstring& prefix, Tree* tree) {
  IEnumSTATSTG* list = nullptr;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &list), S_OK);
  STATSTG stat{};
  while (list->Next(1, &stat, nullptr) == S_OK) {
    // The enumerator allocates each name for the caller: it is copied first and then freed, once
    // per element.
    const std::wstring name = stat.pwcsName;
    CoTaskMemFree(stat.pwcsName);
    if (stat.type == STGTY_STORAGE) {
      IStorage* child = nullptr;
      // Structured storage opens child elements in share-exclusive mode alone; another sharing
      // flag would fail here.
      ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child), S_OK);
      (*tree)[prefix + name + L"/"] = {};
      ReadSystem(child, prefix + name + L"/", tree);
      child->Release();
    } else {
      IStream* stream = nullptr;
      ASSERT_EQ(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
      std::vector<uint8_t>& bytes = (*tree)[prefix + name];
      bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
      ULONG got = 0;
      // An empty stream is not read, since data() of an empty vector may be null; got stays 0 and
      // matches the size.
      if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
      EXPECT_EQ(got, bytes.size()) << name.c_str();
      stream->Release();
    }
  }
  list->Release();
}

// A tree of storages and streams of every size class, written by us.
Tree WriteSample(CfbWriter* writer) {
  Tree expected;
  uint32_t a = 0, b = 0;
  writer->SetClassId(CfbWriter::kRootId, kRootClass);
  // gtest's ASSERT macros return without a value, which a function returning a tree cannot do, so
  // the checks here are EXPECT.
  EXPECT_EQ(writer->AddStorage(CfbWriter::kRootId, L"Alpha", &a), S_OK);
  writer->SetClassId(a, kStorageClass);
  EXPECT_EQ(writer->AddStorage(a, L"Beta", &b), S_OK);
  expected[L"Alpha/"] = {};
  expected[L"Alpha/Beta/"] = {};
  // The sizes straddle the format's two limits: 64-byte mini sectors (63, 64, 65) and the
  // 4096-byte cutoff below which a stream lives in the mini stream (4095, 4096, 4097). 70000 bytes
  // take 137 sectors of 512, more than the 128 entries one 512-byte allocation table sector holds.
  const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
  uint32_t seed = 1;
  for (size_t size : sizes) {
    const std::wstring name = L"s" + std::to_wstring(size);
    expected[name] = Pattern(size, seed);
    EXPECT_EQ(writer->AddStream(CfbWriter::kRootId, name, expected[name]), S_OK);
    // The stream of the same name two levels down starts from another seed, so that mixing up the
    // two storages shows in the bytes.
    expected[L"Alpha/Beta/" + name] = Pattern(size, seed + 100);
    EXPECT_EQ(writer->AddStream(b, name, expected[L"Alpha/Beta/" + name]), S_OK);
    ++seed;
  }
  return expected;
}

class CfbRoundTrip : public ::testing::TestWithParam<uint32_t> {
 protected:
  // CoInitialize answers S_FALSE when the thread already has COM; that counts as success and needs
  // its CoUninitialize all the same.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_P(CfbRoundTrip, WhatWeWriteWeAndTheSystemReadAlike) {
  CfbWriter writer(GetParam());
  const Tree expected = WriteSample(&writer);
  const std::wstring path = TempFile(L"ours.cfb");
  ASSERT_EQ(writer.SaveToFile(path.c_str()), S_OK);

  CfbReader reader;
  ASSERT_EQ(reader.OpenFile(path.c_str()), S_OK);
  // The test parameter is a shift, not a size: 9 means sectors of 1 << 9 = 512 bytes.
  EXPECT_EQ(reader.SectorBytes(), 1u << GetParam());
  EXPECT_TRUE(IsEqualGUID(reader.Entry(CfbReader::kRootId)->classId, kRootClass));
  Tree ours;
  ReadOurs(reader, CfbReader::kRootId, L"", &ours);
  EXPECT_EQ(ours, expected);

  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
  STATSTG stat{};
  // STATFLAG_NONAME leaves pwcsName unallocated, so there is nothing to free afterwards.
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_TRUE(IsEqualGUID(stat.clsid, kRootClass));
  Tree system;
  ReadSystem(root, L"", &system);
  root->Release();
  EXPECT_EQ(system, expected);
  DeleteFileW(path.c_str());
}

TEST_P(CfbRoundTrip, WhatTheSystemWritesWeRead) {
  const std::wstring path = TempFile(L"system.cfb");
  IStorage* root = nullptr;
  const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  // StgCreateDocfile writes 512-byte sectors; 4096-byte ones have to be asked for through the
  // options of StgCreateStorageEx.
  if (GetParam() == cfb::kShift4096) {
    STGOPTIONS options{};
    options.usVersion = 1;
    options.ulSectorSize = 4096;
    ASSERT_EQ(StgCreateStorageEx(path.c_str(), mode, STGFMT_DOCFILE, 0, &options, nullptr, IID_IStorage,
                                 reinterpret_cast<void**>(&root)),
              S_OK);
  } else {
    ASSERT_EQ(StgCreateDocfile(path.c_str(), mode, 0, &root), S_OK);
  }
  ASSERT_EQ(root->SetClass(kRootClass), S_OK);
  Tree expected;
  // Names in rising order: the system's own trees lean to one side.
  for (int i = 0; i < 40; ++i) {
    const std::wstring name = L"item" + std::to_wstring(1000 + i);
    // Lengths run from 0 to 11700 in steps of 300, crossing the 4096-byte cutoff between item1013
    // (3900) and item1014 (4200), so both mini stream and ordinary sectors are read back.
    expected[name] = Pattern(static_cast<size_t>(i) * 300, static_cast<uint32_t>(i));
    IStream* stream = nullptr;
    ASSERT_EQ(root->CreateStream(name.c_str(), mode, 0, 0, &stream), S_OK);
    ULONG wrote = 0;
    if (!expected[name].empty()) stream->Write(expected[name].data(), static_cast<ULONG>(expected[name].size()), &wrote);
    stream->Release();
  }
  IStorage* child = nullptr;
  ASSERT_EQ(root->CreateStorage(L"inner", mode, 0, 0, &child), S_OK);
  child->Release();
  expected[L"inner/"] = {};
  // The root was opened share-exclusive, so it must be released before the reader can open the
  // path.
  root->Release();

  CfbReader reader;
  ASSERT_EQ(reader.OpenFile(path.c_str()), S_OK);
  EXPECT_TRUE(IsEqualGUID(reader.Entry(CfbReader::kRootId)->classId, kRootClass));
  Tree ours;
  ReadOurs(reader, CfbReader::kRootId, L"", &ours);
  EXPECT_EQ(ours, expected);
  uint32_t found = 0;
  EXPECT_EQ(reader.FindChild(CfbReader::kRootId, L"ITEM1039", &found), S_OK) << "names compare without case";
  EXPECT_EQ(reader.FindChild(CfbReader::kRootId, L"item2000", &found), CFB_E_NOTFOUND);
  DeleteFileW(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CfbRoundTrip, ::testing::Values(cfb::kShift512, cfb::kShift4096));

// Counts levels from this entry down, an empty link being 0 and a leaf 1. The recursion goes as
// deep as the tree itself.
int Depth(const CfbReader& reader, uint32_t id) {
  if (id == cfb::kNoEntry) return 0;
  const CfbEntry* e = reader.Entry(id);
  return 1 + std::max(Depth(reader, e->left), Depth(reader, e->right));
}

TEST(CfbSiblings, TwentyThousandSiblingStoragesKeepAShallowTreeAndAllAreFound) {
  constexpr int kCount = 20000;
  CfbWriter writer(cfb::kShift4096);
  for (int i = 0; i < kCount; ++i) {
    uint32_t id = 0;
    ASSERT_EQ(writer.AddStorage(CfbWriter::kRootId, L"Mob{" + std::to_wstring(i) + L"}", &id), S_OK);
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writer.Save(&bytes), S_OK);
  CfbReader reader;
  ASSERT_EQ(reader.Open(bytes), S_OK);
  std::vector<uint32_t> children;
  ASSERT_EQ(reader.Children(CfbReader::kRootId, &children), S_OK);
  ASSERT_EQ(children.size(), static_cast<size_t>(kCount));
  // Strictly rising order also rules out duplicates, so together with the count above the children
  // are 20000 distinct names.
  for (size_t i = 1; i < children.size(); ++i)
    ASSERT_LT(Cfb_CompareNames(reader.Entry(children[i - 1])->name, reader.Entry(children[i])->name), 0);
  // A red-black tree of n nodes is at most 2 log2(n + 1) high: for 20000 that is about 28.6, so 28
  // levels pass. A one-sided chain would have 20000.
  EXPECT_LE(Depth(reader, reader.Entry(CfbReader::kRootId)->child), 2 * std::log2(kCount + 1));
  // Red nodes have black children, and every path counts as many black nodes.
  int blackHeight = -1;
  bool balanced = true;
  // The lambda receives itself as self in order to recurse. blacks counts the black nodes above a
  // link; the first empty link reached fixes blackHeight and the later ones must match it. The
  // root is entered with parentRed false, so a red root is not counted against the tree.
  auto walk = [&](auto&& self, uint32_t id, int blacks, bool parentRed) -> void {
    if (id == cfb::kNoEntry) {
      if (blackHeight < 0) blackHeight = blacks;
      balanced = balanced && blacks == blackHeight;
      return;
    }
    const CfbEntry* e = reader.Entry(id);
    const bool red = e->colour == cfb::kRed;
    balanced = balanced && !(red && parentRed);
    self(self, e->left, blacks + (red ? 0 : 1), red);
    self(self, e->right, blacks + (red ? 0 : 1), red);
  };
  walk(walk, reader.Entry(CfbReader::kRootId)->child, 0, false);
  EXPECT_TRUE(balanced);
  for (int i : {0, 1, 9999, 19999}) {
    uint32_t id = 0;
    EXPECT_EQ(reader.FindChild(CfbReader::kRootId, (L"Mob{" + std::to_wstring(i) + L"}").c_str(), &id), S_OK) << i;
  }
}

// A sibling tree out of order (names swapped after writing): every name is
// still found, by the sorted list the tree could not stand for.
TEST(CfbSiblings, ATreeOutOfOrderIsStillSearchedWhole) {
  CfbWriter writer(cfb::kShift512);
  for (const wchar_t* name : {L"aa", L"bb", L"cc", L"dd", L"ee"}) ASSERT_EQ(writer.AddStream(CfbWriter::kRootId, name, {1}), S_OK);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writer.Save(&bytes), S_OK);
  uint32_t firstDir = 0;
  std::memcpy(&firstDir, bytes.data() + cfb::kOffFirstDirSector, 4);
  // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512: sector 3 at 2048.
  // Entries are 128 bytes, four to a sector, which puts entry 5 in the second directory sector;
  // the offsets below count on it following the first directly. The name opens an entry, and 4
  // bytes are its two UTF-16 letters, so the stored name lengths stay right.
  const size_t dir = (static_cast<size_t>(firstDir) + 1) * 512;
  // Entries 1 and 5 are "aa" and "ee": swap their names.
  std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(dir + cfb::kEntryBytes),
                   bytes.begin() + static_cast<std::ptrdiff_t>(dir + cfb::kEntryBytes + 4),
                   bytes.begin() + static_cast<std::ptrdiff_t>(dir + 5 * cfb::kEntryBytes));
  CfbReader reader;
  ASSERT_EQ(reader.Open(bytes), S_OK);
  for (const wchar_t* name : {L"aa", L"bb", L"cc", L"dd", L"ee"}) {
    uint32_t id = 0;
    ASSERT_EQ(reader.FindChild(CfbReader::kRootId, name, &id), S_OK) << name;
    // S_OK alone would also pass for a wrong entry, so the name behind the id is checked too.
    EXPECT_EQ(reader.Entry(id)->name, name);
  }
  uint32_t id = 0;
  EXPECT_EQ(reader.FindChild(CfbReader::kRootId, L"ff", &id), CFB_E_NOTFOUND);
}

TEST(CfbWriterNames, NamesTheContainerDoesNotTakeAreRefused) {
  CfbWriter writer;
  uint32_t id = 0;
  EXPECT_EQ(writer.AddStorage(CfbWriter::kRootId, L"", &id), E_INVALIDARG);
  // The format's name field holds 32 UTF-16 units with the terminator, so 31 letters are the
  // longest name and 32 are one too many.
  EXPECT_EQ(writer.AddStorage(CfbWriter::kRootId, std::wstring(32, L'x'), &id), E_INVALIDARG);
  EXPECT_EQ(writer.AddStorage(CfbWriter::kRootId, L"a/b", &id), E_INVALIDARG);
  EXPECT_EQ(writer.AddStream(CfbWriter::kRootId, L"same", {1}), S_OK);
  // Adding a name that differs from a sibling's in case alone succeeds; the clash is reported by
  // Save.
  EXPECT_EQ(writer.AddStream(CfbWriter::kRootId, L"SAME", {2}), S_OK);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(writer.Save(&bytes), E_INVALIDARG) << "two siblings of one name";
}

}  // namespace
