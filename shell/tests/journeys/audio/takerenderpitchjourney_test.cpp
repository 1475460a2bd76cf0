// The take render writes an event's audio as the event plays it: its pitch
// shift and, when its rate is a varispeed, its rate. A 1 kHz tone's event
// whose stored pitch is an octave up (or down), or whose rate is twice
// normal as a varispeed, selected by Edit > Select All and given Tools >
// Audio > Apply Non-Real-Time Event FX, then Apply as Wave with no effect
// chosen, becomes a new take that the saved project's event plays: its
// samples hold the tone at 2 kHz (500 Hz) at the tone's level as sox made it,
// with the 1 kHz tone gone; the varispeed's take holds the tone at 2 kHz for
// the part of the event the tone covers at twice its speed, silence after
// (the tone again when the event loops).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <set>
#include <string>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_TAKE_PITCH_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kTakePitchToneHz = 1000;
constexpr int kTakePitchToneSeconds = 1;
constexpr int kTakePitchRate = 44100;  // the tone's rate, the project's
constexpr uint32_t kTakePitchVarispeedBit = 0x2;  // the event's stretch word: its rate is a varispeed
constexpr uint32_t kTakePitchLoopFlag = 0x100;    // the event's flags: it loops its take
constexpr wchar_t kTakePitchDialogTitle[] = L"Non-Real-Time Event FX";
constexpr int kTakePitchApplyAsWave = 1206;  // the dialog's Apply as Wave (the default format)
constexpr wchar_t kTakePitchNewTake[] = L" Take ";  // in the names of the take render's new takes
// How near the moved tone's level must be to the tone's own, and how far
// below it what is left at the tone's frequency.
constexpr double kTakePitchLevelSlackDb = 1.5;
constexpr double kTakePitchGoneDb = 30.0;
// The edges of a span left out of its level (the stretcher's and the
// resampler's ramps in and out).
constexpr int64_t kTakePitchEdgeFrames = kTakePitchRate / 10;

