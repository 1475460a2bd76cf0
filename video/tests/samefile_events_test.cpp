// Two events of one H.264 file at a cut and at a cross-fade, their frames
// asked one after another as playback asks them: the decoder seeks at most
// once where an event starts and never while the events play on, and every
// finished frame equals, byte for byte, the frame of the same project whose
// second event plays a copy of the file (a decoder of its own for certain).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;

constexpr int64_t kMediaFrames = 50;
constexpr int64_t kFrames = 50;
// 50 frames, a key frame every 25; small, as where the decoder seeks does not
// depend on the picture's size (coded, as HD is, a few rows taller than shown).
const wchar_t kFile[] = L"hA_small.mp4";
constexpr int kWidth = 480, kHeight = 270;

struct EventPlace {
  int64_t start, length, offset;  // 100-ns units
};
struct SameFileCase {
  const char* name;
  EventPlace first, second;
};

// The second event replays the file from its start: at the cut the first
// event's decoder stands 25 frames further on.
const SameFileCase kCases[] = {
    {"cut", {0, kSecond, 0}, {kSecond, kSecond, 0}},
    {"cross-fade", {0, 12 * kSecond / 10, 0}, {8 * kSecond / 10, 12 * kSecond / 10, 0}},
    {"cut back to 0.3 s of the file", {0, kSecond, 0}, {kSecond, kSecond, 3 * kSecond / 10}},
};

int64_t FrameAt(int64_t time) { return time * 25 / kSecond; }

// The project's frames 0..kFrames-1 one after another (BGRA rows), and the
// seeks the decoder made for each.
void RenderAll(const SameFileCase& c, bool copyForSecond, std::vector<std::vector<uint8_t>>* frames,
               std::vector<int64_t>* seeks) {
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(0);
  EngineProject project(manager.get());
  project.SetOutput(enginetest::OutputFormat{kWidth, kHeight, 1.0, 0});
  g_appPrefs.autoCrossfade = 1;
  QZMEDIA* media = project.AddMedia(kFile, kWidth, kHeight, 1.0, kMediaFrames);
  ASSERT_NE(media, nullptr);
  QZMEDIA* second = media;
  if (copyForSecond) {
    const std::wstring copy = std::wstring(L"copy_") + kFile;
    ASSERT_TRUE(CopyFileW(frametest::Fixture(kFile).c_str(), frametest::Fixture(copy).c_str(), FALSE));
    second = project.AddMedia(copy, kWidth, kHeight, 1.0, kMediaFrames);
    ASSERT_NE(second, nullptr);
  }
  QZTRACK* track = project.AddTrack(1.0f);
  project.AddEvent(track, media, c.first.start, c.first.length, c.first.offset);
  project.AddEvent(track, second, c.second.start, c.second.length, c.second.offset);
  project.Finish();
  VideoFrameContextRef context{project.get(), 0};
  frames->clear();
  seeks->clear();
  for (int64_t n = 0; n < kFrames; ++n) {
    const int64_t before = QzMfVideoCursor_SeekCount();
    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    const HRESULT hr = VideoFrame_Get(n, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                      nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
    ASSERT_EQ(hr, S_OK) << c.name << " frame " << n;
    ASSERT_NE(buffer, nullptr);
    seeks->push_back(QzMfVideoCursor_SeekCount() - before);
    const BYTE* data = buffer->GetData(0);
    const size_t row = size_t(header.biWidth) * 4, stride = size_t(buffer->GetStride(0));
    std::vector<uint8_t> pixels(row * size_t(std::abs(header.biHeight)));
    for (int y = 0; y < std::abs(header.biHeight); ++y) std::memcpy(&pixels[y * row], data + y * stride, row);
    frames->push_back(std::move(pixels));
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
}

TEST(SameFileEvents, TheDecoderSeeksOnlyWhereAnEventStartsAndTheFramesAreThoseOfTwoFiles) {
  if (frametest::FixtureFolder().empty()) GTEST_SKIP() << "TAVRO_FRAME_FIXTURES is not set (ctest sets it)";
  for (const SameFileCase& c : kCases) {
    std::vector<std::vector<uint8_t>> ours, twoFiles;
    std::vector<int64_t> seeks, twoFileSeeks;
    RenderAll(c, false, &ours, &seeks);
    RenderAll(c, true, &twoFiles, &twoFileSeeks);
    if (HasFatalFailure()) return;
    const int64_t starts[] = {FrameAt(c.first.start), FrameAt(c.second.start)};
    for (int64_t n = 0; n < kFrames; ++n) {
      const int64_t allowed = (n == starts[0]) + (n == starts[1]);
      EXPECT_LE(seeks[size_t(n)], allowed) << c.name << ": frame " << n << " seeks while the events play on";
      ASSERT_EQ(ours[size_t(n)], twoFiles[size_t(n)]) << c.name << ": frame " << n << " differs from two files'";
    }
  }
}

}  // namespace
