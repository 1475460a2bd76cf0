// The 2-D shadow of a track's motion end to end: a still NTSC DV clip goes
// twice onto the timeline from the command line and is saved; the saved
// project then gets the second copy on a track of its own above the first,
// with a half-size box and a soft, coloured shadow shifted right of it, as the
// Track Motion window stores them. tavro.exe renders it from the command line
// into an uncompressed AVI, whose frame is compared with the composition of
// ffmpeg's decode of the clip: the shadow multiplies the picture beneath by
// its colour, channel by channel, its blur softens its edge, and at full
// intensity the blurred shadow is whole up to where the blur reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/eventplacement.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/video/videocontext.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr int kShadowFrameWidth = 720, kShadowFrameHeight = 480;
constexpr int kShadowShiftPixels = 200;  // the shadow's offset right of the box
// The box covers (60, 40) to (420, 280); the shadow the same shifted right,
// its right edge at x = 620.
constexpr int kShadowRightEdge = 420 + kShadowShiftPixels;
// The shadow's colour (R, G, B, A): each channel a factor of its own, so that
// channels taken in the wrong order show.
const float kShadowColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
// The blur as the window keeps it: a share of the frame's larger side in
// square pixels (720 x 10/11 wide: 792), here about 8 pixels.
constexpr double kShadowBlur = 0.01;
// The shadow's intensity: 0 casts the blurred alpha as it is; 1 makes every
// blurred alpha of at least a tenth whole, so the shadow keeps its full
// strength past its edge, where the blur would have faded it.
// Either in an 8-bit project (studio RGB inside) or in a floating-point
// full-range one (computer RGB inside, the shadow multiplying about black).
struct ShadowCase {
  const char* name;
  double intensity;
  int32_t pixelFormat;  // 0: the project's own
  double gamma;         // the full-range project's compositing gamma
};
const ShadowCase kShadowCases[] = {
    {"Soft", 0.0, 0, 0.0}, {"Intense", 1.0, 0, 0.0}, {"FloatFullRange", 0.0, kQzPixelFormatFloat, 2.222}};
// The shadow's inside and the picture nothing covers against the composition
// of ffmpeg's decode; a shadow that does not multiply (or in the wrong
// channel order) measures below 20 dB.
constexpr double kShadowMinPsnr = 35.0;
constexpr int kShadowFrame = 15;
// A shadow band's strength told from none or the whole (0 and 1).
constexpr double kShadowStrengthMargin = 0.05;


std::vector<uint8_t> ShadowJourneyReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg's decode of frame `frame` of `file` through `chain` as 24-bit RGB, top row first.
std::vector<uint8_t> ShadowPeerFrame(const std::wstring& file, const std::string& chain, int frame,
                                     const std::wstring& work) {
  const std::wstring raw = work + L"shadowframe.raw";
  DeleteFileW(raw.c_str());
  const std::string graph = (chain.empty() ? "" : chain + ",") + "select='eq(n," + std::to_string(frame) + ")'";
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf", graph,
                            "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            UnixPath(raw)},
                 work);
  std::vector<uint8_t> bytes = ShadowJourneyReadBytes(raw);
  DeleteFileW(raw.c_str());
  return bytes;
}

// The track's motion as the Track Motion window leaves it: the box the frame
// at half its size, its top left corner at (60, 40), and a shadow of it
// shifted right, coloured and blurred.
void ShadowedHalfSizeBox(QZPROJECT* project, QZTRACK* track, double intensity) {
  void*& motion = track->video.blocks[0].motion;
  if (!motion) {
    auto* set = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(project), FALSE, TRUE), S_OK);
    motion = set;
  }
  auto* set = static_cast<TrackMotionData*>(motion);
  const double aspect = TrackMotion_ProjectAspect(project);
  tBOUNDINGEDITBOX box;
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  box.size.x = aspect / 2, box.size.y = 0.5;
  box.position.x = (2.0 * (60 + kShadowFrameWidth / 4) / kShadowFrameWidth - 1.0) * aspect;
  box.position.y = 1.0 - 2.0 * (40 + kShadowFrameHeight / 4) / kShadowFrameHeight;
  ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE), 0);
  tBOUNDINGEDITBOX offset;
  offset.SetToDefault();
  offset.position.x = 2.0 * kShadowShiftPixels / kShadowFrameWidth * aspect;
  ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowShadow, 0, &offset, FALSE), 0);
  TrackMotionFxParams fx{{kShadowColour[0], kShadowColour[1], kShadowColour[2], kShadowColour[3]}, kShadowBlur, intensity,
                         kTrackMotionRowShadow};
  TrackMotion_SetKeyframeFx(&fx, set, kTrackMotionRowShadow, 0);
  set->flags |= kTrackMotionShadowOn;
  ASSERT_TRUE(TrackMotion_HasMotion(set, kTrackMotionAskShadow));
}

