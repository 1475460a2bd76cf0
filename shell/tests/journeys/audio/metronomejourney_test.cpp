// Options > Metronome, chosen with its keys (Alt+O, E): Tools > Render in Real
// Time of a 44.1 kHz project of silence at 120 bpm in 4/4 then holds the
// built-in clicks on every beat, the accent on each bar's first beat and the
// plain click on the others, nothing between: sample for sample what sox
// makes of the two click files placed on those beats. The switch is kept
// when the program closes and met again at the next start; chosen once more
// it is off, and the next render is silent.
//
// A script run on the open project from the command line makes its meter 3/4
// (the tempo kept): the next render puts the accent on every third beat,
// sample for sample what sox makes of the clicks on those beats.
//
// Click files of the user's choice, stored as the Audio page stores them, are
// what the beats play (cut to one beat); a file that gives no sound falls back
// to the built-in click, and the program still starts when such a file is
// read as something else than sound.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/app/framemessages.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kClickNewProjectRate[] = L"10115";   // the rate of a new project
constexpr wchar_t kClickMetronomeActive[] = L"10350";  // "Metronome Active"
constexpr uint32_t kClickRate = 44100;                 // the click files' own rate: no resampling
constexpr int kClickProjectSeconds = 4;
constexpr int kClickBeatFrames = 22050;  // half a second: a beat at 120 bpm
constexpr int kClickBeatsPerBar = 4;
constexpr int kClickBeatsCompared = 7;  // the render's first three and a half seconds
// Both clicks are 16-bit, as is the render: its rounding, and room for one more step.
constexpr double kClickRounding = 2.0 / 32768.0;
constexpr double kClickGainSlack = 0.01;
constexpr DWORD kClickRenderMs = 60000;

// The click files the program carries as its built-in sounds.
std::string ClickFile(const char* name) { return std::string(TAVRO_METRONOME_CLICKS) + "/" + name; }

// The two click sounds a peer places: host paths.
struct ClickSounds {
  std::string accent = ClickFile("metronome-accent.wav");
  std::string normal = ClickFile("metronome-click.wav");
};

// sox's peer: each beat's click, made stereo, cut to one beat and put on its
// beat, mixed at unit gain; the accent on the first of every `beatsPerBar`.
bool ClickPeer(const std::wstring& work, const std::wstring& peer, int beatsPerBar = kClickBeatsPerBar,
               const ClickSounds& sounds = {}) {
  std::vector<std::string> mix = {"-m"};
  for (int beat = 0; beat < kClickBeatsCompared; ++beat) {
    const std::wstring placed = work + L"beat" + std::to_wstring(beat) + L".wav";
    const std::string& click = beat % beatsPerBar == 0 ? sounds.accent : sounds.normal;
    if (RunHostProgram("sox", {click, "-c", "2", "-e", "floating-point", "-b", "32", UnixPath(placed), "trim", "0",
                               std::to_string(kClickBeatFrames) + "s", "pad", std::to_string(beat * kClickBeatFrames) + "s"},
                       work) != 0)
      return false;
    mix.insert(mix.end(), {"-v", "1", UnixPath(placed)});
  }
  mix.insert(mix.end(), {"-e", "floating-point", "-b", "32", UnixPath(peer)});
  return RunHostProgram("sox", mix, work) == 0;
}

// The program started on the project, at rest.
::testing::AssertionResult ClickStarted(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(L"\"" + project + L"\""))
    return ::testing::AssertionFailure() << program.Failure();
  SetForegroundWindow(program.Frame());
  return ::testing::AssertionSuccess();
}

// Options > Metronome by its keys.
void ChooseMetronome(RunningProgram& program) {
  program.PressKeys({VK_MENU, 'O'});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the Options menu did not open";
  program.PressKeys({'E'});
  ASSERT_STEP(program.WaitUntil([&] { return !InMenu(program); }), program) << "E chose nothing";
}

