// The mixer's exclusive mute and solo keys as a user types them on its
// strips: a tone's track plays into bus 1, centred, beside an empty bus 2;
// both play into the master by adding their channels. In the focused mixer
// Home and Right go to bus 1, whose Z mutes it; Right to bus 2, whose
// Shift+Z mutes it and unmutes every other strip. The saved project holds
// bus 2 muted alone, and its render holds sox's tone at full level (bus 1
// plays again). Then X solos bus 2, and Shift+X on bus 1 solos bus 1 and
// lets go of bus 2's solo: the saved project holds bus 1 soloed alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/mixer/busmenus.h"
#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace mixer_exclusive {

constexpr long kExclusiveToneRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kExclusiveToneSeconds = 2;
constexpr int kExclusiveToneHertz = 440;
constexpr int kExclusiveBuses = 2;


// The tone's project given buses 1 and 2, the track feeding bus 1, each
// adding its channels at the centre (unity).
void AddTwoBuses(const std::wstring& made, const std::wstring& saved) {
  BusFedProject how;
  how.buses = kExclusiveBuses;
  SaveBusFedProject(made, saved, how);
}

// What a saved project keeps of the master's and the buses' mute (trim) and solo.
struct MuteSolo {
  bool read = false;
  bool muted[1 + kExclusiveBuses] = {};   // master, bus 1, bus 2
  bool soloed[1 + kExclusiveBuses] = {};
};

MuteSolo SavedMuteSolo(const std::wstring& path) {
  MuteSolo seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    MixerChannel* channels[1 + kExclusiveBuses] = {Project_GetMasterBus(project)};
    for (int n = 1; n <= kExclusiveBuses; ++n) channels[n] = Project_GetBusByKind(project, kMixerBus, n);
    seen.read = true;
    for (int i = 0; i <= kExclusiveBuses; ++i) {
      if (!channels[i]) {
        seen.read = false;
        continue;
      }
      seen.muted[i] = Bus_IsMuted(project, channels[i], TRUE);
      seen.soloed[i] = channels[i]->GetSolo() != FALSE;
    }
  });
  return seen;
}

// Saved by the command line's Save As until the file reads back.
MuteSolo SaveAndReadMuteSolo(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  MuteSolo seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = SavedMuteSolo(path)).read; });
  return seen;
}

void ExpectFlags(const bool (&flags)[1 + kExclusiveBuses], bool master, bool one, bool two, const char* what) {
  EXPECT_EQ(flags[0], master) << what << " of the master";
  EXPECT_EQ(flags[1], one) << what << " of bus 1";
  EXPECT_EQ(flags[2], two) << what << " of bus 2";
}

TEST(MixerExclusiveJourney, ShiftZAndShiftXOnAStripLeaveItTheOnlyMutedOrSoloedOne) {
  const std::wstring work = WorkFolder(L"mixer exclusive");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", buses = work + L"buses.tav";
  const std::wstring muted = work + L"muted.tav", soloed = work + L"soloed.tav";
  const std::wstring rendered = work + L"muted.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {rendered, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kExclusiveToneRate, kExclusiveToneSeconds, kExclusiveToneHertz, work), 0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddTwoBuses(made, buses));

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(buses))) << program.Failure();
    if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
    ASSERT_TRUE(program.WaitUntil([&] { return !MixerFaders(program).empty(); })) << program.Failure();
    HWND mixer = GetParent(MixerFaders(program).front());
    ASSERT_NE(mixer, nullptr);
    program.PressKeys({VK_MENU, '3'});
    if (program.FocusWindow() != mixer) program.Click(mixer, {2, 2});
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == mixer; }))
        << "the mixer did not take the keys; " << program.Failure();

    // Bus 1 muted, then bus 2 muted exclusively: bus 1 plays again.
    for (WORD key : {WORD(VK_HOME), WORD(VK_RIGHT), WORD('Z')}) program.PressKeysHere({key});
    MuteSolo seen = SaveAndReadMuteSolo(program, muted);
    ASSERT_TRUE(seen.read) << program.Failure();
    ExpectFlags(seen.muted, false, true, false, "Z on bus 1: the mute");
    program.PressKeysHere({VK_RIGHT});
    program.PressKeysHere({VK_SHIFT, 'Z'});
    seen = SaveAndReadMuteSolo(program, muted);
    ASSERT_TRUE(seen.read) << program.Failure();
    ExpectFlags(seen.muted, false, false, true, "Shift+Z on bus 2: the mute");

    // Bus 2 soloed, then bus 1 soloed exclusively: bus 2's solo goes.
    program.PressKeysHere({'X'});
    seen = SaveAndReadMuteSolo(program, soloed);
    ASSERT_TRUE(seen.read) << program.Failure();
    ExpectFlags(seen.soloed, false, false, true, "X on bus 2: the solo");
    program.PressKeysHere({VK_LEFT});
    program.PressKeysHere({VK_SHIFT, 'X'});
    seen = SaveAndReadMuteSolo(program, soloed);
    ASSERT_TRUE(seen.read) << program.Failure();
    ExpectFlags(seen.soloed, false, true, false, "Shift+X on bus 1: the solo");
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // The project saved after the exclusive mute plays bus 1, and so the tone.
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(muted))) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(rendered) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference)},
                           work),
            0u);
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kExclusiveToneRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kExclusiveToneRate, 2)));
}

}  // namespace mixer_exclusive
}  // namespace journey
