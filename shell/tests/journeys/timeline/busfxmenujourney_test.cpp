// The menu of an audio bus header's FX button in the track list, as the user
// meets it: the tone's track feeds bus A, whose chain holds the system's test
// gain. With View > Audio Bus Tracks on and the bus rows dragged taller, a
// right click on bus A's header FX button opens the menu of the bus's effects
// (not the header's own menu): Bypass All (Down twice, past the chain's place
// after the fader) leaves the gain bypassed in the saved project, Enable All
// (Down three times) brings it back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/channellist.h"
#include "model/mixer/trackfx.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace bus_fx_menu {
namespace {

constexpr wchar_t kBusFxStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusFxRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kBusFxOpenLastProject[] = L"10004";
constexpr LONG kBusFxBusAButtonItem = 0x1000 + 1;  // bus A's header FX button (the master's row is first)
constexpr int kBusFxRowsPaneGrowth = 160;          // how far the splitter is dragged up
constexpr DWORD kBusFxMenuWaitMs = 5000;
constexpr double kBusFxGain = 1.5;
constexpr int kBusFxDownsToBypassAll = 2;  // past "post-volume effects" and its separator
constexpr int kBusFxDownsToEnableAll = 3;

bool BusFxMenuShown() { return FindWindowW(L"#32768", nullptr) != nullptr; }

// Bus A's effects in a saved project: how many, and how many bypassed (-1, -1: unread).
struct BusFxSeen {
  int count = -1, bypassed = -1;
  bool operator==(const BusFxSeen&) const = default;
};

BusFxSeen SavedBusAEffects(const std::wstring& path) {
  BusFxSeen seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    auto* chain = bus ? static_cast<CQzAudioGraph*>(bus->GetFxChain()) : nullptr;
    seen = BusFxSeen{0, 0};
    IQzAudioFilter* plugin = nullptr;
    for (int i = 0; chain && Graph_GetPlugIn(chain, &plugin, i) == S_OK && plugin; ++i, plugin = nullptr) {
      ++seen.count;
      seen.bypassed += plugin->GetBypass() ? 1 : 0;
      plugin->Release();
    }
  });
  return seen;
}

BusFxSeen SaveAndReadBusAEffects(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  BusFxSeen seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = SavedBusAEffects(path)).count >= 0; });
  return seen;
}

TEST(BusFxMenuJourney, TheBusHeadersFxButtonOpensTheMenuOfTheBussEffects) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const StoreSnapshot snapshot;
  StoreNumber(kBusFxRowsShown, 1);
  StoreNumber(kBusFxOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"bus fx menu");
  const std::wstring made = work + L"made.tav", gained = work + L"gain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProject(MediaFolder() + L"tone.wav", made));
  ASSERT_NO_FATAL_FAILURE(SaveBusFedProject(made, gained, BusFedWithGainOnBus1(kBusFxGain)));
  ASSERT_EQ(SavedBusAEffects(gained), (BusFxSeen{1, 0}));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gained))) << program.Failure();
  HWND strip = program.FindChild(kBusFxStripClass);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(DragBusRowsTaller(program, strip, kBusFxRowsPaneGrowth)) << "no splitter above the bus rows" << program.Failure();
  POINT button{};
  ASSERT_TRUE(program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kBusFxBusAButtonItem, &button); }))
      << "bus A's header shows no FX button" << program.Failure();

  struct Choice {
    const char* what;
    int downs;
    BusFxSeen after;
  };
  const Choice choices[] = {
      {"Bypass All", kBusFxDownsToBypassAll, {1, 1}},
      {"Enable All", kBusFxDownsToEnableAll, {1, 0}},
  };
  int n = 0;
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.what);
    SetForegroundWindow(program.Frame());
    ASSERT_TRUE(program.WaitUntil([&] {
      if (!BusFxMenuShown()) program.RightClick(strip, button);
      return program.WaitUntil([] { return BusFxMenuShown(); }, kBusFxMenuWaitMs);
    })) << "no menu on the FX button" << program.Failure();
    for (int i = 0; i < choice.downs; ++i) TapKeys({VK_DOWN});
    TapKeys({VK_RETURN});
    ASSERT_TRUE(program.WaitUntil([] { return !BusFxMenuShown(); })) << program.Failure();
    BusFxSeen seen;
    EXPECT_TRUE(program.WaitUntil([&] {
      return (seen = SaveAndReadBusAEffects(program, work + L"after " + std::to_wstring(++n) + L".tav")) == choice.after;
    })) << "the saved bus A holds " << seen.count << " effects, " << seen.bypassed << " bypassed";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace bus_fx_menu
}  // namespace journey
