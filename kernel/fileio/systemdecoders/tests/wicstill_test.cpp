/*
 * Checks decoded still pictures against stored BGRA pixels, and checks how the reader answers bad
 * calls. For each still, the DIB's rows are gathered into a tightly packed buffer and measured
 * against the reference; that buffer then becomes the expected result for a read with a wider
 * pitch. The refusal test drives one reader through a sequence, so its order matters: the bad
 * reads need the successful open before them.
 */
#include "kernel/fileio/systemdecoders/wicstill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace {

using decodertest::Fixture;

struct StillCase {
  const wchar_t* file;
  int width, height;
  bool alpha;
  // Lossless formats give ffmpeg's pixels exactly; JPEG is decoded by another
  // library than ffmpeg's and agrees within this.
  double minPsnr;
};

// With INFINITY as the floor, the comparison passes only for an infinite PSNR, so no finite error
// is tolerated.
const StillCase kStills[] = {
    {L"still.png", 96, 60, false, INFINITY},  {L"still_alpha.png", 97, 61, true, INFINITY},
    {L"still.bmp", 96, 60, false, INFINITY},  {L"still.tiff", 96, 60, false, INFINITY},
    {L"still.gif", 96, 60, false, INFINITY},  {L"still.jpg", 96, 60, false, 40.0},
};

// Narrows one character at a time, which keeps the text intact only for ASCII file names.
std::string Name(const StillCase& c) {
  std::wstring w(c.file);
  return std::string(w.begin(), w.end());
}

class WicStillPeer : public ::testing::TestWithParam<StillCase> {};

TEST_P(WicStillPeer, GivesFfmpegsPixelsAsATopDownDib) {
  REQUIRE_DECODER_FIXTURES();
  const StillCase& c = GetParam();
  const std::vector<uint8_t> ref = decodertest::ReadAll(Fixture(std::wstring(c.file) + L".bgra"));
  // Later loops index by these dimensions, so a mismatch must stop here; 97x61 needs 23668 bytes.
  ASSERT_EQ(ref.size(), size_t(c.width) * c.height * 4) << Name(c);
  QzWicStill still;
  ASSERT_EQ(S_OK, still.Open(Fixture(c.file).c_str())) << Name(c);
  EXPECT_EQ(still.Width(), c.width);
  EXPECT_EQ(still.Height(), c.height);
  EXPECT_EQ(still.HasAlpha(), c.alpha);
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, still.CreateDib(&dib));
  ASSERT_EQ(dib->header.biBitCount, 32);
  ASSERT_LT(dib->header.biHeight, 0);  // top-down
  std::vector<uint8_t> pixels(ref.size());
  for (int y = 0; y < c.height; ++y) memcpy(pixels.data() + y * c.width * 4, QzDib_Pixel(dib, 0, y), c.width * 4);
  QzDib_Destroy(dib);
  const double psnr = decodertest::PsnrBgr(pixels.data(), ref.data(), size_t(c.width) * c.height);
  EXPECT_GE(psnr, c.minPsnr) << Name(c);
  if (c.alpha) {
    for (size_t i = 3; i < ref.size(); i += 4) ASSERT_EQ(pixels[i], ref[i]) << Name(c) << " alpha at " << i / 4;
  }
  // The same pixels through a caller's buffer with a wider pitch.
  const size_t pitch = size_t(c.width) * 4 + 12;
  // A 96-pixel row fills 384 of its 396 bytes, so byte 384 must still hold 0xCD afterwards.
  std::vector<uint8_t> padded(pitch * c.height, 0xCD);
  ASSERT_EQ(S_OK, still.ReadBgra(padded.data(), pitch, padded.size()));
  for (int y = 0; y < c.height; ++y) {
    ASSERT_EQ(0, memcmp(padded.data() + y * pitch, pixels.data() + y * c.width * 4, c.width * 4)) << y;
    ASSERT_EQ(padded[y * pitch + c.width * 4], 0xCD) << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Stills, WicStillPeer, ::testing::ValuesIn(kStills),
                         [](const ::testing::TestParamInfo<StillCase>& info) {
                           std::string n = Name(info.param);
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names: still.png becomes still_png.
                           for (char& ch : n) if (ch == '.') ch = '_';
                           return n;
                         });

TEST(WicStill, RefusesBadCallsAndKeepsNothingAfterAFailure) {
  REQUIRE_DECODER_FIXTURES();
  QzWicStill still;
  EXPECT_EQ(E_INVALIDARG, still.Open(nullptr));
  EXPECT_EQ(E_INVALIDARG, still.Open(L""));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), still.Open(Fixture(L"no such still.png").c_str()));
  ASSERT_EQ(S_OK, still.Open(Fixture(L"still.png").c_str()));
  std::vector<uint8_t> small(16);
  // The pitch is valid, but 96x60 pixels need 23040 bytes and only 16 are offered.
  EXPECT_EQ(E_INVALIDARG, still.ReadBgra(small.data(), 96 * 4, small.size()));
  EXPECT_EQ(E_INVALIDARG, still.ReadBgra(nullptr, 96 * 4, 96 * 4 * 60));
  EXPECT_EQ(E_POINTER, still.CreateDib(nullptr));
  // A failed open leaves the reader closed, not with the previous picture.
  EXPECT_TRUE(FAILED(still.Open(Fixture(L"text.mp4").c_str())));
  EXPECT_FALSE(still.IsOpen());
  // Starts non-null so that the last check proves the failed call cleared it.
  QZDIB* dib = reinterpret_cast<QZDIB*>(1);
  EXPECT_EQ(E_UNEXPECTED, still.CreateDib(&dib));
  EXPECT_EQ(nullptr, dib);
}

}  // namespace
