// A script picks the channels a take plays of a four-channel recording, as a
// user runs it from the command line: sox makes a 16-bit file of four tones
// at 44.1 kHz; the script lays it on an audio track, reads that the take's
// medium has four channels, has the take play the third and fourth and
// renders 2 s through the project's own template. The render holds sox's
// own third and fourth channels of the file, sample for sample within the
// rounding; the saved project keeps the take's channels.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kQuadRate = 44100;
constexpr int kQuadRenderSeconds = 2;
constexpr int kQuadRoundingSteps = 1;

constexpr const char* kChannelsScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, K = Tavro.Take, M = Tavro.Media, R = Tavro.Renderer;\r\n"
    "var S = 10000000, args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "M.Add(args[0]);\r\n"
    "var t = P.AddTrack(2), e = T.AddEvent(t, 0, 4 * S);\r\n"
    "E.AddTake(t, e, args[0]);\r\n"
    "check(K.MediaChannels(t, e, -1) == 4, 'four channels: ' + K.MediaChannels(t, e, -1));\r\n"
    "K.SetChannels(t, e, -1, 2, 2);\r\n"
    "check(K.FirstChannel(t, e, -1) == 2 && K.ChannelCount(t, e, -1) == 2, 'the third and fourth');\r\n"
    "R.Template(R.Find('.wav'), 0).Render(args[1], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[2]), 'saved');\r\n";

TEST(ScriptTakeChannelsJourney, AScriptHasATakePlayTheThirdAndFourthChannelsAndTheRenderHoldsThem) {
  const std::wstring work = WorkFolder(L"script take channels");
  const std::wstring quad = work + L"quad.wav", pair = work + L"sox third and fourth.wav";
  const std::wstring empty = work + L"empty.tav", out = work + L"rendered.wav", saved = work + L"channels.tav";
  for (const std::wstring& path : {out, saved}) DeleteFileW(path.c_str());
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kQuadRate), "-b", "16", "-c", "4", UnixPath(quad), "synth", "4",
                                   "sine", "440", "sine", "550", "sine", "1000", "sine", "1250", "vol", "0.5"},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(quad), UnixPath(pair), "remix", "3", "4"}, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"channels.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kChannelsScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, script, quad + L"|" + out + L"|" + saved, saved));

  const std::vector<int16_t> want = ReadWavSamples(pair), got = ReadWavSamples(out);
  const size_t count = static_cast<size_t>(kQuadRenderSeconds) * kQuadRate * 2;
  ASSERT_GE(want.size(), count);
  ASSERT_GE(got.size(), count) << "the render";
  int wrong = 0;
  for (size_t i = 0; i < count; ++i)
    if (std::abs(got[i] - want[i]) > kQuadRoundingSteps && wrong++ < 3)
      ADD_FAILURE() << "sample " << i << ": " << got[i] << " not " << want[i];
  EXPECT_EQ(wrong, 0);

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  int first = -1, channels = -1;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type != QZTRACK_AUDIO || !track->events || track->events->count != 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    if (event->activeTake) first = event->activeTake->firstChannel, channels = event->activeTake->channelCount;
  }
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(channels, 2);
}

}  // namespace
}  // namespace journey
