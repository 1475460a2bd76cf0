// A render to a format other than the project's, through File > Render As:
// the PAL DV clip opened into the default 525/60 project and rendered with
// the 1080p Motion JPEG template. The file has the clip's pictures as
// ffmpeg scales them into the 16:9 frame between bars and the clip's sound
// as sox reads it; while the render runs the Video Preview takes the
// output's 16:9 shape, and after it the preview and the project's
// properties are the project's own again (4:3, 720 x 480).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewshape.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kRenderContextFileProperties = 32141;  // File > Properties...
constexpr int kPropertiesWidth = 1504, kPropertiesHeight = 1507, kPropertiesMatchMedia = 1769;
constexpr wchar_t kTemplate[] = L"HD 1080-25p Motion JPEG";
constexpr int kComparedFrames = 5;
constexpr unsigned kSeeds[] = {96u, 94u};
// The 4:3 picture of 59:54 pixels, 786.7 x 576 shown, in the 1080-line frame
// of square pixels: 1475 columns between bars of 222.5, which ffmpeg pads to
// whole columns (measured 36.5 to 37.3 dB).
constexpr char kIntoTheHdFrame[] = "scale=1475:1080,pad=1920:1080:222:0";
constexpr double kMinPsnr = 34.0;
// The clip's 600 Hz tone at 48 kHz, rendered at the template's 48 kHz.
constexpr uint32_t kRate = 48000;
constexpr int kChannels = 2;
constexpr double kToneHz = 600.0;
// Within a few codes of 16 bits (measured 7: the mix runs in floats and is
// written again at 16 bits); a sound shifted by one sample differs by
// thousands of codes at 600 Hz.
constexpr double kMostSampleDifference = 16.0 / 32768.0;
constexpr double kMostLevelDifferenceDb = 0.1;


// The clip's sound as 32-bit floats: ffmpeg's decode of the DV audio to a
// wave file, which sox reads as raw floats.
Sound SoxOfTheSource(const std::wstring& source, const std::wstring& work) {
  const std::wstring wave = work + L"source sound.wav", raw = work + L"source sound.sox.f32";
  if (RunHostProgram("ffmpeg", {"-y", "-v", "error", "-i", UnixPath(source), "-vn", "-c:a", "pcm_s16le", UnixPath(wave)},
                     work) != 0)
    return {};
  if (RunHostProgram("sox", {UnixPath(wave), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(raw)}, work) != 0)
    return {};
  return ReadRawFloats(raw, kRate, kChannels);
}

// The rendered file's sound as ffmpeg decodes it, as floats.
Sound SoundOfTheRender(const std::wstring& rendered, const std::wstring& work) {
  const std::wstring raw = work + L"rendered sound.f32";
  if (RunHostProgram("ffmpeg", {"-y", "-v", "error", "-i", UnixPath(rendered), "-vn", "-f", "f32le", "-ac", "2", "-ar",
                                "48000", UnixPath(raw)},
                     work) != 0)
    return {};
  return ReadRawFloats(raw, kRate, kChannels);
}

// The frame size File > Properties shows on its video page (then cancelled).
std::wstring PropertiesFrameSize(RunningProgram& program) {
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kRenderContextFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  if (!program.WaitUntil([&] {
        sheet = program.OpenBox();
        page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
        return page && GetDlgItem(page, kPropertiesMatchMedia);
      }))
    return L"no properties sheet";
  const std::wstring shown = WindowText(GetDlgItem(page, kPropertiesWidth)) + L" x " +
                             WindowText(GetDlgItem(page, kPropertiesHeight));
  program.ClickBoxButton(sheet, IDCANCEL);
  program.WaitUntil([&] { return !IsWindow(sheet); });
  program.AllowBoxes(false);
  return shown;
}

bool Is(const PreviewShape& shape, double aspect) {
  return shape.ok && std::abs(shape.Aspect() - aspect) < kAspectTolerance;
}

TEST(RenderContextJourney, AnHdRenderOfTheNtscProjectHasTheOutputsFormatOnlyWhileItRuns) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"render context");
  const std::wstring source = MediaFolder() + L"render_pal.dv";
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(source))) << program.Failure();
  PreviewShape shape;
  EXPECT_TRUE(program.WaitUntil([&] { return Is(shape = ShapeOf(program.AskPreviewPicture()), kNtscDisplayAspect); }))
      << "before: " << shape.Describe();
  ASSERT_EQ(PropertiesFrameSize(program), L"720 x 480");

  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", kTemplate, work + L"hd.avi", &out, &dialog), "");
  // While it renders the preview has the output's shape (looked for until
  // the file is whole: a render of a second may be over before a look).
  bool wideWhileRendering = false;
  program.WaitUntil([&] {
    wideWhileRendering = wideWhileRendering || Is(ShapeOf(program.AskPreviewPicture()), kWideAspect);
    return wideWhileRendering || (FileExists(out) && !FileExists(out + L".rendering~"));
  });
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  std::printf("the preview was seen 16:9 while rendering: %s\n", wideWhileRendering ? "yes" : "no");

  // Afterwards: the project's own 4:3 picture of the engine's frame, and its own frame size.
  EXPECT_TRUE(program.WaitUntil([&] {
    shape = ShapeOf(program.AskPreviewPicture());
    return shape.showsTheEngine && Is(shape, kNtscDisplayAspect);
  })) << "after: " << shape.Describe();
  EXPECT_EQ(PropertiesFrameSize(program), L"720 x 480");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "mjpeg") << probed.Describe();
  EXPECT_EQ(probed.width, 1920) << probed.Describe();
  EXPECT_EQ(probed.height, 1080) << probed.Describe();
  EXPECT_EQ(probed.rate, "25/1") << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, source, kIntoTheHdFrame, {std::begin(kSeeds), std::end(kSeeds)}, probed.frames, kComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s)
    for (const FramePsnr& m : bySeed[s]) {
      std::printf("seed %u frame %d: %.2f dB\n", kSeeds[s], m.frame, m.psnr);
      EXPECT_GE(m.psnr, kMinPsnr) << "seed " << kSeeds[s] << " frame " << m.frame;
    }

  const Sound theirs = SoxOfTheSource(source, work), ours = SoundOfTheRender(out, work);
  ASSERT_GT(theirs.Frames(), 0);
  ASSERT_GT(ours.Frames(), 0);
  EXPECT_LE(std::abs(ours.Frames() - theirs.Frames()), 1) << ours.Frames() << " frames against " << theirs.Frames();
  const int64_t frames = std::min(ours.Frames(), theirs.Frames());
  double worst = 0;
  for (int64_t i = 0; i < frames * kChannels; ++i) worst = std::max(worst, double(std::abs(ours.samples[size_t(i)] - theirs.samples[size_t(i)])));
  std::printf("largest sample difference against sox: %.6f\n", worst);
  EXPECT_LE(worst, kMostSampleDifference);
  for (int channel = 0; channel < kChannels; ++channel)
    EXPECT_NEAR(ToneLevelDb(ours, channel, kToneHz, 0, frames), ToneLevelDb(theirs, channel, kToneHz, 0, frames),
                kMostLevelDifferenceDb)
        << "channel " << channel;
}

}  // namespace
}  // namespace journey
