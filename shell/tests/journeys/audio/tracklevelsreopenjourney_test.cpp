// A track's levels heard before and after its project is saved and opened
// again. The tone's track plays into bus 1 and sends, pre-fader at half, to
// bus 2 (both buses add their channels into the master at the centre). A
// script run in tavro.exe sets the track's volume to half and its pan 30 %
// right on the 0 dB balance, renders, and saves the project; tavro.exe then
// opens the saved project from its command line and renders it again. Both
// renders hold sox's tone at the same levels: the left channel the track's
// half at 70 % plus the send's half, the right the two halves.
#include <gtest/gtest.h>

#include <string>

#include "audio/engine/signal/panlaw.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

// Its own namespace: the journeys are built in unity batches.
namespace journey {
namespace track_levels_reopen_journey {
namespace {

constexpr int kLevelsBuses = 2;
constexpr float kHalfSend = 0.5f;
// sox's `remix` for the two paths: left 0.5 * 0.7 + 0.5, right 0.5 + 0.5.
constexpr char kSoxLeft[] = "1v0.85", kSoxRight[] = "2v1";

// The script sets the first track's volume and pan, renders the project's
// first second through the program's own wave template, and saves.
constexpr const char* kLevelsScript =
    "var P = Tavro.Project, T = Tavro.Track, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var t = P.TrackId(0);\r\n"
    "T.Level(t) = 0.5;\r\n"
    "T.Pan(t) = 0.3;\r\n"
    "check(T.Level(t) == 0.5, 'the level');\r\n"
    "R.Template(R.Find('.wav'), 0).Render(args[0], 0, 1 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[1]), 'saved');\r\n";

void SendPreFaderAtHalf(QZPROJECT* project) {
  QZTRACK* track = Project_GetTrackAt(project, 0);
  ASSERT_NE(track, nullptr);
  track->audio.busSends[kBus2SendIndex] = QZSENDENTRY{kSendPreFader, kHalfSend};
}

TEST(TrackLevelsReopenJourney, VolumePanAndSendSoundTheSameAfterTheProjectIsOpenedAgain) {
  const std::wstring work = WorkFolder(L"track levels reopen");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", sent = work + L"sent.tav";
  const std::wstring saved = work + L"levelled.tav", script = work + L"levels.js";
  const std::wstring before = work + L"before.wav", after = work + L"after.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {saved, before, after}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kBusFedToneRate, kBusFedToneSeconds, kBusFedToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  BusFedProject how;
  how.buses = kLevelsBuses;
  how.edit = SendPreFaderAtHalf;
  how.trackPanLaw = PANLAW_BALANCE_0DB;
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, sent, how));

  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kLevelsScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(sent, script, before + L"|" + saved, saved));
  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(saved, after));

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "remix", kSoxLeft, kSoxRight},
                           work),
            0u);
  const Sound theirs = ReadRawFloats(reference, kBusFedToneRate, 2);
  for (const std::wstring* render : {&before, &after}) {
    SCOPED_TRACE(render == &before ? "the render before the save" : "the render of the project opened again");
    const Sound ours = ReadWave(*render);
    ASSERT_EQ(ours.rate, static_cast<uint32_t>(kBusFedToneRate));
    ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, theirs));
  }
}

}  // namespace
}  // namespace track_levels_reopen_journey
}  // namespace journey
