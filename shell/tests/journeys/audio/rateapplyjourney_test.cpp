// A sample rate applied while the project plays is heard at once, with the
// properties sheet still open. A project of a 1 kHz tone that sox made at
// 48 kHz is made at 44.1 kHz and played on a real sound device (the
// journey's own PulseAudio null sink, the wave device the stored preferences
// choose) with Space; the user opens File > Properties, types 48000 on its
// Audio page, clicks Apply and leaves the sheet open. The play stops for the
// new rate and starts again while the sheet stays open: the sink hears the
// tone at its pitch and sox's level with the sheet still showing (a play
// left stopped until the sheet closes is heard as silence). The user cancels
// the sheet and stops the play; the sheet opened again shows the new rate.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/sinktoneproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace rate_apply_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kToneHz = 1000;
constexpr int kToneSeconds = 20;
constexpr long kProjectRate = 44100;  // the rate the project is made at
constexpr wchar_t kAppliedRate[] = L"48000";
constexpr int kApplyButton = 0x3021;  // the property sheet's Apply
// What the sink hears is recorded once the play at the new rate is the only
// stream it is played (a stream that started after the play at the old rate,
// which has gone), until it has heard so much of the tone and the last of it
// sounds at the tone's pitch (what the new stream was handed before the
// play at the new rate reached it has gone by).
constexpr int64_t kHeardFrames = kPulseSinkRate;
constexpr unsigned kAppliedHz = 48000;
constexpr int64_t kMeasured = kPulseSinkRate / 2;
constexpr double kLevelSpread = 1.0;     // dB between the tone heard and sox's
constexpr double kPitchSpread = 0.01;    // of the tone's rising crossings a second
constexpr float kSilence = 1.0f / 65536;


// The tone's rising crossings a second over the time it sounds: runs of
// silence (a gap where the device's buffer ran dry on a loaded machine) are
// not counted as time.
constexpr int64_t kShortestGap = 16;  // frames: a 1 kHz tone is near zero for one or two
double RisingCrossingsPerSecond(const Sound& sound, int channel, int64_t from, int64_t to) {
  int64_t first = -1, last = -1, count = 0, silent = 0, gaps = 0;
  for (int64_t f = from + 1; f < to; ++f) {
    const float before = sound.samples[size_t((f - 1) * sound.channels + channel)];
    const float now = sound.samples[size_t(f * sound.channels + channel)];
    silent = std::fabs(now) <= kSilence ? silent + 1 : 0;
    if (first >= 0 && silent >= kShortestGap) gaps += silent == kShortestGap ? kShortestGap : 1;
    // A crossing into a gap is the tone cut off, not a period of it.
    const bool intoGap = std::fabs(now) <= kSilence && f + 1 < to &&
                         std::fabs(sound.samples[size_t((f + 1) * sound.channels + channel)]) <= kSilence;
    if (before < 0 && now >= 0 && !intoGap) {
      if (first < 0) first = f;
      last = f;
      ++count;
    }
  }
  return count > 1 && last - first > gaps ? double(count - 1) * sound.rate / double(last - first - gaps) : 0;
}

// Whether the recording so far holds `kHeardFrames` of sound and its last
// `kMeasured` frames are the tone at its pitch on both channels.
bool HeardAtThePitch(const std::wstring& capture) {
  const Sound heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
  const int64_t first = FirstSoundFrame(heard);
  if (first < 0 || heard.Frames() - first < kHeardFrames) return false;
  for (int channel = 0; channel < kPulseSinkChannels; ++channel) {
    const double pitch = RisingCrossingsPerSecond(heard, channel, heard.Frames() - kMeasured, heard.Frames());
    if (std::fabs(pitch - kToneHz) > kToneHz * kPitchSpread) return false;
  }
  return true;
}

TEST(RateApplyJourney, ARateAppliedWhileThePlayRunsIsHeardWithTheSheetStillOpen) {
  const std::string whyNot = SinkTone_WhyNotHere();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::wstring work = WorkFolder(L"rate apply journey");
  StoreSnapshot snapshot;
  SinkToneProject made;
  ASSERT_NO_FATAL_FAILURE(MakeSinkToneProject(work, {int(kToneHz), kToneSeconds, kProjectRate, L"rate.tav"}, &made));
  PulseSink& sink = *made.sink;
  const Sound& peer = made.peer;
  const std::wstring& project = made.project;

  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  bool sheetOpenThroughout = false;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(project)),
                program);
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] { return sink.PlayedAtOnly(unsigned(kProjectRate)); }), program);
    const unsigned oldPlay = sink.LatestPlaying();
    // The sheet is a dialog of the program's: the waits go on while it shows.
    program.AllowBoxes(true);
    HWND sheet = nullptr, page = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenProjectAudioPage(program, &sheet, &page));
    EXPECT_EQ(WindowText(GetDlgItem(page, kProjectRateCombo)), std::to_wstring(kProjectRate)) << "the project's rate";
    ASSERT_NO_FATAL_FAILURE(TypeProjectRate(page, kAppliedRate));
    program.ClickBoxButton(sheet, kApplyButton);
    ASSERT_STEP(program.WaitUntil([&] { return sink.PlayedAtOnly(kAppliedHz, oldPlay); }), program);
    ASSERT_TRUE(sink.Record(capture));
    const bool heard = program.WaitUntil([&] { return HeardAtThePitch(capture); });
    sink.StopRecording();
    EXPECT_TRUE(heard) << "the sink never heard the tone at its pitch after Apply";
    sheetOpenThroughout = IsWindow(sheet) && IsWindowVisible(sheet) && program.OpenBox() == sheet;
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.PressKeys({VK_SPACE});
    // Cancel left what Apply took: the project is at the new rate.
    ASSERT_NO_FATAL_FAILURE(OpenProjectAudioPage(program, &sheet, &page));
    EXPECT_EQ(WindowText(GetDlgItem(page, kProjectRateCombo)), kAppliedRate) << "the project's rate after Apply";
    program.ClickBoxButton(sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_TRUE(sheetOpenThroughout) << "the sheet closed while the sink was heard";

  const Sound heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
  const int64_t first = FirstSoundFrame(heard);
  ASSERT_GE(first, 0) << "the sink heard nothing after Apply (" << heard.Frames() << " frames recorded)";
  ASSERT_LE(first + kMeasured, heard.Frames()) << "the tone was heard for less than " << kMeasured << " frames";
  // The last of what was recorded: the play goes on, not a tail of the old one.
  const int64_t to = heard.Frames(), from = to - kMeasured;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    const double level = MedianToneLevelDb(heard, channel, kToneHz, from, to);
    const double soxLevel = ToneLevelDb(peer, channel, kToneHz, 0, kMeasured);
    const double pitch = RisingCrossingsPerSecond(heard, channel, from, to);
    std::printf("channel %d: %.2f dB at %.0f Hz (sox %.2f dB), %.1f rising crossings a second\n", channel, level,
                kToneHz, soxLevel, pitch);
    EXPECT_NEAR(level, soxLevel, kLevelSpread) << "the tone is heard at sox's level";
    EXPECT_NEAR(pitch, kToneHz, kToneHz * kPitchSpread) << "the tone is heard at its own pitch";
  }
}

}  // namespace
}  // namespace rate_apply_journey
}  // namespace journey
