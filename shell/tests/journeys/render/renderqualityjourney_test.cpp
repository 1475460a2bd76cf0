// The full-resolution rendering quality of File > Properties' Video page as
// a user meets it: a still of noise, 320 x 240, opened with its first second
// selected and rendered through File > Render As into 640 x 480 frames of
// square pixels, once with Draft chosen on the page and once with Best. The
// Draft file holds the still as ffmpeg scales it by its nearest samples, the
// Best one as ffmpeg scales it bilinearly, each far closer to that scaling
// than to the other (noise makes the two scalings differ in every pixel);
// the page shows the quality chosen when it opens again.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kRenderQualityFileProperties = 32141;  // File > Properties...
constexpr int kRenderQualityBox = 1294;
constexpr wchar_t kRenderQualityTemplate[] = L"Journey 640x480 square Uncompressed";
constexpr wchar_t kRenderQualityFirstSecond[] = L"-TIMESELECT:0;1";
// The still for the second's frames (and some over), scaled as each quality scales it.
constexpr char kRenderQualityNearest[] = "loop=loop=59:size=1,scale=640:480:flags=neighbor";
constexpr char kRenderQualityBilinear[] = "loop=loop=59:size=1,scale=640:480:flags=bilinear";
// The least PSNR of a quality's file against its own scaling, and how far
// above the other scaling it lies (measured: 76.7 dB for Draft and 60.6 dB
// for Best against their own, 22.7 dB against the other).
constexpr double kRenderQualityOwnScaling = 35.0;
constexpr double kRenderQualityMargin = 8.0;
const std::vector<int> kRenderQualityFrames = {0, 17, 29};

void RenderQualityToSquare640(QZTEMPLATE* t) {
  t->width = 640;
  t->height = 480;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = 1.0;
  t->videoExtension.fieldWord = 0;
}


// File > Properties, the Video page's quality chosen as a user picks it,
// OK. The quality the page showed when it opened in `shown`.
::testing::AssertionResult RenderQualityChoose(RunningProgram& program, const std::wstring& quality,
                                               std::wstring* shown) {
  PostMessageW(program.Frame(), WM_COMMAND, kRenderQualityFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  if (!program.WaitUntil([&] {
        sheet = program.FindOwnWindow(L"Project Properties");
        page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
        return page && GetDlgItem(page, kRenderQualityBox);
      }))
    return ::testing::AssertionFailure() << "no Video page: " << program.Failure();
  HWND box = GetDlgItem(page, kRenderQualityBox);
  *shown = ComboItem(box, static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)));
  std::string seen;
  if (!ChooseItem(page, kRenderQualityBox, quality, &seen))
    return ::testing::AssertionFailure() << "no quality \"" << Narrow(quality) << "\" among " << seen;
  if (!CloseSheet(program, sheet, IDOK)) return ::testing::AssertionFailure() << "the sheet stays: " << program.Failure();
  return ::testing::AssertionSuccess();
}

struct RenderQualityFit {
  double nearest = 0, bilinear = 0;  // the lowest PSNR of the frames against each scaling
};

RenderQualityFit RenderQualityCompare(const std::wstring& rendered, const std::wstring& still, const std::wstring& work,
                                      std::string* why) {
  RenderQualityFit fit{100, 100};
  for (auto [chain, worst] : {std::pair{kRenderQualityNearest, &fit.nearest}, {kRenderQualityBilinear, &fit.bilinear}}) {
    const std::vector<FramePsnr> frames = ComparedFrames(rendered, still, chain, kRenderQualityFrames, work, why);
    if (frames.size() != kRenderQualityFrames.size()) return {};
    for (const FramePsnr& f : frames) *worst = std::min(*worst, f.psnr);
  }
  return fit;
}

TEST(RenderQualityJourney, DraftRendersNearestSamplesAndBestBilinear) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render quality");
  const std::wstring still = work + L"noise.png";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-y", "-v", "error", "-f", "lavfi", "-i",
                            "nullsrc=s=320x240,format=rgb24,geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'",
                            "-frames:v", "1", UnixPath(still)},
                           work),
            0u);
  StoredTemplate square(L"HD 1080-25p Uncompressed", kRenderQualityTemplate, &RenderQualityToSquare640);
  ASSERT_TRUE(square.Stored());

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(still) + L" " + kRenderQualityFirstSecond)) << program.Failure();

  struct Pass {
    const wchar_t* quality;
    const wchar_t* file;
    std::wstring shownBefore, out;
  } passes[] = {{L"Draft", L"draft.avi"}, {L"Best", L"best.avi"}};
  for (Pass& pass : passes) {
    ASSERT_TRUE(RenderQualityChoose(program, pass.quality, &pass.shownBefore));
    HWND dialog = nullptr;
    ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", kRenderQualityTemplate, work + pass.file, &pass.out, &dialog),
              "");
    ASSERT_EQ(WaitForTheDialogsRender(program, pass.out, dialog), "");
  }
  EXPECT_EQ(passes[0].shownBefore, L"Good") << "a new project renders at Good";
  EXPECT_EQ(passes[1].shownBefore, L"Draft") << "the page shows the quality chosen";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  for (const Pass& pass : passes) {
    const ProbedVideo probed = ProbeVideo(pass.out, work);
    EXPECT_EQ(probed.width, 640) << probed.Describe();
    EXPECT_EQ(probed.height, 480) << probed.Describe();
    ASSERT_GT(probed.frames, kRenderQualityFrames.back()) << probed.Describe();
  }
  std::string why;
  const RenderQualityFit draft = RenderQualityCompare(passes[0].out, still, work, &why);
  const RenderQualityFit best = RenderQualityCompare(passes[1].out, still, work, &why);
  std::printf("draft: %.2f dB nearest, %.2f dB bilinear; best: %.2f dB nearest, %.2f dB bilinear\n", draft.nearest,
              draft.bilinear, best.nearest, best.bilinear);
  ASSERT_GT(draft.nearest, 0.0) << why;
  ASSERT_GT(best.nearest, 0.0) << why;
  EXPECT_GE(draft.nearest, kRenderQualityOwnScaling);
  EXPECT_GE(draft.nearest, draft.bilinear + kRenderQualityMargin);
  EXPECT_GE(best.bilinear, kRenderQualityOwnScaling);
  EXPECT_GE(best.bilinear, best.nearest + kRenderQualityMargin);
}

}  // namespace
}  // namespace journey
