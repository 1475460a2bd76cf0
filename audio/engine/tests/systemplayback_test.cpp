// A short project played through the system output. It runs only under
// tests/pulseplayback.sh, which records what reaches the sound server and
// compares it with the figures this test writes of the engine's own mix.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kSystemPlaybackRate = 48000;
constexpr int64_t kEventFrames = 3 * kSystemPlaybackRate;
// Each side has its own frequency and level, so a swapped or merged pair would show up in the
// recorded figures.
constexpr double kLeftHz = 997.0, kRightHz = 1499.0;
constexpr double kLeftPeak = 0.25, kRightPeak = 0.125;
constexpr DWORD kSystemPlaybackWatchdogMs = 60000;
constexpr double kSystemPlaybackPi = 3.14159265358979323846;

// The phase comes from the frame number alone, so a frame has the same sample whatever order the
// reader asks in. Left peaks at 32767 * 0.25, about 8192.
int16_t TwoTones(int64_t frame, int channel) {
  const double hz = channel == 0 ? kLeftHz : kRightHz, peak = channel == 0 ? kLeftPeak : kRightPeak;
  return int16_t(std::lround(32767.0 * peak * std::sin(2.0 * kSystemPlaybackPi * hz * double(frame) / kSystemPlaybackRate)));
}

struct Playback {
  EngineMixer* mixer = nullptr;
  // Manual reset: Fill may signal it again on later blocks, and a signal given before the test
  // starts waiting still counts.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG failed = 0;
  // With 1024-frame blocks counted from 0, the threshold is 144000 + 48000 = 192000, first reached
  // by the block at 191488, which ends at 192512.
  static void Fill(void* context, float* buffer, uint32_t frames, int64_t position) {
    auto* p = static_cast<Playback*>(context);
    // A failed block only sets the flag; playback runs on, so the test still gets its signal and
    // reports the failure after stopping.
    if (FAILED(p->mixer->Render(MIXPLAN_MASTER, position, buffer, int32_t(frames), 2)))
      InterlockedExchange(&p->failed, 1);
    // A second of silence after the event lets the last blocks drain.
    if (position + frames >= kEventFrames + kSystemPlaybackRate) SetEvent(p->done);
  }
};

TEST(SystemOutputPlayback, AShortProjectPlaysThroughTheSystemOutput) {
  const char* report = std::getenv("TAVRO_PLAYBACK_REPORT");
  if (!report || !*report) GTEST_SKIP() << "runs under tests/pulseplayback.sh";
  ASSERT_GT(waveOutGetNumDevs(), 0u) << "the system has no output device";
  // A message-only window gives the engine a handle without showing anything.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  AudioEngineSettings settings = AudioEngineSettings_Default();
  // A frame is two 4-byte floats, 8 bytes, hence rate * 8 bytes per second.
  settings.outputFormat = {WAVE_FORMAT_IEEE_FLOAT, 2, kSystemPlaybackRate, kSystemPlaybackRate * 8, 8, 32, 0};
  settings.blockFrames = 1024;
  settings.systemOutput = true;
  ASSERT_EQ(S_OK, AudioEngine_Startup(window, &settings));
  CQZAudio5Engine* engine = AudioEngine_Current();
  ASSERT_EQ(S_OK, engine->GetSystemOutputResult());

  FakeAudioStream media(kEventFrames, kSystemPlaybackRate, 2);
  media.sample = &TwoTones;
  MixPlan plan;
  plan.format = MixPlan_Format(kSystemPlaybackRate);
  MixPlanTrack track = MixPlanTrack_Default();
  track.volume = 0.8f;
  track.events.push_back(MixPlanEvent_Make(&media, 0, kEventFrames));
  plan.tracks.push_back(track);

  // The figures of the engine's mix, rendered offline: each side's RMS over the event.
  {
    EngineMixer* offline = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, engine->GetDiskReader(), 1, &offline));
    std::vector<float> mix(size_t(kEventFrames) * 2);
    // 144000 is 140 blocks of 1024 and a last one of 640, so the length is clamped to keep within
    // the vector.
    for (int64_t at = 0; at < kEventFrames; at += 1024)
      ASSERT_EQ(S_OK, offline->Render(MIXPLAN_MASTER, at, mix.data() + 2 * at,
                                      int32_t(std::min<int64_t>(1024, kEventFrames - at)), 2));
    delete offline;
    double sum[2] = {0, 0};
    for (int64_t f = 0; f < kEventFrames; ++f)
      for (int c = 0; c < 2; ++c) sum[c] += double(mix[size_t(f) * 2 + c]) * mix[size_t(f) * 2 + c];
    FILE* out = std::fopen(report, "w");
    ASSERT_NE(nullptr, out) << report;
    std::fprintf(out, "%.9f %.9f %.3f %.3f\n", std::sqrt(sum[0] / kEventFrames), std::sqrt(sum[1] / kEventFrames),
                 kLeftHz, kRightHz);
    std::fclose(out);
  }

  Playback playback;
  // Fill dereferences this mixer, so it must exist before the source is set and the output starts.
  ASSERT_EQ(S_OK, EngineMixer::Create(&plan, engine->GetDiskReader(), 2, &playback.mixer));
  engine->SetBlockSource(&Playback::Fill, &playback);
  ASSERT_EQ(S_OK, engine->StartOutput());
  // An expectation, not an assertion: after a timeout the teardown below still runs.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(playback.done, kSystemPlaybackWatchdogMs));
  // Output stops and the source is detached before the mixer and event that Fill uses go; the
  // mixer, made with the engine's disk reader, goes before the engine.
  EXPECT_EQ(S_OK, engine->StopOutput());
  engine->SetBlockSource(nullptr, nullptr);
  EXPECT_EQ(0, playback.failed);
  delete playback.mixer;
  CloseHandle(playback.done);
  AudioEngine_Shutdown();
  DestroyWindow(window);
}

}  // namespace
