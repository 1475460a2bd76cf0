// Skin archives: the zip reader against archives Info-ZIP packed (made on the
// host by make_images.sh), images decoded from them, hand-made deflate
// streams, and damaged archives on a table of seeds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ui/images/dibwic.h"
#include "ui/images/dibzip.h"
#include "ui/images/inflate.h"
#include "ui/images/ziparchive.h"

namespace {

std::string FixtureDir() {
  const char* dir = std::getenv("TAVRO_UI_IMAGES");
  return dir ? dir : "";
}
std::string Path(const char* name) { return FixtureDir() + "\\" + name; }
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class SkinArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "TAVRO_UI_IMAGES not set (run through ctest)";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(SUCCEEDED(QzInitWIC()));
    ASSERT_EQ(S_OK, archive_.OpenFile(Wide(Path("skin.zip")).c_str()));
  }
  void TearDown() override {
    if (FixtureDir().empty()) return;
    QzDeInitWIC();
    CoUninitialize();
  }
  CQzZipArchive archive_;
};

TEST_F(SkinArchive, EveryEntryExtractsToTheBytesInfoZipPacked) {
  const struct {
    const char* entry;
    const char* file;
    uint16_t method;
  } kCases[] = {
      {"pic.bmp", "pic.bmp", 8},           {"pic.bmp.bgra", "pic.bmp.bgra", 8},
      {"alpha.png.bgra", "alpha.png.bgra", 8}, {"pic.gif.bgra", "pic.gif.bgra", 8},
      {"images/Pic.bmp", "pic.bmp", 8},    {"tiny.txt", "tiny.txt", 8},
      {"rgb.png", "rgb.png", 0},           {"empty.png", "empty.png", 0},
  };
  EXPECT_EQ(std::size(kCases), archive_.Entries().size());
  for (const auto& c : kCases) {
    const std::wstring name = Wide(c.entry);
    const CQzZipArchive::Entry* entry = archive_.Find(name.c_str());
    ASSERT_NE(nullptr, entry) << c.entry;
    EXPECT_EQ(c.method, entry->method) << c.entry;
    std::vector<uint8_t> data;
    ASSERT_EQ(S_OK, archive_.Extract(name.c_str(), &data)) << c.entry;
    EXPECT_EQ(ReadAll(Path(c.file)), data) << c.entry;
  }
  std::vector<uint8_t> data;
  EXPECT_EQ(QZZIP_E_NOENTRY, archive_.Extract(L"no-such.bmp", &data));
  EXPECT_EQ(nullptr, archive_.Find(L"pic"));
}

TEST_F(SkinArchive, ImagesDecodeFromTheArchiveAsFromTheirFiles) {
  CQzPtr<CQzDib> fromFile;
  ASSERT_EQ(S_OK, QzLoadDibFromDisk(Wide(Path("pic.bmp")).c_str(), &fromFile));
  // Names are found without regard to case and with either slash.
  for (const wchar_t* name : {L"pic.bmp", L"IMAGES\\pic.BMP", L"rgb.png"}) {
    CQzPtr<CQzDib> image;
    ASSERT_EQ(S_OK, QzDib_LoadFromZip(&archive_, &image, name)) << name;
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(fromFile->Width(), image->Width()) << name;
    EXPECT_EQ(fromFile->Height(), image->Height()) << name;
    if (image->GetPixelType() == fromFile->GetPixelType())
      EXPECT_EQ(0, memcmp(fromFile->GetBits(), image->GetBits(), static_cast<size_t>(image->Stride()) * image->Height()))
          << name;
  }
}

TEST_F(SkinArchive, RefusedEntriesLeaveTheImageAsItWas) {
  CQzPtr<CQzDib> image;
  ASSERT_EQ(S_OK, QzDib_LoadFromZip(&archive_, &image, L"pic.bmp"));
  const CQzDib* before = image.Get();
  const struct {
    const wchar_t* name;
    HRESULT expected;
  } kCases[] = {
      {L"empty.png", QZDIB_E_EMPTYENTRY},
      {L"missing.png", QZZIP_E_NOENTRY},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, QzDib_LoadFromZip(&archive_, &image, c.name)) << c.name;
    EXPECT_EQ(before, image.Get()) << c.name;
  }
  EXPECT_EQ(E_POINTER, QzDib_LoadFromZip(&archive_, nullptr, L"pic.bmp"));
  EXPECT_TRUE(FAILED(QzDib_LoadFromZip(&archive_, &image, L"tiny.txt")));
  EXPECT_EQ(before, image.Get());
}

