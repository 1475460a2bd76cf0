// Fade colours as a user chooses them, end to end: a DV clip's project whose
// video track fades halfway to red and whose video output then fades a
// quarter of the way to white, both colours picked on the screen (computer
// RGB), saved and opened by tavro.exe, which renders it to an uncompressed
// AVI. ffmpeg's decode of the clip with the same two fades laid over it in
// computer RGB matches the render frame by frame (47 dB); the same fades
// taken as the engine's own studio numbers (the colours not made studio)
// fall to 38 dB. The same holds in a project of 32-bit floating point, full
// range, whose pictures hold computer RGB.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr double kFadeColourJourneyMinPsnr = 44.0;
constexpr int kClipFrames = 29;    // render_ntsc.dv: one second at 30000/1001
constexpr int kFadeColourJourneyComparedFrames = 4;
constexpr unsigned kSeeds[] = {87, 2026};
constexpr int kTrackFadeColourKind = 3;  // the track's first fade colour
constexpr int kBusFadeColourSlot = 1;
constexpr float kTrackFade = 0.5f, kBusFade = 0.25f;
const float kRed[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // B, G, R, A
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};


// The clip alone on the timeline, saved by the program.
void MakeProject(const std::wstring& clip, const std::wstring& path) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

struct PixelCase {
  const char* name;
  int32_t pixelFormat;  // 0: the project's own (8-bit)
  double gamma;         // the compositing gamma of a full-range project
};
const PixelCase kPixelCases[] = {
    {"EightBit", 0, 0.0},
    {"FloatFullRange", kQzPixelFormatFloat, 2.222},
};

// The fades chosen on the video track and the video output, in a project of
// the case's pixel format (Project Properties' pixel format), saved as `faded`.
void AddFades(const std::wstring& made, const std::wstring& faded, const PixelCase& pixels) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  if (pixels.pixelFormat) {
    const int context = Project_GetActiveVideoContext(project, FALSE);
    tQZVIDEOEXTENSION format{};
    Project_GetVideoFormat(project, context, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
    VideoExtension_SetGamma(format, pixels.gamma);
    EXPECT_EQ(Project_SetVideoFormat(project, context, pixels.pixelFormat, &format, nullptr, nullptr, nullptr,
                                     nullptr, 0.0),
              S_OK);
  }
  QZTRACK* video = nullptr;
  for (int t = 0; t < Project_GetTrackCount(project) && !video; ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (track && track->type == QZTRACK_VIDEO) video = track;
  }
  ASSERT_NE(video, nullptr) << "the clip's video track";
  ASSERT_NE(video->automation, nullptr);
  ASSERT_EQ(Track_SetVideoColour(project, video, kTrackFadeColourKind, kRed), S_OK);
  video->automation->StoreValue(kParamFadeToColor, 0, 0, kTrackFade);
  CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project);
  ASSERT_NE(bus, nullptr);
  ASSERT_NE(project->videoBusTrack, nullptr);
  for (int i = 0; i < 4; ++i) project->videoBusTrack->video.colors[kBusFadeColourSlot].c[i] = kWhite[i];
  bus->StoreValue(kParamFadeToColor, 0, 0, kBusFade);
  ASSERT_EQ(Project_SaveToPath(project, faded.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// ffmpeg's fade of channel value `val` to `to` by `amount`.
std::string Fade(int to, double amount) {
  return "val+(" + std::to_string(to) + "-val)*" + std::to_string(amount);
}

class FadeColourJourney : public ::testing::TestWithParam<PixelCase> {};

TEST_P(FadeColourJourney, TrackAndOutputFadesReachTheColoursTheUserChose) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const PixelCase& pixels = GetParam();
  const std::wstring work = WorkFolder(L"fade colours " + std::wstring(pixels.name, pixels.name + strlen(pixels.name)));
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  const std::wstring made = work + L"made.tav", faded = work + L"faded.tav", out = work + L"faded.avi";
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, made));
  ASSERT_NO_FATAL_FAILURE(AddFades(made, faded, pixels));
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(faded) + L" -RENDERAS " + Quoted(out + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  // The track's fade to red, then the output's fade to white, in computer RGB.
  const std::string chain = "format=rgb24,lutrgb=r='" + Fade(255, kTrackFade) + "':g='" + Fade(0, kTrackFade) +
                            "':b='" + Fade(0, kTrackFade) + "',lutrgb=r='" + Fade(255, kBusFade) + "':g='" +
                            Fade(255, kBusFade) + "':b='" + Fade(255, kBusFade) + "'";
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, clip, chain, {std::begin(kSeeds), std::end(kSeeds)}, kClipFrames, kFadeColourJourneyComparedFrames, work,
      &why);
  ASSERT_EQ(bySeed.size(), std::size(kSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    const unsigned seed = kSeeds[s];
    for (const FramePsnr& m : bySeed[s]) {
      std::printf("fade colours (%s), seed %u, frame %d: %.2f dB\n", pixels.name, seed, m.frame, m.psnr);
      EXPECT_GE(m.psnr, kFadeColourJourneyMinPsnr) << "seed " << seed << " frame " << m.frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, FadeColourJourney, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
