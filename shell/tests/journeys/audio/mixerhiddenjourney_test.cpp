// A bus hidden in the mixer stays hidden in the project: tavro.exe opens a
// tone's project, Insert > Audio Bus gives the mixer a second strip, and the
// bus's row in the timeline's bus rows (Tab to the rows, the arrows to the
// bus, the menu key, "Hide in Mixer") takes that strip's faders out of the
// mixer; the track's Hide in Mixer command sets the track's flag. The saved
// project holds both flags; opened again, the mixer shows the master's
// faders alone, and the row's menu item puts the bus's strip back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "framework/editingprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/mixervisibility.h"
#include "model/mixersync/channellistrestore.h"
#include "shell/app/programstate.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "audio/projectmixer.h"
#include "persistence/projectsave.h"

namespace journey {
namespace mixerhidden {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMenuClass[] = L"#32768";
constexpr wchar_t kApplicationSubKey[] = L"Application";
constexpr int kShowAudioBusTracksMetric = 10663;  // "View > Audio Bus Tracks"
constexpr DWORD kMenuWaitMs = 5000;
constexpr DWORD kSettleMs = 1500;


HWND OpenMenu() {
  HWND menu = FindWindowW(kMenuClass, nullptr);
  return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// The program starts with its audio bus rows shown, as the user left them;
// the journeys after this one find them as before.
void StoreBusRowsShown(int32_t shown) {
  HQZMETRIC root = nullptr, application = nullptr;
  if (SUCCEEDED(QzMetric_Open(kProductName, kProductVersion, nullptr, &root)) &&
      SUCCEEDED(QzMetric_OpenSubKey(root, kApplicationSubKey, &application)))
    QzSetMetric(application, kShowAudioBusTracksMetric, shown);
  QzMetric_Close(application);
  QzMetric_Close(root);
}
struct BusRowsShownMeanwhile {
  BusRowsShownMeanwhile() { StoreBusRowsShown(1); }
  ~BusRowsShownMeanwhile() { StoreBusRowsShown(0); }
};

// The mixer's faders once their number has stayed the same a while.
size_t SettledFaders(RunningProgram& program) {
  size_t count = MixerFaders(program).size();
  DWORD since = GetTickCount();
  program.WaitUntil([&] {
    const size_t now = MixerFaders(program).size();
    if (now != count) {
      count = now;
      since = GetTickCount();
    }
    return count > 0 && GetTickCount() - since >= kSettleMs;
  });
  return count;
}

// The mixer open (its key, unless the stored layout opened it).
size_t OpenMixer(RunningProgram& program) {
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  program.WaitUntil([&] { return !MixerFaders(program).empty(); });
  return SettledFaders(program);
}

// The last bus row's menu item "Hide in Mixer", from the keyboard: the
// timeline's keys (Alt+0), Tab to the bus rows, Down to the last row, the
// menu key, H.
bool HideLastBusRow(RunningProgram& program, HWND strip) {
  program.PressKeys({VK_MENU, '0'});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return false;
  program.PressKeys({VK_TAB});
  for (int row = 0; row < 4; ++row) program.PressKeys({VK_DOWN});
  program.PressKeys({VK_SHIFT, VK_F10});
  if (!program.WaitUntil([] { return OpenMenu() != nullptr; }, kMenuWaitMs)) return false;
  program.PressKeysHere({'H'});
  return program.WaitUntil([] { return OpenMenu() == nullptr; }, kMenuWaitMs);
}

struct HiddenSeen {
  HRESULT opened = E_FAIL;
  int buses = -1, hiddenBuses = -1, hiddenTracks = -1;
};

// What a saved project keeps of the mixer's hidden flags.
HiddenSeen ReadHidden(const std::wstring& path) {
  HiddenSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  seen.buses = seen.hiddenBuses = seen.hiddenTracks = 0;
  if (const tQZLIST* list = Project_GetBusList(project))
    for (int32_t i = 0; i < list->count; ++i) {
      MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
      if (!bus || bus->GetKind() != kMixerBus) continue;
      ++seen.buses;
      seen.hiddenBuses += Bus_IsHiddenInMixer(project, bus) ? 1 : 0;
    }
  for (int t = 0; t < Project_GetTrackCount(project); ++t)
    seen.hiddenTracks += Track_IsMixerHidden(Project_GetTrackAt(project, t)) ? 1 : 0;
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(MixerHiddenJourney, ABusHiddenInTheMixerStaysHiddenWhenTheProjectIsOpenedAgain) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MixerHidden");
  const std::wstring tone = work + L"tone8.wav", made = work + L"made.tav", saved = work + L"hidden.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  const BusRowsShownMeanwhile busRows;

  size_t masterFaders = 0, withBus = 0;
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND strip = program.FindChild(kTrackViewClass);
    ASSERT_NE(strip, nullptr);
    masterFaders = OpenMixer(program);
    ASSERT_GT(masterFaders, 0u) << "the master's strip";
    // Insert > Audio Bus: the bus's strip joins the master's.
    PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);
    ASSERT_STEP(program.WaitUntil([&] { return MixerFaders(program).size() > masterFaders; }), program);
    withBus = SettledFaders(program);

    // The focus track's Hide in Mixer, the timeline's command while its tracks have the keys.
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    SendMessageW(strip, WM_COMMAND, CMD_BUS_HIDE_IN_MIXER, 0);
    // The bus row's Hide in Mixer: the bus's faders leave the mixer.
    ASSERT_STEP(HideLastBusRow(program, strip), program) << "the bus row's menu did not take H";
    ASSERT_STEP(program.WaitUntil([&] { return MixerFaders(program).size() < withBus; }), program)
        << "the hidden bus still has its faders in the mixer";
    EXPECT_EQ(SettledFaders(program), masterFaders) << "the master's faders alone";

    ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
    HiddenSeen seen;
    ASSERT_STEP(program.WaitUntil([&] {
      seen = ReadHidden(saved);
      return SUCCEEDED(seen.opened);
    }),
                program);
    EXPECT_EQ(seen.buses, 1);
    EXPECT_EQ(seen.hiddenBuses, 1) << "the file keeps the bus hidden";
    EXPECT_EQ(seen.hiddenTracks, 1) << "the file keeps the track hidden";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // Opened again: the mixer still leaves the bus out; the row's item brings it back.
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(OpenMixer(program), masterFaders) << "the reopened project's mixer hides the bus";
  ASSERT_STEP(HideLastBusRow(program, strip), program) << "the bus row's menu did not take H";
  ASSERT_STEP(program.WaitUntil([&] { return MixerFaders(program).size() == withBus; }), program)
      << "the item shows the bus's strip again";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace mixerhidden
}  // namespace journey
