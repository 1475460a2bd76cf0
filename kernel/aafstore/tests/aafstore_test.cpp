// The interchange store over the compound-file layer: objects written by the
// store's writer come back with their classes, properties, references and
// streams; the file test tells interchange files from other compound files
// and from other files whatever their names; damaged object trees are
// refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/aafstore/aafstore.h"
#include "kernel/aafstore/aafstorewriter.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/cfbwriter.h"

namespace {

// Only builds a path and creates nothing. The process id keeps test runs at the same time from
// sharing files.
std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_aafstore_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

// A header with a content storage of two mobs, one with slots and a stream.
AafNewObject* Sample(AafStoreWriter* w, std::vector<uint8_t>* essence) {
  // The bytes not listed are zero, so the two ids differ in their first three bytes.
  uint8_t mobA[32] = {1, 2, 3}, mobB[32] = {9, 8, 7};
  AafNewObject* slot1 = w->New(aaf::kTimelineMobSlot);
  slot1->U32(aaf::kPidSlotId, 1).Rational(aaf::kPidEditRate, 30000, 1001);
  AafNewObject* clip = w->New(aaf::kSourceClip);
  // The negative length shows that the sign survives the unsigned 8 bytes it is stored in.
  clip->Weak(aaf::kPidComponentDataDef, aaf::kPidDefId, &aaf::kDataDefPicture, 16).I64(aaf::kPidComponentLength, -5);
  slot1->Strong(aaf::kPidSegment, clip);
  AafNewObject* slot2 = w->New(aaf::kTimelineMobSlot);
  slot2->U32(aaf::kPidSlotId, 2);
  AafNewObject* a = w->New(aaf::kMasterMob);
  a->Data(aaf::kPidMobId, std::vector<uint8_t>(mobA, mobA + 32)).String(aaf::kPidMobName, L"Interview take 1");
  a->Vector(aaf::kPidSlots, {slot1, slot2});
  AafNewObject* b = w->New(aaf::kSourceMob);
  b->Data(aaf::kPidMobId, std::vector<uint8_t>(mobB, mobB + 32));
  AafNewObject* data = w->New(aaf::kEssenceData);
  *essence = std::vector<uint8_t>(10000);
  // The values wrap at 256, so byte 37 holds 259 - 256 = 3. At 10000 bytes the stream spans
  // several sectors at both sector sizes used below: 20 of 512 bytes or 3 of 4096.
  for (size_t i = 0; i < essence->size(); ++i) (*essence)[i] = static_cast<uint8_t>(i * 7);
  // The data carries the source mob's id, which is what links the two; neither object points at
  // the other.
  data->Data(aaf::kPidEssenceMobId, std::vector<uint8_t>(mobB, mobB + 32)).Stream(aaf::kPidEssenceStream, *essence);
  AafNewObject* content = w->New(aaf::kContentStorage);
  // The sets name the property that keys their elements, so each element must hold its 32-byte id
  // under that property by the time the file is saved.
  content->Set(aaf::kPidMobs, {a, b}, aaf::kPidMobId, 32).Set(aaf::kPidEssenceDataSet, {data}, aaf::kPidEssenceMobId, 32);
  AafNewObject* header = w->New(aaf::kHeader);
  header->Strong(aaf::kPidContent, content);
  return header;
}

TEST(AafStore, ObjectsComeBackWithClassesPropertiesReferencesAndStreams) {
  // The shift is the power of two of the sector size: 9 gives 512 bytes, 12 gives 4096.
  for (uint32_t shift : {9u, 12u}) {
    AafStoreWriter writer;
    std::vector<uint8_t> essence;
    const std::wstring path = TempFile(L"sample.aaf");
    // Sample runs before Save is entered, as its result is an argument, so the tree and `essence`
    // are complete when writing starts.
    ASSERT_EQ(writer.Save(path.c_str(), Sample(&writer, &essence), shift), S_OK);
    AafStore store;
    ASSERT_EQ(store.Open(path.c_str()), S_OK);
    const AafObject* content = store.Header()->Strong(aaf::kPidContent);
    ASSERT_TRUE(content && content->Is(aaf::kContentStorage));
    const auto* mobs = content->Collection(aaf::kPidMobs);
    ASSERT_TRUE(mobs && mobs->size() == 2);
    // The elements come back in the order they were given to Set, so the master mob is first.
    const AafObject* master = (*mobs)[0];
    EXPECT_TRUE(master->Is(aaf::kMasterMob));
    EXPECT_TRUE((*mobs)[1]->Is(aaf::kSourceMob));
    std::wstring name;
    EXPECT_TRUE(master->String(aaf::kPidMobName, &name));
    EXPECT_EQ(name, L"Interview take 1");
    uint8_t id[32];
    ASSERT_TRUE(master->MobId(aaf::kPidMobId, id));
    // The third byte of mobA, which tells this id from the other mob's, where it is 7.
    EXPECT_EQ(id[2], 3);
    const auto* slots = master->Collection(aaf::kPidSlots);
    ASSERT_TRUE(slots && slots->size() == 2);
    uint32_t slotId = 0;
    EXPECT_TRUE((*slots)[1]->U32(aaf::kPidSlotId, &slotId));
    EXPECT_EQ(slotId, 2u);
    int32_t num = 0, den = 0;
    EXPECT_TRUE((*slots)[0]->Rational(aaf::kPidEditRate, &num, &den));
    EXPECT_EQ(num, 30000);
    EXPECT_EQ(den, 1001);
    const AafObject* segment = (*slots)[0]->Strong(aaf::kPidSegment);
    ASSERT_TRUE(segment && segment->Is(aaf::kSourceClip));
    GUID kind{};
    // The key comes back without the 5-byte header that Weak() put before it.
    EXPECT_TRUE(segment->WeakAuid(aaf::kPidComponentDataDef, &kind));
    EXPECT_TRUE(aaf::Same(kind, aaf::kDataDefPicture));
    int64_t length = 0;
    EXPECT_TRUE(segment->I64(aaf::kPidComponentLength, &length));
    EXPECT_EQ(length, -5);
    EXPECT_FALSE(segment->I64(aaf::kPidStartTime, &length)) << "a property the object lacks";
    const AafObject* data = (*content->Collection(aaf::kPidEssenceDataSet))[0];
    std::vector<uint8_t> read;
    ASSERT_EQ(store.ReadStream(*data, aaf::kPidEssenceStream, &read), S_OK);
    EXPECT_EQ(read, essence);
    EXPECT_TRUE(AafStore_IsAAFFile(path.c_str()));
    DeleteFileW(path.c_str());
  }
}

// A weak collection is stored as the name of its index stream; the index
// holds the count, a tag, the key's property and size and the keys in the
// order given, a key added twice once. Keys that do not fill whole keys, or
// a key of another size, are refused.
TEST(AafStoreWriter, WeakCollectionsAreWrittenAsTheirIndexOfKeys) {
  const GUID first = aaf::kDataDefPicture, second = aaf::kDataDefSound;
  AafStoreWriter writer;
  AafNewObject* def = writer.New(aaf::kOperationDefinition);
  // The collection has to exist before keys are added, since AddWeakKey looks it up and does not
  // create it. It starts empty here.
  def->WeakCollection(aaf::kPidOpDefParametersDefined, aaf::kFormWeakSet, aaf::kPidDefId, 16);
  EXPECT_TRUE(def->AddWeakKey(aaf::kPidOpDefParametersDefined, &first, 16));
  EXPECT_TRUE(def->AddWeakKey(aaf::kPidOpDefParametersDefined, &second, 16));
  EXPECT_TRUE(def->AddWeakKey(aaf::kPidOpDefParametersDefined, &first, 16)) << "already listed";
  EXPECT_FALSE(def->AddWeakKey(aaf::kPidOpDefParametersDefined, &first, 8)) << "another key size";
  // The object has no property with this id at all, so the lookup itself fails.
  EXPECT_FALSE(def->AddWeakKey(aaf::kPidDefName, &first, 16)) << "no such collection";
  AafNewObject* header = writer.New(aaf::kHeader);
  // The writer does not check that an object's class suits the property, so a definition can stand
  // directly under the dictionary property to keep the tree small.
  header->Strong(aaf::kPidDictionary, def);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writer.SaveBytes(header, &bytes), S_OK);

