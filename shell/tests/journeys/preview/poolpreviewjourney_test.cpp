// A clip played from Project Media with its Play button shows, moving, in the
// open Video Preview window (beside the default layout's Trimmer, which keeps
// its own monitor for its own media): the preview's picture comes to match
// ffmpeg's decode of the clip after its first colour has passed, not the
// empty timeline's black; the Stop button brings the timeline's picture back.
// A still picture played the same way shows until Stop: its stream has no
// length of its own, and the preview lasts the stored new still length.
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
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace pool_preview {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kPreviewClass[] = L"Tavro.Class.VideoPreview";
constexpr int kClipWidth = kTwoColourWidth, kClipHeight = kTwoColourHeight;
constexpr int kLaterFrame = kTwoColourLaterFrame;
constexpr double kSameDb = 30.0, kDifferentDb = 20.0;
constexpr int32_t kTimelineOutput = 0, kTrimmerOutput = 1;
constexpr int64_t kStillPreviewLength = 600000000;  // a minute, in 100-ns units

using Cells = PictureCells;

struct Seen {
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

Seen Look(RunningProgram& program, const Cells& clip) {
  Seen seen;
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine) || head.width <= 0) return seen;
  seen.ok = true;
  seen.activeOutput = head.activeOutput;
  seen.mediaSources = head.mediaSources;
  const Cells picture = CellsOfPicture(shown, head.width, head.height);
  seen.againstClip = CellsPsnr(picture, clip);
  seen.againstTimeline = CellsPsnr(picture, CellsOfPicture(engine, head.width, head.height));
  return seen;
}

void ClickToolbarButton(RunningProgram& program, HWND toolbar, int command) {
  RECT r{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, command, &r)) << "no button " << command;
  program.Click(toolbar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The program started with the Video Preview and Project Media open, `file`
// dropped into Project Media and chosen there: the pool's toolbar.
HWND StartWithPooledFile(RunningProgram& program, const std::wstring& file) {
  if (!program.StartIdle(L"")) return nullptr;
  if (!program.FindChild(kPreviewClass)) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_VIDEO_PREVIEW, 0), 0);
    program.WaitUntil([&] { return program.FindChild(kPreviewClass) != nullptr; });
  }
  if (!program.FindChild(kPreviewClass)) return nullptr;
  HWND list = PoolList(program);
  if (!list) {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_PROJECT_MEDIA, 0), 0);
    program.WaitUntil([&] { return (list = PoolList(program)) != nullptr; });
  }
  if (!list) return nullptr;
  RECT area{};
  GetClientRect(list, &area);
  if (program.DropFiles(list, {area.right / 2, area.bottom / 2}, {file}) != S_OK ||
      !program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; }))
    return nullptr;
  RECT item{LVIR_LABEL, 0, 0, 0};
  if (!program.AskRect(list, LVM_GETITEMRECT, 0, &item)) return nullptr;
  program.Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  if (!program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; })) return nullptr;
  return FindWindowExW(PoolWindowOf(list), nullptr, TOOLBARCLASSNAMEW, nullptr);
}

TEST(PoolPreviewJourney, ProjectMediaPlayShowsTheClipMovingInTheVideoPreview) {
  const std::wstring work = WorkFolder(L"poolpreview");
  const std::wstring clip = MakeTwoColourClip(work);
  ASSERT_FALSE(clip.empty()) << "ffmpeg did not make the clip";
  const Cells clipCells = DecodedFrameCells(clip, kLaterFrame, kClipWidth, kClipHeight, work);
  ASSERT_FALSE(clipCells.empty()) << "ffmpeg did not decode the clip";

  RunningProgram program;
  HWND toolbar = StartWithPooledFile(program, clip);
  ASSERT_NE(toolbar, nullptr) << "no Video Preview, or the clip is not chosen in Project Media; " << program.Failure();

  // Before the preview the window shows the empty timeline, not the clip.
  Seen seen = Look(program, clipCells);
  ASSERT_TRUE(seen.ok) << program.Failure();
  EXPECT_LT(seen.againstClip, kDifferentDb) << "before the preview: " << seen.Describe();

  ClickToolbarButton(program, toolbar, kPoolCmdStartPreview);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONPRESSED, kPoolCmdStartPreview, 0) != 0; }),
              program)
      << "the clip does not play";
  // The picture moves on to the clip's later colour in the Video Preview itself.
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = Look(program, clipCells);
    return seen.ok && seen.activeOutput == kTrimmerOutput && seen.againstClip >= kSameDb;
  })) << "while the clip plays: " << seen.Describe() << "; " << program.Failure();
  EXPECT_LT(seen.againstTimeline, kDifferentDb) << "the timeline's picture shows: " << seen.Describe();

  // Stopped, the window shows the timeline's picture again.
  ClickToolbarButton(program, toolbar, kPoolCmdStopPreview);
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = Look(program, clipCells);
    return seen.ok && seen.activeOutput == kTimelineOutput && seen.mediaSources == 0 &&
           seen.againstTimeline >= kSameDb;
  })) << "after Stop: " << seen.Describe() << "; " << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PoolPreviewJourney, AStillPicturePlayedFromProjectMediaShowsUntilStop) {
  const std::wstring work = WorkFolder(L"poolpreview still");
  const std::wstring still = work + L"\\still.png";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      "color=c=0xC04020:s=320x240:d=1", "-frames:v", "1", UnixPath(still)},
                           work),
            0u);
  const Cells stillCells = DecodedFrameCells(still, 0, kClipWidth, kClipHeight, work);
  ASSERT_FALSE(stillCells.empty()) << "ffmpeg did not decode the picture";
  StoreSnapshot snapshot;
  StoreTime(L"11303", kStillPreviewLength);  // a new still lasts a minute: the preview plays that long

  RunningProgram program;
  HWND toolbar = StartWithPooledFile(program, still);
  ASSERT_NE(toolbar, nullptr) << "no Video Preview, or the picture is not chosen in Project Media; " << program.Failure();
  ClickToolbarButton(program, toolbar, kPoolCmdStartPreview);
  Seen seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = Look(program, stillCells);
    return seen.ok && seen.activeOutput == kTrimmerOutput && seen.againstClip >= kSameDb;
  })) << "while the picture plays: " << seen.Describe() << "; " << program.Failure();
  // Still playing when the user stops it: the picture has a length to play.
  EXPECT_NE(SendMessageW(toolbar, TB_ISBUTTONPRESSED, kPoolCmdStartPreview, 0), 0) << "the preview ended by itself";
  seen = Look(program, stillCells);
  EXPECT_EQ(seen.activeOutput, kTrimmerOutput) << "before Stop: " << seen.Describe();
  ClickToolbarButton(program, toolbar, kPoolCmdStopPreview);
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = Look(program, stillCells);
    return seen.ok && seen.activeOutput == kTimelineOutput && seen.mediaSources == 0;
  })) << "after Stop: " << seen.Describe() << "; " << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace pool_preview
}  // namespace journey