// Tools > Render in Real Time into `file`, played to the project's end; the dialog closed.
::testing::AssertionResult ClickRendered(RunningProgram& program, const std::wstring& file) {
  DeleteFileW(file.c_str());
  if (!ChooseRenderInRealTime(program, file)) return ::testing::AssertionFailure() << program.Failure();
  HWND done = WaitForRealTimeRenderDone(program, kClickRenderMs);
  if (!done) return ::testing::AssertionFailure() << "the render's dialog offers no Open: " << program.Failure();
  program.ClickBoxButton(done, IDCANCEL);
  if (!program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }))
    return ::testing::AssertionFailure() << "the render's dialog stayed: " << program.Failure();
  program.AllowBoxes(false);
  return ::testing::AssertionSuccess();
}

// The render's first beats against sox's peer, sample for sample at unit gain.
void ClickExpectPeer(const std::wstring& heard, const std::wstring& peer) {
  const Sound render = ReadWave(heard), clicks = ReadWave(peer);
  ASSERT_EQ(2, render.channels);
  ASSERT_EQ(kClickRate, render.rate) << "the project is at the new-project rate";
  ASSERT_EQ(2, clicks.channels);
  const int64_t frames = int64_t(kClickBeatsCompared) * kClickBeatFrames;
  ASSERT_GE(render.Frames(), frames) << "the render is shorter than the beats compared";
  ASSERT_GE(clicks.Frames(), frames - kClickBeatFrames);
  auto peerAt = [&](int64_t i) { return i < clicks.Frames() * 2 ? double(clicks.samples[size_t(i)]) : 0.0; };
  double cross = 0, power = 0;
  for (int64_t i = 0; i < frames * 2; ++i) cross += render.samples[size_t(i)] * peerAt(i), power += peerAt(i) * peerAt(i);
  ASSERT_GT(power, 0.0);
  const double gain = cross / power;
  double worst = 0;
  int64_t worstAt = 0;
  for (int64_t i = 0; i < frames * 2; ++i) {
    const double off = std::fabs(render.samples[size_t(i)] - gain * peerAt(i));
    if (off > worst) worst = off, worstAt = i / 2;
  }
  std::printf("the clicks against sox's: gain %.5f, worst difference %.6f at frame %lld\n", gain, worst,
              static_cast<long long>(worstAt));
  EXPECT_NEAR(1.0, gain, kClickGainSlack) << "the clicks at unit gain";
  EXPECT_LE(worst, kClickRounding) << "off sox's clicks at frame " << worstAt << " (beat " << worstAt / kClickBeatFrames
                                   << ")";
}

