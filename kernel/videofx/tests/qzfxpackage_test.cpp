/*
 * Checks the FX package store by saving packages to files and reading them back through the
 * store's own calls. A PackageFolder has to be alive while a test uses the store: the last test
 * expects the default save path to be its path, so a null folder argument lists what it holds.
 * Packages get in either through FXPackage_SavePackageData or as raw bytes through SetBytes, which
 * is how damaged and first-version files are made. Loading, the info call and the listing are
 * separate ways to read a package, and the helpers wrap each of them so that the tests can compare
 * their answers.
 */
#include "kernel/videofx/qzfxpackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/tests/memorystream.h"
#include "kernel/videofx/tests/packagefolder.h"

namespace {

// Takes the characters without the terminating zero, so Data("x") is exactly one byte, the size
// some tests pass as a literal 1.
std::vector<uint8_t> Data(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Returns whatever reached the stream even when the load fails, so a caller can check that a
// refused package wrote nothing; the result code comes back through hr.
std::vector<uint8_t> LoadData(const wchar_t* name, HRESULT* hr) {
  IStream* stream = test_streams::StreamOf(nullptr, 0);
  const QZFXPACKAGE package = PackageFolder::Package(name);
  *hr = FXPackage_LoadPackageData(stream, &package);
  std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();
  return bytes;
}

// A null folder means the default store. The names are copied into strings before the list is
// destroyed, and the list is tested for null because a failed EXPECT does not stop the function.
std::vector<std::wstring> Listed(const wchar_t* folder) {
  std::vector<std::wstring> names;
  tQZLIST* list = nullptr;
  EXPECT_EQ(FXPackage_CreateEnumerator(folder, &list), S_OK);
  for (int i = 0; list && i < list->count; ++i) names.push_back(QzList_Item<QZFXPACKAGEINFO>(list, i)->name);
  if (list) QzList_Destroy(list);
  return names;
}

TEST(FxPackageStore, SavedPackagesAreListedByNameAndTheirDataComesBack) {
  PackageFolder folder;
  const QZFXPACKAGE glow = PackageFolder::Package(L"Glow"), blur = PackageFolder::Package(L"blur soft");
  const std::vector<uint8_t> glowData = Data("glow chain"), blurData = Data("blur chain bytes");
  ASSERT_EQ(FXPackage_SavePackageData(glowData.data(), static_cast<uint32_t>(glowData.size()), &glow, 2), S_OK);
  ASSERT_EQ(FXPackage_SavePackageData(blurData.data(), static_cast<uint32_t>(blurData.size()), &blur, 5), S_OK);
  // The order is by name with case ignored, not the order of saving: by plain character codes G
  // (0x47) would come before b (0x62).
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"blur soft", L"Glow"}));
  // Starts at a value no count can have, so a call that returns S_OK without writing the count is
  // noticed.
  int count = -1;
  EXPECT_EQ(FXPackage_GetPackageCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 2);
  HRESULT hr = E_FAIL;
  EXPECT_EQ(LoadData(L"Glow", &hr), glowData);
  EXPECT_EQ(hr, S_OK);
  QZFXPACKAGEINFO info = {};
  ASSERT_EQ(FXPackage_GetPackageInfo(&info, &blur), S_OK);
  EXPECT_STREQ(info.name, L"blur soft");
  EXPECT_EQ(info.kind, 5);
  EXPECT_EQ(info.dataSize, blurData.size());
  // The file is the head, the id and the data, nothing else.
  EXPECT_EQ(folder.Bytes(L"Glow").size(), kQzFxPackageHeadSize + kQzFxPackageIdSize + glowData.size());
}

// A new user has none of the store's folders yet: the first save makes
// every level of them.
TEST(FxPackageStore, TheFirstSaveMakesTheStoresMissingFolders) {
  PackageFolder folder;
  const std::wstring user = folder.path() + L"\\user", version = user + L"\\10.0";
  const std::wstring store = version + L"\\FX Packages";
  QZFXPACKAGE package = PackageFolder::Package(L"First");
  // Points the package at a folder three levels below the scratch folder, none of which exists
  // yet.
  lstrcpynW(package.folder, store.c_str(), kQzFxPackagePathChars);
  const std::vector<uint8_t> data = Data("first chain");
  // EXPECT rather than ASSERT, so that the clean-up at the end still runs when the save fails.
  EXPECT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &package, 2), S_OK);
  EXPECT_EQ(Listed(store.c_str()), (std::vector<std::wstring>{L"First"}));
  // RemoveDirectoryW removes only empty folders, so the file goes first and then the levels from
  // the innermost outwards.
  DeleteFileW((store + L"\\First" + kQzFxPackageExtension).c_str());
  for (const std::wstring& level : {store, version, user}) RemoveDirectoryW(level.c_str());
}

