// The Make Movie wizard's disc pages as a user goes through them in
// tavro.exe: File > Make Movie, "Burn it to a disc", DVD or Blu-ray, the
// video stream's path typed on the disc page (no sound stream: a DVD's AC-3
// has no encoder here), Next renders it, the last page is left with Cancel.
// The stream is what the disc's format says (ffprobe: size, rate, display
// aspect, field order, level), ffmpeg and mpeg2dec decode it without a word
// to the same pictures, and its pictures match ffmpeg's decode of the clip
// at seeded frames; a DVD's is a DVD video object.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/tests/journeys/peers/dvdvideoobject.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/mpeg2decpeer.h"
#include "shell/tests/journeys/peers/mpeg2stream.h"
#include "shell/tests/journeys/harness/authoringstandin.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr DWORD kMakeMovieDiscRenderTimeoutMs = 180000;
constexpr int kMakeMovieDiscComparedFrames = 5;
constexpr unsigned kMakeMovieDiscSeed = 3116u;
// mpeg2dec's pictures against ffmpeg's, as in the Render As journeys (measured there 71.8 dB and up).
constexpr double kMakeMovieDiscTwoDecodersPsnr = 60.0;


struct MakeMovieDiscCase {
  const char* name;
  int discButton;            // the disc page's radio button
  const wchar_t* source;     // in the journey media
  double projectRate;        // the project's frame rate (0: the program's own project for the clip)
  const wchar_t* file;       // the video stream's name typed on the disc page
  const char* formatName;    // ffprobe's name of the container
  int width, height;
  const char* rate;
  const char* displayAspect;
  const char* fieldOrder;
  const char* level;
  const char* sourceChain;   // ffmpeg's conversion of the clip to the stream's format
  int groupLength;           // a DVD's pictures in a unit
  double minPsnr;
};

// The DVD of the program's own (NTSC) project is the disc table's 60i row,
// in units of 15 pictures; the Blu-ray disc of a 25 fps project the 50i
// template. The bars as the Render As journeys' for the same clips and
// formats (measured here 40.9 to 41.3 dB for the DVD, 40.8 to 41.1 for the
// Blu-ray disc).
const MakeMovieDiscCase kMakeMovieDiscCases[] = {
    {"DvdNtsc", IDC_DISC_DVD, L"render_ntsc.dv", 0.0, L"movie.mpg", "mpeg", 720, 480, "30000/1001", "4:3", "bb", "8",
     "", 15, 39.0},
    {"BluRay50i", IDC_DISC_BLURAY, L"render_hd.mp4", 25.0, L"movie.m2v", "mpegvideo", 1920, 1080, "25/1", "16:9", "tt",
     "4", "", 0, 39.0},
};

// The clip alone on the timeline, saved by the program, then its project's
// frame rate set as Project Properties sets it.
void MakeProjectAtRate(const std::wstring& clip, const std::wstring& path, double rate) {
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(path) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_TRUE(FileExists(path));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(Project_SetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, rate),
            S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

class MakeMovieDisc : public ::testing::TestWithParam<MakeMovieDiscCase> {};

TEST_P(MakeMovieDisc, TheDiscPageRendersTheVideoStream) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const MakeMovieDiscCase& c = GetParam();
  const std::wstring work =
      WorkFolder(std::wstring(L"make movie disc ") + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring source = MediaFolder() + c.source;
  const std::wstring out = work + c.file;
  DeleteFileW(out.c_str());
  std::wstring opened = source;
  if (c.projectRate > 0) {
    opened = work + L"project.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectAtRate(source, opened, c.projectRate));
  }
  const AuthoringStandIn authoring;
  ASSERT_TRUE(authoring.Made());

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(opened))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_MAKE_MOVIE, 0);
  HWND sheet = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (sheet = program.FindOwnWindow(L"Make Movie")) != nullptr; }))
      << program.Failure();

  HWND page = WizardPageWith(program, sheet, IDC_DEST_DISC);
  ASSERT_NE(page, nullptr) << "no destination page";
  ASSERT_TRUE(ChooseRadioButton(program, page, IDC_DEST_DISC));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  page = WizardPageWith(program, sheet, c.discButton);
  ASSERT_NE(page, nullptr) << "no disc page";
  ASSERT_TRUE(ChooseRadioButton(program, page, c.discButton));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  page = WizardPageWith(program, sheet, IDC_DVD_VIDEO);
  ASSERT_NE(page, nullptr) << "no disc stream page: " << (program.OpenBox() ? Narrow(program.BoxText(program.OpenBox())) : "");
  // The page proposes a stream of the disc's extension.
  const std::wstring proposed = WindowText(GetDlgItem(page, IDC_DVD_VIDEO));
  const std::wstring extension = std::wstring(c.file).substr(std::wstring(c.file).rfind(L'.'));
  EXPECT_EQ(proposed.size() > extension.size() ? proposed.substr(proposed.size() - extension.size()) : proposed,
            extension);
  SendMessageW(GetDlgItem(page, IDC_DVD_VIDEO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(out.c_str()));
  SendMessageW(GetDlgItem(page, IDC_DVD_AUDIO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  // The render runs with the sheet hidden; the last page follows it.
  page = nullptr;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return page && GetDlgItem(page, IDC_FINISH_SEND) && IsWindowVisible(sheet);
      },
      kMakeMovieDiscRenderTimeoutMs))
      << program.Failure() << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
  EXPECT_FALSE(FileExists(out + L".rendering~"));

  EXPECT_EQ(CheckMpeg2Stream(out, {c.formatName, c.width, c.height, c.rate, c.displayAspect, c.fieldOrder, c.level},
                             work),
            "")
      << c.name;

  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_GT(probed.frames, kMakeMovieDiscComparedFrames) << probed.Describe();
  Mpeg2decDecode second;
  EXPECT_EQ(CheckMpeg2decDecode(out, c.formatName, c.width, c.height, probed.frames, kMakeMovieDiscTwoDecodersPsnr,
                                work, &second),
            "")
      << c.name;
  if (std::string(c.formatName) == "mpeg") {
    EXPECT_EQ(CheckDvdVideoObject(out, probed.frames, c.groupLength, 30000.0 / 1001.0), "") << c.name;
  }
  const std::vector<int> chosen = SeededFrames(kMakeMovieDiscSeed, probed.frames, kMakeMovieDiscComparedFrames);
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(out, source, c.sourceChain, chosen, work, &why);
  ASSERT_EQ(measured.size(), chosen.size()) << why;
  for (const FramePsnr& m : measured) {
    EXPECT_GE(m.psnr, c.minPsnr) << c.name << " frame " << m.frame;
    std::printf("Make Movie %s frame %d: %.2f dB\n", c.name, m.frame, m.psnr);
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieDisc, ::testing::ValuesIn(kMakeMovieDiscCases),
                         [](const ::testing::TestParamInfo<MakeMovieDiscCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace journey
