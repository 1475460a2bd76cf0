// A minimised video track keeps its level slider, as the user meets it in
// tavro.exe: the project's one video track at full level, the user drags the
// track list's splitter to widen the list, clicks the header and types ` to
// minimise every track; the header, now a single line, shows the level
// slider on the name line. Dragging its thumb to the
// left end takes the level to 0, and the saved project holds it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/generatedmediaproject.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kMinimisedSliderTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// The track list's item-rectangle message: whole headers from this item on,
// each track's first slider from the next on, and the list's splitter.
constexpr LONG kMinimisedSliderHeaderItem = 0x10000;
constexpr LONG kMinimisedSliderFirstSliderItem = 0x30000;
constexpr LONG kMinimisedSliderSplitterItem = 0x40000;
// How far the splitter is dragged: a list wide enough for the slider beside
// the name and every button of one line.
constexpr int kMinimisedSliderWidening = 260;
constexpr int64_t kMinimisedSliderMediumLength = 20000000;  // 2 s in 100 ns units
constexpr int kMinimisedSliderFullLevel = 1000;
constexpr WORD kMinimisedSliderBacktick = VK_OEM_3;
constexpr wchar_t kMinimisedSliderListWidth[] = L"10079";  // the stored track list width


// The first video track as a saved project holds it.
TrackSeen SavedVideoTrack(const std::wstring& path) {
  const JourneyPlugIns plugIns;
  const ProjectSeen project = ReadProject(path);
  EXPECT_TRUE(SUCCEEDED(project.opened));
  for (const TrackSeen& track : project.tracks)
    if (track.type == QZTRACK_VIDEO) return track;
  ADD_FAILURE() << "the saved project holds no video track";
  return TrackSeen{};
}

TEST(MinimisedLevelSliderJourney, AMinimisedVideoHeaderKeepsItsLevelSliderOnTheNameLine) {
  // The widened list is stored: the journey starts from the default width and puts the setting back.
  const StoreSnapshot snapshot;
  DeleteStored(kMinimisedSliderListWidth);
  const std::wstring work = WorkFolder(L"minimised level slider");
  const std::wstring start = work + L"start.tav", saved = work + L"minimised.tav";
  GeneratedProjectShape shape;
  shape.length = kMinimisedSliderMediumLength;
  shape.compositeLevel = 1.0f;
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedMediaProject(work, start, shape));
  ASSERT_EQ(SavedVideoTrack(start).compositeLevel, kMinimisedSliderFullLevel);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(start))) << program.Failure();
    HWND strip = program.FindChild(kMinimisedSliderTrackViewClass);
    ASSERT_NE(strip, nullptr);
    RECT header{kMinimisedSliderHeaderItem, 0, 0, 0};
    ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &header); }))
        << "the track list shows no header";
    RECT splitter{kMinimisedSliderSplitterItem, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &splitter));
    const POINT grip{(splitter.left + splitter.right) / 2, (header.top + header.bottom) / 2};
    program.Drag(strip, grip, POINT{grip.x + kMinimisedSliderWidening, grip.y});
    const LONG narrow = header.right;
    ASSERT_TRUE(program.WaitUntil([&] {
      header = RECT{kMinimisedSliderHeaderItem, 0, 0, 0};
      return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &header) && header.right > narrow;
    })) << "the splitter drag did not widen the list";
    // A blank spot at the header's foot, left of its controls: the list takes the keys.
    program.Click(strip, POINT{header.left + 2, header.bottom - 3});
    program.PressKeys({kMinimisedSliderBacktick});
    RECT slider{}, body{};
    ASSERT_TRUE(program.WaitUntil([&] {
      body = RECT{kMinimisedSliderHeaderItem, 0, 0, 0};
      slider = RECT{kMinimisedSliderFirstSliderItem, 0, 0, 0};
      return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &body) &&
             body.bottom - body.top < header.bottom - header.top &&
             program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &slider);
    })) << "the minimised header shows no level slider; the header was " << header.bottom - header.top
        << " pixels high, is " << body.bottom - body.top;
    RECT minimised{kMinimisedSliderHeaderItem, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &minimised));
    EXPECT_GE(slider.top, minimised.top);
    EXPECT_LE(slider.bottom, minimised.bottom) << "the slider is not inside the minimised row";
    // From the thumb at full level (the right end) to past the left end.
    const int y = (slider.top + slider.bottom) / 2;
    program.Drag(strip, POINT{slider.right - 3, y}, POINT{slider.left - 20, y});
    program.AllowBoxes(true);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const TrackSeen track = SavedVideoTrack(saved);
  EXPECT_TRUE(track.minimized) << "` did not minimise the track";
  EXPECT_EQ(track.compositeLevel, 0) << "the drag on the minimised header's slider did not set the level";
}

}  // namespace
}  // namespace journey