GUID IdOf(const wchar_t* name) {
  const QZFXPACKAGE package = PackageFolder::Package(name);
  QZFXPACKAGEINFO info = {};
  EXPECT_EQ(FXPackage_GetPackageInfo(&info, &package), S_OK) << name;
  return info.id;
}

// Reads the id by way of the listing, where IdOf asks for one package's info; the two must agree.
// A name that is not listed gives the all-zero id.
GUID ListedId(const wchar_t* name) {
  GUID id = {};
  tQZLIST* list = nullptr;
  EXPECT_EQ(FXPackage_CreateEnumerator(nullptr, &list), S_OK);
  for (int i = 0; list && i < list->count; ++i)
    if (lstrcmpW(QzList_Item<QZFXPACKAGEINFO>(list, i)->name, name) == 0) id = QzList_Item<QZFXPACKAGEINFO>(list, i)->id;
  if (list) QzList_Destroy(list);
  return id;
}

// A package of the first version: the head, no id, the data.
std::vector<uint8_t> NamedVersionFile(const std::vector<uint8_t>& data, int32_t kind) {
  std::vector<uint8_t> bytes(kQzFxPackageHeadSize);
  // Six 32-bit words: tag at byte 0, version at 4, kind at 8, data size at 12, checksum at 16 and
  // a reserved word at 20. The checksum is left zero here and filled in below.
  const uint32_t head[6] = {kQzFxPackageTag, kQzFxPackageNamedVersion, static_cast<uint32_t>(kind),
                            static_cast<uint32_t>(data.size()), 0, 0};
  std::memcpy(bytes.data(), head, sizeof head);
  // The usual reflected CRC-32 over the data alone: it starts with all bits set and is inverted at
  // the end. The head is not covered, so a changed kind word goes unnoticed by it.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    crc ^= b;
    // The subtraction makes a mask without a branch: a low bit of 1 gives 0xFFFFFFFF and applies
    // the polynomial, a low bit of 0 gives 0 and leaves only the shift.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  std::memcpy(bytes.data() + 16, &crc, 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A package is one package for life: its first save gives it an id that a
// save over it, a rename here and a rename outside the program keep; a
// package of the first version answers its name's id and keeps it through
// a save over it and a rename here.
TEST(FxPackageStore, APackageKeepsItsIdThroughSavesAndRenames) {
  PackageFolder folder;
  const std::vector<uint8_t> data = Data("a chain"), more = Data("a longer chain");
  const QZFXPACKAGE warm = PackageFolder::Package(L"Warm"), cold = PackageFolder::Package(L"Cold");
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &warm, 4), S_OK);
  // Same data and kind as Warm, so differing ids show that the id does not come from the content.
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &cold, 4), S_OK);
  const GUID id = IdOf(L"Warm");
  EXPECT_FALSE(IsEqualGUID(id, GUID_NULL));
  EXPECT_FALSE(IsEqualGUID(id, IdOf(L"Cold"))) << "two packages of the same chain are two packages";
  // Nor does a current package take its id from its name; that is kept for first-version files.
  EXPECT_FALSE(IsEqualGUID(id, QzFxPackage_IdForName(L"Warm")));
  EXPECT_TRUE(IsEqualGUID(ListedId(L"Warm"), id));
  ASSERT_EQ(FXPackage_SavePackageData(more.data(), static_cast<uint32_t>(more.size()), &warm, 4), S_OK);
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Warm"), id)) << "saved over";
  const QZFXPACKAGE rename = PackageFolder::Package(L"Warm", L"Sunny");
  ASSERT_EQ(FXPackage_RenamePackage(&rename), S_OK);
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Sunny"), id)) << "renamed here";
  // The move goes past the store, so the id can only survive if it travels with the file.
  ASSERT_TRUE(MoveFileW(folder.FileOf(L"Sunny").c_str(), folder.FileOf(L"Bright").c_str()));
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Bright"), id)) << "renamed outside";
  EXPECT_TRUE(IsEqualGUID(ListedId(L"Bright"), id));
  HRESULT hr = E_FAIL;
  EXPECT_EQ(LoadData(L"Bright", &hr), more);
  EXPECT_EQ(hr, S_OK);

  // Written as raw bytes, since a save through the store gives a new package an id of its own.
  folder.SetBytes(L"Old", NamedVersionFile(data, 5));
  const GUID named = QzFxPackage_IdForName(L"Old");
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Old"), named));
  EXPECT_TRUE(IsEqualGUID(QzFxPackage_IdForName(L"OLD"), named)) << "case is ignored";
  EXPECT_EQ(LoadData(L"Old", &hr), data);
  QZFXPACKAGEINFO info = {};
  // The second name is only the target of the rename below; the info call reads the package under
  // its first name, Old.
  const QZFXPACKAGE old = PackageFolder::Package(L"Old", L"Older");
  ASSERT_EQ(FXPackage_GetPackageInfo(&info, &old), S_OK);
  EXPECT_EQ(info.kind, 5);
  ASSERT_EQ(FXPackage_RenamePackage(&old), S_OK);
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Older"), named)) << "a first-version package renamed here";
  EXPECT_EQ(LoadData(L"Older", &hr), data);
  // The id still belongs to the name Old although the file has had two other names since, so the
  // rename through the store must have fixed it in the package.
  ASSERT_TRUE(MoveFileW(folder.FileOf(L"Older").c_str(), folder.FileOf(L"Oldest").c_str()));
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Oldest"), named)) << "and then outside";
  // Saving over a first-version file must keep the id of its name and not give it a fresh one, as
  // a first save would.
  folder.SetBytes(L"Resaved", NamedVersionFile(data, 5));
  const QZFXPACKAGE resaved = PackageFolder::Package(L"Resaved");
  ASSERT_EQ(FXPackage_SavePackageData(more.data(), static_cast<uint32_t>(more.size()), &resaved, 5), S_OK);
  EXPECT_TRUE(IsEqualGUID(IdOf(L"Resaved"), QzFxPackage_IdForName(L"Resaved")));
}

