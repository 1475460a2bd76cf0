// The timeline's toolbar as a user sees it on a display: each of its three
// time boxes at the right end has its icon at its left (glyphs drawn in the
// program's button ink), so the right end of the band shows three runs of
// glyph columns, each no wider than an icon, between the boxes' texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolbarIconsTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr uint32_t kToolbarIconsInk = 0x303030;  // the program's button glyphs
constexpr int kToolbarIconsBand = 30;            // the toolbar's band is at most this high
constexpr int kToolbarIconsWidth = 16;
constexpr SIZE kToolbarIconsFrame = {1000, 700};

// The runs of columns that hold the glyphs' ink: [first, last] each.
std::vector<std::pair<int, int>> InkRuns(const std::vector<uint32_t>& pixels, int width, int height) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < width; ++x) {
    bool ink = false;
    for (int y = 0; y < height && !ink; ++y) ink = pixels[size_t(y) * width + x] == kToolbarIconsInk;
    if (!ink) continue;
    if (!runs.empty() && runs.back().second >= x - 1) runs.back().second = x;
    else runs.push_back({x, x});
  }
  return runs;
}

TEST(TrackToolbarIconsJourney, EachTimeBoxShowsItsIcon) {
  if (!OnADisplay()) GTEST_SKIP() << "the icons are read from the screen";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND strip = program.FindChild(kToolbarIconsTrackView);
  ASSERT_NE(strip, nullptr);
  // The frame within the desktop, so that the strip's bottom shows: restored
  // first (a frame that starts maximised keeps its size), and sized again
  // until the program has taken it (a start-up layout may still come after).
  RECT client{}, frame{};
  ASSERT_STEP(program.WaitUntil([&] {
    GetWindowRect(program.Frame(), &frame);
    GetClientRect(strip, &client);
    if (frame.right - frame.left == kToolbarIconsFrame.cx && client.right > 0 && client.right < kToolbarIconsFrame.cx)
      return true;
    if (IsZoomed(program.Frame())) ShowWindow(program.Frame(), SW_RESTORE);
    SetWindowPos(program.Frame(), nullptr, 0, 0, kToolbarIconsFrame.cx, kToolbarIconsFrame.cy, SWP_NOZORDER);
    return false;
  }), program) << "the frame is " << frame.right - frame.left << " wide, the strip " << client.right;
  // The boxes take the right end of the band; the buttons stay in its left
  // half on a strip this wide.
  ASSERT_GT(client.right, 900) << "the strip is wide enough for the buttons and the boxes apart";
  const int left = client.right * 3 / 5;
  POINT origin{left, client.bottom - kToolbarIconsBand};
  ClientToScreen(strip, &origin);
  const int width = client.right - left, height = kToolbarIconsBand;
  std::vector<std::pair<int, int>> runs;
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<uint32_t> pixels = ScreenPixels(origin.x, origin.y, width, height);
    runs = pixels.empty() ? std::vector<std::pair<int, int>>{} : InkRuns(pixels, width, height);
    return runs.size() == 3;
  }), program) << runs.size() << " runs of glyph columns";
  for (const auto& [first, last] : runs) EXPECT_LE(last - first + 1, kToolbarIconsWidth) << first;
  // Each icon stands left of its box: the gaps between them hold a box.
  EXPECT_GT(runs[1].first - runs[0].second, 40);
  EXPECT_GT(runs[2].first - runs[1].second, 40);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
