// The stored speed bounds hold a media preview as they hold the timeline's
// mix: with "Audio playback speed upper bound" stored at 1.2, a tone in the
// Trimmer played by its scrub key (L: the normal speed, then 1.5 times) on
// the journey's own PulseAudio sink is heard at 1 kHz at the tone's level
// as sox made it, then not at all once the shuttle passes the bound.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "shell/tests/journeys/harness/pulsesink.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_SPEED_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSpeedUpperBound[] = L"11355";  // "Audio playback speed upper bound"
constexpr float kSpeedStoredUpper = 1.2f;
constexpr int kSpeedToneHz = 1000;
constexpr int kSpeedToneSeconds = 20;
// What the sink hears is taken over the latest this many frames; it hears
// a new speed late (PulseAudio's loose clock), so each step waits until the
// latest frames hold what that speed sounds like, or this long.
constexpr int64_t kSpeedMeasured = kPulseSinkRate / 2;
constexpr DWORD kSpeedHeardWithinMs = 15000;
constexpr double kSpeedLevelSpread = 1.0;  // dB between the tone heard and sox's
constexpr double kSpeedSilence = 1e-4;     // the loudest sample of a silent preview

// The latest `kSpeedMeasured` frames of what the sink heard.
struct SpeedWindow {
  int64_t from = 0, to = 0;
};
SpeedWindow LatestFrames(const Sound& heard) { return {std::max<int64_t>(0, heard.Frames() - kSpeedMeasured), heard.Frames()}; }

double HeardToneLevel(const Sound& heard, int channel) {
  const SpeedWindow w = LatestFrames(heard);
  return MedianToneLevelDb(heard, channel, kSpeedToneHz, w.from, w.to);
}

float LoudestHeard(const Sound& heard) {
  const SpeedWindow w = LatestFrames(heard);
  float loudest = 0;
  for (int64_t i = w.from * kPulseSinkChannels; i < w.to * kPulseSinkChannels; ++i)
    loudest = std::max(loudest, std::fabs(heard.samples[size_t(i)]));
  return loudest;
}

// What the sink hears, recorded into `file` from now until its latest
// frames satisfy `heardEnough` (or the wait gives up): what was heard then.
Sound HeardUntil(PulseSink& sink, RunningProgram& program, const std::wstring& file,
                 const std::function<bool(const Sound&)>& heardEnough) {
  DeleteFileW(file.c_str());
  if (!sink.Record(file)) return {};
  Sound heard;
  program.WaitUntil(
      [&] {
        heard = ReadRawFloats(file, kPulseSinkRate, kPulseSinkChannels);
        return heard.Frames() >= kSpeedMeasured && heardEnough(heard);
      },
      kSpeedHeardWithinMs);
  sink.StopRecording();
  return heard;
}

TEST(PreviewSpeedJourney, AShuttlePastTheStoredUpperBoundSilencesTheTrimmersPreview) {
  if (!PulseSink_ToolsInstalled())
    GTEST_SKIP() << "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  const std::string socket = PulseSink_NamedSocket();
  if (socket.empty()) GTEST_SKIP() << "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  const std::wstring work = WorkFolder(L"preview speed journey");
  PulseSink sink(socket, work);
  ASSERT_TRUE(sink.Started()) << "the journey's PulseAudio server did not start: " << sink.StartFailure();
  const std::wstring tone = work + L"tone.wav";
  ASSERT_EQ(MakeSoxTone(tone, kPulseSinkRate, kSpeedToneSeconds, kSpeedToneHz, work), 0u);
  const Sound peer = ReadWave(tone);
  ASSERT_GT(peer.Frames(), kSpeedMeasured);

  StoreSnapshot snapshot;
  StoreNumber(L"10480", kPulseWaveModelKind);  // the system's wave devices ...
  StoreText(L"10525", kPulseSinkTitle);        // ... the sink among them
  DWORD upper = 0;
  std::memcpy(&upper, &kSpeedStoredUpper, sizeof upper);
  StoreNumber(kSpeedUpperBound, upper);

  double soxLevel[kPulseSinkChannels];
  for (int channel = 0; channel < kPulseSinkChannels; ++channel)
    soxLevel[channel] = ToneLevelDb(peer, channel, kSpeedToneHz, 0, kSpeedMeasured);
  Sound normal, fast;
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_SPEED_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = ShowTrimmerWithFile(program, tone);
    ASSERT_NE(strip, nullptr) << "the tone is not in the Trimmer; " << program.Failure();
    // A click on the strip's rows gives it the keys.
    RECT r{};
    GetClientRect(strip, &r);
    program.Click(strip, POINT{r.right / 8, r.bottom / 2});
    ASSERT_SPEED_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "no focus";
    program.PressKeysHere({VK_HOME});
    program.PressKeysHere({'L'});  // the normal speed
    normal = HeardUntil(sink, program, work + L"normal.f32", [&](const Sound& heard) {
      for (int channel = 0; channel < kPulseSinkChannels; ++channel)
        if (std::fabs(HeardToneLevel(heard, channel) - soxLevel[channel]) > kSpeedLevelSpread) return false;
      return true;
    });
    program.PressKeysHere({'L'});  // 1.5 times: past the bound
    fast = HeardUntil(sink, program, work + L"fast.f32",
                      [](const Sound& heard) { return LoudestHeard(heard) <= kSpeedSilence; });
    program.PressKeysHere({VK_SPACE});
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(long(upper), StoredNumber(kSpeedUpperBound)) << "the bound is kept";

  ASSERT_GE(normal.Frames(), kSpeedMeasured) << "the sink heard too little at the normal speed";
  for (int channel = 0; channel < kPulseSinkChannels; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    const double level = HeardToneLevel(normal, channel);
    std::printf("normal speed, channel %d: %.2f dB at %d Hz (sox %.2f dB)\n", channel, level, kSpeedToneHz,
                soxLevel[channel]);
    EXPECT_NEAR(level, soxLevel[channel], kSpeedLevelSpread) << "the preview plays the tone at the normal speed";
  }
  ASSERT_GE(fast.Frames(), kSpeedMeasured) << "the sink heard too little past the bound";
  const float loudest = LoudestHeard(fast);
  std::printf("past the bound: loudest sample %.6f\n", loudest);
  EXPECT_LE(loudest, kSpeedSilence) << "the preview sounds at 1.5 times past a stored bound of 1.2";
}

}  // namespace
}  // namespace journey
