// A wind faster than normal heard on a real sound device (the journey's own
// PulseAudio null sink, the wave device the stored preferences choose): a
// project of a two-channel file that sox made, 500 Hz on the left and 15 kHz
// on the right, is played at twice normal speed with the shuttle key of that
// step (F21 on the "JKL / shuttle speed" row whose fifth step is 2x). At
// that speed the 15 kHz tone lies above the output's half rate: sox's own
// conversion of the file to half its rate (what a play at twice speed is
// heard as) leaves nothing of it, and so does the program, which reads the
// normal-rate mix through a low-pass before it picks the frames: the right
// channel is at least 40 dB under the left (a plain mean of the frames a
// step passes over left it about 22 dB under, folded back to 18 kHz). The
// left is heard an octave up, at 1 kHz, at sox's level.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/sinktoneproject.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace wind_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kLowHz = 500, kHighHz = 15000;
constexpr double kSpeed = 2.0;
constexpr int kToneSeconds = 12;
constexpr WORD kStepKey = VK_F21;        // the shuttle's fifth forward step
constexpr long kShuttleRow = 1;          // whose fifth step is twice normal speed
constexpr DWORD kWindMs = 2500;
constexpr double kLeastDamping = 40.0;   // dB of the right channel under the left
constexpr double kLevelSpread = 1.0;     // dB between the left heard and sox's
constexpr float kSilence = 1.0f / 65536;
constexpr int64_t kSettle = kPulseSinkRate / 5;   // left out after the first sound: the start's edge
constexpr int64_t kMeasured = kPulseSinkRate;     // one second of the wind


// Runs of at least `shortest` silent frames inside the measured span: the
// gaps a device's empty buffer leaves.
int SilentRuns(const Sound& sound, int64_t from, int64_t to, int64_t shortest) {
  int runs = 0;
  int64_t silent = 0;
  for (int64_t f = from; f < to; ++f) {
    bool quiet = true;
    for (int c = 0; c < sound.channels; ++c) quiet = quiet && std::fabs(sound.samples[size_t(f * sound.channels + c)]) <= kSilence;
    silent = quiet ? silent + 1 : 0;
    if (silent == shortest) ++runs;
  }
  return runs;
}

double RmsDb(const Sound& sound, int channel, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t f = from; f < to; ++f) {
    const double v = sound.samples[size_t(f * sound.channels + channel)];
    sum += v * v;
  }
  return 10 * std::log10(std::max(sum / double(std::max<int64_t>(to - from, 1)), 1e-30));
}

TEST(WindJourney, TwiceNormalSpeedTakesOutWhatLiesAboveTheOutputsHalfRateAsSoxDoes) {
  const std::string whyNot = SinkTone_WhyNotHere();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::wstring work = WorkFolder(L"wind journey");
  PulseSink sink(PulseSink_NamedSocket(), work);
  ASSERT_TRUE(sink.Started()) << "the journey's PulseAudio server did not start";

  // The tones and sox's view of them at twice speed: the file at half its rate.
  const std::wstring tones = work + L"tones.wav", peer = work + L"tones_half.f32";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kPulseSinkRate), "-b", "16", "-c", "2", UnixPath(tones),
                                   "synth", std::to_string(kToneSeconds), "sine", std::to_string(int(kLowHz)), "sine",
                                   std::to_string(int(kHighHz)), "vol", "0.5"},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tones), "-t", "raw", "-e", "floating-point", "-b", "32", "-r",
                                   std::to_string(int(kPulseSinkRate / kSpeed)), UnixPath(peer)},
                           work),
            0u);
  const Sound half = ReadRawFloats(peer, kPulseSinkRate, 2);  // heard at the sink's rate: twice as fast
  ASSERT_GT(half.Frames(), kSettle + kMeasured);

  StoreSnapshot snapshot;
  StoreNumber(L"10115", kPulseSinkRate);     // new projects at the tones' rate
  StoreNumber(L"10480", kPulseWaveModelKind);  // the system's wave devices ...
  StoreText(L"10525", kPulseSinkTitle);       // ... the sink among them
  StoreNumber(L"11350", kShuttleRow);
  const std::wstring project = work + L"wind.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tones), project));

  const std::wstring capture = work + L"sink.f32";
  DeleteFileW(capture.c_str());
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(project)),
                program);
    ASSERT_TRUE(sink.Record(capture));
    program.WaitUntil([] { return false; }, 500);
    program.PressKeys({kStepKey});
    program.WaitUntil([] { return false; }, kWindMs);
    program.PressKeys({VK_SPACE});
    program.WaitUntil([] { return false; }, 500);
    sink.StopRecording();
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const Sound heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
  const int64_t first = FirstSoundFrame(heard);
  ASSERT_GE(first, 0) << "the sink heard nothing of the wind (" << heard.Frames() << " frames recorded)";
  const int64_t from = first + kSettle, to = from + kMeasured;
  ASSERT_LE(to, heard.Frames()) << "the wind was heard for less than " << (kSettle + kMeasured) << " frames";
  const double heardLow = MedianToneLevelDb(heard, 0, kLowHz * kSpeed, from, to);
  const double soxLow = MedianToneLevelDb(half, 0, kLowHz * kSpeed, kSettle, kSettle + kMeasured);
  const int gaps = SilentRuns(heard, from, to, kPulseSinkRate / 1000);
  const double heardLeft = RmsDb(heard, 0, from, to), heardRight = RmsDb(heard, 1, from, to);
  const double soxLeft = RmsDb(half, 0, kSettle, kSettle + kMeasured), soxRight = RmsDb(half, 1, kSettle, kSettle + kMeasured);
  std::printf("heard: %.2f dB at %.0f Hz, left %.2f dB, right %.2f dB, %d gaps; sox: %.2f dB, left %.2f dB, right %.2f dB\n",
              heardLow, kLowHz * kSpeed, heardLeft, heardRight, gaps, soxLow, soxLeft, soxRight);
  EXPECT_NEAR(heardLow, soxLow, kLevelSpread) << "the left tone is heard an octave up at sox's level";
  EXPECT_LT(soxRight - soxLeft, -kLeastDamping) << "sox keeps the high tone (the peer is not what the journey takes it for)";
  EXPECT_LT(heardRight - heardLeft, -kLeastDamping) << "the tone above the output's half rate folded back into the wind";
}

}  // namespace
}  // namespace wind_journey
}  // namespace journey
