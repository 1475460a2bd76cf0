// How far the mixer's Dim lowers what plays is the stored "Dim Attenuation"
// (dB, 20 when none is stored), as a user who set it on the Internal page
// finds it on the next start. A project of a 1 kHz tone that sox made is
// played on a real sound device (the journey's own PulseAudio null sink, the
// wave device the stored preferences choose) with Mixer.Dim switched on
// (Ctrl+Shift+F12's command, which the opened project had switched off) and
// Space: the sink hears the tone at sox's level less the attenuation.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "prefs/table/prefstable.h"
#include "shell/tests/journeys/harness/sinktoneproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace dim_attenuation_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr double kToneHz = 1000;
constexpr int kToneSeconds = 20;
constexpr int64_t kSettled = kPulseSinkRate / 4;  // the device's start left out of the measure
constexpr int64_t kMeasured = kPulseSinkRate / 2;
constexpr double kLevelSpread = 1.0;  // dB between the level heard and the one expected


struct Case {
  const char* name;
  long stored;         // the stored attenuation; -1: none stored
  double attenuation;  // dB below sox's level the tone is heard at
};

TEST(DimAttenuationJourney, DimLowersThePlayByTheStoredAttenuation) {
  const std::string whyNot = SinkTone_WhyNotHere();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::wstring work = WorkFolder(L"dim attenuation journey");
  StoreSnapshot snapshot;
  SinkToneProject made;
  ASSERT_NO_FATAL_FAILURE(
      MakeSinkToneProject(work, {int(kToneHz), kToneSeconds, long(kPulseSinkRate), L"dim.tav"}, &made));
  PulseSink& sink = *made.sink;
  const Sound& peer = made.peer;
  const std::wstring& project = made.project;
  const std::wstring attenuation = std::to_wstring(kPrefMetricDimAttenuation);

  const Case cases[] = {{"12 dB stored", 12, 12.0}, {"none stored", -1, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored < 0) DeleteStored(attenuation.c_str());
    else StoreNumber(attenuation.c_str(), DWORD(c.stored));
    const std::wstring capture = work + L"sink.f32";
    DeleteFileW(capture.c_str());
    Sound heard;
    int64_t first = -1;
    {
      RunningProgram program;
      ASSERT_STEP(program.StartIdle(Quoted(project)),
                  program);
      PostMessageW(program.Frame(), WM_COMMAND, CMD_MIXER_DIM, 0);
      program.PressKeys({VK_SPACE});
      ASSERT_TRUE(sink.Record(capture));
      const bool long_enough = program.WaitUntil([&] {
        heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
        first = FirstSoundFrame(heard);
        return first >= 0 && heard.Frames() >= first + kSettled + kMeasured;
      });
      sink.StopRecording();
      program.PressKeys({VK_SPACE});
      program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
      ASSERT_TRUE(long_enough) << "the sink heard " << heard.Frames() << " frames, the tone from " << first;
    }
    if (c.stored >= 0) EXPECT_EQ(StoredNumber(attenuation.c_str()), c.stored) << "kept in the store";
    const int64_t from = first + kSettled, to = from + kMeasured;
    for (int channel = 0; channel < kPulseSinkChannels; ++channel) {
      const double level = MedianToneLevelDb(heard, channel, kToneHz, from, to);
      const double soxLevel = ToneLevelDb(peer, channel, kToneHz, 0, kMeasured);
      std::printf("%s, channel %d: %.2f dB (sox %.2f dB)\n", c.name, channel, level, soxLevel);
      EXPECT_NEAR(level, soxLevel - c.attenuation, kLevelSpread) << "channel " << channel;
    }
  }
}

}  // namespace
}  // namespace dim_attenuation_journey
}  // namespace journey