  // Read with the compound-file reader and not the store, so the test sees the exact bytes written
  // and not the store's view of them.
  CfbReader file;
  ASSERT_EQ(file.Open(bytes), S_OK);
  uint32_t headerId = 0, defId = 0, properties = 0, index = 0;
  // Storages are named by their property id in four lowercase hex digits, so the path is the
  // root's header, the header's dictionary property, then the collection's index beside the
  // properties.
  ASSERT_EQ(file.FindChild(CfbReader::kRootId, L"0002", &headerId), S_OK);
  ASSERT_EQ(file.FindChild(headerId, L"3b04", &defId), S_OK);
  ASSERT_EQ(file.FindChild(defId, L"properties", &properties), S_OK);
  ASSERT_EQ(file.FindChild(defId, L"1e09 index", &index), S_OK);
  std::vector<uint8_t> head, keys;
  ASSERT_EQ(file.ReadStream(properties, &head), S_OK);
  ASSERT_EQ(file.ReadStream(index, &keys), S_OK);
  // One property: 1e09, the weak set's form, the name "1e09" in UTF-16 with its end.
  const std::vector<uint8_t> expectedHead = {aaf::kLittleEndian, aaf::kStoreVersion, 1, 0, 0x09, 0x1E, 0x1A, 0, 10, 0,
                                             '1', 0, 'e', 0, '0', 0, '9', 0, 0, 0};
  // The expected bytes are the 4-byte head, one 6-byte entry and the 10-byte name, 20 in all. The
  // size check keeps the range below inside the stream.
  ASSERT_GE(head.size(), expectedHead.size());
  EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.begin() + expectedHead.size()), expectedHead);
  // The index head is 4 + 2 + 2 + 1 = 9 bytes, followed by two 16-byte keys; a third key would
  // mean the repeated one was stored again.
  ASSERT_EQ(keys.size(), 9u + 32u);
  // Count 2 in four bytes, tag 0 in two, key property 0x1B01 low byte first, and key size 16.
  EXPECT_EQ(std::vector<uint8_t>(keys.begin(), keys.begin() + 9), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0x01, 0x1B, 16}));
  EXPECT_EQ(std::memcmp(keys.data() + 9, &first, 16), 0);
  // The second key starts at 9 + 16 = 25.
  EXPECT_EQ(std::memcmp(keys.data() + 25, &second, 16), 0);

  AafStoreWriter bad;
  AafNewObject* broken = bad.New(aaf::kCodecDefinition);
  // 20 bytes are one 16-byte key and 4 left over. WeakCollection accepts them; the refusal comes
  // only at saving.
  broken->WeakCollection(aaf::kPidCodecDataDefs, aaf::kFormWeakVector, aaf::kPidDefId, 16, std::vector<uint8_t>(20));
  AafNewObject* badHeader = bad.New(aaf::kHeader);
  badHeader->Strong(aaf::kPidDictionary, broken);
  EXPECT_EQ(bad.SaveBytes(badHeader, &bytes), E_INVALIDARG) << "keys that are not whole";
}

