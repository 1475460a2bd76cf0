// The plug-in cache file with the real test plug-ins copied into a folder of
// the test's own: a second start lists every plug-in without loading a
// module (the loads are counted), a changed module is loaded again, a cached
// descriptor loads on first use and renders, and every truncation of a real
// cache file and a seed table of byte mutations are rebuilt, never trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumeplugincache.h"
#include "plumeengine/plumepluginmanager.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"

namespace {

constexpr wchar_t kPluginCacheTrace[] = L"TAVRO_TEST_OFX_TRACE";
const wchar_t* const kModules[] = {L"invert.ofx", L"wipe.ofx", L"Generators\\colour.ofx"};

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path);
  return exe.substr(0, exe.find_last_of(L'\\') + 1);
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

// The image with its checksum made right again, so that the parser's own
// checks meet the damage.
std::vector<uint8_t> Restamped(std::vector<uint8_t> bytes) {
  if (bytes.size() < 4) return bytes;
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i + 4 < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 16777619u;
  memcpy(bytes.data() + bytes.size() - 4, &hash, 4);
  return bytes;
}

// Where the size-like words of a good image lie: the module count, and per
// module its record count and the byte counts of its texts.
std::vector<size_t> SizeWords(const std::vector<uint8_t>& image) {
  std::vector<size_t> at = {4};
  auto word = [&](size_t offset) {
    uint32_t v = 0;
    memcpy(&v, image.data() + offset, 4);
    return v;
  };
  size_t p = 8;
  for (uint32_t m = word(4); m > 0; --m) {
    const uint32_t records = word(p + 12);
    at.push_back(p + 12);
    at.push_back(p + 16);
    p += 20 + word(p + 16);
    for (uint32_t r = 0; r < records; ++r) {
      p += kPlumeCacheRecordBytes;
      for (int t = 0; t < 4; ++t) {
        at.push_back(p);
        p += 4 + word(p);
      }
    }
  }
  return at;
}

// A parsed image writes back, parses again and writes the same bytes.
void ExpectStableImages(const CPlumePlugInCache& opened) {
  const std::vector<uint8_t> first = CPlumePlugInCache::ImageOf(opened.Modules());
  CPlumePlugInCache again;
  ASSERT_TRUE(again.Parse(first));
  EXPECT_EQ(again.Modules().size(), opened.Modules().size());
  EXPECT_EQ(CPlumePlugInCache::ImageOf(again.Modules()), first);
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

// What one listed descriptor is, as one line.
std::wstring Line(CPlumePlugIn* p) {
  uint32_t major = 0, minor = 0;
  p->GetVersion(&major, &minor);
  return std::wstring(p->GetIdentifier()) + L"|" + std::to_wstring(p->context) + L"|" + p->GetName() + L"|" +
         p->GetGrouping() + L"|" + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"|" +
         std::to_wstring(p->supported_pixel_depths) + L"|" + std::to_wstring(p->capabilities) + L"|" +
         std::to_wstring(p->render_thread_safety) + L"|" + std::to_wstring(p->uplift_count) + L"|" +
         (p->GetDescription() != nullptr ? p->GetDescription() : L"");
}

class PlugInCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-ofxcache-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\Generators").c_str(), nullptr);
    const std::wstring source = ExeFolder() + kPlumeExeFolderPlugIns + L"\\";
    for (const wchar_t* module : kModules) {
      ASSERT_TRUE(CopyFileW((source + module).c_str(), (folder_ + L"\\" + module).c_str(), FALSE)) << module;
    }
    cache_ = folder_ + L"\\" + kPlumeCacheName;
  }
  void TearDown() override {
    delete manager_;
    manager_ = nullptr;
    DeleteFileW(cache_.c_str());
    for (const wchar_t* module : kModules) DeleteFileW((folder_ + L"\\" + module).c_str());
    RemoveDirectoryW((folder_ + L"\\Generators").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  // A start: a new manager scanning the folder with the cache; the list as lines.
  std::vector<std::wstring> Start() {
    delete manager_;
    SetEnvironmentVariableW(kPluginCacheTrace, nullptr);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    EXPECT_EQ(hr, S_OK);
    manager_->UseCache(cache_.c_str());
    manager_->BeginScan();
    manager_->ScanFolder(folder_.c_str(), true);
    manager_->EndScan();
    std::vector<std::wstring> lines;
    for (int i = 0; i < manager_->Count(); ++i) lines.push_back(Line(manager_->At(i)));
    return lines;
  }
  std::wstring Trace() {
    wchar_t text[8192] = {};
    GetEnvironmentVariableW(kPluginCacheTrace, text, 8192);
    return text;
  }
  std::wstring folder_, cache_;
  CPlumePlugInManager* manager_ = nullptr;
};

TEST_F(PlugInCacheTest, ASecondStartListsEverythingWithoutLoadingAModule) {
  const std::vector<std::wstring> first = Start();
  ASSERT_EQ(first.size(), 4u);  // invert as filter and general, the wipe, the generator
  int described = 0;  // the invert describes itself in both its contexts
  for (const std::wstring& line : first) described += line.find(L"|Inverts the picture, mixed with the source") != std::wstring::npos;
  EXPECT_EQ(described, 2);
  EXPECT_EQ(manager_->ModuleLoads(), 3);
  EXPECT_TRUE(manager_->CacheWritten());
  const std::vector<uint8_t> written = ReadAll(cache_);
  ASSERT_FALSE(written.empty());

  const std::vector<std::wstring> second = Start();
  EXPECT_EQ(second, first);
  EXPECT_EQ(manager_->ModuleLoads(), 0);
  EXPECT_EQ(Trace().find(L":load"), std::wstring::npos) << Trace();
  EXPECT_FALSE(manager_->CacheWritten());  // nothing was loaded: the file stays as it is
  EXPECT_EQ(ReadAll(cache_), written);
  for (int i = 0; i < manager_->Count(); ++i) EXPECT_TRUE(manager_->At(i)->scan_state & kPlumeScanFromCache);
}

TEST_F(PlugInCacheTest, ACachedDescriptorLoadsOnFirstUseAndRenders) {
  Start();
  Start();
  CPlumePlugIn* invert = nullptr;
  for (int i = 0; i < manager_->Count(); ++i) {
    CPlumePlugIn* p = manager_->At(i);
    if (wcscmp(p->GetIdentifier(), L"net.tavro.test.invert") == 0 && p->context == kPlumeContextFilter) invert = p;
  }
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(invert->FindParameter(L"mix"), nullptr);  // nothing described yet
  HRESULT hr = E_FAIL;
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(invert, &hr, false);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(manager_->ModuleLoads(), 1);
  EXPECT_FALSE(invert->scan_state & kPlumeScanFromCache);
  ASSERT_NE(instance->FindParameter(L"mix"), nullptr);
  instance->frame_rate = 30.0;
  BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32};
  std::vector<unsigned char> in = {10, 20, 30, 40, 0, 255, 128, 7, 1, 2, 3, 4, 5, 6, 7, 8,
                                   9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  std::vector<unsigned char> out(in.size());
  PlumeFrameImage source{&header, in.data(), 16, nullptr, 0};
  PlumeFrameImage output{&header, out.data(), 16, nullptr, 0};
  ASSERT_EQ(PlumeActions_RenderFilter(instance, output, &source, kPlumeFieldModeProgressive, 0, 1), S_OK);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], i % 4 == 3 ? in[i] : 255 - in[i]) << i;
  delete instance;
}

