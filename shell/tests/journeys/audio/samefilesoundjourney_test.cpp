// Two events of one Ogg Vorbis file playing it from two places, end to end:
// a script run from the command line lays them out at a cut on an audio
// track (the first from 2 s into the file, the second, later on the
// timeline, from a quarter of a second: a place before the one read first,
// which the file's decoders reach by seeking into what the first decoded),
// and the program's render from the command line holds sox's decode of the
// file at those two places, one after the other, each sample within one
// 16-bit step between the events' edge fades (the quick fades new events
// get) and no louder than sox's within them. The file's sound is a sweep,
// so that every place of it sounds different from every other.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kSameSoundRate = 44100;  // the file's and the program's new project's
constexpr int kSameSoundSeconds = 4;
// Where each event plays the file from, and how long, in sample frames.
constexpr int64_t kSameSoundFirstFrom = 2 * kSameSoundRate;
constexpr int64_t kSameSoundSecondFrom = kSameSoundRate / 4;
constexpr int64_t kSameSoundEventFrames = 3 * kSameSoundRate / 2;
constexpr wchar_t kSameSoundTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";

// The script's arguments: the clip, the project it saves.
constexpr const char* kSameSoundScript =
    "var M = Tavro.Media, P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, K = Tavro.Take;\r\n"
    "var S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), clip = args[0], saveAs = args[1];\r\n"
    "M.Add(clip);\r\n"
    "var t = P.AddTrack(2);\r\n"
    "var first = T.AddEvent(t, 0, 1.5 * S);\r\n"
    "E.AddTake(t, first, clip);\r\n"
    "K.Offset(t, first, -1) = 2 * S;\r\n"
    "var second = T.AddEvent(t, 1.5 * S, 1.5 * S);\r\n"
    "E.AddTake(t, second, clip);\r\n"
    "K.Offset(t, second, -1) = 0.25 * S;\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

// One 16-bit step, and its float rounding.
constexpr float kSameSoundStep = 1.001f / 32768.0f;

// 100-ns units as the file's sample frames, a part frame counted whole.
int64_t SameSoundFrames(int64_t units) { return (units * kSameSoundRate + 9999999) / 10000000; }

// The file's compressed sound gets an audio proxy, with a notice, the first
// time the program opens it; the render asks nothing else but whether to save.
int SameSoundAnswer(const std::wstring& text) {
  if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
  return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
}

TEST(SameFileSoundJourney, TwoEventsPlayingOneVorbisFileFromTwoPlacesRenderSoxsSamplesOfThosePlaces) {
  const std::wstring work = WorkFolder(L"SameFileSound");
  const std::wstring clip = work + L"sweep.ogg", decoded = work + L"sweep.sox.f32";
  // A stereo sweep, the channels a fifth apart, as Vorbis; and sox's decode of it.
  ASSERT_EQ(RunHostProgram("sox",
                           {"-n", "-r", std::to_string(kSameSoundRate), "-c", "2", UnixPath(clip), "synth",
                            std::to_string(kSameSoundSeconds), "sine", "200-2000", "sine", "300-3000", "vol", "0.5"},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(clip), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(decoded)},
                           work),
            0u);
  const Sound whole = ReadRawFloats(decoded, kSameSoundRate, 2);
  ASSERT_GE(whole.Frames(), kSameSoundFirstFrom + kSameSoundEventFrames) << "sox's decode of the sweep";

  const std::wstring empty = work + L"empty.tav", script = work + L"two places.js", project = work + L"two.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSameSoundScript));
  {
    RunningProgram program;
    program.AnswerBoxes(&SameSoundAnswer);
    ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(clip + L"|" + project) +
                              L" -SCRIPT:" + Quoted(script)))
        << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(project); }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  std::vector<EventSeen> events;
  for (const EventSeen& e : ReadProject(project).events)
    if (e.trackType == QZTRACK_AUDIO) events.push_back(e);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].mediaPath, events[1].mediaPath) << "both events play the one file";
  std::sort(events.begin(), events.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });

  // The audio proxy the first run built beside the file goes: the render
  // reads the file through its decoders (while the proxy is built again).
  DeleteFileW((clip + L".qzap0").c_str());
  const std::wstring out = work + L"two.wav";
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes(&SameSoundAnswer);
    ASSERT_TRUE(renderer.Start(Quoted(project) + L" -RENDERAS " +
                               Quoted(out + L"|" + kSameSoundTemplate) + L" -EXIT"))
        << renderer.Failure();
    EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  const Sound ours = ReadWave(out);
  ASSERT_EQ(ours.rate, uint32_t(kSameSoundRate)) << Narrow(out);
  ASSERT_GE(ours.Frames(), 2 * kSameSoundEventFrames) << "the render holds both events";
  // Each event's frames against sox's of its place: within one 16-bit step
  // between the event's edge fades (the quick fades new events get), never
  // louder than sox's within them.
  const int64_t places[] = {kSameSoundFirstFrom, kSameSoundSecondFrom};
  for (size_t n = 0; n < 2; ++n) {
    const int64_t fadeIn = SameSoundFrames(events[n].fadeIn), fadeOut = SameSoundFrames(events[n].fadeOut);
    ASSERT_LT(fadeIn + fadeOut, kSameSoundEventFrames / 2) << "event " << n << "'s fades";
    float worst = 0.0f, louder = 0.0f;
    int64_t worstAt = -1, louderAt = -1;
    for (int64_t k = 0; k < kSameSoundEventFrames; ++k)
      for (int c = 0; c < 2; ++c) {
        const float mine = ours.samples[size_t((n * kSameSoundEventFrames + k) * 2 + c)];
        const float theirs = whole.samples[size_t((places[n] + k) * 2 + c)];
        if (k < fadeIn || k >= kSameSoundEventFrames - fadeOut) {
          const float over = std::fabs(mine) - std::fabs(theirs);
          if (over > louder) louder = over, louderAt = k;
        } else if (std::fabs(mine - theirs) > worst) {
          worst = std::fabs(mine - theirs), worstAt = k;
        }
      }
    EXPECT_LE(worst, kSameSoundStep) << "event " << n << " (from sample " << places[n] << " of the file): its frame "
                                     << worstAt << " is " << worst / kSameSoundStep << " steps from sox's";
    EXPECT_LE(louder, kSameSoundStep) << "event " << n << ": its frame " << louderAt
                                      << " in an edge fade is louder than sox's";
  }
}

}  // namespace
}  // namespace journey
