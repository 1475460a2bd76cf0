/*
 * Checks the registry-backed table of video filters: registering, removing, listing and looking
 * up. Each test works under a key of its own, fills it through QzVideoPlugin_RegisterFilter or,
 * for incomplete entries, through RawEntry, and then has QzVideoPlugin_EnumeratePlugins read the
 * key into table_. The table is filled after the registry changes it is to show, and the look-ups
 * search the table, not the registry. The fixture frees the table and deletes the key after each
 * test.
 */
#include "kernel/videofx/qzvideofilters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// {1B2C3D4E-0001-4A5B-8C9D-000000000001} and so on: the filters of the tests.
CLSID TestClsid(int n) {
  // Only the last byte varies, so n has to stay within 0 to 255 for the ids to be distinct.
  return {0x1b2c3d4e, 0x0001, 0x4a5b, {0x8c, 0x9d, 0, 0, 0, 0, 0, static_cast<unsigned char>(n)}};
}

// A key of the test's own under the current user, removed at the end.
class VideoFiltersTest : public ::testing::Test {
 protected:
  // The process id keeps test runs at the same time apart, and the delete clears what an earlier
  // run with the same id may have left behind.
  void SetUp() override {
    key_ = L"Software\\Tavro\\Tests\\VideoTransforms" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  // Runs even when an ASSERT ended the test early; table_ is then still null if nothing was
  // enumerated.
  void TearDown() override {
    QzVideoPlugin_FreePlugins(table_);
    RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  // A sub-key with only the values given (null: left out).
  void RawEntry(const wchar_t* subKey, const DWORD* kind, const wchar_t* name) {
    // Writes straight to the registry to make entries without a kind or a name. A failed ASSERT in
    // here leaves only this helper, not the test that called it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\" + subKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (kind) RegSetValueExW(key, L"Kind", 0, REG_DWORD, reinterpret_cast<const BYTE*>(kind), 4);
    // The size is in bytes and includes the terminating zero: Stray takes (5 + 1) * 2 = 12.
    if (name)
      RegSetValueExW(key, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                     static_cast<DWORD>((wcslen(name) + 1) * 2));
    RegCloseKey(key);
  }
  std::wstring key_;
  tQZLIST* table_ = nullptr;
};

TEST_F(VideoFiltersTest, AMissingKeyGivesAnEmptyTable) {
  // SetUp deletes the key and does not create it, so there is nothing to open; that counts as
  // success with an empty table, not as an error.
  ASSERT_EQ(QzVideoPlugin_EnumeratePlugins(&table_, key_.c_str()), S_OK);
  ASSERT_NE(table_, nullptr);
  EXPECT_EQ(table_->count, 0);
  EXPECT_EQ(table_->itemSize, static_cast<int>(sizeof(QZVIDEOFILTERRECORD)));
  EXPECT_EQ(QzVideoPlugin_EnumeratePlugins(nullptr, key_.c_str()), E_POINTER);
}

TEST_F(VideoFiltersTest, RegisteredFiltersAreListedWithTheirKindFlagsAndNameAndIncompleteEntriesAreLeftOut) {
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(1), 2, kQzVideoFilterFloatPixels, L"Blur"), S_OK);
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(2), 5, 0, L"Wipe"), S_OK);
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(3), 11, 0, L"Noise"), S_OK);
  // Registering again replaces the entry.
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(3), 11, 1, L"Noise Texture"), S_OK);
  EXPECT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(4), 2, 0, L""), E_INVALIDARG);
  const DWORD kind = 2;
  RawEntry(L"not a clsid", &kind, L"Stray");
  // These two sub-keys are well-formed ids, the same as TestClsid(5) and TestClsid(6), so only the
  // missing value can be the reason they are left out.
  RawEntry(L"{1B2C3D4E-0001-4A5B-8C9D-000000000005}", nullptr, L"No kind");
  RawEntry(L"{1B2C3D4E-0001-4A5B-8C9D-000000000006}", &kind, nullptr);

  ASSERT_EQ(QzVideoPlugin_EnumeratePlugins(&table_, key_.c_str()), S_OK);
  // Seven entries were tried: the repeated id 3 counts once, and the refused one and the three raw
  // ones not at all. ASSERT, because the loop below reads items 0 to 2.
  ASSERT_EQ(table_->count, 3);
  const struct {
    int clsid;
    int32_t kind;
    uint32_t flags;
    const wchar_t* name;
  } expected[] = {{1, 2, kQzVideoFilterFloatPixels, L"Blur"}, {2, 5, 0, L"Wipe"}, {3, 11, 1, L"Noise Texture"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* record = QzList_Item<QZVIDEOFILTERRECORD>(table_, i);
    EXPECT_TRUE(IsEqualCLSID(record->clsid, TestClsid(expected[i].clsid)));
    EXPECT_EQ(record->kind, expected[i].kind);
    EXPECT_EQ(record->flags, expected[i].flags);
    EXPECT_STREQ(record->name, expected[i].name);
  }
}

TEST_F(VideoFiltersTest, LookUpsByNameCountCaseAndLookUpsByClsidFindTheRecord) {
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(1), 2, 0, L"Blur"), S_OK);
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(2), 5, 0, L"Wipe"), S_OK);
  ASSERT_EQ(QzVideoPlugin_EnumeratePlugins(&table_, key_.c_str()), S_OK);
  // The name has to match in full and in case, so neither wipe nor Wip finds Wipe.
  const QZVIDEOFILTERRECORD* wipe = QzVideoPlugin_FindFilterByName(table_, L"Wipe");
  ASSERT_NE(wipe, nullptr);
  EXPECT_TRUE(IsEqualCLSID(wipe->clsid, TestClsid(2)));
  EXPECT_EQ(QzVideoPlugin_FindFilterByName(table_, L"wipe"), nullptr);
  EXPECT_EQ(QzVideoPlugin_FindFilterByName(table_, L"Wip"), nullptr);
  EXPECT_EQ(QzVideoPlugin_FindFilterByName(nullptr, L"Wipe"), nullptr);
  // Compares addresses: the look-up returns a pointer into the table itself, which must not be
  // used once the table is freed.
  EXPECT_EQ(QzVideoPlugin_FindFilterByClsid(table_, TestClsid(1)), QzList_Item<QZVIDEOFILTERRECORD>(table_, 0));
  EXPECT_EQ(QzVideoPlugin_FindFilterByClsid(table_, TestClsid(9)), nullptr);
}

TEST_F(VideoFiltersTest, ARemovedFilterIsNoLongerListed) {
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(1), 2, 0, L"Blur"), S_OK);
  ASSERT_EQ(QzVideoPlugin_RegisterFilter(key_.c_str(), TestClsid(2), 2, 0, L"Glow"), S_OK);
  EXPECT_EQ(QzVideoPlugin_RemoveFilter(key_.c_str(), TestClsid(1)), S_OK);
  // S_FALSE is also a success code, so the exact value is compared; SUCCEEDED could not tell a
  // removal from finding nothing to remove.
  EXPECT_EQ(QzVideoPlugin_RemoveFilter(key_.c_str(), TestClsid(1)), S_FALSE);
  ASSERT_EQ(QzVideoPlugin_EnumeratePlugins(&table_, key_.c_str()), S_OK);
  ASSERT_EQ(table_->count, 1);
  EXPECT_STREQ(QzList_Item<QZVIDEOFILTERRECORD>(table_, 0)->name, L"Glow");
}

}  // namespace
