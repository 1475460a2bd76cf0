// Black video: its sizes and durations, the first picture's headers byte for
// byte, reads across pictures and into the end code, the reader's walk of
// it, and its bad inputs. The streams written here are decoded by ffmpeg
// afterwards (check_black_video.sh: every sample Y 16, U and V 128).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "disc/mpeg/blackvideo.h"

namespace {

// Fields not set here stay zero through the empty braces; fields 0 and 2 are the same for every
// stream, so a test varies system and aspect alone.
MPEG_BLACKVIDEO_INFO Info(int32_t system, int32_t aspect) {
  MPEG_BLACKVIDEO_INFO info{};
  info.field[0] = 2, info.field[1] = system, info.field[2] = 3, info.field[3] = aspect;
  return info;
}

// The whole stream as the DVD image builder reads it: 1,024 bytes at a time
// until the end.
std::vector<uint8_t> ReadAll(CQzMpegVideoStreamReader* reader, HRESULT* end) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[1024];
  uint64_t at = 0;
  for (;;) {
    uint32_t delivered = 0;
    *end = reader->Buffer()->Read(chunk, at, sizeof chunk, &delivered);
    // Only a failure code ends the loop, so the buffer has to report its end as one; a success
    // that delivered nothing would repeat the same read for ever.
    if (FAILED(*end)) break;
    bytes.insert(bytes.end(), chunk, chunk + delivered);
    // Advancing by what was delivered, not by the chunk's size, keeps the bytes contiguous when
    // the last read comes back short.
    at += delivered;
  }
  return bytes;
}

// Durations are in 27 MHz ticks: an NTSC picture lasts 900,900 and a PAL one 1,080,000. The byte
// count is frames times the picture's size plus a four-byte end code, so 30 NTSC pictures give 30
// * 7529 + 4 = 225,874.
struct SizeCase {
  int32_t system, aspect;
  int64_t duration;
  size_t bytes;
  int64_t actual;
  uint32_t frames;
  const char* file;
};

// The count is the duration divided by the picture's period, rounded down, plus one. 27,000,000 /
// 900,900 gives 29 whole NTSC pictures, hence 30; PAL divides exactly into 25 and still gets 26; a
// duration of zero gives one picture.
TEST(BlackVideo, LastsOnePictureMoreThanTheWholePicturesInItsDuration) {
  const SizeCase cases[] = {{kBlackVideoNtsc, kBlackVideoNarrow, 0, 7533, 900900, 1, "black_ntsc_0.m2v"},
                            {kBlackVideoNtsc, kBlackVideoWide, 27000000, 225874, 27027000, 30, "black_ntsc_wide.m2v"},
                            {kBlackVideoPal, kBlackVideoNarrow, 27000000, 234602, 28080000, 26, "black_pal.m2v"},
                            {kBlackVideoPal, kBlackVideoWide, 27000000, 234602, 28080000, 26, "black_pal_wide.m2v"}};
  const char* out = std::getenv("TAVRO_BLACKVIDEO_OUT");
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const MPEG_BLACKVIDEO_INFO info = Info(c.system, c.aspect);
    CQzMpegVideoStreamReader* reader = nullptr;
    int64_t actual = 0;
    ASSERT_EQ(Mpeg_CreateBlackVideoReader(&info, c.duration, &reader, &actual), S_OK);
    EXPECT_EQ(actual, c.actual);
    EXPECT_EQ(reader->Width(), 720u);
    EXPECT_EQ(reader->Height(), c.system == kBlackVideoPal ? 576u : 480u);
    HRESULT end = S_OK;
    const std::vector<uint8_t> bytes = ReadAll(reader, &end);
    EXPECT_EQ(end, MPEG_E_END_OF_DATA);
    EXPECT_EQ(bytes.size(), c.bytes);
    // Stops the test before the index below, which would wrap round on an empty vector.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xB7);
    // Every picture an I-picture of two fields, as many as the duration asked.
    uint32_t pictures = 0;
    MpegPictureFound found;
    // ReadAll passed its own positions to the buffer, so this walk still has to find the first
    // picture. Any failure ends it, and the count afterwards shows whether it stopped early.
    while (SUCCEEDED(reader->NextPicture(&found))) {
      ++pictures;
      EXPECT_EQ(found.codingType, 1u);
      EXPECT_EQ(found.fields, 2u);
    }
    EXPECT_EQ(pictures, c.frames);
    if (out && *out) {
      const std::string path = std::string(out) + "\\" + c.file;
      // Binary mode, since text mode on Windows would expand each 0x0A byte and spoil the stream.
      // The directory must already exist.
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr) << path;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    reader->Release();
  }
}

