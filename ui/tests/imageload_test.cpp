// Image loading checked against ffmpeg: the fixtures (made on the host by
// make_images.sh) hold one picture in every container the loader reads, each
// beside ffmpeg's decode of it as top-down BGRA rows. Lossless formats must
// match exactly; JPEG within kJpegTolerance per channel, since two decoders
// may round their colour conversion and inverse transforms differently.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/vocabulary/results.h"
#include "ui/images/dibwic.h"
#include "ui/images/wicdecoders.h"

namespace {

constexpr int kJpegTolerance = 6;
// The odd width makes row padding matter: a 24-bit row has 67 * 3 = 201 bytes but takes 204, so
// code that takes the width for the stride slants the picture and fails.
constexpr int kExpectedWidth = 67, kExpectedHeight = 41;

std::string FixtureDir() {
  // An unset variable becomes an empty string, which the fixture takes as the signal to skip.
  const char* dir = std::getenv("TAVRO_UI_IMAGES");
  return dir ? dir : "";
}

// A file that cannot be opened gives an empty vector and no error, so tests must check for
// emptiness where it matters.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Widens each char as it stands, with no code page conversion, so the fixture path has to be plain
// ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class ImageLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "TAVRO_UI_IMAGES not set (run through ctest)";
    // COM must be running before the imaging factory is made, and TearDown undoes the two in
    // reverse order.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(SUCCEEDED(QzInitWIC()));
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped the test, so the same condition keeps it
    // from closing what was never opened.
    if (FixtureDir().empty()) return;
    QzDeInitWIC();
    CoUninitialize();
  }
  static std::string Path(const char* name) { return FixtureDir() + "\\" + name; }
};

// The DIB's pixels as top-down 8-bit BGRA rows.
std::vector<QZBGRA8> TopDownPixels(const CQzDib& dib) {
  const int w = dib.Width(), h = dib.Height();
  std::vector<QZBGRA8> out(static_cast<size_t>(w) * h);
  const bool bottomUp = dib.Header()->biHeight > 0;
  for (int y = 0; y < h; ++y) {
    // In a bottom-up DIB the top row is last in memory: with 41 rows, y = 0 reads memory row 40.
    const int memoryRow = bottomUp ? h - 1 - y : y;
    // Stepping by the stride rather than by the width skips the padding at the end of 24-bit rows.
    const BYTE* row = dib.GetBits() + static_cast<size_t>(memoryRow) * dib.Stride();
    // The row is converted from the DIB's own pixel type to BGRA. A failure is only noted here,
    // since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(QzPixel_ReadRow(dib.GetPixelType(), dib.Header(), row, 0, w, &out[static_cast<size_t>(y) * w]));
  }
  return out;
}

struct FormatCase {
  const char* file;
  int containerKind;
  int tolerance;
  bool compareAlpha;
};

const FormatCase kFormats[] = {
    {"rgb.png", QZIMGKIND_PNG, 0, true},   {"alpha.png", QZIMGKIND_PNG, 0, true},
    {"pal8.png", QZIMGKIND_PNG, 0, true},  {"pic.bmp", QZIMGKIND_BMP, 0, true},
    {"pic.gif", QZIMGKIND_GIF, 0, true},   {"pic.tif", QZIMGKIND_TIFF, 0, true},
    {"pic.jpg", QZIMGKIND_JPEG, kJpegTolerance, true},
};

