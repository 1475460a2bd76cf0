// Finished frames of projects made here from real DV and H.264 media and a
// still, asked for through VideoFrame_Get, against the same composition
// built by ffmpeg's filter graph from the same media (the fixture script
// makes both the media and ffmpeg's frames at a seeded set of frames).
// Each case is a row: the tracks front first with their media, opacity and
// fade, the output format, and the least PSNR allowed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using enginetest::OutputFormat;

constexpr int64_t kMediaFrames = 50;
constexpr double kDvAspect = 1.0926;
constexpr double kMinPsnr = 40.0;
constexpr int32_t kPreviewQuality = 4;  // best: the preview's size alone makes it smaller
constexpr QZCOLOR4 kRed{{0.0f, 0.0f, 1.0f, 1.0f}};
constexpr QZCOLOR4 kBlue{{1.0f, 0.0f, 0.0f, 1.0f}};

struct MediaFile {
  const wchar_t* name;
  int32_t width, height;
  double aspect;
};
constexpr MediaFile kDvA{L"dvA.avi", 720, 576, kDvAspect};
constexpr MediaFile kDvB{L"dvB.avi", 720, 576, kDvAspect};
constexpr MediaFile kDvALower{L"dvA_lower.avi", 720, 576, kDvAspect};
constexpr MediaFile kDvBLower{L"dvB_lower.avi", 720, 576, kDvAspect};
constexpr MediaFile kStill{L"still.png", 720, 576, kDvAspect};
constexpr MediaFile kHd[4] = {{L"hA.mp4", 1920, 1080, 1.0},
                              {L"hB.mp4", 1920, 1080, 1.0},
                              {L"hC.mp4", 1920, 1080, 1.0},
                              {L"hD.mp4", 1920, 1080, 1.0}};

struct Layer {
  const MediaFile* media;
  float level;
  float fade;  // to red
  const MediaFile* crossfadeTo;  // a second event from 0.8 s overlapping the first by 0.4 s
};

struct CompositeCase {
  const char* name;  // the fixture's CASE.frames and CASE.bgra
  OutputFormat output;
  std::vector<Layer> layers;  // front first
  float outputFade;           // to blue
  int threads;
  int previewDivisor = 1;     // the preview at this fraction of the output's size
};

const OutputFormat kPal{720, 576, kDvAspect, 0};
const OutputFormat kPalInterlaced{720, 576, kDvAspect, 1};
const OutputFormat kPalLowerFirst{720, 576, kDvAspect, 2};
const OutputFormat kHdProgressive{1920, 1080, 1.0, 0};
const OutputFormat kHdInterlaced{1920, 1080, 1.0, 1};

