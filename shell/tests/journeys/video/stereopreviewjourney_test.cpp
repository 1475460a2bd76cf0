// What the Video Preview shows of a stereoscopic 3D project: the grey ramp's
// PNG (make_levels_media.sh, eight bars of computer RGB round(255 k / 7))
// saved as a project, its stereoscopic mode set as the project's properties
// store it, opened in tavro.exe with the cursor at the still. Both views of
// a plain still are the still, so side by side (half) shows the whole ramp
// in each half, top/bottom (half) in each of the upper and lower halves, and
// the difference of the views is mid grey everywhere; side by side (full)
// shows a picture twice as wide as the one view's, top/bottom (full) one
// twice as high, each ramp in its half. With a crosstalk
// cancellation set for the mode, the preview's draft quality shows the views
// as rendered and its best quality takes each view's share out of the other
// (a still's equal views: every studio level scaled by 1 - the amount);
// the preview's quality command for draft, as its quality menu sends it,
// shows the views as rendered again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "video/output/stereooutput.h"

namespace journey {
namespace {

constexpr int kStereoPreviewBars = 8;
constexpr double kStereoPreviewHalfBar = 1.0 / 160;  // of the picture's width, each side of a bar's middle
constexpr double kStereoPreviewShownTolerance = 2.0;
// The difference of two equal views: the engine's mid grey 0.5 of studio RGB
// (128), shown in computer RGB as (128 - 16) x 255 / 219.
constexpr double kStereoPreviewMidGrey = (128.0 - 16.0) * 255.0 / 219.0;
constexpr double kStereoPreviewGreyTolerance = 3.0;
constexpr float kStereoPreviewCrosstalk = 0.25f;
constexpr double kStereoPreviewShapeTolerance = 0.03;  // a pixel's rounding of the picture's sides
constexpr int32_t kStereoPreviewDraft = 1, kStereoPreviewBest = 4;
// The quality menu's "Draft" at the automatic size (its rows Best, Good,
// Preview, Draft; four sizes each).
constexpr UINT kStereoPreviewDraftCommand = kPreviewCmdQualityFirst + 3 * 4;

int StereoPreviewBarLevel(int k) { return static_cast<int>(std::lround(255.0 * k / (kStereoPreviewBars - 1))); }
// Bar k shown after `crosstalk` of the other view (the same picture) is taken
// out of it in the engine's studio RGB.
double StereoPreviewCancelledLevel(int k, float crosstalk) {
  const double studio = 16.0 + StereoPreviewBarLevel(k) * 219.0 / 255.0;
  const double cancelled = std::lrint(studio * (1.0 - crosstalk));
  return std::clamp((cancelled - 16.0) * 255.0 / 219.0, 0.0, 255.0);
}

// Where a ramp lies in the picture: a rectangle in fractions of its size.
struct StereoPreviewPlace {
  double left, right, top, bottom;
};

struct StereoPreviewPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  // The mean of channel `shift` over bar k's middle of a ramp laid in `place`
  // (the rows of the place's middle fifth).
  double BarMean(const StereoPreviewPlace& place, int k, int shift) const {
    const double middle = place.left + (place.right - place.left) * (k + 0.5) / kStereoPreviewBars;
    const int x0 = static_cast<int>(std::lround((middle - kStereoPreviewHalfBar) * width));
    const int x1 = static_cast<int>(std::lround((middle + kStereoPreviewHalfBar) * width));
    const double h = place.bottom - place.top;
    const int y0 = static_cast<int>((place.top + 0.4 * h) * height), y1 = static_cast<int>((place.top + 0.6 * h) * height);
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x <= x1; ++x, ++count) sum += (px[size_t(y) * width + x] >> shift) & 0xFF;
    return count ? sum / count : -1;
  }
};

// The preview's shown picture from its record, once it shows the cursor's
// frame as the engine made it.
bool StereoPreviewShown(const std::vector<uint8_t>& record, StereoPreviewPicture* out, std::string* state) {
  return PreviewShowsCursorFrame(record, &out->width, &out->height, &out->px, state);
}

// The saved project of the ramp with the stereoscopic mode `mode`, the
// mode's crosstalk cancellation and (unless 0) the preview quality.
bool StereoPreviewPrepare(const std::wstring& made, const std::wstring& path, int32_t mode, float crosstalk,
                          int32_t quality) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  QZSTEREOSETTINGS settings[kStereoModeCount] = {};
  Project_GetVideoFormat(project, context, nullptr, nullptr, nullptr, nullptr, nullptr, settings);
  settings[mode].crosstalkCancellation = crosstalk;
  const bool ok = Project_SetVideoFormat(project, context, 0, nullptr, nullptr, nullptr, &mode, settings, 0.0) == S_OK &&
                  (quality == 0 || SUCCEEDED(Project_SetPreviewQuality(project, context, quality, TRUE))) &&
                  Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

struct StereoPreviewCase {
  const char* name;
  int32_t mode;
  std::vector<StereoPreviewPlace> ramps;  // where the whole ramp shows; none: mid grey everywhere
  float crosstalk = 0.0f;                 // the mode's crosstalk cancellation
  int32_t quality = 0;                    // the preview quality (1 draft to 4 best); 0 as made
  bool cancelled = false;                 // the ramp shown with the crosstalk taken out
  bool thenDraft = false;                 // then the quality menu's draft shows it as rendered
  double shape = 1.0;                     // the picture's width to height over one view's
};

