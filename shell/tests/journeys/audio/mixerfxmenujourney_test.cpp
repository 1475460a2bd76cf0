// A bus's effects switched off from its strip as a user does it: a tone's
// track plays into bus 1, centred, whose chain holds the system's test gain
// ("Tavro Test Gain", found by the program's scan) at one and a half. In
// tavro.exe's mixer a right click on the bus strip's effects button (its
// tooltip "Bus FX...") opens the effect menu, and Bypass All (Down twice,
// past the chain's place after the fader) bypasses the gain: the saved
// project holds it bypassed, the Undo button's list names the step for bus 1
// ("Bus A FX Bypass or Enable"), Undo on the timeline takes that back, and the
// project saved with the gain bypassed renders sox's tone at its own level.
//
// The same strip's automation settings button (its tooltip "Automation
// settings") opens the automation menu on a click: Automation Write (Latch)
// (Down five times, past the automation controls' switch, Off, Read and
// Touch) puts the bus into writing by latch, and Read then into reading with
// the latch kept: the saved projects hold each.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/projectmixer.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/core/automationmodes.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/trackfx.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace mixer_fx_menu {

constexpr long kFxMenuToneRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kFxMenuToneSeconds = 2;
constexpr int kFxMenuToneHertz = 440;
constexpr double kFxMenuGain = 1.5;
constexpr int kFxMenuDownsToBypassAll = 2;  // past "post-volume effects"
constexpr wchar_t kFxMenuButtonTip[] = L"Bus FX...";
constexpr DWORD kFxMenuWaitMs = 5000;
constexpr DWORD kFxMenuSettleMs = 1500;
constexpr DWORD kFxMenuTipRestMs = 2000;
constexpr int kFxMenuButtonCandidates = 2;  // the effects button is the first or the second
constexpr wchar_t kAutomationButtonTip[] = L"Automation settings";
constexpr int kDownsToLatch = 5, kDownsToRead = 3;  // past the controls' switch (and Off)
constexpr int kAutomationUnread = -1;
enum class Bypass { kUnread, kOn, kOff };
constexpr wchar_t kBus1BypassStepName[] = L"Bus A FX Bypass or Enable";


// The tone's project given bus 1, fed by the track, its chain the test gain
// at kFxMenuGain; both add their channels at the centre (unity).
void AddBusWithTheGain(const std::wstring& made, const std::wstring& saved) {
  BusFedProject how;
  how.chainOfBus1 = [] {
    CQzAudioGraph* chain = MakeTestGainChain(kFxMenuGain);
    EXPECT_NE(chain, nullptr) << "the test gain's chain";
    return chain;
  };
  SaveBusFedProject(made, saved, how);
}

// Whether the saved project's bus 1 keeps its gain bypassed.
Bypass SavedGainBypass(const std::wstring& path) {
  Bypass seen = Bypass::kUnread;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    auto* chain = bus ? static_cast<CQzAudioGraph*>(bus->GetFxChain()) : nullptr;
    IQzAudioFilter* plugin = nullptr;
    if (chain && Graph_GetPlugIn(chain, &plugin, 0) == S_OK && plugin) {
      seen = plugin->GetBypass() ? Bypass::kOn : Bypass::kOff;
      plugin->Release();
    }
  });
  return seen;
}

Bypass SaveAndReadBypass(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  Bypass seen = Bypass::kUnread;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = SavedGainBypass(path)) != Bypass::kUnread; });
  return seen;
}

// The bus strip's button whose tooltip is `tip` (the output's button comes
// first when the bus has a choice of outputs), {0, 0} when none shows it.
POINT ButtonWithTip(RunningProgram& program, HWND pane, HWND fader, const wchar_t* tip, int last, std::wstring* tips) {
  for (int which = 0; which <= last; ++which) {
    const POINT at = MixerStripButton(pane, fader, which);
    const std::wstring shown = RestAndReadToolTip(program, pane, at, kFxMenuTipRestMs);
    *tips += L" [" + shown + L"]";
    if (shown == tip) return at;
  }
  return POINT{};
}

