// Damaged object trees inside a sound compound file: seeded changes to the
// "properties" streams and the collection index streams of a valid
// interchange file (counts, lengths, stored forms, reference names, index
// keys and counts, streams cut short), written back into a whole compound
// file. The store answers S_OK or CFB_E_CORRUPT, every typed read of what it
// answered stays inside the values it holds, and no seed takes long (a hang
// shows as a seed over its bound). A failing seed is named with its kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/aafstore/aafstore.h"
#include "kernel/aafstore/aafstorewriter.h"
#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/cfbwriter.h"

namespace {

// Thread time of a seed that counts as a hang (100-ns units): far above
// the few milliseconds a seed takes.
constexpr ULONGLONG kHangBound = 2 * 10000000ull;

// A header with a content storage of mobs (slots in vectors, the mobs in a
// set), a dictionary of definitions, weak references, and an essence stream.
std::vector<uint8_t> ValidFile() {
  AafStoreWriter w;
  std::vector<AafNewObject*> mobs;
  for (uint8_t m = 0; m < 4; ++m) {
    uint8_t id[32] = {m, 1, 2};
    std::vector<AafNewObject*> slots;
    for (uint32_t s = 1; s <= 3; ++s) {
      AafNewObject* clip = w.New(aaf::kSourceClip);
      clip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &aaf::kDataDefSound, 16)
          .I64(aaf::kPidComponentLength, 1000 * s)
          .Data(aaf::kPidSourceId, std::vector<uint8_t>(id, id + 32))
          .U32(aaf::kPidSourceSlotId, s);
      AafNewObject* sequence = w.New(aaf::kSequence);
      sequence->Vector(aaf::kPidComponents, {clip});
      AafNewObject* slot = w.New(aaf::kTimelineMobSlot);
      slot->U32(aaf::kPidSlotId, s).Rational(aaf::kPidEditRate, 48000, 1).Strong(aaf::kPidSegment, sequence);
      slots.push_back(slot);
    }
    AafNewObject* mob = w.New(m % 2 ? aaf::kMasterMob : aaf::kCompositionMob);
    mob->Data(aaf::kPidMobId, std::vector<uint8_t>(id, id + 32)).String(aaf::kPidMobName, L"Mob " + std::to_wstring(m));
    mob->Vector(aaf::kPidSlots, slots);
    mobs.push_back(mob);
  }
  uint8_t essenceId[32] = {9};
  AafNewObject* data = w.New(aaf::kEssenceData);
  data->Data(aaf::kPidEssenceMobId, std::vector<uint8_t>(essenceId, essenceId + 32))
      .Stream(aaf::kPidEssenceStream, std::vector<uint8_t>(9000, 5));
  AafNewObject* def = w.New(aaf::kOperationDefinition);
  def->Auid(aaf::kPidDefId, aaf::kOpMonoAudioGain).String(aaf::kPidDefName, L"Mono Audio Gain");
  AafNewObject* dictionary = w.New(aaf::kDictionary);
  dictionary->Set(aaf::kPidOperationDefs, {def}, aaf::kPidDefId, 16);
  AafNewObject* content = w.New(aaf::kContentStorage);
  content->Set(aaf::kPidMobs, mobs, aaf::kPidMobId, 32).Set(aaf::kPidEssenceDataSet, {data}, aaf::kPidEssenceMobId, 32);
  AafNewObject* header = w.New(aaf::kHeader);
  header->Strong(aaf::kPidContent, content).Strong(aaf::kPidDictionary, dictionary);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(w.SaveBytes(header, &bytes), S_OK);
  return bytes;
}

// The file as a tree of storages (class ids) and streams.
struct Node {
  std::wstring name;
  bool storage = false;
  GUID classId{};
  std::vector<uint8_t> bytes;
  std::vector<Node> children;
};

void ReadTree(const CfbReader& reader, uint32_t id, Node* node) {
  const CfbEntry* e = reader.Entry(id);
  node->name = e->name;
  node->classId = e->classId;
  node->storage = e->type != cfb::kStream;
  if (!node->storage) {
    ASSERT_EQ(reader.ReadStream(id, &node->bytes), S_OK);
    return;
  }
  std::vector<uint32_t> children;
  ASSERT_EQ(reader.Children(id, &children), S_OK);
  for (uint32_t child : children) {
    node->children.emplace_back();
    ASSERT_NO_FATAL_FAILURE(ReadTree(reader, child, &node->children.back()));
  }
}

