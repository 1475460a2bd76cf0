// What a play's start and stop do to the timeline, as the user meets them on
// a project of the two-second tone, played past its end until Space stops it.
//
// The event edge chosen for the keys: the sound, selected with a click, has
// its start edge given the keys with [. Space plays from there: while it
// plays the edge keys trim nothing (F9 jogs instead), and the stop gives the
// start edge back, so F9 then trims it one frame in. The saved project shows
// the sound one frame shorter, not two, and not untouched.
//
// The track header's meter, holding peaks as it does from the factory:
// played from its start for a second and stopped, the meter keeps the tone's
// peak (a line across each bar). End puts the cursor past the tone and Space
// plays the silence there: the play's start clears the held peaks, so no line
// of the last play's stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace playstart {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPlayStartStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPlayStartOpenLastProject[] = L"10004";
constexpr wchar_t kPlayStartPlayPastEnd[] = L"11371";  // "Play past end of project"
constexpr int64_t kPlayStartPastEnd = 30 * kSecond;     // a play runs until Space stops it
// The edge journey.
constexpr int kKeyEdgeLeftOfTheButton = 30;
constexpr int kKeyEdgeBelowTheButton = 4;
constexpr double kKeyEdgeFrame = 10000000.0 * 1001.0 / 30000.0;  // one frame of the new project's rate
constexpr double kKeyEdgeSlack = 1.0;
// The meters journey.
constexpr int64_t kPlayMetersLoudFor = kSecond;        // of the tone, before the first stop
constexpr LONG kPlayMetersFirstOutputMeter = 0x60000;  // the strip's item of track 0's output meter
constexpr uint32_t kPlayMetersHoldMark = 0xF0F0F0;     // a held peak's line across a bar

PreviewHeaderSeen WaitForHeader(RunningProgram& program, const std::function<bool(const PreviewHeaderSeen&)>& holds) {
  PreviewHeaderSeen seen;
  program.WaitUntil([&] {
    seen = PreviewHeaderOf(program.AskPreviewPicture());
    return seen.ok && holds(seen);
  });
  return seen;
}

bool PlayingIs(RunningProgram& program, bool playing) {
  return WaitForHeader(program, [&](const PreviewHeaderSeen& s) { return (s.head.playing != 0) == playing; }).ok;
}

std::vector<EventSeen> SavedSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  return sounds;
}

struct MeterPixels {
  std::vector<uint32_t> pixels;
};

MeterPixels Crop(const SettledShot& shot, const RECT& r) {
  MeterPixels m;
  for (LONG y = r.top; y < r.bottom && y < shot.height; ++y)
    for (LONG x = r.left; x < r.right && x < shot.width; ++x) m.pixels.push_back(shot.At(x, y));
  return m;
}

// Where the meter draws its held peaks.
std::vector<size_t> HoldMarks(const MeterPixels& m) {
  std::vector<size_t> marks;
  for (size_t i = 0; i < m.pixels.size(); ++i)
    if (m.pixels[i] == kPlayMetersHoldMark) marks.push_back(i);
  return marks;
}

// How many of the marks `now` still shows.
size_t MarksStill(const std::vector<size_t>& marks, const MeterPixels& now) {
  size_t n = 0;
  for (size_t i : marks) n += i < now.pixels.size() && now.pixels[i] == kPlayMetersHoldMark;
  return n;
}

// tavro.exe on a project of the tone in a work folder named for the suite,
// with plays running past its end; the project is made before the program
// under test starts.
class OnTheTone : public testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
    StoreNumber(kPlayStartOpenLastProject, 0);
    StoreTime(kPlayStartPlayPastEnd, kPlayStartPastEnd);
    const std::string suite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    const std::wstring name(suite.begin(), suite.end());
    project = WorkFolder(name.c_str()) + name + L".tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
    running = std::make_unique<RunningProgram>();
    running->AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(running->StartIdle(Quoted(project))) << running->Failure();
    strip = running->FindChild(kPlayStartStripClass);
    ASSERT_NE(strip, nullptr);
  }

  const StoreSnapshot snapshot;
  std::wstring project;
  std::unique_ptr<RunningProgram> running;
  HWND strip = nullptr;
};

class KeyEdgePlayJourney : public OnTheTone {};
class PlayMetersJourney : public OnTheTone {};

TEST_F(KeyEdgePlayJourney, APlaySetsTheChosenEdgeAsideAndItsStopGivesItBack) {
  RunningProgram& program = *running;
  const std::wstring& saved = project;
  const std::vector<EventSeen> made = SavedSounds(program, saved);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0].start, 0);

  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the sound shows no FX button";
  program.Click(strip,
                POINT{button.left - kKeyEdgeLeftOfTheButton, (button.top + button.bottom) / 2 + kKeyEdgeBelowTheButton});
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_OEM_4});  // [: the start edge takes the keys
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, true)) << "Space did not play: " << program.Failure();
  program.PressKeys({VK_F9});  // while it plays: no edge holds the keys
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, false)) << "Space did not stop the play: " << program.Failure();
  program.PressKeys({VK_F9});  // stopped: the start edge holds the keys again

  const std::vector<EventSeen> trimmed = SavedSounds(program, saved);
  ASSERT_EQ(trimmed.size(), 1u);
  EXPECT_NEAR(double(trimmed[0].start), kKeyEdgeFrame, kKeyEdgeSlack)
      << "0: the stop did not give the edge back; two frames: the edge trimmed while it played";
  EXPECT_NEAR(double(trimmed[0].start + trimmed[0].length), double(made[0].start + made[0].length), kKeyEdgeSlack)
      << "the end edge moved";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST_F(PlayMetersJourney, APlaysStartClearsThePeakTheHeaderMeterHeldFromTheLastPlay) {
  RunningProgram& program = *running;
  RECT meter{kPlayMetersFirstOutputMeter, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
    meter = RECT{kPlayMetersFirstOutputMeter, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &meter);
  }),
              program)
      << "the track's header shows no output meter";
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(WaitForHeader(program, [](const PreviewHeaderSeen& s) {
                return s.head.playing && s.head.transportPosition >= kPlayMetersLoudFor;
              }).ok)
      << program.Failure();
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, false)) << program.Failure();
  const MeterPixels held = Crop(ShootSettled(program, strip, [&](const SettledShot& shot) {
                                  return !HoldMarks(Crop(shot, meter)).empty();
                                }),
                                meter);
  const std::vector<size_t> marks = HoldMarks(held);
  ASSERT_FALSE(marks.empty()) << "the stopped meter holds no peak of the tone";

  program.PressKeys({VK_END});
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(PlayingIs(program, true)) << program.Failure();
  const MeterPixels silent = Crop(ShootSettled(program, strip, [&](const SettledShot& shot) {
                                    return MarksStill(marks, Crop(shot, meter)) == 0;
                                  }),
                                  meter);
  EXPECT_EQ(MarksStill(marks, silent), 0u) << "the silent play's meter still shows the last play's peak (of "
                                           << marks.size() << " mark pixels)";
  program.PressKeys({VK_SPACE});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace playstart
}  // namespace journey
