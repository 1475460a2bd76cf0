// The timeline toolbar's More buttons menu as a user sees it on a display:
// with the frame too narrow for Loop Playback on the band, the menu lists it
// unchecked; once loop playback is on (the Transport menu's command) the
// menu shows it checked: the two pictures of the menu differ in its check
// mark column alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolbarMoreTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr int kToolbarMoreFrameHeight = 700;
constexpr int kToolbarMoreWidestFrame = 1000, kToolbarMoreNarrowestFrame = 300, kToolbarMoreStep = 40;
constexpr int kToolbarMoreCheckColumn = 24;  // the menu's check marks lie left of this
constexpr DWORD kToolbarMoreLayoutMs = 3000;

// The strip's button of the command while it is shown, else an empty rectangle.
RECT ToolbarMoreButton(const RunningProgram& program, HWND strip, UINT command) {
  RECT r{static_cast<LONG>(command), 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneBottomToolbar, &r) || r.right <= r.left) return RECT{};
  return r;
}

HWND ShownPopup() {
  HWND popup = FindWindowW(L"#32768", nullptr);
  return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// The More buttons menu opened with a click and read from the screen once it
// has held still; closed again with Escape. Empty when it did not open.
std::vector<uint32_t> MoreMenuPicture(RunningProgram& program, HWND strip, const RECT& more, SIZE* size) {
  program.Click(strip, {(more.left + more.right) / 2, (more.top + more.bottom) / 2});
  HWND popup = nullptr;
  if (!program.WaitUntil([&] { return (popup = ShownPopup()) != nullptr; })) return {};
  std::vector<uint32_t> last, now;
  program.WaitUntil([&] {
    RECT r{};
    GetWindowRect(popup, &r);
    *size = {r.right - r.left, r.bottom - r.top};
    now = ScreenPixels(r.left, r.top, size->cx, size->cy);
    const bool held = !now.empty() && now == last;
    last = now;
    return held;
  });
  program.PressKeysHere({VK_ESCAPE});
  program.WaitUntil([&] { return ShownPopup() == nullptr; });
  return now;
}

TEST(ToolbarMoreJourney, TheMoreButtonsMenuChecksLoopPlaybackWhileItIsOn) {
  if (!OnADisplay()) GTEST_SKIP() << "the menu is read from the screen";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  // The Tracks pane's strip: the one whose toolbar has a Play button.
  struct Look {
    const RunningProgram* program;
    HWND strip;
  } look{&program, nullptr};
  program.WaitUntil([&] {
    EnumChildWindows(program.Frame(), [](HWND w, LPARAM l) -> BOOL {
      auto* look = reinterpret_cast<Look*>(l);
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (wcscmp(name, kToolbarMoreTrackView) != 0 || ToolbarMoreButton(*look->program, w, CMD_TRANSPORT_PLAY).right == 0)
        return TRUE;
      look->strip = w;
      return FALSE;
    }, reinterpret_cast<LPARAM>(&look));
    return look.strip != nullptr;
  });
  HWND strip = look.strip;
  ASSERT_NE(strip, nullptr) << "no strip shows a Play button";
  // The frame narrowed until Loop Playback has no room and More buttons shows.
  RECT more{};
  for (int width = kToolbarMoreWidestFrame; width >= kToolbarMoreNarrowestFrame && more.right == 0;
       width -= kToolbarMoreStep) {
    // Restored and sized again until the program has taken it (a start-up
    // layout may still come after); a frame at its least width stays wider.
    program.WaitUntil([&] {
      RECT frame{};
      GetWindowRect(program.Frame(), &frame);
      if (frame.right - frame.left == width) return true;
      if (IsZoomed(program.Frame())) ShowWindow(program.Frame(), SW_RESTORE);
      SetWindowPos(program.Frame(), nullptr, 0, 0, width, kToolbarMoreFrameHeight, SWP_NOZORDER);
      return false;
    }, kToolbarMoreLayoutMs);
    program.WaitUntil([&] {
      const RECT m = ToolbarMoreButton(program, strip, CMD_TIMELINE_TOOLBAR_MORE);
      const RECT loop = ToolbarMoreButton(program, strip, CMD_TRANSPORT_LOOP_PLAYBACK);
      if (m.right > m.left && loop.right == 0) more = m;
      return more.right > 0;
    }, kToolbarMoreLayoutMs);
  }
  RECT client{};
  GetClientRect(strip, &client);
  ASSERT_GT(more.right, more.left) << "no width hid Loop Playback behind More buttons; the strip is "
                                   << client.right << " wide";

  SIZE offSize{}, onSize{};
  const std::vector<uint32_t> off = MoreMenuPicture(program, strip, more, &offSize);
  ASSERT_FALSE(off.empty()) << "no More buttons menu; " << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_LOOP_PLAYBACK, 0), 0);
  std::vector<uint32_t> on;
  ASSERT_STEP(program.WaitUntil([&] {
    on = MoreMenuPicture(program, strip, more, &onSize);
    return !on.empty() && on != off;
  }), program) << "the menu looks the same with loop playback on";
  ASSERT_EQ(onSize.cx, offSize.cx);
  ASSERT_EQ(onSize.cy, offSize.cy);
  int changed = 0, outside = 0;
  for (int y = 0; y < onSize.cy; ++y)
    for (int x = 0; x < onSize.cx; ++x) {
      if (on[size_t(y) * onSize.cx + x] == off[size_t(y) * onSize.cx + x]) continue;
      ++changed;
      if (x >= kToolbarMoreCheckColumn) ++outside;
    }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0) << "the menu changed beyond its check marks";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