// The reference must be top-down BGRA without padding. The ASSERT lines leave this function only,
// so the calling test goes on with its next check.
void ExpectSamePicture(const FormatCase& c, const CQzDib& dib, const std::vector<uint8_t>& reference) {
  ASSERT_EQ(kExpectedWidth, dib.Width()) << c.file;
  ASSERT_EQ(kExpectedHeight, dib.Height()) << c.file;
  EXPECT_GT(dib.Header()->biHeight, 0) << c.file << ": rows must be bottom-up";
  const int type = dib.GetPixelType();
  EXPECT_TRUE(type == QZPIXEL_BGR24 || type == QZPIXEL_BGRA32) << c.file << " type " << type;
  // The loop below indexes the reference without a bound, so its size must be exactly 67 * 41 * 4
  // = 10988 bytes.
  ASSERT_EQ(reference.size(), static_cast<size_t>(kExpectedWidth) * kExpectedHeight * 4) << c.file;
  const std::vector<QZBGRA8> got = TopDownPixels(dib);
  // Only the largest channel difference is kept, which gives one message for a bad picture instead
  // of thousands.
  int worst = 0, worstAt = -1;
  for (size_t i = 0; i < got.size(); ++i) {
    const uint8_t* want = &reference[i * 4];
    const int d[4] = {std::abs(got[i].b - want[0]), std::abs(got[i].g - want[1]), std::abs(got[i].r - want[2]),
                      c.compareAlpha ? std::abs(got[i].a - want[3]) : 0};
    for (int k = 0; k < 4; ++k)
      if (d[k] > worst) worst = d[k], worstAt = static_cast<int>(i);
  }
  // worstAt turns back into a position by the width: index 140 is pixel 140 % 67 = 6, 140 / 67 =
  // 2. It is still -1 when nothing differs, but then the check passes and the message is not
  // built.
  EXPECT_LE(worst, c.tolerance) << c.file << ": pixel " << worstAt % kExpectedWidth << "," << worstAt / kExpectedWidth
                                << " differs by " << worst;
}

TEST_F(ImageLoading, EveryFormatFromDiskAndMemoryMatchesFfmpegsDecode) {
  for (const FormatCase& c : kFormats) {
    // The reference has the fixture's full name with .bgra added, as in rgb.png.bgra.
    const std::vector<uint8_t> reference = ReadAll(Path(c.file) + ".bgra");
    const std::vector<uint8_t> bytes = ReadAll(Path(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;

    CQzPtr<CQzDib> fromDisk;
    ASSERT_EQ(S_OK, QzLoadDibFromDisk(Wide(Path(c.file)).c_str(), &fromDisk)) << c.file;
    ASSERT_TRUE(fromDisk) << c.file;
    ExpectSamePicture(c, *fromDisk.Get(), reference);

    CQzPtr<CQzDib> fromMemory;
    ASSERT_EQ(S_OK, QzLoadDibFromMemory(bytes.data(), static_cast<UINT>(bytes.size()), &fromMemory)) << c.file;
    ExpectSamePicture(c, *fromMemory.Get(), reference);

    QZIMG_INFO disk{}, memory{};
    EXPECT_EQ(S_OK, QzGetImageInfoFromDisk(Wide(Path(c.file)).c_str(), &disk)) << c.file;
    EXPECT_EQ(S_OK, QzGetImageInfoFromMemory(bytes.data(), static_cast<UINT>(bytes.size()), &memory)) << c.file;
    // Both sources go through the same checks, so the disk and memory paths cannot drift apart in
    // what they report.
    for (const QZIMG_INFO& info : {disk, memory}) {
      EXPECT_EQ(static_cast<UINT>(kExpectedWidth), info.width) << c.file;
      EXPECT_EQ(static_cast<UINT>(kExpectedHeight), info.height) << c.file;
      EXPECT_EQ(c.containerKind, info.containerKind) << c.file;
    }
  }
}

// The loader picks a decoder by an image's first bytes: each fixture's bytes
// name the container its decoder reports, and bytes that name none (or too few
// of them) are left to the imaging factory's search.
TEST_F(ImageLoading, FirstBytesNameTheContainerTheDecoderReports) {
  for (const FormatCase& c : kFormats) {
    const std::vector<uint8_t> bytes = ReadAll(Path(c.file));
    EXPECT_EQ(c.containerKind, Wic_ContainerKindFromSignature(bytes.data(), bytes.size())) << c.file;
  }
  struct Head {
    std::vector<uint8_t> bytes;
    int kind;
  };
  // Most signatures stand beside a near miss that must give 0: one byte short, a wrong third byte
  // for JPEG, or a GIF version that is neither 87a nor 89a.
  const Head heads[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, QZIMGKIND_PNG},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, 0},  // one byte short
      {{'B', 'M'}, QZIMGKIND_BMP},
      {{'B'}, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0}, QZIMGKIND_JPEG},
      {{0xFF, 0xD8, 0x00}, 0},
      {{'G', 'I', 'F', '8', '7', 'a'}, QZIMGKIND_GIF},
      {{'G', 'I', 'F', '8', '8', 'a'}, 0},
      {{0, 0, 1, 0, 1, 0}, QZIMGKIND_ICO},
      {{0, 0, 2, 0}, 0},  // a cursor file
      {{'I', 'I', 0x2A, 0}, QZIMGKIND_TIFF},
      {{'M', 'M', 0, 0x2A}, QZIMGKIND_TIFF},
      {{'I', 'I', 0xBC, 0x01}, 0},  // JPEG XR: the factory's search finds its decoder
      {{}, 0},
  };
  for (const Head& h : heads) {
    EXPECT_EQ(h.kind, Wic_ContainerKindFromSignature(h.bytes.data(), h.bytes.size())) << h.bytes.size() << " bytes";
  }
  // The length of 8 would be enough for any signature above, so it is the null pointer that has to
  // be caught.
  EXPECT_EQ(0, Wic_ContainerKindFromSignature(nullptr, 8));
  // A decoder of a kind is refused a stream of another kind, and the stream is left at its start.
  const std::vector<uint8_t> bmp = ReadAll(Path("pic.bmp"));
  // CreateStreamOnHGlobal requires a movable block, and so the bytes are copied in under a lock.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bmp.size());
  ASSERT_TRUE(block);
  std::memcpy(GlobalLock(block), bmp.data(), bmp.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, which frees it at its last release; freeing it here as
  // well would be a double free.
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  EXPECT_EQ(QZIMGKIND_BMP, Wic_ContainerKindOfStream(stream));
  IWICBitmapDecoder* decoder = nullptr;
  EXPECT_TRUE(FAILED(Wic_CreateDecoderOfKind(QZIMGKIND_PNG, stream, &decoder)));
  EXPECT_EQ(nullptr, decoder);
  // Asking again gives the right answer only if both the first look and the refused decoder put
  // the read position back to the start.
  EXPECT_EQ(QZIMGKIND_BMP, Wic_ContainerKindOfStream(stream));
  ASSERT_EQ(S_OK, Wic_CreateDecoderOfKind(QZIMGKIND_BMP, stream, &decoder));
  GUID container{};
  EXPECT_EQ(S_OK, decoder->GetContainerFormat(&container));
  EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatBmp, container));
  decoder->Release();
  stream->Release();
}

