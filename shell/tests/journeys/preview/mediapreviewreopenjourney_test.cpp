// A media preview is not lost while the Video Preview window is closed: the
// window opened and closed again (View > Video Preview twice), a clip dropped
// from the shell into the Project Media window and played there with its Play
// button (the button stays down while it plays) opens the Video Preview by
// itself, which shows the clip on its trimmer output, the one shown (as the
// window's picture record tells), and in its picture: the picture matches
// ffmpeg's decode of the clip's later colour, not the empty timeline's black.
// Once Stop ended the preview the window holds no media and shows the
// timeline's output again. The Trimmer's own play opens no window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolwindow.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace media_preview_reopen {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kPreviewClass[] = L"Tavro.Class.VideoPreview";
constexpr wchar_t kTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr WPARAM kViewTrimmer = 32220;  // View > Trimmer
constexpr int kHistoryCombo = 1210;     // the Trimmer's history box
constexpr int kClipWidth = 320, kClipHeight = 240;
// Blue for its first 1.5 s, then green for long enough to be still playing
// when the window has opened on a busy machine.
constexpr char kFirstColour[] = "color=c=0x2040C0:s=320x240:r=25:d=1.5";
constexpr char kLaterColour[] = "color=c=0x30C060:s=320x240:r=25:d=40";
constexpr int kLaterFrame = 100;  // 4 s in, well past the change
constexpr double kSameDb = 30.0, kDifferentDb = 20.0;
constexpr int32_t kTimelineOutput = 0, kTrimmerOutput = 1;
// Long enough for a window the play would open to show, short of the clip's
// later colour's end.
constexpr DWORD kNoWindowWaitMs = 3000;

struct OutputsSeen {
  bool ok = false;
  int32_t activeOutput = -1, mediaSources = -1;
  double againstClip = 0.0, againstTimeline = 0.0;
  std::string Describe() const {
    if (!ok) return "no picture record";
    return "output " + std::to_string(activeOutput) + " shown, " + std::to_string(mediaSources) +
           " media sources, " + std::to_string(againstClip) + " dB against the clip, " +
           std::to_string(againstTimeline) + " dB against the timeline's frame";
  }
};

OutputsSeen AskOutputs(RunningProgram& program, const PictureCells& clip) {
  OutputsSeen seen;
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) || head.width <= 0) return seen;
  seen.ok = true;
  seen.activeOutput = head.activeOutput;
  seen.mediaSources = head.mediaSources;
  const PictureCells picture = CellsOfPicture(shown, head.width, head.height);
  seen.againstClip = CellsPsnr(picture, clip);
  seen.againstTimeline = CellsPsnr(picture, CellsOfPicture(engine, head.width, head.height));
  return seen;
}

// The clip, and ffmpeg's decode of its later colour as cells; false when either failed.
bool MakeClip(const std::wstring& work, const std::wstring& clip, PictureCells* later) {
  if (RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                kFirstColour, "-f", "lavfi", "-i", kLaterColour, "-filter_complex",
                                "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p", UnixPath(clip)},
                     work) != 0u)
    return false;
  *later = DecodedFrameCells(clip, kLaterFrame, kClipWidth, kClipHeight, work);
  return !later->empty();
}

void ToggleVideoPreview(RunningProgram& program, bool open) {
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_VIDEO_PREVIEW, 0), 0);
  program.WaitUntil([&] { return (program.FindChild(kPreviewClass) != nullptr) == open; });
}

