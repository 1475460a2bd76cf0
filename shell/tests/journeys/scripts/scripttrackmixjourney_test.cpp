// A script sets an audio track's mix as a user runs it from the command
// line: it lays a tone on a track, sets the track's level to half, renders
// through the project's own template, mutes the track and renders again,
// then unmutes it, inverts its phase and renders a third time, and inverts
// the event's phase too for a fourth. The first render holds the tone's
// samples at half, the second silence, the third the half tone with its
// sign turned, the fourth the half tone again (the two inversions undo each
// other). A fifth render after the event's normalize gain is set to 4 holds
// the tone at twice its level. The saved project keeps the level, both
// phases and the normalize gain.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kToneRate = 44100;
constexpr int kToneSeconds = 4;
constexpr int kRenderSeconds = 2;
constexpr int kRoundingSteps = 1;  // the render's rounding of a halved sample

constexpr const char* kMixScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "M.Add(args[0]);\r\n"
    "var t = P.AddTrack(2), e = T.AddEvent(t, 0, 4 * S);\r\n"
    "E.AddTake(t, e, args[0]);\r\n"
    "var own = R.Template(R.Find('.wav'), 0);\r\n"
    "T.Level(t) = 0.5;\r\n"
    "check(T.Level(t) == 0.5 && !T.Mute(t), 'the level');\r\n"
    "own.Render(args[1], 0, 2 * S);\r\n"
    "T.Mute(t) = true;\r\n"
    "own.Render(args[2], 0, 2 * S);\r\n"
    "T.Mute(t) = false;\r\n"
    "T.PhaseInvert(t) = true;\r\n"
    "own.Render(args[3], 0, 2 * S);\r\n"
    "E.InvertPhase(t, e) = true;\r\n"
    "own.Render(args[5], 0, 2 * S);\r\n"
    "E.Normalize(t, e, 3, true, 4);\r\n"
    "own.Render(args[6], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[4]), 'saved');\r\n";

// Every rendered sample against the tone's through `expected`; the count of
// those further off than the rounding.
template <typename Expected>
int CountWrong(const std::vector<int16_t>& rendered, const std::vector<int16_t>& tone, Expected expected,
               const char* what) {
  int wrong = 0;
  const size_t count = static_cast<size_t>(kRenderSeconds) * kToneRate * 2;
  if (rendered.size() < count) {
    ADD_FAILURE() << what << ": " << rendered.size() << " samples";
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    const int want = expected(tone[i]);
    if (std::abs(rendered[i] - want) > kRoundingSteps && wrong++ < 3)
      ADD_FAILURE() << what << " sample " << i << ": " << rendered[i] << " not " << want;
  }
  return wrong;
}

TEST(ScriptTrackMixJourney, AScriptsLevelMuteAndPhaseAreWhatTheRendersHoldAndTheProjectKeeps) {
  const std::wstring work = WorkFolder(L"script track mix");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", saved = work + L"mixed.tav";
  const std::wstring half = work + L"half.wav", muted = work + L"muted.wav", inverted = work + L"inverted.wav";
  const std::wstring twice = work + L"inverted twice.wav", normalized = work + L"normalized.wav";
  for (const std::wstring& out : {half, muted, inverted, twice, normalized, saved}) DeleteFileW(out.c_str());
  const std::vector<int16_t> samples = WriteToneWav(tone, kToneRate, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"mix.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMixScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(
      empty, script, tone + L"|" + half + L"|" + muted + L"|" + inverted + L"|" + saved + L"|" + twice + L"|" + normalized, saved));

  EXPECT_EQ(CountWrong(ReadWavSamples(half), samples, [](int v) { return v / 2; }, "half"), 0);
  EXPECT_EQ(CountWrong(ReadWavSamples(muted), samples, [](int) { return 0; }, "muted"), 0);
  EXPECT_EQ(CountWrong(ReadWavSamples(inverted), samples, [](int v) { return -v / 2; }, "inverted"), 0);
  EXPECT_EQ(CountWrong(ReadWavSamples(twice), samples, [](int v) { return v / 2; }, "inverted twice"), 0);
  EXPECT_EQ(CountWrong(ReadWavSamples(normalized), samples, [](int v) { return v * 2; }, "normalized"), 0);

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  ASSERT_EQ(project->tracks ? project->tracks->count : 0, 1);
  const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  const float volume = track->audio.volume;
  const uint32_t phase = track->audio.monitorPhase & 1;
  const QZEVENT* event = track->events && track->events->count == 1 ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
  const uint32_t eventPhase = event ? event->audio.stretch & QZSTRETCH_F_PHASE_INVERT : 0;
  const float normalizeGain = event ? event->fade.normalizeGain : 0.0f;
  const bool normalizeOn = event && (event->flags & QZEVENT_F_NORMALIZE);
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_FLOAT_EQ(volume, 0.5f);
  EXPECT_EQ(phase, 1u);
  EXPECT_EQ(eventPhase, static_cast<uint32_t>(QZSTRETCH_F_PHASE_INVERT));
  EXPECT_TRUE(normalizeOn);
  EXPECT_FLOAT_EQ(normalizeGain, 4.0f);
}

}  // namespace
}  // namespace journey