// Every bar of every ramp shown at its level (cancelled or not).
bool StereoPreviewRampsShown(const StereoPreviewPicture& shown, const std::vector<StereoPreviewPlace>& ramps,
                             float crosstalk, bool cancelled) {
  for (const StereoPreviewPlace& place : ramps)
    for (int k = 0; k < kStereoPreviewBars; ++k)
      for (int shift : {16, 8, 0}) {
        const double want = cancelled ? StereoPreviewCancelledLevel(k, crosstalk) : StereoPreviewBarLevel(k);
        if (std::fabs(shown.BarMean(place, k, shift) - want) > kStereoPreviewShownTolerance) return false;
      }
  return true;
}

TEST(StereoPreviewJourney, ThePreviewShowsBothViewsCombinedInTheProjectsMode) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"StereoPreview");
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"ramp.png") + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const StereoPreviewCase cases[] = {
      {"one view", kStereoOff, {{0.0, 1.0, 0.0, 1.0}}},
      {"side by side (half)", kStereoSideBySideHalf, {{0.0, 0.5, 0.0, 1.0}, {0.5, 1.0, 0.0, 1.0}}},
      {"top/bottom (half)", kStereoTopBottomHalf, {{0.0, 1.0, 0.0, 0.5}, {0.0, 1.0, 0.5, 1.0}}},
      {"difference", kStereoDifference, {}},
      {"side by side, crosstalk, draft", kStereoSideBySideHalf, {{0.0, 0.5, 0.0, 1.0}, {0.5, 1.0, 0.0, 1.0}},
       kStereoPreviewCrosstalk, kStereoPreviewDraft, false},
      {"side by side, crosstalk, best", kStereoSideBySideHalf, {{0.0, 0.5, 0.0, 1.0}, {0.5, 1.0, 0.0, 1.0}},
       kStereoPreviewCrosstalk, kStereoPreviewBest, true, true},
      {"side by side (full)", kStereoSideBySideFull, {{0.0, 0.5, 0.0, 1.0}, {0.5, 1.0, 0.0, 1.0}}, 0.0f, 0, false,
       false, 2.0},
      {"top/bottom (full)", kStereoTopBottomFull, {{0.0, 1.0, 0.0, 0.5}, {0.0, 1.0, 0.5, 1.0}}, 0.0f, 0, false, false,
       0.5},
  };
  double oneView = 0.0;  // the width to height of the one view's picture, from the first case
  for (const StereoPreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = work + L"mode" + std::to_wstring(c.mode) + L"q" + std::to_wstring(c.quality) + L".tav";
    ASSERT_TRUE(StereoPreviewPrepare(made, path, c.mode, c.crosstalk, c.quality));
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
    program.PressKeys({VK_HOME});
    StereoPreviewPicture shown;
    std::string state;
    ASSERT_TRUE(program.WaitUntil([&] { return StereoPreviewShown(program.AskPreviewPicture(), &shown, &state); }))
        << program.Failure() << "; the preview never showed the still: " << state;
    std::printf("%s (%dx%d):", c.name, shown.width, shown.height);
    const double shape = double(shown.width) / shown.height;
    if (c.mode == kStereoOff) oneView = shape;
    ASSERT_GT(oneView, 0.0) << "the one view's case comes first";
    EXPECT_NEAR(shape / oneView, c.shape, kStereoPreviewShapeTolerance) << "the picture's shape";
    if (c.ramps.empty()) {
      const StereoPreviewPlace whole{0.0, 1.0, 0.0, 1.0};
      for (int k = 0; k < kStereoPreviewBars; ++k)
        for (int shift : {16, 8, 0}) {
          const double got = shown.BarMean(whole, k, shift);
          std::printf(" %.1f", got);
          EXPECT_NEAR(got, kStereoPreviewMidGrey, kStereoPreviewGreyTolerance) << "bar " << k << " shift " << shift;
        }
    }
    for (size_t r = 0; r < c.ramps.size(); ++r)
      for (int k = 0; k < kStereoPreviewBars; ++k)
        for (int shift : {16, 8, 0}) {
          const double got = shown.BarMean(c.ramps[r], k, shift);
          std::printf(" %.1f", got);
          const double want = c.cancelled ? StereoPreviewCancelledLevel(k, c.crosstalk) : StereoPreviewBarLevel(k);
          EXPECT_NEAR(got, want, kStereoPreviewShownTolerance)
              << "ramp " << r << " bar " << k << " shift " << shift;
        }
    std::printf("\n");
    if (c.thenDraft) {
      HWND output = program.FindChild(kPreviewOutputClass);
      ASSERT_NE(output, nullptr) << program.Failure();
      PostMessageW(GetParent(output), WM_COMMAND, MAKEWPARAM(kStereoPreviewDraftCommand, 0), 0);
      EXPECT_TRUE(program.WaitUntil([&] {
        return StereoPreviewShown(program.AskPreviewPicture(), &shown, &state) &&
               StereoPreviewRampsShown(shown, c.ramps, c.crosstalk, false);
      })) << program.Failure() << "; draft never showed the views as rendered: " << state;
    }
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
