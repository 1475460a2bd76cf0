// A bus's output chosen on its mixer strip as a user chooses it: a tone's
// track plays into bus 1, which plays into the master; bus 2, whose fader
// stands at -6 dB, plays into the master too but carries nothing. A click on
// bus 1's output button opens its output menu (the master and bus 2, then
// the output ports); Down twice and Enter route bus 1 into bus 2. The saved
// project holds bus 1 routed into bus 2, and its render holds the tone as
// sox's `vol` at -6 dB makes it: bus 2's fader now scales it. Choosing bus 2
// again, the output bus 1 has, changes nothing and makes no undo step: one
// undo on the timeline gives bus 1 the master back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/projectmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace mixer_output {

constexpr long kRouteToneRate = 44100;  // the new project's rate: the render needs no conversion
constexpr int kRouteToneSeconds = 2;
constexpr int kRouteToneHertz = 440;
constexpr int kRouteBuses = 2;
constexpr double kRouteBusTwoLevel = 0.501187;     // bus 2's fader: -6 dB
constexpr char kRouteSixDbDown[] = "0.501187";     // the same gain as sox's `vol` takes it
constexpr uint32_t kRouteFrontPair = 0x3;
constexpr int32_t kRouteIntoMaster = int32_t(kMixerRouteToBus);
constexpr int32_t kRouteIntoBusTwo = int32_t(kMixerRouteToBus | 2u);
constexpr int32_t kRouteNotRead = 0x7FFFFFFF;
constexpr int kRouteDownsToBusTwo = 2;  // the menu lists the master, then bus 2
constexpr int kRouteOutputButton = 0;   // the first of the strip's buttons
constexpr DWORD kRouteMenuWaitMs = 5000;
constexpr DWORD kRouteSettleMs = 1500;

// What a saved project keeps of bus 1's output and bus 2's fader.
struct SavedRouting {
  int32_t busOneOutput = kRouteNotRead;
  double busTwoLevel = -1.0;
};

SavedRouting ReadSavedRouting(const std::wstring& path) {
  SavedRouting seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* one = Project_GetBusByKind(project, kMixerBus, 1);
    const MixerChannel* two = Project_GetBusByKind(project, kMixerBus, 2);
    if (one && two) {
      seen.busOneOutput = Project_GetBusOutputAssignment(project, one);
      seen.busTwoLevel = two->GetLevel();
    }
  });
  return seen;
}

// Saved by the command line's Save As until the file reads back.
SavedRouting SaveAndReadRouting(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  SavedRouting seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = ReadSavedRouting(path)).busOneOutput != kRouteNotRead; });
  return seen;
}

// Bus 1's fader: of the buses' faders (those that start lowest, under their
// pan rows) the leftmost, as the strips go in the buses' order.
HWND BusOneFader(RunningProgram& program) {
  const std::vector<HWND> faders = SettledMixerFaders(program, kRouteSettleMs);
  HWND lowest = LowestMixerFader(faders);
  if (!lowest) return nullptr;
  RECT low{};
  GetWindowRect(lowest, &low);
  HWND leftmost = nullptr;
  LONG leftmostX = 0;
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    if (r.top != low.top) continue;
    if (!leftmost || r.left < leftmostX) leftmost = fader, leftmostX = r.left;
  }
  return leftmost;
}

// Clicks bus 1's output button and chooses bus 2 in the menu it opens.
void ChooseBusTwoOnBusOne(RunningProgram& program) {
  HWND fader = BusOneFader(program);
  ASSERT_NE(fader, nullptr) << program.Failure();
  HWND pane = GetParent(fader);
  ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.Click(pane, MixerStripButton(pane, fader, kRouteOutputButton)); },
                                kRouteDownsToBusTwo, kRouteMenuWaitMs))
      << "bus 2 from bus 1's output button";
}

TEST(MixerOutputJourney, BusOneRoutedIntoBusTwoOnItsStripPlaysThroughBusTwosFader) {
  const std::wstring work = WorkFolder(L"mixer output");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", buses = work + L"buses.tav";
  const std::wstring routed = work + L"routed.tav", again = work + L"again.tav", undone = work + L"undone.tav";
  const std::wstring rendered = work + L"routed.wav", reference = work + L"sox.f32";
  for (const std::wstring& out : {rendered, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kRouteToneRate, kRouteToneSeconds, kRouteToneHertz, work), 0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  BusFedProject how;
  how.buses = kRouteBuses;
  how.edit = [](QZPROJECT* project) {
    MixerChannel* two = Project_GetBusByKind(project, kMixerBus, 2);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->SetLevel(kRouteBusTwoLevel, kRouteFrontPair), S_OK);
  };
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, buses, how));
  const SavedRouting asMade = ReadSavedRouting(buses);
  ASSERT_EQ(asMade.busOneOutput, kRouteIntoMaster) << "a new bus plays into the master";
  ASSERT_NEAR(asMade.busTwoLevel, kRouteBusTwoLevel, 1e-6) << "bus 2's fader as the project keeps it";

  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(buses))) << program.Failure();
    if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
    ASSERT_TRUE(program.WaitUntil([&] { return MixerFaders(program).size() >= 1 + kRouteBuses; })) << program.Failure();

    ASSERT_NO_FATAL_FAILURE(ChooseBusTwoOnBusOne(program));
    SavedRouting seen = SaveAndReadRouting(program, routed);
    EXPECT_EQ(seen.busOneOutput, kRouteIntoBusTwo) << "the saved bus 1 plays into bus 2";

    // Bus 2 again: bus 1's output as it is.
    ASSERT_NO_FATAL_FAILURE(ChooseBusTwoOnBusOne(program));
    seen = SaveAndReadRouting(program, again);
    EXPECT_EQ(seen.busOneOutput, kRouteIntoBusTwo) << "choosing the output bus 1 has changed it";

    // One undo on the timeline takes back the routing, not a step of the second choice.
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    seen = SaveAndReadRouting(program, undone);
    EXPECT_EQ(seen.busOneOutput, kRouteIntoMaster) << "one undo did not give bus 1 the master back";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  {
    RunningProgram renderer;
    ASSERT_TRUE(renderer.Start(Quoted(routed) + L" -RENDERAS " + Quoted(rendered) + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", kRouteSixDbDown},
                           work),
            0u);
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kRouteToneRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kRouteToneRate, 2)));
}

}  // namespace mixer_output
}  // namespace journey