TEST(MetronomeJourney, OptionsMetronomePutsTheClicksOnEveryBeatOfARenderAndIsKept) {
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"metronome clicks");
  const std::wstring silence = work + L"silence.wav", project = work + L"clicks.tav";
  const std::wstring heard = work + L"heard.wav", quiet = work + L"quiet.wav", peer = work + L"peer.wav";
  ASSERT_EQ(0u, RunHostProgram("sox", {"-n", "-r", std::to_string(kClickRate), "-b", "16", "-c", "2", UnixPath(silence),
                                       "trim", "0", std::to_string(kClickProjectSeconds)},
                               work));
  StoreNumber(kClickNewProjectRate, kClickRate);
  StoreNumber(kClickMetronomeActive, 0);
  MakeProjectOf(L"\"" + silence + L"\"", project);
  ASSERT_TRUE(ClickPeer(work, peer)) << ReadText(work + L"peer.log");

  {
    RunningProgram program;
    ASSERT_TRUE(ClickStarted(program, project));
    ASSERT_NO_FATAL_FAILURE(ChooseMetronome(program));
    ASSERT_TRUE(ClickRendered(program, heard));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(1, StoredNumber(kClickMetronomeActive)) << "the switch is kept";

  ASSERT_NO_FATAL_FAILURE(ClickExpectPeer(heard, peer));
  const int64_t frames = int64_t(kClickBeatsCompared) * kClickBeatFrames;

  // Started again: still on; chosen again, off, and the render silent.
  {
    RunningProgram program;
    ASSERT_TRUE(ClickStarted(program, project));
    ASSERT_NO_FATAL_FAILURE(ChooseMetronome(program));
    ASSERT_TRUE(ClickRendered(program, quiet));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_LE(StoredNumber(kClickMetronomeActive), 0) << "switched off and kept (off is the default: not stored)";
  const Sound silent = ReadWave(quiet);
  ASSERT_GE(silent.Frames(), frames);
  float loudest = 0;
  for (float s : silent.samples) loudest = std::max(loudest, std::fabs(s));
  EXPECT_LE(loudest, kClickRounding) << "a click with the metronome off";
}

// Sets the open project's meter to 3/4, keeping its ruler format and tempo, measure 1 at the start.
constexpr const char* kClickThreeFourScript =
    "var p = Tavro.Project;\r\n"
    "p.SetTimeFormat(p.TimeFormat, 0, p.Tempo, 3, 4);\r\n";
constexpr int kClickThreeFour = 3;

TEST(MetronomeMeterJourney, AMeterOfThreeSetByAScriptPutsTheAccentOnEveryThirdBeat) {
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"metronome meter");
  const std::wstring silence = work + L"silence.wav", project = work + L"meter.tav", script = work + L"three four.js";
  const std::wstring heard = work + L"heard.wav", peer = work + L"peer.wav";
  ASSERT_EQ(0u, RunHostProgram("sox", {"-n", "-r", std::to_string(kClickRate), "-b", "16", "-c", "2", UnixPath(silence),
                                       "trim", "0", std::to_string(kClickProjectSeconds)},
                               work));
  StoreNumber(kClickNewProjectRate, kClickRate);
  StoreNumber(kClickMetronomeActive, 0);
  MakeProjectOf(L"\"" + silence + L"\"", project);
  ASSERT_TRUE(ClickPeer(work, peer, kClickThreeFour));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kClickThreeFourScript));

  StoreNumber(kClickMetronomeActive, 1);
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPT:" + Quoted(script))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    ASSERT_EQ(nullptr, program.OpenBox()) << "the script failed: " << Narrow(program.BoxText(program.OpenBox()));
    SetForegroundWindow(program.Frame());
    ASSERT_TRUE(ClickRendered(program, heard));
    // The meter changed the project: closed without saving it.
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_NO_FATAL_FAILURE(ClickExpectPeer(heard, peer));
}

// The click sounds of the Audio page's custom choice, as stored.
constexpr wchar_t kClickUseDefaultTicks[] = L"11328";  // "Use default ticks"
constexpr wchar_t kClickNormalFile[] = L"11329";
constexpr wchar_t kClickAccentFile[] = L"11330";

// A custom click sound of the table: what its file holds.
enum class ClickFileKind { kLongMonoTone, kShortStereoTone, kNoSound, kMissing };

struct ClickFileCase {
  const char* name;
  ClickFileKind normal, accent;
  bool normalKept, accentKept;  // the stored path is kept (the file gave a click)
  bool builtInForGood;          // "Use default ticks" is on again afterwards
};

// Writes the file of `kind` at `path` (nothing for a missing one).
bool MakeClickFile(ClickFileKind kind, const std::wstring& path, const std::wstring& work) {
  switch (kind) {
    case ClickFileKind::kLongMonoTone:  // a second: twice a beat, so the metronome cuts it
      return RunHostProgram("sox", {"-n", "-r", std::to_string(kClickRate), "-b", "16", "-c", "1", UnixPath(path), "synth",
                                    "1", "sine", "440", "vol", "0.5"},
                            work) == 0;
    case ClickFileKind::kShortStereoTone:
      return RunHostProgram("sox", {"-n", "-r", std::to_string(kClickRate), "-b", "16", "-c", "2", UnixPath(path), "synth",
                                    "0.1", "sine", "880", "sine", "660", "vol", "0.4"},
                            work) == 0;
    case ClickFileKind::kNoSound:
      return bool(std::ofstream(path.c_str(), std::ios::binary) << "these bytes are no sound file");
    case ClickFileKind::kMissing:
      return true;
  }
  return false;
}

