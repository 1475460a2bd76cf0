// A fader moved while the timeline plays is heard in that play: Tools >
// Render in Real Time plays an eight-second tone from the start and writes
// what is heard to a wave file; while it plays the user clicks below the
// master's fader in the mixer window, a page down each. The file's first
// second is sox's reading of the tone at one gain, its last second the tone
// at a lower gain, each sample within the file's rounding: the change reached
// the running mix (not only the next play) without anything else in the
// sound changing, with no click where it changed (the step is ramped in).
// The render is a job of the program's: while it runs, the frame's title
// leads with its share done, which goes when the file is complete.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "kernel/ui/qzfader.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kToneSeconds = 8;
constexpr int64_t kToneRate = 44100;  // the tone's and the project's
constexpr int kPages = 3;             // clicks below the fader's thumb
// The user waits until this much of the play is in the file (16-bit stereo).
constexpr int64_t kPlayedFirst = kToneRate * 13 / 10;
constexpr int64_t kWaveHeader = 44, kFrameBytes = 4;
constexpr int kBelowThumb = 3;        // pixels above the fader's bottom edge
// A 16-bit file's rounding, and the least drop of the gain the pages make.
constexpr double kRounding = 2.0 / 32768.0;
constexpr double kLeastDrop = 0.9;


int64_t LiveMixJourneyFileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The largest step from one frame to the next in a channel of frames [from, to).
double LargestStep(const Sound& sound, int channel, int64_t from, int64_t to) {
  double largest = 0;
  for (int64_t f = std::max<int64_t>(from, 1); f < to; ++f)
    largest = std::max(largest, double(std::fabs(sound.samples[size_t(2 * f + channel)] -
                                                 sound.samples[size_t(2 * (f - 1) + channel)])));
  return largest;
}

// The gain that takes one channel of the tone's frames [from, to) nearest to
// the render's (least squares), and the largest difference left.
struct Fit {
  double gain = 0, worst = 0;
};
Fit FitGain(const Sound& render, const Sound& tone, int channel, int64_t from, int64_t to) {
  double rt = 0, tt = 0;
  for (int64_t f = from; f < to; ++f) {
    const double r = render.samples[size_t(2 * f + channel)], t = tone.samples[size_t(2 * f + channel)];
    rt += r * t;
    tt += t * t;
  }
  Fit fit;
  fit.gain = tt > 0 ? rt / tt : 0;
  for (int64_t f = from; f < to; ++f)
    fit.worst = std::max(fit.worst, std::fabs(render.samples[size_t(2 * f + channel)] -
                                              fit.gain * tone.samples[size_t(2 * f + channel)]));
  return fit;
}

TEST(LiveMixJourney, AFaderLoweredWhileTheTimelinePlaysIsHeardInThatPlay) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"LiveMix");
  const std::wstring tone = work + L"tone8.wav", project = work + L"livemix.tav", heard = work + L"heard.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  // The mixer window shows the master's strip (opened by its key unless the
  // stored layout has it open).
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  std::vector<HWND> faders;
  ASSERT_STEP(program.WaitUntil([&] { return !(faders = MixerFaders(program)).empty(); }), program);

  // Tools > Render in Real Time asks for the file, then plays from the start.
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
  // Once the play's first second is in the file the user pages the master's
  // fader down, a click below its thumb at a time (each taken in before the
  // next, which a double click would otherwise be).
  ASSERT_STEP(program.WaitUntil([&] { return LiveMixJourneyFileBytes(heard) >= kWaveHeader + kPlayedFirst * kFrameBytes; }),
              program);
  // The render runs as a job: the frame's title leads with its share done.
  std::wstring title;
  EXPECT_TRUE(program.WaitUntil([&] {
    title = WindowText(program.Frame());
    const size_t percent = title.find(L'%');
    return percent != std::wstring::npos && percent > 0 && iswdigit(title[0]);
  })) << "the frame's title while rendering: " << Narrow(title);
  const DWORD pressed = GetTickCount();
  std::vector<LRESULT> before;
  for (HWND fader : faders) before.push_back(SendMessageW(fader, kFaderGetPosition, 0, 0));
  for (int page = 0; page < kPages; ++page) {
    for (HWND fader : faders) {
      const LRESULT at = SendMessageW(fader, kFaderGetPosition, 0, 0);
      RECT client{};
      GetClientRect(fader, &client);
      program.Click(fader, POINT{client.right / 2, client.bottom - kBelowThumb});
      ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(fader, kFaderGetPosition, 0, 0) != at; }), program);
    }
  }
  const DWORD clicking = GetTickCount() - pressed;

  // The file is complete when the play has reached the project's end.
  Sound render;
  ASSERT_STEP(program.WaitUntil([&] {
    render = ReadWave(heard);
    return render.channels == 2 && render.Frames() >= int64_t(kToneSeconds - 1) * kToneRate;
  }),
              program);
  // The mix's frames, one for each of the project's, at the project's rate.
  EXPECT_EQ(render.rate, uint32_t(kToneRate));
  const Sound peer = ReadRawFloats(MediaFolder() + L"tone8.sox.f32", uint32_t(kToneRate), 2);
  ASSERT_GE(peer.Frames(), int64_t(kToneSeconds - 1) * kToneRate);
  const int64_t second = kToneRate;
  const int64_t end = std::min<int64_t>(render.Frames(), peer.Frames()) - second / 10;
  // The clicks came within the play's first seconds, long before its last.
  ASSERT_LT(clicking, DWORD(kToneSeconds - 3) * 1000) << "the clicks took too long to make the check";
  bool lowered = false;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    const Fit first = FitGain(render, peer, channel, second / 10, second);
    const Fit last = FitGain(render, peer, channel, end - second, end);
    EXPECT_GT(first.gain, 0.5) << "the tone is heard at the master's gain";
    EXPECT_LT(first.worst, kRounding + 1e-3 * first.gain) << "the first second is the tone at one gain";
    EXPECT_LT(last.worst, kRounding + 1e-3 * first.gain) << "the last second is the tone at one gain";
    EXPECT_LE(last.gain, first.gain * (1 + 1e-3)) << "no fader went up";
    // A gain that stepped at once would make a jump larger than any of the
    // tone's own at its first gain; the ramp makes none.
    const double toneStep = LargestStep(peer, channel, 0, end) * first.gain;
    EXPECT_LT(LargestStep(render, channel, 0, end), toneStep + 2 * kRounding) << "no click where the gain changed";
    lowered = lowered || last.gain < kLeastDrop * first.gain;
  }
  EXPECT_TRUE(lowered) << "the lowered fader is heard in the same play";
  for (size_t i = 0; i < faders.size(); ++i)
    EXPECT_LT(SendMessageW(faders[i], kFaderGetPosition, 0, 0), before[i]) << "the fader stays down";
  // The job ended with the file: the title's share done is gone.
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).find(L'%') == std::wstring::npos; }))
      << "the frame's title after the render: " << Narrow(WindowText(program.Frame()));
  // The progress dialog shows the completed render; its Close closes it.
  HWND done = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (done = program.OpenBox()) != nullptr; }), program);
  program.ClickBoxButton(done, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
  // The moved fader changed the project; the user closes without saving it.
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
