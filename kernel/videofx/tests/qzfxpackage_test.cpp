#include "kernel/videofx/qzfxpackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/tests/memorystream.h"
#include "kernel/videofx/tests/packagefolder.h"

namespace {

std::vector<uint8_t> Data(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

std::vector<uint8_t> LoadData(const wchar_t* name, HRESULT* hr) {
  IStream* stream = test_streams::StreamOf(nullptr, 0);
  const QZFXPACKAGE package = PackageFolder::Package(name);
  *hr = FXPackage_LoadPackageData(stream, &package);
  std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();
  return bytes;
}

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
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"blur soft", L"Glow"}));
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
  // The file is the head and the data, nothing else.
  EXPECT_EQ(folder.Bytes(L"Glow").size(), kQzFxPackageHeadSize + glowData.size());
}

// A new user has none of the store's folders yet: the first save makes
// every level of them.
TEST(FxPackageStore, TheFirstSaveMakesTheStoresMissingFolders) {
  PackageFolder folder;
  const std::wstring user = folder.path() + L"\\user", version = user + L"\\10.0";
  const std::wstring store = version + L"\\FX Packages";
  QZFXPACKAGE package = PackageFolder::Package(L"First");
  lstrcpynW(package.folder, store.c_str(), kQzFxPackagePathChars);
  const std::vector<uint8_t> data = Data("first chain");
  EXPECT_EQ(FXPackage_SavePackageData(data.data(), static_cast<uint32_t>(data.size()), &package, 2), S_OK);
  EXPECT_EQ(Listed(store.c_str()), (std::vector<std::wstring>{L"First"}));
  DeleteFileW((store + L"\\First" + kQzFxPackageExtension).c_str());
  for (const std::wstring& level : {store, version, user}) RemoveDirectoryW(level.c_str());
}

TEST(FxPackageStore, RenameAndDeleteChangeTheListing) {
  PackageFolder folder;
  const std::vector<uint8_t> data = Data("x");
  QZFXPACKAGE a = PackageFolder::Package(L"A", L"C"), b = PackageFolder::Package(L"B", L"C");
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), 1, &a, 2), S_OK);
  ASSERT_EQ(FXPackage_SavePackageData(data.data(), 1, &b, 2), S_OK);
  EXPECT_EQ(FXPackage_RenamePackage(&a), S_OK);
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"B", L"C"}));
  EXPECT_TRUE(FAILED(FXPackage_RenamePackage(&b)));  // C exists already
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"B", L"C"}));
  EXPECT_EQ(FXPackage_DeletePackage(&b), S_OK);
  EXPECT_EQ(FXPackage_DeletePackage(&b), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Listed(nullptr), (std::vector<std::wstring>{L"C"}));
}

// Each damage of a saved package: the load is refused with an HRESULT, the
// target stream gets nothing, the listing leaves the package out and the
// file stays as it was.
TEST(FxPackageStore, ADamagedPackageIsRefusedAndChangesNothing) {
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
  wchar_t path[4] = {};
  EXPECT_EQ(FXPackage_GetDefaultSavePath(path, 4), STRSAFE_E_INSUFFICIENT_BUFFER);
  wchar_t full[kQzFxPackagePathChars] = {};
  EXPECT_EQ(FXPackage_GetDefaultSavePath(full, kQzFxPackagePathChars), S_OK);
  EXPECT_EQ(full, folder.path());
  // A folder that does not exist lists nothing.
  EXPECT_TRUE(Listed((folder.path() + L"\\none").c_str()).empty());
}

}  // namespace