TEST_F(PlugInCacheTest, AChangedModuleIsLoadedAgainAndItsEntryRewritten) {
  const std::vector<std::wstring> first = Start();
  const std::vector<uint8_t> written = ReadAll(cache_);
  // Same size, another time.
  HANDLE file = CreateFileW((folder_ + L"\\wipe.ofx").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME time = {};
  GetFileTime(file, nullptr, nullptr, &time);
  ULARGE_INTEGER moved = {{time.dwLowDateTime, time.dwHighDateTime}};
  moved.QuadPart -= 3600ull * 10000000ull;  // an hour earlier
  time = {moved.LowPart, moved.HighPart};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
  EXPECT_EQ(Start(), first);
  EXPECT_EQ(manager_->ModuleLoads(), 1);
  EXPECT_TRUE(manager_->CacheWritten());
  const std::vector<uint8_t> rewritten = ReadAll(cache_);
  EXPECT_EQ(rewritten.size(), written.size());
  EXPECT_NE(rewritten, written);
  Start();
  EXPECT_EQ(manager_->ModuleLoads(), 0);
}

TEST_F(PlugInCacheTest, AnOtherVersionIsIgnoredAndRewritten) {
  const std::vector<std::wstring> first = Start();
  std::vector<uint8_t> bytes = ReadAll(cache_);
  const std::vector<uint8_t> good = bytes;
  // The version before descriptions were kept, and one of a later program.
  for (const uint32_t version : {1u, kPlumeCacheVersion + 1}) {
    SCOPED_TRACE(version);
    bytes = good;
    memcpy(bytes.data(), &version, 4);
    WriteAll(cache_, bytes);
    EXPECT_EQ(Start(), first);
    EXPECT_EQ(manager_->ModuleLoads(), 3);
    EXPECT_EQ(ReadAll(cache_), good);
  }
}

TEST_F(PlugInCacheTest, EveryTruncationOfARealCacheIsRebuilt) {
  const std::vector<std::wstring> first = Start();
  const std::vector<uint8_t> good = ReadAll(cache_);
  ASSERT_GT(good.size(), 100u);
  // Every length is refused by the reader; a full start at a spread of them
  // (both ends, the header, the middle and a stride) loads and rewrites all.
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    WriteAll(cache_, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
    CPlumePlugInCache cache;
    ASSERT_EQ(cache.Read(cache_.c_str()), S_FALSE);
    ASSERT_TRUE(cache.Modules().empty());
    const bool start = length <= 12 || length % 61 == 0 || length + 5 >= good.size() || length == good.size() / 2;
    if (!start) continue;
    ASSERT_EQ(Start(), first);
    ASSERT_EQ(manager_->ModuleLoads(), 3);
    ASSERT_EQ(ReadAll(cache_), good);
  }
}

TEST_F(PlugInCacheTest, ByteMutationsOfARealCacheAreRebuilt) {
  const std::vector<std::wstring> first = Start();
  const std::vector<uint8_t> good = ReadAll(cache_);
  const unsigned seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 6765, 10946};
  for (unsigned seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % bytes.size();
      bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1 + random() % 255));
    }
    WriteAll(cache_, bytes);
    ASSERT_EQ(Start(), first);
    ASSERT_EQ(manager_->ModuleLoads(), 3);
    ASSERT_EQ(ReadAll(cache_), good);
  }
}