bool ClickFileSounds(ClickFileKind kind) {
  return kind == ClickFileKind::kLongMonoTone || kind == ClickFileKind::kShortStereoTone;
}

// Custom click sounds chosen in the stored settings (as the Audio page
// stores them): a file that holds a sound is what the beat plays, cut to one
// beat when longer; a file without a sound, or gone, loses its path and its
// beat plays the built-in click; when both fail the built-in sounds are on
// again for good. Each case is rendered in real time and held, sample for
// sample, against sox's placing of the sounds the beats should play.
TEST(MetronomeClickFileJourney, ChosenClickFilesAreHeardCutToABeatAndFailedOnesFallBackToTheBuiltInClicks) {
  const ClickFileCase cases[] = {
      {"a long tone for the beat, no sound for the accent", ClickFileKind::kLongMonoTone, ClickFileKind::kNoSound, true,
       false, false},
      {"a long tone for the beat, a stereo tone for the accent", ClickFileKind::kLongMonoTone,
       ClickFileKind::kShortStereoTone, true, true, false},
      {"both files gone", ClickFileKind::kMissing, ClickFileKind::kMissing, false, false, true},
  };
  for (const ClickFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSnapshot store;
    const std::wstring work = WorkFolder(L"metronome click files");
    const std::wstring silence = work + L"silence.wav", project = work + L"clicks.tav";
    const std::wstring normal = work + L"normal click.wav", accent = work + L"accent click.wav";
    const std::wstring heard = work + L"heard.wav", peer = work + L"peer.wav";
    DeleteFileW(normal.c_str());
    DeleteFileW(accent.c_str());
    ASSERT_TRUE(MakeClickFile(c.normal, normal, work));
    ASSERT_TRUE(MakeClickFile(c.accent, accent, work));
    ASSERT_EQ(0u, RunHostProgram("sox", {"-n", "-r", std::to_string(kClickRate), "-b", "16", "-c", "2",
                                         UnixPath(silence), "trim", "0", std::to_string(kClickProjectSeconds)},
                                 work));
    StoreNumber(kClickNewProjectRate, kClickRate);
    StoreNumber(kClickMetronomeActive, 0);
    MakeProjectOf(L"\"" + silence + L"\"", project);
    ClickSounds sounds;
    if (ClickFileSounds(c.normal)) sounds.normal = UnixPath(normal);
    if (ClickFileSounds(c.accent)) sounds.accent = UnixPath(accent);
    ASSERT_TRUE(ClickPeer(work, peer, kClickBeatsPerBar, sounds));

    StoreNumber(kClickMetronomeActive, 1);
    StoreNumber(kClickUseDefaultTicks, 0);
    StoreText(kClickNormalFile, normal.c_str());
    StoreText(kClickAccentFile, accent.c_str());
    {
      RunningProgram program;
      ASSERT_TRUE(ClickStarted(program, project));
      ASSERT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
      ASSERT_TRUE(ClickRendered(program, heard));
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    ASSERT_NO_FATAL_FAILURE(ClickExpectPeer(heard, peer));
    EXPECT_EQ(StoredText(kClickNormalFile), c.normalKept ? normal : L"");
    EXPECT_EQ(StoredText(kClickAccentFile), c.accentKept ? accent : L"");
    if (c.builtInForGood)
      EXPECT_NE(0, StoredNumber(kClickUseDefaultTicks)) << "the built-in sounds are on again (not stored: the default)";
    else
      EXPECT_EQ(0, StoredNumber(kClickUseDefaultTicks)) << "the custom sounds stay chosen";
    EXPECT_EQ(1, StoredNumber(kClickMetronomeActive));
  }
}

}  // namespace
}  // namespace journey