TEST(BlackVideo, TheNtscPicturesHeadersAreTheStoredOnes) {
  const uint8_t expected[59] = {
      0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x0E, 0xA6, 0x23, 0x80, 0x00, 0x00, 0x01, 0xB5, 0x14,
      0x82, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB5, 0x25, 0x04, 0x04, 0x05, 0x0B, 0x42, 0x0F, 0x00,
      0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8, 0x00,
      0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF7, 0x1C, 0x00};
  uint32_t size = 0;
  const uint8_t* a = BlackVideo_Picture(kBlackVideoNtsc, kBlackVideoNarrow, &size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size, 7529u);
  for (int i = 0; i < 59; ++i) EXPECT_EQ(a[i], expected[i]) << "byte " << i;
  // The slices: 249 bytes each, numbered from 1.
  for (uint32_t s = 0; s < 30; ++s) {
    // Slices lie back to back after the 59 header bytes: 59 + 30 * 249 = 7529, the whole picture,
    // with no end code inside it.
    const uint8_t* slice = a + 59 + s * 249;
    EXPECT_EQ(slice[0] | slice[1], 0);
    EXPECT_EQ(slice[2], 1);
    EXPECT_EQ(slice[3], s + 1);
  }
  const uint8_t* d = BlackVideo_Picture(kBlackVideoPal, kBlackVideoWide, &size);
  ASSERT_NE(d, nullptr);
  // The same layout with 36 slices: 59 + 36 * 249 = 9023.
  EXPECT_EQ(size, 9023u);
  EXPECT_EQ(d[7] >> 4, 3) << "16:9";
  EXPECT_EQ(BlackVideo_Picture(3, 1, &size), nullptr);
}

TEST(BlackVideo, ReadsIntoTheEndCodeAndAcrossPictures) {
  // The buffer's ring is large: always on the heap.
  auto owned = std::make_unique<CQzMpegReadStreamBufferBlackVideo>(2, Info(kBlackVideoNtsc, kBlackVideoNarrow));
  CQzMpegReadStreamBufferBlackVideo& buffer = *owned;
  uint8_t out[20000];
  uint32_t delivered = 0;
  // The first picture ends at 7529, so the second starts at 7529 - 7000 = 529 in the output; one
  // read has to join the two.
  ASSERT_EQ(buffer.Read(out, 7000, 2000, &delivered), S_OK);
  EXPECT_EQ(delivered, 2000u);
  EXPECT_EQ(out[529], 0x00);
  EXPECT_EQ(out[531], 0x01);
  EXPECT_EQ(out[532], 0xB3) << "the second picture's sequence header";
  // Two pictures end at 15,058, where the end code starts. Reading from its second byte leaves
  // three, so the request for 100 succeeds with a short count.
  ASSERT_EQ(buffer.Read(out, 2 * 7529 + 1, 100, &delivered), S_OK);
  EXPECT_EQ(delivered, 3u);
  EXPECT_EQ(out[2], 0xB7);
  // The position just past the last byte is already a failure, not an empty success; a request for
  // no bytes at a valid position, below, does succeed.
  EXPECT_EQ(buffer.Read(out, 2 * 7529 + 4, 100, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(buffer.Read(out, 0, 0, &delivered), S_OK);
  EXPECT_EQ(delivered, 0u);
}

TEST(BlackVideo, RefusesABadSystemOrAspect) {
  CQzMpegVideoStreamReader* reader = nullptr;
  int64_t actual = -1;
  MPEG_BLACKVIDEO_INFO info = Info(3, kBlackVideoNarrow);
  EXPECT_EQ(Mpeg_CreateBlackVideoReader(&info, 27000000, &reader, &actual), E_INVALIDARG);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(actual, -1) << "nothing is worked out for a bad system";
  info = Info(kBlackVideoPal, 0);
  // The refusal must also hold when the caller passes no place for the actual duration.
  EXPECT_EQ(Mpeg_CreateBlackVideoReader(&info, 27000000, &reader, nullptr), E_INVALIDARG);
  EXPECT_EQ(reader, nullptr);
  // A constructor has no result to return, so the bad system shows up as the error of a later
  // call.
  auto bad = std::make_unique<CQzMpegReadStreamBufferBlackVideo>(1, Info(0, kBlackVideoNarrow));
  uint32_t percent = 0;
  EXPECT_EQ(bad->Progress(&percent), E_INVALIDARG);
}

}  // namespace
