// A media preview is not lost while the Video Preview window is closed: the
// window opened and closed again (View > Video Preview twice), a clip dropped
// from the shell into the Project Media window and played there with its Play
// button (the button stays down while it plays); the Video Preview opened
// while it plays holds the clip's video on its trimmer output, the one shown
// (as the window's picture record tells: the program shows that output in the
// Trimmer's own display, not in the Video Preview's picture), and once Stop
// ended the preview it holds none and shows the timeline's output again.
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
// Long enough to be still playing when the window has opened on a busy machine.
constexpr char kClipSource[] = "color=c=0x30C060:s=320x240:r=25:d=40";
constexpr DWORD kPlayingMs = 2000;  // the preview runs a while before the window opens
constexpr int32_t kTimelineOutput = 0, kTrimmerOutput = 1;

struct OutputsSeen {
  bool ok = false;
  int32_t activeOutput = -1, mediaSources = -1;
  std::string Describe() const {
    if (!ok) return "no picture record";
    return "output " + std::to_string(activeOutput) + " shown, " + std::to_string(mediaSources) + " media sources";
  }
};

OutputsSeen AskOutputs(RunningProgram& program) {
  OutputsSeen seen;
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return seen;
  seen = OutputsSeen{true, head.activeOutput, head.mediaSources};
  return seen;
}

void ToggleVideoPreview(RunningProgram& program, bool open) {
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_VIDEO_PREVIEW, 0), 0);
  program.WaitUntil([&] { return (program.FindChild(kPreviewClass) != nullptr) == open; });
}

TEST(MediaPreviewReopenJourney, APreviewPlayedWhileTheVideoPreviewIsClosedShowsWhenItOpens) {
  const std::wstring work = WorkFolder(L"mediapreviewreopen");
  const std::wstring clip = work + L"\\wide.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      kClipSource, "-c:v", "libx264", "-pix_fmt", "yuv420p", UnixPath(clip)},
                           work),
            0u);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);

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
  const DWORD started = GetTickCount();
  program.WaitUntil([&] { return GetTickCount() - started >= kPlayingMs; });

  // Opened while the clip plays, the Video Preview holds and shows the clip's video.
  ToggleVideoPreview(program, true);
  ASSERT_NE(program.FindChild(kPreviewClass), nullptr) << "View > Video Preview did not open it again";
  OutputsSeen seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = AskOutputs(program);
    return seen.ok && seen.mediaSources == 1 && seen.activeOutput == kTrimmerOutput;
  })) << "the Video Preview lost the playing clip: " << seen.Describe() << "; " << program.Failure();

  // Stopped, it lets go of it and shows the timeline's output again.
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdStopPreview, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = AskOutputs(program);
    return seen.ok && seen.mediaSources == 0 && seen.activeOutput == kTimelineOutput;
  })) << "after the preview's end: " << seen.Describe() << "; " << program.Failure();
  // The dropped clip changed the project: the user does not save it.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace media_preview_reopen
}  // namespace journey