std::wstring TakePitchQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The tone's project `made` with its one audio event's pitch shift (in
// semitones), rate, stretch word and loop switch set, saved as `edited`.
void MakeShiftedEventProject(const std::wstring& made, const std::wstring& edited, double semitones, double rate,
                             uint32_t stretch, bool loop) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = nullptr;
  for (int t = 0; project->tracks && t < project->tracks->count && !event; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO && track->events && track->events->count > 0)
      event = *QzList_Item<QZEVENT*>(track->events, 0);
  }
  ASSERT_NE(event, nullptr);
  event->audio.pitch = semitones;
  event->rate = rate;
  event->audio.stretch = stretch;
  event->flags = loop ? event->flags | kTakePitchLoopFlag : event->flags & ~kTakePitchLoopFlag;
  ASSERT_EQ(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The program's non-real-time effects dialog, or null.
HWND TakePitchDialog(RunningProgram& program) {
  for (HWND w = FindWindowW(L"#32770", kTakePitchDialogTitle); w;
       w = FindWindowExW(nullptr, w, L"#32770", kTakePitchDialogTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == GetProcessId(program.Process()) && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The project opened, its event given Apply Non-Real-Time Event FX and
// Apply as Wave; the path of the new take the saved project's event plays
// (empty when none came).
// The takes made before are in `taken`.
void ApplyAsWave(const std::wstring& project, const std::wstring& saved, const std::set<std::wstring>& taken,
                 std::wstring* take) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(TakePitchQuoted(project))) << program.Failure();
  ASSERT_TAKE_PITCH_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_TAKE_PITCH_STEP(program.WaitForStatus(L"Idle"), program);
  // Edit > Select All, then Tools > Audio > Apply Non-Real-Time Event FX:
  // posted one after the other, they are taken in that order.
  program.AllowBoxes(true);  // the dialog is the program's own, no box
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_AUDIO_APPLY_EVENT_FX, 0), 0);
  HWND dialog = nullptr;
  ASSERT_TAKE_PITCH_STEP(program.WaitUntil([&] { return (dialog = TakePitchDialog(program)) != nullptr; }), program)
      << "no non-real-time effects dialog";
  program.ClickBoxButton(dialog, kTakePitchApplyAsWave);
  ASSERT_TAKE_PITCH_STEP(program.WaitUntil([&] { return TakePitchDialog(program) == nullptr; }), program);
  program.AllowBoxes(false);
  // The take render runs as a job; its new take becomes the event's.
  ProjectSeen seen;
  ASSERT_TAKE_PITCH_STEP(program.WaitUntil([&] {
    DeleteFileW(saved.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + TakePitchQuoted(saved))) return false;
    seen = ReadProject(saved);
    return SUCCEEDED(seen.opened) && seen.events.size() == 1 &&
           seen.events[0].mediaPath.find(kTakePitchNewTake) != std::wstring::npos && !taken.count(seen.events[0].mediaPath);
  }),
                         program)
      << "the event plays no new take";
  *take = seen.events[0].mediaPath;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TakeRenderPitchJourney, TheNewTakeHoldsTheEventsPitchShiftAndVarispeed) {
  const std::wstring work = WorkFolder(L"take render pitch");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kTakePitchToneSeconds, kTakePitchToneHz, made));
  const Sound source = ReadWave(tone);
  ASSERT_EQ(source.rate, uint32_t(kTakePitchRate));
  const int64_t toneFrames = source.Frames();
  const double toneDb = ToneLevelDb(source, 0, kTakePitchToneHz, kTakePitchEdgeFrames, toneFrames - kTakePitchEdgeFrames);
  const struct {
    const char* name;
    double semitones, rate;
    uint32_t stretch;
    bool loop;
    double heardHz;
    double toneShare;  // of the event's length, the part the tone covers in the take
  } cases[] = {
      {"an octave up", 12.0, 1.0, 0, false, 2.0 * kTakePitchToneHz, 1.0},
      {"an octave down", -12.0, 1.0, 0, false, 0.5 * kTakePitchToneHz, 1.0},
      // The tone runs out halfway through the event: a looped event starts it again.
      {"twice the rate as a varispeed", 0.0, 2.0, kTakePitchVarispeedBit, false, 2.0 * kTakePitchToneHz, 0.5},
      {"twice the rate as a varispeed, looped", 0.0, 2.0, kTakePitchVarispeedBit, true, 2.0 * kTakePitchToneHz, 1.0},
  };
  int n = 0;
  std::set<std::wstring> taken;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring case_ = std::to_wstring(++n);
    const std::wstring edited = work + L"shifted " + case_ + L".tav", saved = work + L"applied " + case_ + L".tav";
    ASSERT_NO_FATAL_FAILURE(MakeShiftedEventProject(made, edited, c.semitones, c.rate, c.stretch, c.loop));
    std::wstring take;
    ASSERT_NO_FATAL_FAILURE(ApplyAsWave(edited, saved, taken, &take));
    taken.insert(take);
    const Sound ours = ReadWave(take);
    ASSERT_EQ(ours.rate, uint32_t(kTakePitchRate)) << Narrow(take);
    ASSERT_EQ(ours.channels, source.channels) << Narrow(take);
    const int64_t toneEnd = int64_t(double(toneFrames) * c.toneShare);
    ASSERT_GE(ours.Frames(), toneEnd) << "the take is shorter than the event";
    for (int channel = 0; channel < ours.channels; ++channel) {
      SCOPED_TRACE("channel " + std::to_string(channel));
      const int64_t from = kTakePitchEdgeFrames, to = toneEnd - kTakePitchEdgeFrames;
      EXPECT_NEAR(ToneLevelDb(ours, channel, c.heardHz, from, to), toneDb, kTakePitchLevelSlackDb)
          << "the tone is not heard at its new pitch";
      EXPECT_LT(ToneLevelDb(ours, channel, kTakePitchToneHz, from, to), toneDb - kTakePitchGoneDb)
          << "the tone is still heard at its own pitch";
      if (c.toneShare < 1.0) {
        EXPECT_LT(ToneLevelDb(ours, channel, c.heardHz, toneEnd + kTakePitchEdgeFrames, ours.Frames()),
                  toneDb - kTakePitchGoneDb)
            << "the take goes on past the tone's end";
      }
    }
  }
}

}  // namespace
}  // namespace journey