TEST_F(PlugInCacheTest, ParsingRefusesStructuralDamageEvenWithARightChecksum) {
  // A hand-made image: one module whose only record has an empty identifier.
  std::vector<uint8_t> image;
  auto word = [&](uint32_t v) { image.insert(image.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  word(kPlumeCacheVersion);
  word(1);
  word(10);
  word(0);
  word(0);
  word(1);
  const wchar_t path[] = L"C:\\x.ofx";
  word(sizeof(path));
  image.insert(image.end(), reinterpret_cast<const uint8_t*>(path), reinterpret_cast<const uint8_t*>(path) + sizeof(path));
  std::vector<uint8_t> record(kPlumeCacheRecordBytes, 0);
  record[0] = kPlumeContextFilter;
  image.insert(image.end(), record.begin(), record.end());
  word(0);
  word(0);
  word(0);
  word(0);
  uint32_t hash = 2166136261u;
  for (uint8_t b : image) hash = (hash ^ b) * 16777619u;
  word(hash);
  CPlumePlugInCache cache;
  EXPECT_FALSE(cache.Parse(image));
  EXPECT_TRUE(cache.Modules().empty());
}

// Seeded mutations of a real cache, its checksum made right so that the
// structure is what is tested: every image is refused or parses within the
// read limits to modules that write back to an image that parses to the
// same bytes again.
TEST_F(PlugInCacheTest, MutatedCachesAreRefusedOrWriteBackTheSame) {
  Start();
  const std::vector<uint8_t> good = ReadAll(cache_);
  ASSERT_GT(good.size(), 100u);
  CPlumePlugInCache real;
  ASSERT_TRUE(real.Parse(good));
  EXPECT_EQ(CPlumePlugInCache::ImageOf(real.Modules()), good);  // the writer of the parsed form is the program's
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 400;
#endif
  int parsed = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = Restamped(test_mutation::Mutate(good, seed));
    CPlumePlugInCache cache;
    bool ok = false;
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { ok = cache.Parse(bytes); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    if (ok) {
      ++parsed;
      ExpectStableImages(cache);
    } else {
      EXPECT_TRUE(cache.Modules().empty());
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
  EXPECT_GT(parsed, 0);  // some changes (a flag, a version, a text's letter) leave a sound cache
}

// Every size-like word of a real cache set to 0, 1, the bytes that remain
// plus one and 0xFFFFFFFF: the two last are refused, any that parses writes
// back the same, and none reads past the image or takes more than it holds.
TEST_F(PlugInCacheTest, SizeWordsAreHeldAgainstTheBytesThatRemain) {
  Start();
  const std::vector<uint8_t> good = ReadAll(cache_);
  const std::vector<size_t> words = SizeWords(good);
  ASSERT_GT(words.size(), 10u);
  for (size_t at : words) {
    const uint32_t remaining = static_cast<uint32_t>(good.size() - 4 - (at + 4));
    const uint32_t values[] = {0u, 1u, remaining + 1, 0xFFFFFFFFu};
    for (int v = 0; v < 4; ++v) {
      std::vector<uint8_t> bytes = good;
      memcpy(bytes.data() + at, &values[v], 4);
      bytes = Restamped(bytes);
      CPlumePlugInCache cache;
      bool ok = false;
      const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { ok = cache.Parse(bytes); });
      EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "word at " << at << " = " << values[v];
      if (v >= 2) {
        EXPECT_FALSE(ok) << "word at " << at << " = " << values[v];
      }
      if (ok) ExpectStableImages(cache);
    }
  }
}

}  // namespace