// Seeded damage of packages of both versions: every damaged file is either
// refused with QZ_E_MALFORMED (and lists nothing) or, when only the kind
// word changed, read back with its data and id.
TEST(FxPackageStore, DamagedPackagesOfBothVersionsAreRefusedOrReadWhole) {
  const uint32_t seeds[] = {1, 7, 42, 1234, 98765, 31337};
  const std::vector<uint8_t> data = Data("a saved chain of several effects");
  for (const uint32_t seed : seeds) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (named ? ", first version" : ", current version"));
      PackageFolder folder;
      const QZFXPACKAGE package = PackageFolder::Package(L"Chain");
      if (named) {
        folder.SetBytes(L"Chain", NamedVersionFile(data, 4));
      } else {
        ASSERT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &package, 4), S_OK);
      }
      // Taken before any damage, as the id every readable round has to return.
      const GUID id = IdOf(L"Chain");
      const std::vector<uint8_t> good = folder.Bytes(L"Chain");
      // A fixed seed repeats the same damage on every run, so the seed and round in a failure
      // message are enough to find it again.
      std::mt19937 random(seed);
      for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 3);
        // The mask is 1 to 255, never 0, so every flip changes its byte.
        for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        // About one round in four is also cut; the new length is 0 to size - 1, so the file always
        // gets shorter and may become empty.
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        // Two flips can hit the same byte with the same mask and cancel out; an undamaged file
        // proves nothing here.
        if (bytes == good) continue;
        folder.SetBytes(L"Chain", bytes);
        HRESULT hr = S_OK;
        const std::vector<uint8_t> loaded = LoadData(L"Chain", &hr);
        QZFXPACKAGEINFO info = {};
        const HRESULT infoHr = FXPackage_GetPackageInfo(&info, &package);
        EXPECT_EQ(hr, infoHr) << "round " << round;
        if (FAILED(hr)) {
          EXPECT_EQ(hr, QZ_E_MALFORMED) << "round " << round;
          EXPECT_TRUE(loaded.empty()) << "round " << round;
          EXPECT_TRUE(Listed(nullptr).empty()) << "round " << round;
          continue;
        }
        EXPECT_EQ(loaded, data) << "round " << round;
        EXPECT_TRUE(IsEqualGUID(info.id, id)) << "round " << round;
        bool onlyKind = bytes.size() == good.size();
        // Bytes 8 to 11 are the kind word, the one place where a difference may pass.
        for (size_t i = 0; i < bytes.size() && onlyKind; ++i) onlyKind = bytes[i] == good[i] || (i >= 8 && i < 12);
        EXPECT_TRUE(onlyKind) << "round " << round << ": a damaged file was read";
      }
    }
  }
}

