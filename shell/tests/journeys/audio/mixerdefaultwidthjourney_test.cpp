// The docked mixer of the default window layout as wide as its strips: a new
// project (the master alone) with the mixer's preview fader shown (View's
// command), then View > Window Layouts > Default. The mixer's column on the
// right of the dock area shows the preview's strip and, right of it, the
// master's strip whole (its row of five buttons as wide as a bus strip), and
// is not a bus strip wider than what they take.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace mixer_default_width {

constexpr wchar_t kDefaultWidthStoredMasterMode[] = L"10151";  // the master bus mode of new projects
constexpr DWORD kDefaultWidthStereo = 1;
constexpr UINT kDefaultWidthLoadDefault = 33146;  // View > Window Layouts > Default
constexpr UINT kDefaultWidthPreviewFader = 32702;  // the mixer's preview fader and meter
constexpr size_t kDefaultWidthStrips = 2;          // a fader of the master and one of the preview at least
constexpr int kDefaultWidthBusStrip = 107;         // a bus strip and the pixel after it
constexpr int kDefaultWidthMasterStrip = 106;      // a stereo master's strip: its row of five buttons
constexpr DWORD kDefaultWidthSettleMs = 1000;
constexpr LONG kDefaultWidthRightEdgeSlack = 16;  // the frame's border and the dock area's edge

RECT DefaultWidthScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// The frame's window as wide as its monitor's work area (a maximised frame
// overlaps it by its borders).
bool DefaultWidthFrameSpansWorkArea(HWND frame) {
  MONITORINFO monitor{sizeof(monitor)};
  if (!GetMonitorInfoW(MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
  const RECT shown = DefaultWidthScreenRect(frame);
  return shown.left <= monitor.rcWork.left && shown.right >= monitor.rcWork.right;
}

// At least the master's and the preview's faders, each in a column inside
// the frame's client at its right edge.
bool DefaultWidthColumnsAtTheRight(HWND frameWindow, const std::vector<HWND>& faders) {
  if (faders.size() < kDefaultWidthStrips) return false;
  RECT frame{};
  GetClientRect(frameWindow, &frame);
  MapWindowPoints(frameWindow, nullptr, reinterpret_cast<POINT*>(&frame), 2);
  for (HWND fader : faders) {
    HWND column = GetParent(GetParent(fader));
    if (!column) return false;
    const RECT shown = DefaultWidthScreenRect(column);
    if (shown.left < frame.left || shown.right > frame.right || frame.right - shown.right > kDefaultWidthRightEdgeSlack)
      return false;
  }
  return true;
}

TEST(MixerDefaultWidthJourney, TheDefaultLayoutsDockedMixerShowsTheMasterAndPreviewStripsWhole) {
  const StoreSnapshot snapshot;  // the master mode and the preview fader's switch are stored
  StoreNumber(kDefaultWidthStoredMasterMode, kDefaultWidthStereo);  // a stereo master, whatever ran before
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  // The frame at its full size first: the program opens it as an earlier run
  // left it, and the default layout's column is measured on the whole frame.
  // The maximised style can show before the frame has its new size: wait
  // for the frame to span its monitor's work area.
  PostMessageW(program.Frame(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(program.WaitUntil(
      [&] { return IsZoomed(program.Frame()) != FALSE && DefaultWidthFrameSpansWorkArea(program.Frame()); }))
      << "the frame was not maximised; " << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, kDefaultWidthPreviewFader, 0);
  PostMessageW(program.Frame(), WM_COMMAND, kDefaultWidthLoadDefault, 0);
  // The layout is applied when every fader's column stands at the right of
  // the frame (a layout an earlier run left may show the mixer elsewhere
  // first, and a busy program may still show the old column's faders once
  // the new column's have come): looked at again once their count settles.
  std::vector<HWND> faders;
  ASSERT_TRUE(program.WaitUntil([&] {
    faders = SettledMixerFaders(program, kDefaultWidthSettleMs);
    return DefaultWidthColumnsAtTheRight(program.Frame(), faders);
  })) << "the default layout shows no mixer with the master's and the preview's faders at the right; "
      << program.Failure();
  HWND pane = GetParent(faders.front());
  ASSERT_NE(pane, nullptr);
  RECT client{};
  GetClientRect(pane, &client);
  MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&client), 2);
  std::vector<RECT> rects;
  for (HWND fader : faders) rects.push_back(DefaultWidthScreenRect(fader));
  std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  for (const RECT& r : rects) {
    EXPECT_TRUE(r.left >= client.left && r.right <= client.right)
        << "a fader at " << r.left << ".." << r.right << " outside the mixer's " << client.left << ".." << client.right;
  }
  // A strip's faders touch (two thumbs side by side); the last strip's first
  // fader lies as far into its strip as the first strip's does into the pane.
  size_t lastStrip = 0;
  for (size_t i = 1; i < rects.size(); ++i)
    if (rects[i].left != rects[i - 1].right) lastStrip = i;
  ASSERT_GT(lastStrip, 0u) << "the faders form one strip";
  const LONG faderInset = rects.front().left - client.left;
  const LONG lastStripRight = rects[lastStrip].left - faderInset + kDefaultWidthMasterStrip;
  const RECT column = DefaultWidthScreenRect(GetParent(pane));
  const RECT frame = DefaultWidthScreenRect(program.Frame());
  std::printf("frame %ld..%ld, mixer column %ld..%ld, pane %ld..%ld, the master's strip ends at %ld\n", frame.left,
              frame.right, column.left, column.right, client.left, client.right, lastStripRight);
  EXPECT_LE(lastStripRight, client.right) << "the master's strip is cut at the mixer's right edge";
  EXPECT_LT(column.right - column.left, lastStripRight - client.left + kDefaultWidthBusStrip)
      << "the mixer's column is wider than its strips need";
  PostMessageW(program.Frame(), WM_COMMAND, kDefaultWidthPreviewFader, 0);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixer_default_width
}  // namespace journey