// Byte damage anywhere in the archive, a table of seeds: opening and every
// extraction answer an HRESULT, and an extraction that succeeds under an
// undamaged name and CRC gives the original bytes.
TEST_F(SkinArchive, DamagedArchivesGiveHresultsOnEverySeed) {
  const std::vector<uint8_t> original = ReadAll(Path("skin.zip"));
  ASSERT_FALSE(original.empty());
  std::vector<std::vector<uint8_t>> contents;
  for (const CQzZipArchive::Entry& entry : archive_.Entries()) {
    contents.emplace_back();
    ASSERT_EQ(S_OK, archive_.ExtractEntry(entry, &contents.back()));
  }
  const uint32_t kSeeds[] = {1, 7, 42, 1234, 99991, 31337};
  constexpr int kRounds = 40;
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<uint8_t> bytes = original;
      const int hits = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < hits; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
      if (round % 5 == 4) bytes.resize(random() % bytes.size());
      CQzZipArchive damaged;
      const HRESULT opened = damaged.OpenMemory(bytes.data(), bytes.size());
      if (FAILED(opened)) {
        EXPECT_TRUE(damaged.Entries().empty()) << "seed " << seed << " round " << round;
        continue;
      }
      for (const CQzZipArchive::Entry& entry : damaged.Entries()) {
        std::vector<uint8_t> data;
        const HRESULT hr = damaged.ExtractEntry(entry, &data);
        if (FAILED(hr)) {
          EXPECT_TRUE(data.empty()) << "seed " << seed << " round " << round;
          continue;
        }
        EXPECT_EQ(entry.uncompressedSize, data.size()) << "seed " << seed << " round " << round;
        const CQzZipArchive::Entry* same = archive_.Find(entry.name.c_str());
        if (same && same->crc == entry.crc)
          EXPECT_EQ(contents[static_cast<size_t>(same - archive_.Entries().data())], data)
              << "seed " << seed << " round " << round << " entry " << std::string(entry.name.begin(), entry.name.end());
      }
    }
  }
}

TEST(ZipArchive, ArchivesWithoutADirectoryAreRefused) {
  const std::vector<uint8_t> kNotArchives[] = {
      {},
      {'P', 'K', 5, 6},
      std::vector<uint8_t>(200, 0),
      // An end record pointing its directory past itself.
      {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 46, 0, 0, 0, 10, 0, 0, 0, 0, 0},
  };
  for (size_t i = 0; i < std::size(kNotArchives); ++i) {
    CQzZipArchive archive;
    EXPECT_EQ(QZZIP_E_CORRUPT, archive.OpenMemory(kNotArchives[i].data(), kNotArchives[i].size())) << "case " << i;
  }
  // An empty archive is just an end record.
  const uint8_t kEmpty[22] = {'P', 'K', 5, 6};
  CQzZipArchive archive;
  EXPECT_EQ(S_OK, archive.OpenMemory(kEmpty, sizeof(kEmpty)));
  EXPECT_TRUE(archive.Entries().empty());
  EXPECT_TRUE(FAILED(archive.OpenFile(L"Z:\\no\\such\\skin.zip")));
  EXPECT_TRUE(archive.Entries().empty());
}

TEST(Inflate, HandMadeStreams) {
  const struct {
    const char* what;
    std::vector<uint8_t> stream;
    const char* text;  // null: damaged
  } kCases[] = {
      {"stored block", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, "abc"},
      {"fixed block", {0x4B, 0x04, 0x00}, "a"},
      {"fixed block with a match", {0x4B, 0x4C, 0x04, 0x02, 0x00}, "aaaaa"},
      {"stored length without its complement", {0x01, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, nullptr},
      {"reserved block type", {0x07, 0x00}, nullptr},
      {"match before the start", {0x03, 0x02, 0x00}, nullptr},
      {"no last block", {0x00, 0x00, 0x00, 0xFF, 0xFF}, nullptr},
      {"empty input", {}, nullptr},
  };
  for (const auto& c : kCases) {
    const size_t size = c.text ? strlen(c.text) : 8;
    std::vector<uint8_t> out(size);
    const HRESULT hr = QzInflate(c.stream.data(), c.stream.size(), out.data(), out.size());
    if (c.text) {
      ASSERT_EQ(S_OK, hr) << c.what;
      EXPECT_EQ(std::string(c.text), std::string(out.begin(), out.end())) << c.what;
      // One byte more room than the stream fills, or one less, is damage too.
      std::vector<uint8_t> longer(size + 1), shorter(size - 1);
      EXPECT_EQ(QZINFLATE_E_CORRUPT, QzInflate(c.stream.data(), c.stream.size(), longer.data(), longer.size())) << c.what;
      EXPECT_EQ(QZINFLATE_E_CORRUPT, QzInflate(c.stream.data(), c.stream.size(), shorter.data(), shorter.size()))
          << c.what;
    } else {
      EXPECT_EQ(QZINFLATE_E_CORRUPT, hr) << c.what;
    }
  }
  EXPECT_EQ(0xCBF43926u, QzCrc32(0, reinterpret_cast<const uint8_t*>("123456789"), 9));
}

}  // namespace
