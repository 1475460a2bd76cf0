// "Stretch video to fill output frame size" beyond Make Movie, as a user
// reaches it in tavro.exe with the 1080p clip's own (16:9) project and the
// AVI format's PAL Uncompressed template (a 4:3 frame): the command line's
// render follows the remembered choice (metric 10469), and File > Render
// As shows it in its stretch box, renders as the box is left and keeps that
// for the next render. Stretched, the whole picture is squeezed over the
// 720 x 576 frame (ffmpeg's plain scale); not, it keeps its shape between
// black bars (ffmpeg's scale and pad).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace render_as_stretch {

constexpr int kComparedFrames = 5;
constexpr unsigned kSeeds[] = {5209u, 77003u};
constexpr int kClipWidth = 1920, kClipHeight = 1080;
constexpr wchar_t kSource[] = L"render_hd.mp4";
constexpr wchar_t kTemplate[] = L"PAL Uncompressed";
constexpr wchar_t kFormatPart[] = L".avi";
constexpr wchar_t kStretchName[] = L"10469";
constexpr int kStretchBox = 1428;  // the Render As dialog's
// As Make Movie's stretch journey measured (45 dB both ways; the wrong
// picture 14 dB).
constexpr double kMinPsnr = 36.0;
constexpr const char* kStretchedChain = "scale=720:576";
// 720 x 442.5 of the 59:54 pixels between bars (ffmpeg's nearest rows: 442 from row 67).
constexpr const char* kBetweenBarsChain = "scale=720:442,pad=720:576:0:67";

struct StretchCase {
  const char* name;
  bool throughDialog;  // else the command line
  DWORD stored;        // the remembered choice before the run
  bool stretch;        // what the render gives (the dialog's box left so)
};

const StretchCase kStretchCases[] = {
    {"CommandLineStretched", false, 1, true},
    {"DialogBoxChecked", true, 0, true},
    {"DialogBoxCleared", true, 1, false},
};

bool Checked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

class RenderAsStretchJourney : public ::testing::TestWithParam<StretchCase> {};

TEST_P(RenderAsStretchJourney, TheRenderHasTheChosenPictureAndTheChoiceIsKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StretchCase& c = GetParam();
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(std::wstring(L"render as stretch ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + kSource;
  const std::wstring out = work + L"stretch.avi";
  DeleteFileW(out.c_str());
  std::string failure;
  const std::wstring project = MatchedProject(source, kClipWidth, kClipHeight, &failure);
  ASSERT_FALSE(project.empty()) << "the clip's own project: " << failure;
  StoreNumber(kStretchName, c.stored);

  if (c.throughDialog) {
    RunningProgram program;
    ASSERT_TRUE(program.Start(QuotedArgument(project))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    std::wstring rendered;
    HWND dialog = nullptr;
    const std::string started = StartRenderThroughTheDialog(
        program, kFormatPart, kTemplate, out, &rendered, &dialog, [&](HWND shown) -> std::string {
          HWND box = GetDlgItem(shown, kStretchBox);
          if (!box || !IsWindowVisible(box) || !IsWindowEnabled(box)) return "no stretch box to click for AVI";
          if (Checked(shown, kStretchBox) != (c.stored != 0)) return "the box does not show the remembered choice";
          if (c.stretch != (c.stored != 0)) program.ClickBoxButton(shown, kStretchBox);
          if (!program.WaitUntil([&] { return Checked(shown, kStretchBox) == c.stretch; })) return "the click did not take";
          return "";
        });
    ASSERT_EQ(started, "");
    ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    // The program keeps the choice; off is its default, which it stores as nothing.
    const long kept = StoredNumber(kStretchName);
    EXPECT_EQ(kept < 0 ? 0 : kept, c.stretch ? 1 : 0) << c.name;
  } else {
    ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out + L"|" + kTemplate));
  }

  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 576) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed =
      ComparedSeededFrames(out, source, c.stretch ? kStretchedChain : kBetweenBarsChain,
                           {std::begin(kSeeds), std::end(kSeeds)}, probed.frames, kComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    for (const FramePsnr& m : bySeed[s]) {
      EXPECT_GE(m.psnr, kMinPsnr) << c.name << " seed " << kSeeds[s] << " frame " << m.frame;
      std::printf("Render As stretch %s seed %u frame %d: %.2f dB\n", c.name, kSeeds[s], m.frame, m.psnr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, RenderAsStretchJourney, ::testing::ValuesIn(kStretchCases),
                         [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

}  // namespace render_as_stretch
}  // namespace journey
