// The recent files' store: what is written is read back, and a store damaged
// in seeded ways (values gone, of another type or size, over-long, repeated)
// is read as a plain reader of the registry reads it, never more than ten
// entries, none empty, cut or repeated.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interchange/open/recentfilestore.h"

namespace {

// The fixture deletes this product's metrics before and after each test, so the name must belong
// to the tests alone.
constexpr wchar_t kProduct[] = L"Tavro Recent Store Tests";
constexpr DWORD kVersion = 0x01000000;
constexpr int kCapacity = 10;

// Two handles lead to one registry key: key_ for the store's own functions, and raw_ for damaging
// values and reading them back without those functions.
class RecentFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values left by a run that ended early would otherwise count as entries here.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &key_), S_OK);
    // The raw handle needs key_ open first, because the path under HKEY_CURRENT_USER is asked of
    // it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, QzMetric_GetPath(key_), 0, KEY_ALL_ACCESS, &raw_), ERROR_SUCCESS);
  }
  // This runs even when an assertion stopped SetUp halfway, hence the null checks. Both handles
  // are closed before the key is deleted.
  void TearDown() override {
    if (raw_) RegCloseKey(raw_);
    if (key_) QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }

  // A metric is stored under its decimal number as the value's name: metric 1000 is the value
  // "1000".
  void SetRaw(int metric, DWORD type, const void* data, DWORD bytes) {
    RegSetValueExW(raw_, std::to_wstring(metric).c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
  }
  // The size is in bytes and takes in the terminating zero: four characters make (4 + 1) * 2 = 10
  // bytes.
  void SetText(int metric, const std::wstring& text, DWORD type = REG_SZ) {
    SetRaw(metric, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  void Delete(int metric) { RegDeleteValueW(raw_, std::to_wstring(metric).c_str()); }

  // The store as a plain reader of the registry reads it.
  std::vector<std::wstring> ReadPlainly() {
    std::vector<std::wstring> entries;
    for (int i = 0; i < kCapacity; ++i) {
      uint32_t tag = 0;
      DWORD type = 0, bytes = sizeof(tag);
      // A tag that is missing, of another type, size or number ends the whole list, while a bad
      // path further down only skips its own slot. An eight-byte tag does not fit the four-byte
      // buffer, so the query itself fails.
      if (RegQueryValueExW(raw_, std::to_wstring(RecentFileStore_TagMetric(i)).c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(&tag), &bytes) != ERROR_SUCCESS ||
          type != REG_BINARY || bytes != sizeof(tag) || tag != kRecentFileTag)
        break;
      // Large enough for the longest damage, 20000 characters or 40002 bytes, so that path is read
      // and then turned down by its length.
      std::vector<BYTE> data(1 << 16);
      bytes = static_cast<DWORD>(data.size());
      if (RegQueryValueExW(raw_, std::to_wstring(RecentFileStore_PathMetric(i)).c_str(), nullptr, &type, data.data(),
                           &bytes) != ERROR_SUCCESS ||
          type != REG_SZ)
        continue;
      const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
      // The stored size bounds the search for a zero, since a registry string need not have one.
      // Seven bytes give at most 7 / 2 = 3 characters.
      const std::wstring path(chars, wcsnlen(chars, bytes / sizeof(wchar_t)));
      // MAX_PATH counts the terminating zero, so 259 characters is the longest path taken.
      if (path.empty() || path.size() >= MAX_PATH) continue;
      bool listed = false;
      // Paths that differ only in letter case are one entry, and the earlier slot keeps its place.
      for (const std::wstring& e : entries) listed = listed || lstrcmpiW(e.c_str(), path.c_str()) == 0;
      if (!listed) entries.push_back(path);
    }
    return entries;
  }

  HQZMETRIC key_ = nullptr;
  HKEY raw_ = nullptr;
};

// The brackets keep entry borders visible: "ab" alone gives [ab], while "a" and "b" give [a][b].
std::wstring Joined(const std::vector<std::wstring>& entries) {
  std::wstring text;
  for (const std::wstring& e : entries) text += L"[" + e + L"]";
  return text;
}

// The index at the end keeps the paths distinct even when the generator repeats a number; a
// repeated path would be dropped on reading.
std::vector<std::wstring> SeededEntries(std::mt19937& rng, int count) {
  std::vector<std::wstring> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(L"C:\\projects & takes\\p" + std::to_wstring(rng() % 100000) + L"_" + std::to_wstring(i) +
                      L".tav");
  return entries;
}

TEST_F(RecentFileStoreTest, WhatIsWrittenIsReadBackAndAShorterListEmptiesTheSlotsAfterIt) {
  std::mt19937 rng(7);
  const std::vector<std::wstring> full = SeededEntries(rng, kCapacity);
  ASSERT_EQ(RecentFileStore_Write(key_, full, kCapacity), S_OK);
  EXPECT_EQ(RecentFileStore_Read(key_, kCapacity), full);
  // The stored form itself: the path and the four-byte tag 400 of each slot.
  uint32_t tag = 0;
  DWORD size = sizeof(tag);
  // The metric numbers are written out here instead of taken from the helpers, so a change of the
  // stored layout fails the test even if the store still reads its own output.
  ASSERT_EQ(QzGetMetricBinary(key_, 1001, &tag, &size), S_OK);
  EXPECT_EQ(tag, 400u);
  wchar_t first[MAX_PATH] = {};
  ASSERT_EQ(QzGetMetricStringEx(key_, 1000, first, MAX_PATH, L""), S_OK);
  EXPECT_EQ(std::wstring(first), full[0]);

  // Three entries over ten: slot 3 must lose its tag, or the old fourth entry would still be read
  // after the new ones.
  const std::vector<std::wstring> shorter(full.begin(), full.begin() + 3);
  ASSERT_EQ(RecentFileStore_Write(key_, shorter, kCapacity), S_OK);
  EXPECT_EQ(RecentFileStore_Read(key_, kCapacity), shorter);
  EXPECT_FALSE(QzDoesMetricExist(key_, RecentFileStore_TagMetric(3)));
  EXPECT_TRUE(RecentFileStore_Read(nullptr, kCapacity).empty());
}

// One damage of a seed to one slot.
enum class Damage {
  // The kinds are drawn by number modulo kCount, so kCount must stay last and is never drawn
  // itself.
  kNoPath, kNoTag, kOtherTag, kTagAsNumber, kShortTag, kLongTag, kPathAsBytes, kPathTooLong, kPathHuge,
  kPathExpandable, kRepeatedPath, kEmptyPath, kOddBytes, kNulInside, kCount
};

// Each seed writes a sound list, damages it one to four times and compares the store's answer with
// ReadPlainly. A seed fixes all the draws, so the one named in a failure repeats it.
TEST_F(RecentFileStoreTest, SeededDamageIsReadAsAPlainReaderReadsIt) {
  constexpr uint32_t kFirstSeed = 1, kLastSeed = 400;
  for (uint32_t seed = kFirstSeed; seed <= kLastSeed; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<std::wstring> entries = SeededEntries(rng, 1 + static_cast<int>(rng() % kCapacity));
    ASSERT_EQ(RecentFileStore_Write(key_, entries, kCapacity), S_OK) << "seed " << seed;
    const int damages = 1 + static_cast<int>(rng() % 4);
    for (int d = 0; d < damages; ++d) {
      // Slots 0 to 10 can be drawn. Slot 10 lies beyond the capacity, so nothing put there may
      // show up in the list.
      const int slot = static_cast<int>(rng() % (kCapacity + 1));  // one past the store too
      const int path = RecentFileStore_PathMetric(slot), tag = RecentFileStore_TagMetric(slot);
      const uint32_t number = static_cast<uint32_t>(rng());
      const uint8_t bytes[8] = {0x90, 0x01, 0, 0, 0x90, 0x01, 0, 0};
      switch (static_cast<Damage>(rng() % static_cast<uint32_t>(Damage::kCount))) {
        case Damage::kNoPath: Delete(path); break;
        case Damage::kNoTag: Delete(tag); break;
        case Damage::kOtherTag: SetRaw(tag, REG_BINARY, &number, sizeof(number)); break;
        // The right number under the wrong registry type: only the type check can refuse it.
        case Damage::kTagAsNumber: SetRaw(tag, REG_DWORD, &kRecentFileTag, sizeof(kRecentFileTag)); break;
        case Damage::kShortTag: SetRaw(tag, REG_BINARY, bytes, 2); break;
        case Damage::kLongTag: SetRaw(tag, REG_BINARY, bytes, 8); break;
        case Damage::kPathAsBytes: SetRaw(path, REG_BINARY, bytes, sizeof(bytes)); break;
        case Damage::kPathTooLong: SetText(path, L"C:\\" + std::wstring(MAX_PATH, L'x')); break;
        case Damage::kPathHuge: SetText(path, std::wstring(20000, L'y')); break;
        case Damage::kPathExpandable: SetText(path, L"%TEMP%\\x.tav", REG_EXPAND_SZ); break;
        // The copy is upper-cased, so only a comparison that ignores case finds it. When the draw
        // hits the slot's own path nothing is repeated, and the upper-case form is read as the
        // entry.
        case Damage::kRepeatedPath: {
          std::wstring other = entries[rng() % entries.size()];
          CharUpperW(other.data());
          SetText(path, other);
          break;
        }
        case Damage::kEmptyPath: SetText(path, L""); break;
        // Seven bytes cut the text in the middle of its fourth character, which leaves "C:\" as
        // the path.
        case Damage::kOddBytes: SetRaw(path, REG_SZ, L"C:\\odd.tav", 7); break;
        // 36 bytes are 18 characters, both zeros included; the entry ends at the first zero, as
        // "C:\a.tav".
        case Damage::kNulInside: SetRaw(path, REG_SZ, L"C:\\a.tav\0C:\\b.tav", 36); break;
        case Damage::kCount: break;
      }
    }
    const std::vector<std::wstring> read = RecentFileStore_Read(key_, kCapacity);
    // Taken from the same damaged values, so the test needs no table of what each mix of damages
    // should give.
    const std::vector<std::wstring> expected = ReadPlainly();
    ASSERT_EQ(Joined(read), Joined(expected)) << "seed " << seed;
    ASSERT_LE(read.size(), static_cast<size_t>(kCapacity)) << "seed " << seed;
    for (const std::wstring& e : read) ASSERT_FALSE(e.empty()) << "seed " << seed;
  }
}

}  // namespace