TEST(AafStore, TheFileTestLooksAtTheContentNotTheName) {
  AafStoreWriter writer;
  std::vector<uint8_t> essence;
  AafNewObject* header = Sample(&writer, &essence);
  const std::wstring aafAsDat = TempFile(L"interchange.dat");
  ASSERT_EQ(writer.Save(aafAsDat.c_str(), header), S_OK);
  const std::wstring otherRoot = TempFile(L"other.aaf");
  constexpr GUID kOtherRoot = {0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The same objects are saved a second time, which works because saving leaves them unchanged.
  // Only the root's class id differs from the first file.
  ASSERT_EQ(writer.Save(otherRoot.c_str(), header, 12, kOtherRoot), S_OK);
  const std::wstring wave = TempFile(L"sound.AAF");
  {
    std::ofstream out(wave.c_str(), std::ios::binary);
    out << "RIFF\x24\0\0\0WAVEfmt " << std::string(32, '\0');
  }
  EXPECT_TRUE(AafStore_IsAAFFile(aafAsDat.c_str()));
  EXPECT_FALSE(AafStore_IsAAFFile(otherRoot.c_str())) << "a compound file of another kind";
  EXPECT_FALSE(AafStore_IsAAFFile(wave.c_str())) << "a wave file named .AAF";
  // No file was ever made at this path, so the answer must be false and not an error.
  EXPECT_FALSE(AafStore_IsAAFFile(TempFile(L"missing.aaf").c_str()));
  EXPECT_FALSE(AafStore_IsAAFFile(nullptr));
  AafStore store;
  // Opening holds to the same signature: a readable compound file with another root class is
  // refused as corrupt.
  EXPECT_EQ(store.Open(otherRoot.c_str()), CFB_E_CORRUPT);
  for (const std::wstring& p : {aafAsDat, otherRoot, wave}) DeleteFileW(p.c_str());
}

TEST(AafStore, ObjectTreesThatPointBackOrNameMissingStoragesAreRefused) {
  // A strong reference naming a storage that is not there, and a collection
  // whose index counts more elements than it holds.
  auto properties = [](std::vector<uint8_t> entries, std::vector<uint8_t> values) {
    // Each entry takes 6 bytes (id, form, length), which gives the count. Only its low byte is
    // filled in, enough for the single entry used here.
    std::vector<uint8_t> out{aaf::kLittleEndian, aaf::kStoreVersion, static_cast<uint8_t>(entries.size() / 6), 0};
    out.insert(out.end(), entries.begin(), entries.end());
    out.insert(out.end(), values.begin(), values.end());
    return out;
  };
  // The name "h" in UTF-16 with its end, 4 bytes, matching the length the first and third files
  // state.
  const std::vector<uint8_t> headerName{'h', 0, 0, 0};
  // The root holds nothing but its properties stream, so the reference to "h" finds no storage.
  CfbWriter missing;
  missing.SetClassId(CfbWriter::kRootId, aaf::kFileSignature);
  ASSERT_EQ(missing.AddStream(CfbWriter::kRootId, aaf::kPropertiesStream,
                              properties({0x02, 0, aaf::kFormStrongRef, 0, 4, 0}, headerName)),
            S_OK);
  // The entry claims a value of 200 bytes while only 4 follow it.
  CfbWriter overlong;
  overlong.SetClassId(CfbWriter::kRootId, aaf::kFileSignature);
  ASSERT_EQ(overlong.AddStream(CfbWriter::kRootId, aaf::kPropertiesStream,
                               properties({0x02, 0, aaf::kFormStrongRef, 0, 200, 0}, headerName)),
            S_OK);
  CfbWriter shortIndex;
  shortIndex.SetClassId(CfbWriter::kRootId, aaf::kFileSignature);
  ASSERT_EQ(shortIndex.AddStream(CfbWriter::kRootId, aaf::kPropertiesStream,
                                 properties({0x02, 0, aaf::kFormStrongVector, 0, 4, 0}, headerName)),
            S_OK);
  // The index counts 5 elements, but after its 12-byte head only one 4-byte key fits in the 16
  // bytes; five would need 12 + 20 = 32.
  ASSERT_EQ(shortIndex.AddStream(CfbWriter::kRootId, L"h index", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), S_OK);
  for (CfbWriter* file : {&missing, &overlong, &shortIndex}) {
    std::vector<uint8_t> bytes;
    // Saving must succeed, so that the refusal below comes from the object tree and not from a
    // file that was never written.
    ASSERT_EQ(file->Save(&bytes), S_OK);
    AafStore store;
    EXPECT_EQ(store.OpenBytes(bytes), CFB_E_CORRUPT);
  }
}

}  // namespace
