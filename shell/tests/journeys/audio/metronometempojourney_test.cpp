// The audio metronome at a tempo whose beats fall between samples: a 44.1 kHz
// project of silence at 130 bpm in 4/4 (new projects take the stored default
// tempo), the metronome switched on in the stored settings, then Tools >
// Render in Real Time of over a minute. Each click starts on the sample
// nearest its beat's exact time however long the render has run: the first
// seven beats and the last six of the minute hold, sample for sample, what sox
// makes of the two click files placed at those exact times, and the minute's
// last click starts where sox put it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr wchar_t kTempoNewProjectRate[] = L"10115";   // the rate of a new project
constexpr wchar_t kTempoDefaultTempo[] = L"10014";     // "Default Tempo" of new projects
constexpr wchar_t kTempoMetronomeActive[] = L"10350";  // "Metronome Active"
constexpr uint32_t kTempoRate = 44100;                 // the click files' own rate: no resampling
constexpr double kTempoBpm = 130.0;                    // 20,353.85 samples a beat
constexpr int kTempoBeatsPerBar = 4;
constexpr int kTempoProjectSeconds = 62;
constexpr int64_t kTempoFirstBeats = 7;    // beats 0 to 6
constexpr int64_t kTempoLastBeat = 129;    // the minute's last beat (beat 130 is 60 s exactly)
constexpr int64_t kTempoLastBeats = 6;     // beats 124 to 129
constexpr int64_t kTempoLead = 200;        // silent frames compared before a window's first beat
// Both clicks are 16-bit, as is the render: its rounding, and room for one more step.
constexpr double kTempoRounding = 2.0 / 32768.0;
constexpr double kTempoGainSlack = 0.01;
constexpr double kTempoOnset = 1e-4;  // a click's first frames are above this
constexpr DWORD kTempoRenderMs = 150000;

double TempoBeatSeconds(int64_t beat) { return double(beat) * 60.0 / kTempoBpm; }
int64_t TempoBeatFrame(int64_t beat) { return int64_t(std::floor(TempoBeatSeconds(beat) * kTempoRate)); }

std::string TempoClickFile(int64_t beat) {
  return std::string(TAVRO_METRONOME_CLICK_FOLDER) + "/" +
         (beat % kTempoBeatsPerBar == 0 ? "metronome-accent.wav" : "metronome-click.wav");
}

// sox's peer of the frames from `from` on: each beat's click, made stereo and
// padded by the beat's exact time in seconds (sox rounds it to a sample), cut
// from `from`, mixed at unit gain.
bool TempoPeer(const std::wstring& work, int64_t firstBeat, int64_t beats, int64_t from, const std::wstring& peer) {
  std::vector<std::string> mix = {"-m"};
  for (int64_t beat = firstBeat; beat < firstBeat + beats; ++beat) {
    const std::wstring placed = work + L"beat" + std::to_wstring(beat) + L".wav";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.9f", TempoBeatSeconds(beat));
    std::vector<std::string> args = {TempoClickFile(beat), "-c", "2", "-e", "floating-point", "-b", "32",
                                     UnixPath(placed), "pad", seconds};
    if (from > 0) args.insert(args.end(), {"trim", std::to_string(from) + "s"});
    if (RunHostProgram("sox", args, work) != 0) return false;
    mix.insert(mix.end(), {"-v", "1", UnixPath(placed)});
  }
  mix.insert(mix.end(), {"-e", "floating-point", "-b", "32", UnixPath(peer)});
  const bool made = RunHostProgram("sox", mix, work) == 0;
  for (int64_t beat = firstBeat; beat < firstBeat + beats; ++beat)
    DeleteFileW((work + L"beat" + std::to_wstring(beat) + L".wav").c_str());
  return made;
}

// The first frame at or after `from` (below `to`) louder than a click's onset, -1 for none.
int64_t TempoOnset(const Sound& sound, int64_t from, int64_t to) {
  for (int64_t f = std::max<int64_t>(from, 0); f < std::min(to, sound.Frames()); ++f)
    if (std::fabs(sound.samples[size_t(f * 2)]) > kTempoOnset) return f;
  return -1;
}

