// A sample rate applied while the project plays with a track's input
// monitored: the play goes on at the new rate. A project of a 500 Hz tone
// that sox made at 48 kHz is made at 44.1 kHz, with a first track that
// records from the test-signal input and monitors it; the user arms that
// track with its header's arm button (its input is monitored from then on)
// and plays on a real sound device (the journey's own PulseAudio null sink)
// with Space, opens File > Properties, types 48000 on its Audio page and
// clicks Apply. The play stops for the new rate and starts again, with the
// input monitored again: the sink hears the tone at its pitch and sox's level
// with the sheet still open (a play left stopped is heard without the tone),
// measured over the parts the sink heard whole (a loaded machine leaves gaps).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/monitoredtrack.h"
#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/sinktoneproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace rate_monitor_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kToneHz = 500;  // apart from the test signal's 1 and 2 kHz
constexpr int kToneSeconds = 20;
constexpr long kProjectRate = 44100;  // the rate the project is made at
constexpr wchar_t kAppliedRate[] = L"48000";
constexpr int kApplyButton = 0x3021;       // the property sheet's Apply
// What the sink hears is recorded once the play at the new rate is the only
// stream it is played (a stream that started after the play at the old rate,
// which has gone), for so long.
constexpr DWORD kHeardMs = 1500;
constexpr unsigned kAppliedHz = 48000;
constexpr int64_t kMeasured = kPulseSinkRate;  // the last second recorded
constexpr double kLevelSpread = 1.0;  // dB between the tone heard and sox's
// On two loaded cores the device's buffer runs dry now and then and the sink
// hears a few ms of silence (a block the play did not hand over in time):
// the tone is measured over the parts of 20 ms (ten of its cycles) with no
// such gap, and a quarter of the parts at least must be heard whole.
constexpr int64_t kPartFrames = kPulseSinkRate / 50;
constexpr int64_t kGapFrames = kPulseSinkRate / 2000;  // half a ms of digital silence
constexpr float kSilence = 1e-6f;
constexpr int kLeastWholeParts = int(kMeasured / kPartFrames / 4);


// Whether the channel holds a run of digital silence longer than a gap
// between the frames.
bool RateMonitorHasGap(const Sound& sound, int channel, int64_t from, int64_t to) {
  int64_t run = 0;
  for (int64_t frame = from; frame < to; ++frame) {
    run = std::fabs(sound.samples[size_t(frame * sound.channels + channel)]) < kSilence ? run + 1 : 0;
    if (run > kGapFrames) return true;
  }
  return false;
}

// The tone's median level over the parts heard whole; the count of those parts.
double RateMonitorHeardLevelDb(const Sound& sound, int channel, int64_t from, int64_t to, int* wholeParts) {
  std::vector<double> levels;
  for (int64_t at = from; at + kPartFrames <= to; at += kPartFrames)
    if (!RateMonitorHasGap(sound, channel, at, at + kPartFrames))
      levels.push_back(ToneLevelDb(sound, channel, kToneHz, at, at + kPartFrames));
  *wholeParts = int(levels.size());
  if (levels.empty()) return -HUGE_VAL;
  std::sort(levels.begin(), levels.end());
  const size_t middle = levels.size() / 2;
  return levels.size() % 2 ? levels[middle] : (levels[middle - 1] + levels[middle]) / 2;
}

TEST(RateMonitorJourney, APlayThatMonitorsAnInputGoesOnAtARateAppliedWhileItRuns) {
  const std::string whyNot = SinkTone_WhyNotHere();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::wstring work = WorkFolder(L"rate monitor journey");
  StoreSnapshot snapshot;
  StoreNumber(L"10604", 1);                    // "Do not prompt for Record Files Path"
  SinkToneProject made;
  ASSERT_NO_FATAL_FAILURE(MakeSinkToneProject(work, {int(kToneHz), kToneSeconds, kProjectRate, L"monitor.tav"}, &made));
  PulseSink& sink = *made.sink;
  const Sound& peer = made.peer;
  const std::wstring& project = made.project;
  ASSERT_NO_FATAL_FAILURE(AddMonitoredInputTrack(project, project, work));

  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  bool sheetOpenThroughout = false;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(project)),
                program);
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    program.Click(track.view, track.arm);
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] { return sink.PlayedAtOnly(unsigned(kProjectRate)); }), program);
    const unsigned oldPlay = sink.LatestPlaying();
    program.AllowBoxes(true);  // the sheet is a dialog of the program's
    HWND sheet = nullptr, page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenProjectAudioPage(program, &sheet, &page));
    ASSERT_NO_FATAL_FAILURE(TypeProjectRate(page, kAppliedRate));
    program.ClickBoxButton(sheet, kApplyButton);
    ASSERT_STEP(program.WaitUntil([&] { return sink.PlayedAtOnly(kAppliedHz, oldPlay); }), program);
    ASSERT_TRUE(sink.Record(capture));
    program.WaitUntil([] { return false; }, kHeardMs);
    sink.StopRecording();
    sheetOpenThroughout = IsWindow(sheet) && IsWindowVisible(sheet) && program.OpenBox() == sheet;
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.PressKeys({VK_SPACE});
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_TRUE(sheetOpenThroughout) << "the sheet closed while the sink was heard";

  const Sound heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
  ASSERT_GE(heard.Frames(), kMeasured) << "the sink heard too little after Apply";
  // The last of what was recorded: the play goes on, not a tail of the old one.
  const int64_t to = heard.Frames(), from = to - kMeasured;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    int wholeParts = 0;
    const double level = RateMonitorHeardLevelDb(heard, channel, from, to, &wholeParts);
    const double soxLevel = ToneLevelDb(peer, channel, kToneHz, 0, kPartFrames);
    std::printf("channel %d: %.2f dB at %.0f Hz over %d whole parts (sox %.2f dB)\n", channel, level, kToneHz,
                wholeParts, soxLevel);
    ASSERT_GE(wholeParts, kLeastWholeParts) << "the sink heard the play in gaps, not going on";
    EXPECT_NEAR(level, soxLevel, kLevelSpread) << "the play goes on at the tone's level";
  }
}

}  // namespace
}  // namespace rate_monitor_journey
}  // namespace journey
