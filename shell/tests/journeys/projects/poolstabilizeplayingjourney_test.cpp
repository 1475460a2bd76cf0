// Stabilize Media from the Project Media window while the project plays and
// the preview keeps drawing: a 30-second clip on the timeline, the play
// started with Space, then the clip's media menu (a right click on it, then
// Z) and the settings dialog's Apply. While the analysis runs the cursor is
// moved along the timeline, so the preview draws the frames it reaches, and
// the preview's picture is asked for again and again: the program answers
// every ask, the progress window goes once the analysis ends, and the saved
// project gives the event the stabilized sub-clip.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

constexpr wchar_t kPoolStabilizeStrip[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPoolStabilizeDialogTitle[] = L"Stabilize Media";
constexpr wchar_t kPoolStabilizeProgressTitle[] = L"Stabilizing media";
constexpr int kPoolStabilizeProfileList = 2204;  // the settings dialog's profile list
// The analysis of the clip's 750 frames ends well within this (a wait for its
// end, not a measure of its speed).
constexpr DWORD kPoolStabilizeAnalysisMs = 3 * kStepTimeoutMs;


bool PoolStabilizePlaying(RunningProgram& program, bool* playing) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return false;
  *playing = head.playing != 0;
  return true;
}

// The settings dialog: a window of the program's own with the profile list.
HWND PoolStabilizeDialog(RunningProgram& program) {
  HWND dialog = program.FindOwnWindow(kPoolStabilizeDialogTitle);
  return dialog && GetDlgItem(dialog, kPoolStabilizeProfileList) ? dialog : nullptr;
}

// The cursor one frame on, as the Right key moves it on the timeline that
// keeps it: posted to the pane, the analysis's progress window holding the
// keyboard.
void PoolStabilizeStepCursor(HWND strip) {
  PostMessageW(strip, WM_KEYDOWN, VK_RIGHT, 1);
  PostMessageW(strip, WM_KEYUP, VK_RIGHT, 0xC0000001);
}

TEST(PoolStabilizePlayingJourney, StabilizeMediaWhileThePreviewDrawsKeepsTheProgramAnswering) {
  const std::wstring work = WorkFolder(L"PoolStabilizePlaying");
  const std::wstring clip = work + L"shaky.mp4", saved = work + L"shaky.tav";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30",
                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", UnixPath(clip)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), saved));

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND strip = program.FindChild(kPoolStabilizeStrip);
  ASSERT_NE(strip, nullptr);
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the clip; " << program.Failure();

  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
  program.PressKeys({VK_HOME, VK_SPACE});
  bool playing = false;
  ASSERT_TRUE(program.WaitUntil([&] { return PoolStabilizePlaying(program, &playing) && playing; }))
      << "Space did not start the play; " << program.Failure();

  POINT item{};
  ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &item); }));
  program.Click(list, item);
  program.AllowBoxes(true);
  HWND dialog = OpenFromMediaMenu(program, list, item, 'Z', [&] { return PoolStabilizeDialog(program); });
  ASSERT_NE(dialog, nullptr) << "the media menu's Z opened no Stabilize Media dialog; " << program.Failure();
  ASSERT_TRUE(PoolStabilizePlaying(program, &playing));
  EXPECT_FALSE(playing) << "the play goes on while the dialog asks";

  const size_t beforeApply = program.Notices().size();
  program.ClickBoxButton(dialog, IDOK);
  HWND progress = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (progress = program.FindOwnWindow(kPoolStabilizeProgressTitle)) != nullptr; }))
      << "Apply showed no progress of the analysis; " << program.Failure();
  // The preview draws the frames the cursor reaches while the analysis runs;
  // each ask for its picture is answered, and the analysis comes to its end.
  int answered = 0, unanswered = 0;
  const bool ended = program.WaitUntil(
      [&] {
        if (!IsWindow(progress)) return true;
        PoolStabilizeStepCursor(strip);
        if (program.AskPreviewPicture().empty())
          ++unanswered;
        else
          ++answered;
        return false;
      },
      kPoolStabilizeAnalysisMs);
  ASSERT_TRUE(ended) << "the analysis never ended: " << answered << " pictures answered, " << unanswered
                     << " not; " << program.Failure();
  EXPECT_EQ(unanswered, 0) << "the program stopped answering during the analysis, after " << answered << " pictures";
  ASSERT_TRUE(program.WaitUntil([&] { return program.HeardStatus(L"Idle", beforeApply) && !program.OpenBox(); }))
      << "a box came after the analysis: " << Narrow(program.OpenBox() ? program.BoxText(program.OpenBox()) : L"")
      << "; " << program.Failure();
  program.AllowBoxes(false);
  std::printf("PoolStabilizePlayingJourney: %d pictures answered during the analysis\n", answered);

  const ProjectSeen seen = SavedWithKeys(program, saved);
  int video = 0;
  for (const EventSeen& e : seen.events) {
    if (e.trackType != QZTRACK_VIDEO) continue;
    ++video;
    EXPECT_TRUE(e.stabilized) << "the event plays " << Narrow(e.mediaPath);
    EXPECT_NE(e.mediaPath, clip) << "the event still plays the clip itself";
  }
  EXPECT_EQ(video, 1);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