TEST(MixerFxMenuJourney, BypassAllFromTheBusStripsEffectsButtonPlaysTheToneWithoutTheGain) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"mixer fx menu");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gained = work + L"gain.tav";
  const std::wstring bypassed = work + L"bypassed.tav", undone = work + L"undone.tav";
  const std::wstring rendered = work + L"bypassed.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {rendered, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kFxMenuToneRate, kFxMenuToneSeconds, kFxMenuToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  ASSERT_NO_FATAL_FAILURE(AddBusWithTheGain(made, gained));
  ASSERT_EQ(SavedGainBypass(gained), Bypass::kOff);

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(gained))) << program.Failure();
    if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
    ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) << program.Failure();
    HWND fader = LowestMixerFader(SettledMixerFaders(program, kFxMenuSettleMs));
    ASSERT_NE(fader, nullptr);
    HWND pane = GetParent(fader);

    // The effects button is the first or, after the output's, the second: its tooltip names it.
    std::wstring tips;
    const POINT button = ButtonWithTip(program, pane, fader, kFxMenuButtonTip, kFxMenuButtonCandidates - 1, &tips);
    ASSERT_NE(button.x, 0) << "no button of the bus's strip shows \"Bus FX...\"; their tips:"
                           << std::string(tips.begin(), tips.end());
    ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.RightClick(pane, button); }, kFxMenuDownsToBypassAll,
                                  kFxMenuWaitMs))
        << "a right click on the effects button";
    EXPECT_EQ(SaveAndReadBypass(program, bypassed), Bypass::kOn) << "Bypass All left the gain on";
    EXPECT_EQ(NewestUndoStep(program), kBus1BypassStepName) << "the step names bus 1, not the master";

    // Undo on the timeline switches the gain on again.
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    EXPECT_EQ(SaveAndReadBypass(program, undone), Bypass::kOff) << "undo left the gain bypassed";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // The project saved with the gain bypassed plays the tone as it is.
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(bypassed))) << program.Failure();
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
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kFxMenuToneRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kFxMenuToneRate, 2)));
}

// The bus's automation mode and write mode as the saved project keeps them
// with its bus row; kAutomationUnread until the file opens.
struct AutomationModes {
  int mode = kAutomationUnread, writeMode = kAutomationUnread;
};

AutomationModes SavedAutomationModes(const std::wstring& path) {
  AutomationModes seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
    const auto* row = bus ? static_cast<STrackViewBusContext*>(Channel_FindComponent(&find)) : nullptr;
    if (row && row->automation) seen = {row->automation->GetAutomationMode(), row->automation->GetWriteMode()};
  });
  return seen;
}

AutomationModes SaveAndReadModes(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  AutomationModes seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = SavedAutomationModes(path)).mode != kAutomationUnread; });
  return seen;
}

TEST(MixerFxMenuJourney, TheAutomationButtonsMenuPutsTheBusIntoWritingByLatchAndThenReading) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"mixer automation menu");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gained = work + L"gain.tav";
  const std::wstring latched = work + L"latch.tav", reading = work + L"read.tav";
  ASSERT_EQ(MakeSoxTone(tone, kFxMenuToneRate, kFxMenuToneSeconds, kFxMenuToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(tone, made));
  ASSERT_NO_FATAL_FAILURE(AddBusWithTheGain(made, gained));
  const AutomationModes asMade = SavedAutomationModes(gained);
  ASSERT_EQ(asMade.mode, kAutomationOff) << "a new bus does not write automation";

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gained))) << program.Failure();
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 2; })) << program.Failure();
  HWND fader = LowestMixerFader(SettledMixerFaders(program, kFxMenuSettleMs));
  ASSERT_NE(fader, nullptr);
  HWND pane = GetParent(fader);
  std::wstring tips;
  const POINT button = ButtonWithTip(program, pane, fader, kAutomationButtonTip, kFxMenuButtonCandidates, &tips);
  ASSERT_NE(button.x, 0) << "no button of the bus's strip shows \"Automation settings\"; their tips:"
                         << std::string(tips.begin(), tips.end());

  ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.Click(pane, button); }, kDownsToLatch, kFxMenuWaitMs))
      << "Automation Write (Latch) from the automation button";
  AutomationModes seen = SaveAndReadModes(program, latched);
  EXPECT_EQ(seen.mode, kAutomationWrite) << "Automation Write (Latch): the mode";
  EXPECT_EQ(seen.writeMode, kWriteModeLatch) << "Automation Write (Latch): the write mode";
  ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.Click(pane, button); }, kDownsToRead, kFxMenuWaitMs))
      << "Automation Read from the automation button";
  seen = SaveAndReadModes(program, reading);
  EXPECT_EQ(seen.mode, kAutomationRead) << "Automation Read: the mode";
  EXPECT_EQ(seen.writeMode, kWriteModeLatch) << "reading keeps the write mode";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixer_fx_menu
}  // namespace journey
