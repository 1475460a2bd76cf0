// The surround panner's own keys on a bus, as its key map binds them in
// tavro.exe: a project with a 5.1 master and one bus that feeds it; a double
// click on the bus's pan square in the mixer opens the panner on it. T in
// the panner gives the bus the next pan type, which the saved project keeps,
// and Ctrl+Z on the timeline takes that step back; L sends the bus to the
// LFE alone, which the saved project keeps. Each state is read from the
// project saved then.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/surroundbusproject.h"
#include "shell/tests/journeys/harness/surroundpannerwindow.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/paint/gainlevels.h"

namespace journey {
namespace pannerbuskeys {
namespace {

constexpr DWORD kKeysFadersSettleMs = 1500;
constexpr int32_t kKeysPanTypes = 6;  // add channels, constant power, three balances, film
constexpr int kKeysUnread = -1;

// Bus 1 as the saved project keeps it.
struct SavedBus {
  int panType = kKeysUnread;
  int lfeOnly = kKeysUnread;
};

SavedBus ReadBus(const std::wstring& path) {
  SavedBus seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    const MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
    if (!bus) return;
    seen.panType = bus->Controls().panType;
    seen.lfeOnly = Track_IsLfeOnly(bus) ? 1 : 0;
  });
  return seen;
}

SavedBus SaveAndReadBus(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  SavedBus seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = ReadBus(path)).panType != kKeysUnread; });
  return seen;
}

// The middle of the bus's pan square: its fader starts lowest (the master
// has no pan row above its fader).
POINT BusPanSquare(const std::vector<HWND>& faders, HWND* pane) { return MixerPanSquare(LowestMixerFader(faders), pane); }

// A key of the panner's as its pan area, which has the panner's keys, gets it.
void PannerKey(HWND pan, WPARAM key) {
  SendMessageW(pan, WM_KEYDOWN, key, 1);
  SendMessageW(pan, WM_KEYUP, key, LPARAM(0xC0000001u));
}

HWND PanArea(const RunningProgram& program) { return SurroundPannerPanArea(ShownSurroundPanner(program)); }

TEST(PannerBusKeysJourney, ThePannersPanTypeAndLfeKeysChangeTheBusAsTheSavedProjectKeepsIt) {
  const std::wstring work = WorkFolder(L"panner bus keys");
  const std::wstring made = work + L"made.tav", surround = work + L"surround.tav";
  const std::wstring typed = work + L"typed.tav", undone = work + L"undone.tav";
  const std::wstring lfe = work + L"lfe.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  const std::vector<HRESULT> steps = MakeSurroundBusProject(made, surround, 1);
  for (size_t i = 0; i < steps.size(); ++i)
    ASSERT_TRUE(SUCCEEDED(steps[i])) << "a 5.1 master and a bus, saved: step " << i << ", 0x" << std::hex << steps[i];
  const SavedBus asMade = ReadBus(surround);
  ASSERT_NE(asMade.panType, kKeysUnread) << "the surround project has no bus";
  ASSERT_EQ(asMade.lfeOnly, 0) << "a new bus feeds its speakers";

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(surround))) << program.Failure();
  const bool mixerWasOpen = !MixerFaders(program).empty();
  if (!mixerWasOpen) program.PressKeys({VK_MENU, '3'});
  const std::vector<HWND> faders = SettledMixerFaders(program, kKeysFadersSettleMs);
  ASSERT_GT(faders.size(), 1u) << "the mixer shows no bus strip";
  HWND pane = nullptr;
  const POINT square = BusPanSquare(faders, &pane);
  ASSERT_NE(pane, nullptr);
  program.DoubleClick(pane, square);
  HWND pan = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (pan = PanArea(program)) != nullptr; }))
      << "the panner shows no pan area for the bus; " << program.Failure();

  PannerKey(pan, 'T');
  SavedBus seen = SaveAndReadBus(program, typed);
  EXPECT_EQ(seen.panType, (asMade.panType + 1) % kKeysPanTypes) << "T: the next pan type";
  program.PressKeys({VK_MENU, '0'});
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  seen = SaveAndReadBus(program, undone);
  EXPECT_EQ(seen.panType, asMade.panType) << "Ctrl+Z on the timeline: the pan type as it was";

  ASSERT_TRUE(program.WaitUntil([&] { return (pan = PanArea(program)) != nullptr; })) << "the panner closed";
  PannerKey(pan, 'L');
  seen = SaveAndReadBus(program, lfe);
  EXPECT_EQ(seen.lfeOnly, 1) << "L: the bus feeds the LFE alone";

  // The View menu's items close the panner and the mixer again: the
  // journeys after this one start with the windows this one found.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_SURROUND_PANNER, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return ShownSurroundPanner(program) == nullptr; })) << program.Failure();
  if (!mixerWasOpen) {
    PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_MIXER, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return MixerFaders(program).empty(); })) << program.Failure();
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace pannerbuskeys
}  // namespace journey