TEST(MediaPreviewReopenJourney, APreviewPlayedWhileTheVideoPreviewIsClosedOpensItAndShowsThere) {
  const std::wstring work = WorkFolder(L"mediapreviewreopen");
  const std::wstring clip = work + L"\\twocolours.mp4";
  PictureCells clipCells;
  ASSERT_TRUE(MakeClip(work, clip, &clipCells)) << "ffmpeg did not make or decode the clip";

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();

  // The Video Preview opened and closed: its outputs are made and taken back.
  if (!program.FindChild(kPreviewClass)) ToggleVideoPreview(program, true);
  ASSERT_NE(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview opened no window";
  ToggleVideoPreview(program, false);
  ASSERT_EQ(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview did not close it";

  // The clip into Project Media, chosen there and played.
  HWND list = PoolList(program);
  if (!list) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_PROJECT_MEDIA, 0), 0);
    program.WaitUntil([&] { return (list = PoolList(program)) != nullptr; });
  }
  ASSERT_NE(list, nullptr) << "no Project Media window; " << program.Failure();
  RECT area{};
  GetClientRect(list, &area);
  ASSERT_EQ(program.DropFiles(list, {area.right / 2, area.bottom / 2}, {clip}), S_OK) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; }), program);
  RECT item{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &item));
  program.Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }), program);
  HWND pool = PoolWindowOf(list);
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdStartPreview, 0), 0);
  // The Play button stays down while the clip plays.
  HWND toolbar = FindWindowExW(pool, nullptr, TOOLBARCLASSNAMEW, nullptr);
  ASSERT_NE(toolbar, nullptr) << "the Project Media window has no toolbar";
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONPRESSED, kPoolCmdStartPreview, 0) != 0; }),
              program)
      << "the clip does not play";

  // The Video Preview opened by itself shows the clip moving in its picture.
  EXPECT_TRUE(program.WaitUntil([&] { return program.FindChild(kPreviewClass) != nullptr; }))
      << "playing a clip opened no Video Preview; " << program.Failure();
  OutputsSeen seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = AskOutputs(program, clipCells);
    return seen.ok && seen.mediaSources == 1 && seen.activeOutput == kTrimmerOutput && seen.againstClip >= kSameDb;
  })) << "the Video Preview does not show the playing clip: " << seen.Describe() << "; " << program.Failure();
  EXPECT_LT(seen.againstTimeline, kDifferentDb) << "the timeline's picture shows: " << seen.Describe();

  // Stopped, it lets go of it and shows the timeline's output again.
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdStopPreview, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = AskOutputs(program, clipCells);
    return seen.ok && seen.mediaSources == 0 && seen.activeOutput == kTimelineOutput &&
           seen.againstTimeline >= kSameDb;
  })) << "after the preview's end: " << seen.Describe() << "; " << program.Failure();
  // The dropped clip changed the project: the user does not save it.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The Trimmer's Play with the Video Preview closed: the clip dropped on the
// Trimmer, the Video Preview closed, Play (the Trimmer's transport command)
// opens no Video Preview (the trimmer's video shows only in one the user has
// open); the user opens it with View > Video Preview while the clip plays,
// and the clip goes on playing on its trimmer output in the window's
// picture, which comes to match ffmpeg's decode of the later colour.
TEST(MediaPreviewReopenJourney, TrimmerPlayWhileTheVideoPreviewIsClosedOpensNoWindowAndShowsInOneOpenedThen) {
  const std::wstring work = WorkFolder(L"trimmerpreviewreopen");
  const std::wstring clip = work + L"\\twocolours.mp4";
  PictureCells clipCells;
  ASSERT_TRUE(MakeClip(work, clip, &clipCells)) << "ffmpeg did not make or decode the clip";

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND pane = program.FindChild(kTrimmerPaneClass);
  if (!pane) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewTrimmer, 0);
    program.WaitUntil([&] { return (pane = program.FindChild(kTrimmerPaneClass)) != nullptr && IsWindowVisible(pane); });
  }
  ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
  RECT paneArea{};
  GetClientRect(pane, &paneArea);
  ASSERT_EQ(program.DropFiles(pane, {paneArea.right / 2, paneArea.bottom / 2}, {clip}), S_OK) << program.Failure();
  HWND history = GetDlgItem(pane, kHistoryCombo);
  ASSERT_STEP(program.WaitUntil([&] { return history && SendMessageW(history, CB_GETCOUNT, 0, 0) >= 1; }), program)
      << "the Trimmer does not show the clip";
  if (program.FindChild(kPreviewClass)) ToggleVideoPreview(program, false);
  ASSERT_EQ(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview did not close it";

  PostMessageW(pane, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  EXPECT_FALSE(program.WaitUntil([&] { return program.FindChild(kPreviewClass) != nullptr; }, kNoWindowWaitMs))
      << "the Trimmer's Play opened the Video Preview";
  ToggleVideoPreview(program, true);
  ASSERT_NE(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview opened no window";
  OutputsSeen seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = AskOutputs(program, clipCells);
    return seen.ok && seen.mediaSources >= 1 && seen.activeOutput == kTrimmerOutput && seen.againstClip >= kSameDb;
  })) << "the Video Preview does not show the playing clip: " << seen.Describe() << "; " << program.Failure();
  EXPECT_LT(seen.againstTimeline, kDifferentDb) << "the timeline's picture shows: " << seen.Describe();

  PostMessageW(pane, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_STOP, 0), 0);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace media_preview_reopen
}  // namespace journey
