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
#include "shell/tests/journeys/render/stretchpictures.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace render_as_stretch {

constexpr unsigned kSeeds[] = {5209u, 77003u};
constexpr wchar_t kFormatPart[] = L".avi";
constexpr wchar_t kStretchName[] = L"10469";
constexpr int kStretchBox = 1428;  // the Render As dialog's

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
  const std::wstring source = MediaFolder() + kStretchSource;
  const std::wstring out = work + L"stretch.avi";
  DeleteFileW(out.c_str());
  std::string failure;
  const std::wstring project = MatchedProject(source, kStretchSourceWidth, kStretchSourceHeight, &failure);
  ASSERT_FALSE(project.empty()) << "the clip's own project: " << failure;
  StoreNumber(kStretchName, c.stored);

  if (c.throughDialog) {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    std::wstring rendered;
    HWND dialog = nullptr;
    const std::string started = StartRenderThroughTheDialog(
        program, kFormatPart, kStretchTemplate, out, &rendered, &dialog, [&](HWND shown) -> std::string {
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
    ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out + L"|" + kStretchTemplate));
  }

  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.width, kStretchFrameWidth) << probed.Describe();
  EXPECT_EQ(probed.height, kStretchFrameHeight) << probed.Describe();
  ExpectStretchPicture(out, source, c.stretch, {std::begin(kSeeds), std::end(kSeeds)}, probed.frames, work,
                       (std::string("Render As stretch ") + c.name).c_str());
}

INSTANTIATE_TEST_SUITE_P(Journeys, RenderAsStretchJourney, ::testing::ValuesIn(kStretchCases),
                         [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

}  // namespace render_as_stretch
}  // namespace journey
