// Make Movie's "Stretch video to fill output frame size" as a user reaches it
// in tavro.exe: the 1080p clip's own (16:9) project, File > Make Movie, "Save
// it to my hard drive", the AVI format's PAL Uncompressed template (a 4:3
// frame), the path typed, the stretch box checked or cleared, Next renders.
// Checked, the whole 16:9 picture is squeezed over the 720 x 576 frame (as
// ffmpeg's plain scale makes it); cleared, it keeps its shape between black
// bars (as ffmpeg's scale and pad make it, as the command-line render of the
// same clip and template). The choice is kept for the next run.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr DWORD kMakeMovieStretchRenderTimeoutMs = 180000;
constexpr int kMakeMovieStretchComparedFrames = 5;
constexpr unsigned kMakeMovieStretchSeeds[] = {4117u, 90210u};
constexpr int kMakeMovieStretchClipWidth = 1920, kMakeMovieStretchClipHeight = 1080;
constexpr wchar_t kMakeMovieStretchSource[] = L"render_hd.mp4";
constexpr wchar_t kMakeMovieStretchTemplate[] = L"PAL Uncompressed";
constexpr wchar_t kMakeMovieStretchFormat[] = L".avi";
// Measured 45.0 to 45.3 dB stretched and 45.0 to 45.8 between bars; the
// stretched case's frames made between bars measured 14.1 dB.
constexpr double kMakeMovieStretchMinPsnr = 36.0;


struct MakeMovieStretchCase {
  const char* name;
  bool stretch;
  const char* sourceChain;  // ffmpeg's picture of the clip in the 720 x 576 frame
};

const MakeMovieStretchCase kMakeMovieStretchCases[] = {
    {"Stretched", true, "scale=720:576"},
    // 720 x 442.5 of the 59:54 pixels between bars (ffmpeg's nearest rows: 442 from row 67).
    {"BetweenBars", false, "scale=720:442,pad=720:576:0:67"},
};

std::wstring MakeMovieStretchLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Chooses the first item of the page's drop-down list whose text holds
// `part` (case aside), as the list tells the page of a choice; false when
// none does.
bool MakeMovieStretchChoose(HWND page, int id, const std::wstring& part) {
  HWND combo = GetDlgItem(page, id);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) >= 256) continue;
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (MakeMovieStretchLower(text).find(MakeMovieStretchLower(part)) == std::wstring::npos) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
  }
  return false;
}

bool MakeMovieStretchChecked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

class MakeMovieStretchJourney : public ::testing::TestWithParam<MakeMovieStretchCase> {};

TEST_P(MakeMovieStretchJourney, TheMovieHasTheChosenPicture) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const MakeMovieStretchCase& c = GetParam();
  const StoreSnapshot store;
  const std::wstring work =
      WorkFolder(std::wstring(L"make movie stretch ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + kMakeMovieStretchSource;
  const std::wstring out = work + L"movie.avi";
  DeleteFileW(out.c_str());
  std::string failure;
  const std::wstring project =
      MatchedProject(source, kMakeMovieStretchClipWidth, kMakeMovieStretchClipHeight, &failure);
  ASSERT_FALSE(project.empty()) << "the clip's own project: " << failure;

  for (int run = 0; run < 2; ++run) {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_MAKE_MOVIE, 0);
    HWND sheet = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (sheet = program.FindOwnWindow(L"Make Movie")) != nullptr; }))
        << program.Failure();
    HWND page = WizardPageWith(program, sheet, IDC_DEST_HARDDISK);
    ASSERT_NE(page, nullptr) << "no destination page";
    program.ClickBoxButton(page, IDC_DEST_HARDDISK);
    ASSERT_TRUE(program.WaitUntil([&] { return MakeMovieStretchChecked(page, IDC_DEST_HARDDISK); }));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    page = WizardPageWith(program, sheet, IDC_RENDER_FORMAT);
    ASSERT_NE(page, nullptr) << "no render page";
    if (run == 1) {
      // The next run's page shows the choice the render took.
      EXPECT_EQ(MakeMovieStretchChecked(page, IDC_RENDER_STRETCH), c.stretch) << c.name;
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
      break;
    }
    ASSERT_TRUE(MakeMovieStretchChoose(page, IDC_RENDER_FORMAT, kMakeMovieStretchFormat)) << "no AVI format";
    ASSERT_TRUE(MakeMovieStretchChoose(page, IDC_RENDER_TEMPLATE, kMakeMovieStretchTemplate)) << "no PAL template";
    SendMessageW(GetDlgItem(page, IDC_RENDER_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(out.c_str()));
    if (MakeMovieStretchChecked(page, IDC_RENDER_STRETCH) != c.stretch) program.ClickBoxButton(page, IDC_RENDER_STRETCH);
    ASSERT_TRUE(program.WaitUntil([&] { return MakeMovieStretchChecked(page, IDC_RENDER_STRETCH) == c.stretch; }));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    page = nullptr;
    ASSERT_TRUE(program.WaitUntil(
        [&] {
          page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
          return page && GetDlgItem(page, IDC_FINISH_SEND) && IsWindowVisible(sheet);
        },
        kMakeMovieStretchRenderTimeoutMs))
        << program.Failure() << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
    program.AllowBoxes(false);
    program.AnswerBoxes(
        [](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "rawvideo") << probed.Describe();
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 576) << probed.Describe();
  ASSERT_GT(probed.frames, kMakeMovieStretchComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed =
      ComparedSeededFrames(out, source, c.sourceChain, {std::begin(kMakeMovieStretchSeeds), std::end(kMakeMovieStretchSeeds)},
                           probed.frames, kMakeMovieStretchComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kMakeMovieStretchSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    for (const FramePsnr& m : bySeed[s]) {
      EXPECT_GE(m.psnr, kMakeMovieStretchMinPsnr) << c.name << " seed " << kMakeMovieStretchSeeds[s] << " frame " << m.frame;
      std::printf("Make Movie %s seed %u frame %d: %.2f dB\n", c.name, kMakeMovieStretchSeeds[s], m.frame, m.psnr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieStretchJourney, ::testing::ValuesIn(kMakeMovieStretchCases),
                         [](const ::testing::TestParamInfo<MakeMovieStretchCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace journey