// The render's frames [from, to) against the peer (which starts at `from`).
void TempoExpectWindow(const Sound& render, const Sound& peer, int64_t from, int64_t to, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GE(render.Frames(), to) << "the render is shorter than the beats compared";
  auto peerAt = [&](int64_t i) { return i < peer.Frames() * 2 ? double(peer.samples[size_t(i)]) : 0.0; };
  double cross = 0, power = 0;
  for (int64_t i = 0; i < (to - from) * 2; ++i) {
    const double p = peerAt(i);
    cross += render.samples[size_t(from * 2 + i)] * p, power += p * p;
  }
  ASSERT_GT(power, 0.0);
  const double gain = cross / power;
  double worst = 0;
  int64_t worstAt = 0;
  for (int64_t i = 0; i < (to - from) * 2; ++i) {
    const double off = std::fabs(render.samples[size_t(from * 2 + i)] - gain * peerAt(i));
    if (off > worst) worst = off, worstAt = from + i / 2;
  }
  std::printf("%s against sox's: gain %.5f, worst difference %.6f at frame %lld\n", what, gain, worst,
              static_cast<long long>(worstAt));
  EXPECT_NEAR(1.0, gain, kTempoGainSlack) << "the clicks at unit gain";
  EXPECT_LE(worst, kTempoRounding) << "off sox's clicks at frame " << worstAt;
}

TEST(MetronomeTempoJourney, ClicksOfAMinuteAt130BpmStayOnTheirExactBeats) {
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"metronome tempo");
  const std::wstring silence = work + L"silence.wav", project = work + L"tempo.tav", heard = work + L"heard.wav";
  const std::wstring firstPeer = work + L"first.wav", lastPeer = work + L"last.wav";
  ASSERT_EQ(0u, RunHostProgram("sox", {"-n", "-r", std::to_string(kTempoRate), "-b", "16", "-c", "2", UnixPath(silence),
                                       "trim", "0", std::to_string(kTempoProjectSeconds)},
                               work));
  StoreNumber(kTempoNewProjectRate, kTempoRate);
  StoreDouble(kTempoDefaultTempo, kTempoBpm);
  StoreNumber(kTempoMetronomeActive, 0);
  MakeProjectOf(L"\"" + silence + L"\"", project);
  const int64_t lastFrom = TempoBeatFrame(kTempoLastBeat - kTempoLastBeats + 1) - kTempoLead;
  ASSERT_TRUE(TempoPeer(work, 0, kTempoFirstBeats, 0, firstPeer));
  ASSERT_TRUE(TempoPeer(work, kTempoLastBeat - kTempoLastBeats + 1, kTempoLastBeats, lastFrom, lastPeer));

  StoreNumber(kTempoMetronomeActive, 1);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"\"" + project + L"\"")) << program.Failure();
    SetForegroundWindow(program.Frame());
    ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
    HWND done = WaitForRealTimeRenderDone(program, kTempoRenderMs);
    ASSERT_TRUE(done) << "the render's dialog offers no Open: " << program.Failure();
    program.ClickBoxButton(done, IDCANCEL);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); })) << program.Failure();
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const Sound render = ReadWave(heard), first = ReadWave(firstPeer), last = ReadWave(lastPeer);
  ASSERT_EQ(2, render.channels);
  ASSERT_EQ(kTempoRate, render.rate) << "the project is at the new-project rate";
  ASSERT_EQ(2, first.channels);
  ASSERT_EQ(2, last.channels);
  TempoExpectWindow(render, first, 0, TempoBeatFrame(kTempoFirstBeats), "the first seven beats");
  TempoExpectWindow(render, last, lastFrom, TempoBeatFrame(kTempoLastBeat + 1), "the minute's last six beats");

  // The last click where sox placed it (whole-sample beats of 20,353 put it 109 frames early).
  const int64_t lastBeat = TempoBeatFrame(kTempoLastBeat), search = 2000;
  const int64_t soxAt = TempoOnset(last, lastBeat - search - lastFrom, lastBeat + search - lastFrom);
  ASSERT_GE(soxAt, 0) << "sox placed no last click";
  EXPECT_EQ(lastFrom + soxAt, TempoOnset(render, lastBeat - search, lastBeat + search))
      << "the last click is off its beat at " << TempoBeatSeconds(kTempoLastBeat) << " s";
}

}  // namespace
}  // namespace journey
