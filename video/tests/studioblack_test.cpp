// The finished frames a writer takes in 24 bits lie over the engine's studio
// black: a DV event fading out ends at RGB 16 (luma 16 once written as DV),
// a time with nothing on the timeline is RGB 16, and the picture under the
// fade is the DV decode's own at unit gain. 32-bit frames keep transparent
// black where nothing is.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "video/frames/projectframes.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::OutputFormat;
using enginetest::kSecond;

constexpr int kWidth = 720, kHeight = 576;
constexpr double kDvAspect = 1.0926;
constexpr int64_t kFrames = 50;  // two seconds of the fixture's DV at 25 frames a second

double MeanOf(const std::vector<uint8_t>& pixels, int bytesPerPixel, int channel) {
  double sum = 0;
  const size_t count = pixels.size() / size_t(bytesPerPixel);
  for (size_t i = 0; i < count; ++i) sum += pixels[i * bytesPerPixel + size_t(channel)];
  return sum / double(count);
}

BITMAPINFOHEADER Header(int bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = kWidth;
  h.biHeight = kHeight;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RGB;
  return h;
}

std::vector<uint8_t> Render(QZPROJECT* project, int64_t frame, int bits) {
  const BITMAPINFOHEADER header = Header(bits);
  const uint32_t stride = ((uint32_t(bits) * kWidth + 31) / 32) * 4;
  std::vector<uint8_t> pixels(size_t(stride) * kHeight, 0xCD);
  EXPECT_EQ(VideoEngine_RenderProjectFrameAs(project, frame, header, nullptr, pixels.data(), uint32_t(pixels.size())),
            S_OK)
      << "frame " << frame << " in " << bits << " bits";
  return pixels;
}

TEST(StudioBlack, FadesAndGapsEndAtStudioBlack) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(0);
  EngineProject project(manager.get());
  ASSERT_NE(project.get(), nullptr);
  project.SetOutput(OutputFormat{kWidth, kHeight, kDvAspect, 0});
  QZTRACK* track = project.AddTrack(1.0f);
  ASSERT_NE(track, nullptr);
  QZMEDIA* media = project.AddMedia(L"dvA.avi", kWidth, kHeight, kDvAspect, kFrames);
  ASSERT_NE(media, nullptr);
  // One second of DV whose second half fades out (the linear curve), then nothing.
  QZEVENT* event = project.AddEvent(track, media, 0, kSecond, 0);
  ASSERT_NE(event, nullptr);
  event->fade.fadeOut = kSecond / 2;
  project.Finish();

  // Opaque DV passes as the decoder gave it: bright and dark both present.
  const std::vector<uint8_t> picture = Render(project.get(), 5, 24);
  EXPECT_GT(MeanOf(picture, 3, 1), 40.0);
  // The fade's last frame (8% of the picture left) lies just above studio
  // black, not below it; the frames after the event are studio black exactly.
  const double lit = MeanOf(picture, 3, 1) - kQzStudioBlack;
  const std::vector<uint8_t> faded = Render(project.get(), 24, 24);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(MeanOf(faded, 3, c), kQzStudioBlack - 0.5) << "channel " << c;
    EXPECT_LE(MeanOf(faded, 3, c), kQzStudioBlack + 0.2 * lit) << "channel " << c;
  }
  for (int64_t frame : {25, 40}) {
    const std::vector<uint8_t> gap = Render(project.get(), frame, 24);
    for (size_t i = 0; i < gap.size(); ++i) ASSERT_EQ(gap[i], kQzStudioBlack) << "frame " << frame << " byte " << i;
  }
  // With alpha in the format, what nothing covers stays transparent black.
  const std::vector<uint8_t> transparent = Render(project.get(), 40, 32);
  for (size_t i = 0; i < transparent.size(); ++i) ASSERT_EQ(transparent[i], 0) << "byte " << i;
}

}  // namespace