HRESULT WriteTree(CfbWriter* writer, uint32_t id, const Node& node) {
  writer->SetClassId(id, node.classId);
  for (const Node& child : node.children) {
    HRESULT hr = S_OK;
    if (child.storage) {
      uint32_t inner = 0;
      if (FAILED(hr = writer->AddStorage(id, child.name, &inner))) return hr;
      if (FAILED(hr = WriteTree(writer, inner, child))) return hr;
    } else if (FAILED(hr = writer->AddStream(id, child.name, child.bytes))) {
      return hr;
    }
  }
  return S_OK;
}

void Streams(Node* node, const std::wstring& suffix, std::vector<std::vector<uint8_t>*>* out) {
  for (Node& child : node->children) {
    if (child.storage) Streams(&child, suffix, out);
    else if (child.name.size() >= suffix.size() && child.name.compare(child.name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out->push_back(&child.bytes);
  }
}

enum class Damage { kCount, kLength, kForm, kName, kIndexCount, kIndexKey, kCut, kAnyByte };

struct SeedRange {
  Damage damage;
  const char* name;
  uint32_t first, last;
};

// What one seed does to one stream of its kind.
void Mutate(Damage damage, std::mt19937& random, std::vector<uint8_t>* b) {
  if (b->empty()) return;
  const size_t count = b->size() >= 4 ? static_cast<size_t>((*b)[2] | ((*b)[3] << 8)) : 0;
  const size_t entry = 4 + 6 * (count ? random() % count : 0);  // a property's entry in a properties stream
  const auto put16 = [&](size_t at, uint16_t v) {
    if (at + 2 <= b->size()) {
      (*b)[at] = static_cast<uint8_t>(v);
      (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
    }
  };
  const uint16_t forms[] = {aaf::kFormWeakRef, aaf::kFormStrongRef, aaf::kFormStrongVector, aaf::kFormStrongSet,
                            aaf::kFormStream, aaf::kFormData, 0, 0xFFFF};
  switch (damage) {
    case Damage::kCount:  // more or fewer properties than listed
      put16(2, static_cast<uint16_t>(random() % 2 ? count + 1 + random() % 3 : random() % (count + 1)));
      break;
    case Damage::kLength:  // a value's length past the stream or shorter than its form needs
      put16(entry + 4, static_cast<uint16_t>(random() % 2 ? 0xFFFF - random() % 16 : random() % 4));
      break;
    case Damage::kForm:  // a data value read as a reference, a reference as data
      put16(entry + 2, forms[random() % 8]);
      break;
    case Damage::kName: {  // a reference or stream name changed or left unterminated
      const size_t at = 4 + 6 * count + random() % std::max<size_t>(1, b->size() - 4 - 6 * count);
      if (at < b->size()) (*b)[at] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
      break;
    }
    case Damage::kIndexCount:  // an index counting past its entries, or a huge count
      put16(0, static_cast<uint16_t>(random() % 2 ? 0xFFFF : (b->size() / 4) + random() % 8));
      put16(2, static_cast<uint16_t>(random() % 2 ? 0xFFFF : 0));
      break;
    case Damage::kIndexKey: {  // an element key naming no storage, or the key of another element
      const size_t at = 12 + 4 * (random() % std::max<size_t>(1, (b->size() - 12) / 4));
      put16(at, static_cast<uint16_t>(random() % 2 ? random() : 0));
      break;
    }
    case Damage::kCut:  // the stream cut short
      b->resize(random() % b->size());
      break;
    case Damage::kAnyByte:
      for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) (*b)[random() % b->size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      break;
  }
}

// Every object and every typed read of every property, and the data streams.
HRESULT WalkAll(const AafStore& store) {
  size_t seen = 0;
  std::function<HRESULT(const AafObject*, int)> visit = [&](const AafObject* o, int depth) -> HRESULT {
    if (!o || depth > 200 || ++seen > 100000) return E_UNEXPECTED;  // the store bounds both
    for (const AafProperty& p : o->properties) {
      uint8_t u8 = 0, mob[32];
      uint16_t u16 = 0;
      uint32_t u32 = 0;
      int64_t i64 = 0;
      int32_t num = 0, den = 0;
      GUID id{};
      std::wstring text;
      std::vector<uint8_t> key, bytes;
      o->U8(p.pid, &u8);
      o->U16(p.pid, &u16);
      o->U32(p.pid, &u32);
      o->I64(p.pid, &i64);
      o->Rational(p.pid, &num, &den);
      o->Auid(p.pid, &id);
      o->MobId(p.pid, mob);
      o->String(p.pid, &text);
      o->WeakKey(p.pid, &key);
      o->WeakAuid(p.pid, &id);
      o->Indirect(p.pid, &bytes);
      if (p.form == aaf::kFormStream) {
        const HRESULT hr = store.ReadStream(*o, p.pid, &bytes);
        if (FAILED(hr)) return hr;
      }
      for (const AafObject* child : p.objects) {
        const HRESULT hr = visit(child, depth + 1);
        if (FAILED(hr)) return hr;
      }
    }
    return S_OK;
  };
  return visit(store.Header(), 0);
}

ULONGLONG ThreadTime() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  const auto value = [](const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return value(kernel) + value(user);
}

TEST(AafStoreMutation, DamagedObjectTreesAreReadOrAnsweredAsCorruptBySeed) {
  const std::vector<SeedRange> seeds = {
      {Damage::kCount, "property count", 1, 150},        {Damage::kLength, "value length", 151, 300},
      {Damage::kForm, "stored form", 301, 450},          {Damage::kName, "reference name", 451, 600},
      {Damage::kIndexCount, "index count", 601, 700},    {Damage::kIndexKey, "index key", 701, 800},
      {Damage::kCut, "stream cut short", 801, 900},      {Damage::kAnyByte, "any byte", 901, 1000},
  };
  const std::vector<uint8_t> valid = ValidFile();
  Node tree;
  {
    CfbReader reader;
    ASSERT_EQ(reader.Open(valid), S_OK);
    ASSERT_NO_FATAL_FAILURE(ReadTree(reader, CfbReader::kRootId, &tree));
  }
  {
    AafStore store;
    ASSERT_EQ(store.OpenBytes(valid), S_OK);
    ASSERT_EQ(WalkAll(store), S_OK);
  }
  for (const SeedRange& range : seeds) {
    int refused = 0;
    for (uint32_t seed = range.first; seed <= range.last; ++seed) {
      std::mt19937 random(seed);
      Node damaged = tree;
      const bool index = range.damage == Damage::kIndexCount || range.damage == Damage::kIndexKey;
      std::vector<std::vector<uint8_t>*> streams;
      Streams(&damaged, index ? aaf::kIndexSuffix : aaf::kPropertiesStream, &streams);
      ASSERT_FALSE(streams.empty());
      for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n) Mutate(range.damage, random, streams[random() % streams.size()]);
      CfbWriter writer;
      std::vector<uint8_t> bytes;
      ASSERT_EQ(WriteTree(&writer, CfbWriter::kRootId, damaged), S_OK) << "seed " << seed;
      ASSERT_EQ(writer.Save(&bytes), S_OK) << "seed " << seed;
      const ULONGLONG before = ThreadTime();
      AafStore store;
      HRESULT hr = store.OpenBytes(std::move(bytes));
      if (SUCCEEDED(hr)) hr = WalkAll(store);
      const ULONGLONG spent = ThreadTime() - before;
      ASSERT_TRUE(hr == S_OK || hr == CFB_E_CORRUPT) << range.name << ", seed " << seed << ": 0x" << std::hex << hr;
      ASSERT_LT(spent, kHangBound) << range.name << ", seed " << seed << " took " << spent / 10000 << " ms";
      refused += hr != S_OK;
    }
    EXPECT_GT(refused, 0) << range.name << ": no seed damaged the tree";
  }
}

}  // namespace
