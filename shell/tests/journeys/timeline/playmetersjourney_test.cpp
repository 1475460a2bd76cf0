// The track header's meter at a play's start: a project of the two-second
// tone, its output meter holding peaks as it does from the factory. Played
// from its start for a second and stopped, the meter keeps the tone's peak
// (a line across each bar). End puts the cursor past the tone and Space
// plays the silence there: the play's start clears the held peaks, so no
// line of the last play's stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/settledshot.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace playmeters {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPlayMetersStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPlayMetersOpenLastProject[] = L"10004";
constexpr wchar_t kPlayMetersPlayPastEnd[] = L"11371";  // "Play past end of project"
constexpr int64_t kPlayMetersPastEnd = 30 * kSecond;     // the silent play runs until Space stops it
constexpr int64_t kPlayMetersLoudFor = kSecond;          // of the tone, before the first stop
constexpr LONG kPlayMetersFirstOutputMeter = 0x60000;    // the strip's item of track 0's output meter
constexpr uint32_t kPlayMetersHoldMark = 0xF0F0F0;      // a held peak's line across a bar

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

PreviewHeaderSeen WaitForHeader(RunningProgram& program, const std::function<bool(const PreviewHeaderSeen&)>& holds) {
  PreviewHeaderSeen seen;
  program.WaitUntil([&] {
    seen = PreviewHeaderOf(program.AskPreviewPicture());
    return seen.ok && holds(seen);
  });
  return seen;
}

TEST(PlayMetersJourney, APlaysStartClearsThePeakTheHeaderMeterHeldFromTheLastPlay) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kPlayMetersOpenLastProject, 0);
  StoreTime(kPlayMetersPlayPastEnd, kPlayMetersPastEnd);
  const std::wstring work = WorkFolder(L"playmeters");
  const std::wstring project = work + L"playmeters.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(kPlayMetersStripClass);
  ASSERT_NE(strip, nullptr);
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
  ASSERT_TRUE(WaitForHeader(program, [](const PreviewHeaderSeen& s) { return !s.head.playing; }).ok) << program.Failure();
  const MeterPixels held = Crop(ShootSettled(program, strip, [&](const SettledShot& shot) {
                                  return !HoldMarks(Crop(shot, meter)).empty();
                                }),
                                meter);
  const std::vector<size_t> marks = HoldMarks(held);
  ASSERT_FALSE(marks.empty()) << "the stopped meter holds no peak of the tone";

  program.PressKeys({VK_END});
  program.PressKeys({VK_SPACE});
  ASSERT_TRUE(WaitForHeader(program, [](const PreviewHeaderSeen& s) { return s.head.playing; }).ok) << program.Failure();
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
}  // namespace playmeters
}  // namespace journey
