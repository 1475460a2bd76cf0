// A script's render fills the output's frame when its options object says
// StretchToFrame, as a user runs it from the command line on the 1080p
// clip's own (16:9) project: the AVI format's PAL Uncompressed template (a
// 4:3 frame) renders the whole project twice, once stretched and once not.
// Stretched, the whole picture is squeezed over the 720 x 576 frame
// (ffmpeg's plain scale); not, it keeps its shape between black bars
// (ffmpeg's scale and pad). The render dialogs' remembered choice stays as
// it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_render_stretch {

constexpr int kScriptStretchComparedFrames = 5;
constexpr unsigned kScriptStretchSeeds[] = {4241u, 90017u};
constexpr int kScriptStretchClipWidth = 1920, kScriptStretchClipHeight = 1080;
constexpr wchar_t kScriptStretchSource[] = L"render_hd.mp4";
constexpr wchar_t kScriptStretchRemembered[] = L"10469";  // the render dialogs' stretch choice
// As the Render As stretch journey judges the same pictures.
constexpr double kScriptStretchMinPsnr = 36.0;
constexpr const char* kScriptStretchedChain = "scale=720:576";
// 720 x 442.5 of the 59:54 pixels between bars (ffmpeg's nearest rows: 442 from row 67).
constexpr const char* kScriptBetweenBarsChain = "scale=720:442,pad=720:576:0:67";

constexpr const char* kScriptStretchScript =
    "var R = Tavro.Renderer, args = Tavro.Arguments.split('|');\r\n"
    "var c = R.Find('.avi'), pal = null;\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == 'PAL Uncompressed') pal = R.Template(c, i);\r\n"
    "if (pal == null) throw new Error('no PAL Uncompressed template');\r\n"
    "pal.Render(args[0], 0, 0, { StretchToFrame: true });\r\n"
    "pal.Render(args[1], 0, 0, { StretchToFrame: false });\r\n"
    "Tavro.SaveProjectAs(args[2]);\r\n";

struct ScriptStretchRender {
  const wchar_t* file;
  const char* chain;  // ffmpeg's picture of the source it shows
  const char* what;
};

TEST(ScriptRenderStretchJourney, TheOptionsObjectsStretchFillsTheFrameAndWithoutItTheVideoKeepsItsShape) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  StoreNumber(kScriptStretchRemembered, 0);
  const std::wstring work = WorkFolder(L"script render stretch");
  const std::wstring source = MediaFolder() + kScriptStretchSource;
  std::string failure;
  const std::wstring project =
      MatchedProject(source, kScriptStretchClipWidth, kScriptStretchClipHeight, &failure);
  ASSERT_FALSE(project.empty()) << "the clip's own project: " << failure;
  const ScriptStretchRender renders[] = {
      {L"stretched.avi", kScriptStretchedChain, "stretched"},
      {L"between bars.avi", kScriptBetweenBarsChain, "between bars"},
  };
  for (const ScriptStretchRender& r : renders) DeleteFileW((work + r.file).c_str());
  const std::wstring script = work + L"stretch.js", saved = work + L"rendered.tav";
  DeleteFileW(saved.c_str());
  WriteScriptFile(script, kScriptStretchScript);
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(
      project, script, work + renders[0].file + L"|" + work + renders[1].file + L"|" + saved, saved));
  const long remembered = StoredNumber(kScriptStretchRemembered);
  EXPECT_EQ(remembered < 0 ? 0 : remembered, 0) << "a script's choice is not the dialogs' to remember";

  for (const ScriptStretchRender& r : renders) {
    const std::wstring out = work + r.file;
    ASSERT_TRUE(FileExists(out)) << r.what;
    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.width, 720) << r.what << ": " << probed.Describe();
    EXPECT_EQ(probed.height, 576) << r.what << ": " << probed.Describe();
    ASSERT_GT(probed.frames, kScriptStretchComparedFrames) << r.what << ": " << probed.Describe();
    std::string why;
    const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
        out, source, r.chain, {std::begin(kScriptStretchSeeds), std::end(kScriptStretchSeeds)}, probed.frames,
        kScriptStretchComparedFrames, work, &why);
    ASSERT_EQ(bySeed.size(), std::size(kScriptStretchSeeds)) << r.what << ": " << why;
    for (size_t s = 0; s < bySeed.size(); ++s) {
      for (const FramePsnr& m : bySeed[s]) {
        EXPECT_GE(m.psnr, kScriptStretchMinPsnr) << r.what << " seed " << kScriptStretchSeeds[s] << " frame " << m.frame;
        std::printf("script render %s seed %u frame %d: %.2f dB\n", r.what, kScriptStretchSeeds[s], m.frame, m.psnr);
      }
    }
  }
}

}  // namespace script_render_stretch
}  // namespace journey