const CompositeCase kCases[] = {
    {"dv2_half", kPal, {{&kDvB, 0.5f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 0},
    {"dv2_none", kPal, {{&kDvB, 0.0f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 1},
    {"dv2_full", kPalInterlaced, {{&kDvB, 1.0f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 0},
    {"dv2_half_int", kPalInterlaced, {{&kDvB, 0.5f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 4},
    {"dv_xfade", kPal, {{&kDvA, 1.0f, 0, &kDvB}}, 0, 0},
    // Lower-field-first sources in a lower-field-first output, as a PAL
    // project of camera DV is.
    {"dv2_half_lower", kPalLowerFirst, {{&kDvBLower, 0.5f, 0, nullptr}, {&kDvALower, 1.0f, 0, nullptr}}, 0, 4},
    {"dv_xfade_lower", kPalLowerFirst, {{&kDvALower, 1.0f, 0, &kDvBLower}}, 0, 0},
    {"dv_fade_track", kPal, {{&kDvA, 1.0f, 0.4f, nullptr}}, 0, 0},
    {"dv_fade_output", kPalInterlaced, {{&kDvA, 1.0f, 0, nullptr}}, 0.25f, 2},
    {"still_dv", kPal, {{&kStill, 0.5f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 0},
    {"hd4",
     kHdProgressive,
     {{&kHd[3], 0.25f, 0, nullptr}, {&kHd[2], 0.5f, 0, nullptr}, {&kHd[1], 0.5f, 0, nullptr}, {&kHd[0], 1.0f, 0, nullptr}},
     0,
     4},
    {"hd2_int", kHdInterlaced, {{&kHd[1], 0.5f, 0, nullptr}, {&kHd[0], 1.0f, 0, nullptr}}, 0, 0},
    // The preview at half and quarter size, composited at that size (at
    // quarter size a source is averaged down before it is fitted: a bilinear
    // fit alone of a detailed DV picture measured 34.5 to 39 dB).
    {"dv2_half_p2", kPalInterlaced, {{&kDvB, 0.5f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 2, 2},
    {"dv_xfade_p4", kPalInterlaced, {{&kDvA, 1.0f, 0, &kDvB}}, 0, 0, 4},
    {"hd4_p4",
     kHdProgressive,
     {{&kHd[3], 0.25f, 0, nullptr}, {&kHd[2], 0.5f, 0, nullptr}, {&kHd[1], 0.5f, 0, nullptr}, {&kHd[0], 1.0f, 0, nullptr}},
     0,
     4,
     4},
    {"dv_xfade_p2", kPal, {{&kDvA, 1.0f, 0, &kDvB}}, 0, 0, 2},
    {"dv2_half_p4", kPal, {{&kDvB, 0.5f, 0, nullptr}, {&kDvA, 1.0f, 0, nullptr}}, 0, 0, 4},
    {"hd2_p2", kHdInterlaced, {{&kHd[1], 0.5f, 0, nullptr}, {&kHd[0], 1.0f, 0, nullptr}}, 0, 0, 2},
};

std::vector<int64_t> ReadFrames(const std::string& name) {
  const std::wstring path = frametest::Fixture(std::wstring(name.begin(), name.end()) + L".frames");
  std::vector<int64_t> frames;
  FILE* f = _wfopen(path.c_str(), L"r");
  if (!f) return frames;
  long long n = 0;
  while (std::fscanf(f, "%lld", &n) == 1) frames.push_back(n);
  std::fclose(f);
  return frames;
}

class CompositePeer : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(CompositePeer, MatchesFfmpegsFilterGraph) {
  REQUIRE_FRAME_FIXTURES();
  const CompositeCase& c = GetParam();
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(c.threads);
  EngineProject project(manager.get());
  ASSERT_NE(project.get(), nullptr);
  project.SetOutput(c.output);
  for (const Layer& layer : c.layers) {
    QZTRACK* track = project.AddTrack(layer.level);
    ASSERT_NE(track, nullptr);
    QZMEDIA* media = project.AddMedia(layer.media->name, layer.media->width, layer.media->height, layer.media->aspect,
                                      layer.media == &kStill ? 1 : kMediaFrames);
    ASSERT_NE(media, nullptr);
    if (layer.crossfadeTo) {
      QZMEDIA* second = project.AddMedia(layer.crossfadeTo->name, layer.crossfadeTo->width,
                                         layer.crossfadeTo->height, layer.crossfadeTo->aspect, kMediaFrames);
      ASSERT_NE(second, nullptr);
      project.AddEvent(track, media, 0, 12 * kSecond / 10, 0);
      project.AddEvent(track, second, 8 * kSecond / 10, 12 * kSecond / 10, 0);
    } else {
      project.AddEvent(track, media, 0, 2 * kSecond, 0);
    }
    if (layer.fade > 0) EngineProject::SetTrackFade(track, layer.fade, kRed);
  }
  if (c.outputFade > 0) project.SetOutputFade(c.outputFade, kBlue);
  if (c.previewDivisor > 1) {
    const int32_t divisors[2] = {c.previewDivisor, c.previewDivisor};
    ASSERT_EQ(S_OK, Project_SetPreviewScale(project.get(), 0, divisors, kPreviewQuality, 1));
  }
  project.Finish();

  const std::vector<int64_t> frames = ReadFrames(c.name);
  ASSERT_FALSE(frames.empty()) << c.name << ": no frames in the fixture";
  const std::vector<uint8_t> want =
      frametest::ReadAll(frametest::Fixture(std::wstring(c.name, c.name + std::strlen(c.name)) + L".bgra"));
  const int32_t width = c.output.width / c.previewDivisor, height = c.output.height / c.previewDivisor;
  const size_t frameBytes = size_t(width) * height * 4;
  ASSERT_EQ(want.size(), frameBytes * frames.size()) << c.name;
  VideoFrameContextRef context{project.get(), 0};
  double worst = 99.0;
  for (size_t i = 0; i < frames.size(); ++i) {
    CImageBuffer* buffer = nullptr;
    BITMAPINFOHEADER header{};
    const HRESULT hr = VideoFrame_Get(frames[i], &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer,
                                      nullptr, nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0,
                                      nullptr);
    ASSERT_EQ(hr, S_OK) << c.name << " frame " << frames[i];
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(header.biWidth, width);
    ASSERT_EQ(std::abs(header.biHeight), height);
    const double psnr = frametest::PsnrAgainst(buffer, want.data() + i * frameBytes);
    worst = std::min(worst, psnr);
    EXPECT_GE(psnr, kMinPsnr) << c.name << " frame " << frames[i];
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  std::printf("%s: worst PSNR %.2f dB over %zu frames\n", c.name, worst, frames.size());
}

INSTANTIATE_TEST_SUITE_P(Projects, CompositePeer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CompositeCase>& info) { return std::string(info.param.name); });

}  // namespace
