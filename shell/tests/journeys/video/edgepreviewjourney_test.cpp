// The Video Preview while the user trims a video event's end with the mouse:
// a project of the test pattern's clip, opened by tavro.exe with snapping
// on, has its cursor stepped frame by frame (Alt+Right) to a frame whose
// picture is kept, and one frame further. The event's end edge, pressed and
// dragged to the cursor, snaps to it; with the button still held the
// preview shows the kept picture, pixel for pixel: the event's new last
// frame (the pattern moves from frame to frame, so no other frame is that
// picture), not the timeline at the cursor. Let go, the preview shows the
// timeline again: nothing at the cursor, where the saved project's event now
// ends, and one frame back (Alt+Left) the kept picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "model/core/track.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace edgepreview {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kSnapping[] = L"10192", kOpenLastProject[] = L"10004";
constexpr LONG kFirstEventBox = 0x20000;  // the event area's item of the first event's box (the clip's video)
constexpr int kInsideTheEnd = 2;          // the press, left of the end's x, in its edge zone
constexpr int kDragSteps = 8;             // the pointer moves to the cursor in steps, past the drag threshold
constexpr int kLastFrame = 20;            // the trimmed event's last frame, from the start
constexpr HRESULT kNoFrame = S_FALSE;     // the engine's answer where the timeline shows nothing

void SendMouse(HWND window, POINT client, DWORD flags) {
  INPUT input = MouseInputAt(window, client, flags);
  SendInput(1, &input, sizeof(INPUT));
}

// The length of the project's one video event (0 without one).
int64_t VideoLength(const ProjectSeen& project) {
  int64_t length = 0;
  int count = 0;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_VIDEO) length = e.length, ++count;
  return count == 1 ? length : 0;
}

TEST(EdgePreviewJourney, AVideoEventsEndHeldAtTheCursorShowsItsLastFrameInThePreviewUntilLetGo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kOpenLastProject, 0);
  StoreNumber(kSnapping, 1);
  const std::wstring work = WorkFolder(L"EdgePreview");
  const std::wstring project = work + L"edge.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOfMediaCopy(L"clip.dv", work + L"clip.dv", project));

  RunningProgram program;
  ASSERT_STEP(program.StartIdle(Quoted(project)), program);
  HWND strip = program.FindChild(kStripClass);
  ASSERT_NE(strip, nullptr) << program.Failure();
  const int64_t madeLength = VideoLength(SavedWithKeys(program, project));
  ASSERT_GT(madeLength, 0) << "the clip's project holds no video event";

  // The picture of the last frame to be, and the cursor a frame after it.
  for (int i = 0; i < kLastFrame; ++i) program.PressKeys({VK_MENU, VK_RIGHT});
  CursorFrameWatch lastFrame;
  ASSERT_STEP(lastFrame.Keep(program), program) << "the preview never showed the stepped cursor's frame";
  program.PressKeys({VK_MENU, VK_RIGHT});
  program.PressKeys({VK_ESCAPE});
  int64_t cursor = 0;
  CursorFrameWatch cursorFrame;
  ASSERT_STEP(program.WaitUntil([&] {
                cursorFrame.Keep(program);
                const PreviewHeaderSeen seen = PreviewHeaderOf(program.AskPreviewPicture());
                cursor = seen.ok ? seen.head.cursor : 0;
                return cursor > 0 && cursorFrame.kept != lastFrame.kept;
              }),
              program)
      << "the cursor did not step past the kept frame";
  ASSERT_LT(cursor, madeLength);

  RECT box{kFirstEventBox, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
              }),
              program)
      << "the clip's event is not laid out";
  const LONG cursorX = box.left + static_cast<LONG>((box.right - box.left) * cursor / madeLength);

  SetForegroundWindow(program.Frame());
  POINT at{box.right - kInsideTheEnd, (box.top + box.bottom) / 2};
  SendMouse(strip, at, 0);
  SendMouse(strip, at, MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= kDragSteps; ++i) {
    at.x = box.right - kInsideTheEnd + (cursorX - (box.right - kInsideTheEnd)) * i / kDragSteps;
    SendMouse(strip, at, 0);
  }
  std::string state;
  int w = 0, h = 0;
  std::vector<uint32_t> now;
  double db = 0;
  const bool shown = program.WaitUntil([&] {
    if (!PreviewShowsCursorFrame(program.AskPreviewPicture(), &w, &h, &now, &state)) return false;
    db = CellsPsnr(CellsOfPicture(now, w, h), lastFrame.keptCells);
    size_t d = 0;
    for (size_t i = 0; i < now.size() && i < lastFrame.kept.size(); ++i) d += now[i] != lastFrame.kept[i];
    state += " psnr " + std::to_string(db) + " differing " + std::to_string(d);
    return now == lastFrame.kept;
  });
  SendMouse(strip, at, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(shown) << "with the end held at the cursor the preview did not show the event's last frame (" << state
                     << ")";
  // Let go, the preview shows the timeline again: nothing at the cursor,
  // where the event now ends, and a frame back the kept picture.
  EXPECT_TRUE(program.WaitUntil([&] {
    const PreviewHeaderSeen seen = PreviewHeaderOf(program.AskPreviewPicture());
    return seen.ok && seen.head.engineResult == kNoFrame && seen.head.shownPosition == seen.head.cursor &&
           seen.head.cursor == cursor;
  })) << "let go, the preview still shows a frame at the cursor";
  program.PressKeys({VK_MENU, VK_LEFT});
  program.PressKeys({VK_ESCAPE});
  EXPECT_TRUE(lastFrame.Shows(program, false, 0.0)) << "a frame back, the preview does not show the last frame";
  EXPECT_EQ(VideoLength(SavedWithKeys(program, project)), cursor) << "the end did not go to the cursor";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace edgepreview
}  // namespace journey