// The made project's second event moved to a new track above the first's,
// with the shadowed box on that track, saved as `saved`.
void LayShadowedTrack(const std::wstring& made, const std::wstring& saved, const ShadowCase& shadow) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project) {
    QZTRACK* first = nullptr;
    for (int i = 0; !first && project->tracks && i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (track->type == QZTRACK_VIDEO) first = track;
    }
    QZTRACK* top = nullptr;
    if (!first || !first->events || first->events->count != 2) {
      ADD_FAILURE() << "the command line's two events on one video track";
    } else if (Project_AddTrack(&top, project, QZTRACK_VIDEO, 0, nullptr, FALSE) != S_OK) {
      ADD_FAILURE() << "no track added";
    } else {
      EXPECT_TRUE(SUCCEEDED(Event_MoveToTrack(project, top, *QzList_Item<QZEVENT*>(first->events, 1), 0, 0)));
      ShadowedHalfSizeBox(project, top, shadow.intensity);
      if (shadow.pixelFormat) {
        const int context = Project_GetActiveVideoContext(project, FALSE);
        tQZVIDEOEXTENSION format{};
        Project_GetVideoFormat(project, context, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
        VideoExtension_SetGamma(format, shadow.gamma);
        EXPECT_EQ(Project_SetVideoFormat(project, context, shadow.pixelFormat, &format, nullptr, nullptr, nullptr,
                                         nullptr, 0.0),
                  S_OK);
      }
      Project_UpdateCompositingHierarchy(project);
      EXPECT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    }
    Project_Destroy(project, TRUE, FALSE);
  } else {
    ADD_FAILURE() << "the made project does not open";
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// The PSNR of the rendered region (x0, y0)-(x1, y1) against the decoded
// picture times `factor` (per R, G, B).
double ShadowRegionPsnr(const std::vector<uint8_t>& got, const std::vector<uint8_t>& base, int x0, int y0, int x1,
                        int y1, const float factor[3]) {
  double error = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * kShadowFrameWidth + x) * 3 + c;
        const double d = double(got[i]) - double(base[i]) * factor[c];
        error += d * d;
      }
  const double mse = error / (double(x1 - x0) * (y1 - y0) * 3);
  return mse == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// How much of the whole shadow a column band of the render shows: 0 the
// decoded picture as it is, 1 the picture times the shadow's colour.
double ShadowBandStrength(const std::vector<uint8_t>& got, const std::vector<uint8_t>& base, int x0, int x1) {
  double rendered = 0, decoded = 0, shaded = 0;
  for (int y = 100; y < 220; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * kShadowFrameWidth + x) * 3 + c;
        rendered += got[i], decoded += base[i], shaded += base[i] * kShadowColour[c];
      }
  return decoded > shaded ? (decoded - rendered) / (decoded - shaded) : 0.0;
}

class ShadowJourney : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowJourney, ATrackShadowMultipliesThePictureBeneathByItsColourWithABlurredEdge) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ShadowCase& shadow = GetParam();
  const std::wstring work = WorkFolder(L"TrackShadow" + std::wstring(shadow.name, shadow.name + strlen(shadow.name)));
  const std::wstring clip = work + L"shadowclip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"blend_below.dv").c_str(), clip.c_str(), FALSE)) << Narrow(clip);
  const std::wstring made = work + L"made.tav", saved = work + L"shadow.tav", rendered = work + L"shadow.avi";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" " + Quoted(clip) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(LayShadowedTrack(made, saved, shadow));
  ASSERT_FALSE(::testing::Test::HasFailure());
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -TIMESELECT:0;1 -RENDERAS " +
                               Quoted(rendered + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
    if (HWND box = renderer.OpenBox()) ADD_FAILURE() << "box: " << Narrow(renderer.BoxText(box));
  }
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const std::vector<uint8_t> got = ShadowPeerFrame(rendered, "", kShadowFrame, work);
  const std::vector<uint8_t> base = ShadowPeerFrame(clip, kDvFieldChain, 0, work);
  const size_t bytes = size_t(kShadowFrameWidth) * kShadowFrameHeight * 3;
  ASSERT_EQ(got.size(), bytes);
  ASSERT_EQ(base.size(), bytes);

  const float unchanged[3] = {1.0f, 1.0f, 1.0f};
  const float shaded[3] = {kShadowColour[0], kShadowColour[1], kShadowColour[2]};
  // Well inside the shadow (beside the box, 30 pixels from its edges) and
  // where neither the box nor its shadow reaches.
  const double inside = ShadowRegionPsnr(got, base, 450, 70, kShadowRightEdge - 30, 250, shaded);
  const double uncovered = ShadowRegionPsnr(got, base, 650, 320, 710, 470, unchanged);
  const double below = ShadowRegionPsnr(got, base, 60, 310, 600, 470, unchanged);
  std::printf("shadow inside %.2f dB, uncovered %.2f dB, below %.2f dB\n", inside, uncovered, below);
  EXPECT_GE(inside, kShadowMinPsnr) << "the picture beneath times the shadow's colour";
  EXPECT_GE(uncovered, kShadowMinPsnr) << "the picture beneath as it is";
  EXPECT_GE(below, kShadowMinPsnr) << "the picture beneath as it is";

  // The blur spreads the shadow over its edge: just outside it the picture is
  // darkened a little, just inside it less than by the whole shadow; at full
  // intensity the shadow is whole on both sides of the edge.
  const double outside = ShadowBandStrength(got, base, kShadowRightEdge + 2, kShadowRightEdge + 5);
  const double edgeInside = ShadowBandStrength(got, base, kShadowRightEdge - 5, kShadowRightEdge - 2);
  std::printf("shadow strength: outside the edge %.3f, inside it %.3f\n", outside, edgeInside);
  EXPECT_GT(outside, kShadowStrengthMargin) << "a blurred shadow reaches past its edge";
  if (shadow.intensity < 0.5) {
    EXPECT_LT(outside, edgeInside - kShadowStrengthMargin) << "a blurred shadow fades past its edge";
    EXPECT_LT(edgeInside, 1.0 - kShadowStrengthMargin) << "a blurred shadow fades toward its edge";
  } else {
    EXPECT_GT(outside, 1.0 - kShadowStrengthMargin) << "an intense shadow is whole past its edge";
    EXPECT_GT(edgeInside, 1.0 - kShadowStrengthMargin) << "an intense shadow is whole up to its edge";
  }
  DeleteFileW(rendered.c_str());
  DeleteFileW(saved.c_str());
  DeleteFileW(made.c_str());
}

INSTANTIATE_TEST_SUITE_P(Journeys, ShadowJourney, ::testing::ValuesIn(kShadowCases),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