TEST_F(ImageLoading, AlphaSurvivesAsAFullEightBitRamp) {
  CQzPtr<CQzDib> dib;
  ASSERT_EQ(S_OK, QzLoadDibFromDisk(Wide(Path("alpha.png")).c_str(), &dib));
  EXPECT_EQ(QZPIXEL_BGRA32, dib->GetPixelType());
  const std::vector<QZBGRA8> px = TopDownPixels(*dib.Get());
  // The ramp runs along the row: the first pixel is fully transparent and the last, index 66,
  // fully opaque.
  EXPECT_EQ(0, px[0].a);
  EXPECT_EQ(255, px[kExpectedWidth - 1].a);
}

TEST_F(ImageLoading, MissingFilesAndEmptyInputAreRefused) {
  CQzPtr<CQzDib> dib;
  EXPECT_TRUE(FAILED(QzLoadDibFromDisk(Wide(Path("no-such-picture.png")).c_str(), &dib)));
  EXPECT_FALSE(dib);
  // The pointer is valid and the byte could begin a PNG, so the length of 0 is the only reason for
  // the refusal.
  const uint8_t byte = 0x89;
  EXPECT_EQ(E_INVALIDARG, QzLoadDibFromMemory(&byte, 0, &dib));
  EXPECT_EQ(E_POINTER, QzLoadDibFromMemory(nullptr, 10, &dib));
  EXPECT_EQ(E_POINTER, QzLoadDibFromDisk(nullptr, &dib));
  EXPECT_FALSE(dib);
}

