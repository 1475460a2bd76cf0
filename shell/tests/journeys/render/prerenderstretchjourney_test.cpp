// The Prerender Video dialog's "stretch video" box as a user meets it in
// tavro.exe, with the 1080p clip's own (16:9) project and the AVI format's
// PAL Uncompressed template (a 4:3 frame): Shift+M shows the box checked,
// and the segment it renders is as the box is left at OK. Checked, the whole
// picture is squeezed over the 720 x 576 frame (ffmpeg's plain scale);
// cleared, it keeps its shape between black bars (ffmpeg's scale and pad).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/prerenderkeys.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/stretchpictures.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace prerender_stretch {

constexpr unsigned kSeeds[] = {6607u, 31013u};
constexpr wchar_t kFormatPart[] = L".avi";
constexpr int kFormatCombo = 1076, kTemplateCombo = 1071, kStretchBox = 1428;

struct StretchCase {
  const char* name;
  bool stretch;  // the box as left at OK
};

const StretchCase kStretchCases[] = {
    {"BoxLeftChecked", true},
    {"BoxCleared", false},
};

bool Checked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

class PrerenderStretchJourney : public ::testing::TestWithParam<StretchCase> {};

TEST_P(PrerenderStretchJourney, TheSegmentHasThePictureTheBoxChose) {
  const KeyTreeSnapshot settings(L"");  // the template memory and window places its run keeps put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StretchCase& c = GetParam();
  const std::wstring work = WorkFolder(std::wstring(L"prerender stretch ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + kStretchSource;
  std::string failure;
  const std::wstring matched = MatchedProject(source, kStretchSourceWidth, kStretchSourceHeight, &failure);
  ASSERT_FALSE(matched.empty()) << "the clip's own project: " << failure;
  // A copy of its own, as the save lists this run's segment in it.
  const std::wstring project = work + L"stretch.tav";
  ASSERT_TRUE(CopyFileW(matched.c_str(), project.c_str(), FALSE));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.PressKeys({VK_HOME});
  ASSERT_NO_FATAL_FAILURE(PrerenderWholeProjectByKey(program, [&](HWND dialog) -> std::string {
    std::string seen;
    if (!ChooseItem(dialog, kFormatCombo, kFormatPart, &seen)) return "no AVI format: " + seen;
    if (!ChooseItem(dialog, kTemplateCombo, kStretchTemplate, &seen)) return "no PAL Uncompressed template: " + seen;
    HWND box = GetDlgItem(dialog, kStretchBox);
    if (!box || !IsWindowVisible(box) || !IsWindowEnabled(box)) return "no stretch box to click";
    if (!Checked(dialog, kStretchBox)) return "the stretch box does not start checked";
    if (!c.stretch) program.ClickBoxButton(dialog, kStretchBox);
    if (!program.WaitUntil([&] { return Checked(dialog, kStretchBox) == c.stretch; })) return "the click did not take";
    return "";
  }));
  const ProjectSeen saved = SavedWithKeys(program, project);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_EQ(saved.prerenderedFiles.size(), 1u) << "the saved project lists no one prerendered segment";

  const std::wstring segment = saved.prerenderedFiles[0];
  const ProbedVideo probed = ProbeVideo(segment, work);
  EXPECT_EQ(probed.width, kStretchFrameWidth) << probed.Describe();
  EXPECT_EQ(probed.height, kStretchFrameHeight) << probed.Describe();
  ExpectStretchPicture(segment, source, c.stretch, {std::begin(kSeeds), std::end(kSeeds)}, probed.frames, work,
                       (std::string("Prerender stretch ") + c.name).c_str());
  DeleteFileW(segment.c_str());
}

INSTANTIATE_TEST_SUITE_P(Journeys, PrerenderStretchJourney, ::testing::ValuesIn(kStretchCases),
                         [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

}  // namespace prerender_stretch
}  // namespace journey
