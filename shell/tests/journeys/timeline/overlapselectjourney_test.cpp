// A double click where two events overlap selects the overlap: the same clip
// twice on the command line lands as two touching events of one file, the
// keys a user types put a crossfade at the cut, and a double click in the
// middle of the crossfade (on either event's body there) makes the time
// between the edges around it the selection, not the whole event under the
// pointer. R puts a region over that selection; the saved project shows it
// over the crossfade.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/crossfadedcut.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The event area's items of the first two events' boxes (the video track's, the first track).
constexpr LONG kOverlapSelectFirstEventBox = 0x20000;
constexpr int kOverlapSelectNarrowest = 8;  // pixels of crossfade a double click lands in
constexpr int kOverlapSelectZoomSteps = 6;  // Ctrl+Up presses at most, to widen the crossfade
// A region's start is put on a frame of the project's rate.
constexpr int64_t kOverlapSelectFrame = kSecond / 29;


std::vector<EventSeen> OverlapSelectVideo(const ProjectSeen& seen) {
  std::vector<EventSeen> video;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) video.push_back(e);
  std::sort(video.begin(), video.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return video;
}

bool OverlapSelectBox(RunningProgram& program, HWND strip, LONG item, RECT* box) {
  *box = RECT{kOverlapSelectFirstEventBox + item, 0, 0, 0};
  return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, box);
}

TEST(OverlapSelectJourney, ADoubleClickInACrossfadeSelectsTheCrossfadeThatRMarksAsARegion) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"OverlapSelect");
  const std::wstring clip = work + L"clip.mp4", project = work + L"overlap.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.mp4").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip) + L" " + Quoted(clip), project));
  RunningProgram program;
  HWND strip = StartWithCrossfadeAtCut(program, project);  // saved below
  ASSERT_NE(strip, nullptr) << program.Failure();
  const std::vector<EventSeen> video = OverlapSelectVideo(SavedWithKeys(program, project));
  ASSERT_EQ(video.size(), 2u) << program.Failure();
  const int64_t overlapStart = video[1].start, overlapEnd = video[0].start + video[0].length;
  ASSERT_LT(overlapStart, overlapEnd) << "the crossfade made the events overlap";

  // The two boxes on the screen, zoomed in around the cursor (at the cut)
  // until the crossfade between them is wide enough to land in.
  RECT first{}, second{};
  const auto crossfadePixels = [&] {
    if (!OverlapSelectBox(program, strip, 0, &first) || !OverlapSelectBox(program, strip, 1, &second)) return 0L;
    return first.right - second.left;
  };
  ASSERT_STEP(program.WaitUntil([&] { return crossfadePixels() > 0; }), program) << "the crossfade is not shown";
  for (int i = 0; i < kOverlapSelectZoomSteps && crossfadePixels() < kOverlapSelectNarrowest; ++i) {
    const LONG before = crossfadePixels();
    program.PressKeys({VK_CONTROL, VK_UP});
    program.WaitUntil([&] { return crossfadePixels() != before; });
  }
  ASSERT_GE(crossfadePixels(), kOverlapSelectNarrowest) << "the crossfade stays too narrow on the screen";

  const POINT middle{(second.left + first.right) / 2, (first.top + first.bottom) / 2};
  program.DoubleClick(strip, middle);
  program.PressKeys({'R'});
  const ProjectSeen saved = SavedWithKeys(program, project);
  ASSERT_TRUE(SUCCEEDED(saved.opened)) << "the saved project does not open: " << std::hex << saved.opened;
  std::vector<std::pair<int64_t, int64_t>> regions;
  for (size_t i = 0; i < saved.markers.size() && i < saved.markerLengths.size(); ++i)
    if (saved.markerLengths[i] > 0) regions.emplace_back(saved.markers[i], saved.markerLengths[i]);
  ASSERT_EQ(regions.size(), 1u) << "R made no region over the selection";
  EXPECT_NEAR(static_cast<double>(regions[0].first), static_cast<double>(overlapStart),
              static_cast<double>(kOverlapSelectFrame))
      << "the region starts where the second event does";
  EXPECT_NEAR(static_cast<double>(regions[0].first + regions[0].second), static_cast<double>(overlapEnd),
              static_cast<double>(kOverlapSelectFrame))
      << "the region ends where the first event does, not the whole event";
  EXPECT_EQ(OverlapSelectVideo(saved).size(), 2u) << "a double click edits nothing";
  EXPECT_EQ(OverlapSelectVideo(saved)[1].start, overlapStart) << "a double click moves nothing";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