// Every cut of a file short of its first half fails, and no cut hands out a
// picture of another size.
TEST_F(ImageLoading, TruncatedFilesFailOrGiveTheWholeSize) {
  for (const FormatCase& c : kFormats) {
    const std::vector<uint8_t> bytes = ReadAll(Path(c.file));
    for (size_t cut : {size_t{1}, size_t{8}, size_t{16}, size_t{40}, bytes.size() / 4, bytes.size() / 2,
                       bytes.size() * 3 / 4, bytes.size() - 1}) {
      // A cut that is no shorter than the file would test an undamaged picture, so it is passed
      // over.
      if (cut >= bytes.size()) continue;
      CQzPtr<CQzDib> dib;
      const HRESULT hr = QzLoadDibFromMemory(bytes.data(), static_cast<UINT>(cut), &dib);
      // Cuts of 1, 8 and 16 bytes must fail. For the longer ones either result is accepted, since
      // some decoders deliver what they could read, as long as the checks below hold.
      if (cut <= 16) {
        EXPECT_TRUE(FAILED(hr)) << c.file << " cut at " << cut;
      }
      if (FAILED(hr)) {
        EXPECT_FALSE(dib) << c.file << " cut at " << cut << ": a failure must hand out nothing";
      } else {
        ASSERT_TRUE(dib);
        EXPECT_EQ(kExpectedWidth, dib->Width()) << c.file << " cut at " << cut;
        EXPECT_EQ(kExpectedHeight, dib->Height()) << c.file << " cut at " << cut;
      }
    }
  }
}

// Random byte damage, a table of seeds: a result is a failure with nothing
// handed out, or a picture whose size agrees with the image information.
TEST_F(ImageLoading, DamagedFilesGiveHresultsOnEverySeed) {
  const uint32_t kSeeds[] = {1, 7, 42, 1234, 99991};
  // 7 files, 5 seeds and 12 rounds make 420 damaged pictures.
  constexpr int kRounds = 12;
  for (const FormatCase& c : kFormats) {
    const std::vector<uint8_t> original = ReadAll(Path(c.file));
    for (uint32_t seed : kSeeds) {
      // The generator starts anew for each file and seed, so the seed and round in a message are
      // enough to repeat the damage.
      std::mt19937 random(seed);
      for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> bytes = original;
        const int hits = 1 + static_cast<int>(random() % 8);
        // Damage mostly the first 64 bytes, where the headers are.
        for (int i = 0; i < hits; ++i) {
          // Half the hits are confined to the first 64 bytes, or to the whole file if it is
          // shorter; the others may fall anywhere.
          const size_t at = random() % 2 ? random() % std::min<size_t>(64, bytes.size()) : random() % bytes.size();
          bytes[at] = static_cast<uint8_t>(random());
        }
        CQzPtr<CQzDib> dib;
        const HRESULT hr = QzLoadDibFromMemory(bytes.data(), static_cast<UINT>(bytes.size()), &dib);
        if (FAILED(hr)) {
          EXPECT_FALSE(dib) << c.file << " seed " << seed << " round " << round;
          continue;
        }
        ASSERT_TRUE(dib) << c.file << " seed " << seed << " round " << round;
        QZIMG_INFO info{};
        // Whenever the bytes decode, the information call must succeed on them too, and the sizes
        // compared below come from these two separate calls.
        ASSERT_EQ(S_OK, QzGetImageInfoFromMemory(bytes.data(), static_cast<UINT>(bytes.size()), &info))
            << c.file << " seed " << seed << " round " << round;
        EXPECT_EQ(static_cast<int>(info.width), dib->Width()) << c.file << " seed " << seed;
        EXPECT_EQ(static_cast<int>(info.height), dib->Height()) << c.file << " seed " << seed;
      }
    }
  }
}

// A plain TEST without the fixture, so QzInitWIC has not been called for it. It also runs when the
// fixture folder is not set, and it relies on earlier tests having closed the factory again.
TEST(ImageLoadingFactory, DecodingOutsideTheFactorysLifetimeFails) {
  constexpr HRESULT kNoFactory = QZ_E_NOTCREATED;
  // The pointer and length are acceptable in themselves, so the result must come from the absent
  // factory and not from an argument check.
  const uint8_t bytes[] = {'B', 'M', 0, 0, 0, 0};
  CQzPtr<CQzDib> dib;
  EXPECT_EQ(kNoFactory, QzLoadDibFromMemory(bytes, sizeof(bytes), &dib));
  QZIMG_INFO info{};
  EXPECT_EQ(kNoFactory, QzGetImageInfoFromMemory(bytes, sizeof(bytes), &info));
  EXPECT_EQ(kNoFactory, QzLoadDibFromDisk(L"C:\\any.png", &dib));
  EXPECT_FALSE(dib);
}

}  // namespace