TEST(FxPackageStore, RenameAndDeleteChangeTheListing) {
  PackageFolder folder;
  const std::vector<uint8_t> data = Data("x");
  // Both packages name C as their rename target, so whichever is renamed second meets an existing
  // file.
  QZFXPACKAGE a = PackageFolder::Package(L"A", L"C"), b = PackageFolder::Package(L"B", L"C");
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), 1, &a, 2), S_OK);
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), 1, &b, 2), S_OK);
  EXPECT_EQ(FXPackage_RenamePackage(&a), S_OK);
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"B", L"C"}));
  EXPECT_TRUE(FAILED(FXPackage_RenamePackage(&b)));  // C exists already
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"B", L"C"}));
  // Deletes B: the refused rename left it under its old name, and the delete goes by the name, not
  // by the target C.
  EXPECT_EQ(FXPackage_DeletePackage(&b), S_OK);
  EXPECT_EQ(FXPackage_DeletePackage(&b), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"C"}));
}

// Each damage of a saved package: the load is refused with an HRESULT, the
// target stream gets nothing, the listing leaves the package out and the
// file stays as it was.
TEST(FxPackageStore, ADamagedPackageIsRefusedAndChangesNothing) {
  // The kind word at offset 8 has no case, because a change there is not detected. The data size
  // case turns the low byte of 24 into 99, more than the file holds.
  const struct {
    const char* name;
    size_t offset;  // byte to change; SIZE_MAX: cut the file to `cut` bytes
    uint8_t value;
    size_t cut;
  } cases[] = {
      {"tag", 0, 'X', 0},        {"version", 4, 9, 0},       {"data size", 12, 99, 0},
      {"checksum", 16, 0, 0},    {"reserved word", 20, 1, 0}, {"a data byte", 26, 'Z', 0},
      {"cut in the head", SIZE_MAX, 0, 10}, {"cut in the data", SIZE_MAX, 0, 30}, {"empty file", SIZE_MAX, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageFolder folder;
    const QZFXPACKAGE package = PackageFolder::Package(L"Chain");
    const std::vector<uint8_t> data = Data("a saved chain of effects");
    ASSERT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &package, 2), S_OK);
    std::vector<uint8_t> bytes = folder.Bytes(L"Chain");
    // When the byte already has the case's value, the value plus one is written instead; a
    // checksum byte that happens to be 0 becomes 1, so the file really differs.
    if (c.offset == SIZE_MAX)
      bytes.resize(c.cut);
    else
      bytes[c.offset] = bytes[c.offset] == c.value ? static_cast<uint8_t>(c.value + 1) : c.value;
    folder.SetBytes(L"Chain", bytes);
    HRESULT hr = S_OK;
    EXPECT_TRUE(LoadData(L"Chain", &hr).empty());
    EXPECT_EQ(hr, QZ_E_MALFORMED);
    QZFXPACKAGEINFO info = {};
    EXPECT_EQ(FXPackage_GetPackageInfo(&info, &package), QZ_E_MALFORMED);
    EXPECT_TRUE(Listed(nullptr).empty());
    EXPECT_EQ(folder.Bytes(L"Chain"), bytes);
  }
}

TEST(FxPackageStore, NamesAndPathsAreChecked) {
  PackageFolder folder;
  const std::vector<uint8_t> data = Data("x");
  // An empty name, both path separators, a drive colon and a wildcard: each must be refused before
  // a file is made, which the empty listing below confirms.
  for (const wchar_t* bad : {L"", L"a\\b", L"a/b", L"c:d", L"what?"}) {
    const QZFXPACKAGE package = PackageFolder::Package(bad);
    EXPECT_EQ(FXPackage_SavePackageData(data.data(), 1, &package, 2), E_INVALIDARG) << bad;
  }
  EXPECT_TRUE(Listed(nullptr).empty());
  const QZFXPACKAGE missing = PackageFolder::Package(L"Missing");
  HRESULT hr = S_OK;
  LoadData(L"Missing", &hr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FXPackage_DeletePackage(&missing), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Too short for the path, so the call must report this rather than return S_OK with a truncated
  // path.
  wchar_t path[4] = {};
  EXPECT_EQ(FXPackage_GetDefaultSavePath(path, 4), STRSAFE_E_INSUFFICIENT_BUFFER);
  wchar_t full[kQzFxPackagePathChars] = {};
  EXPECT_EQ(FXPackage_GetDefaultSavePath(full, kQzFxPackagePathChars), S_OK);
  EXPECT_EQ(full, folder.path());
  // A folder that does not exist lists nothing.
  EXPECT_TRUE(Listed((folder.path() + L"\\none").c_str()).empty());
}

}  // namespace
