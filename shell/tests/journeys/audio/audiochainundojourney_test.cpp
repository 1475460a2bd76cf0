// The undo step the plug-in chain window makes, as the user meets it in the
// Undo button's history list: a project of two test gains on its tone's
// track, the track's chain opened (Tools > Audio > Track FX), the chain
// window's Remove clicked. The newest step is named for the track's chain
// ("Change Track Audio FX Chain", the program's string table's name of the
// operation). Ctrl+Z undoes it: the open window's strip shows both plug-ins
// again, as the track has them; Ctrl+Y takes the one out of it again.
//
// The track deleted from its header menu while its chain shows: the window
// empties; Ctrl+Z gives the track back, and the window shows its chain again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/controls/fxviewstrip.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/tests/testgaindmo.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr wchar_t kChainUndoWindowClass[] = L"Tavro.Class.FxView";
constexpr wchar_t kChainUndoStripClass[] = L"Tavro.FxChainStrip";
constexpr int kChainUndoGains = 2;
constexpr int kChainUndoMostEntries = 8;
constexpr wchar_t kChainUndoStepName[] = L"Change Track Audio FX Chain";

// The tone's project with `count` test gains on its track, saved as `saved`.
void AddPlainGains(const std::wstring& made, int count, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BOOL rescan = FALSE;
  QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0);
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(made.c_str(), &project, FALSE);
  if (SUCCEEDED(hr) && project) {
    HostMixer_TakeProject(project, nullptr);
    QZTRACK* track = Project_GetTrackCount(project) == 1 ? Project_GetTrackAt(project, 0) : nullptr;
    hr = track ? S_OK : E_FAIL;
    for (int slot = 0; SUCCEEDED(hr) && slot < count; ++slot)
      hr = Track_AddAudioFxByClassId(project, track, testgain::kClassId, FALSE, FALSE);
    if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(project, TRUE, FALSE);
  }
  QzPlugIn_FreeList();
  if (SUCCEEDED(com)) CoUninitialize();
  ASSERT_EQ(hr, S_OK) << "the project of gains could not be made";
}

// The number of entries the chain window's strip shows.
int ChainUndoEntries(RunningProgram& program, HWND chainWindow) {
  HWND strip = FindDescendant(chainWindow, kChainUndoStripClass);
  int n = 0;
  RECT entry{};
  while (strip && n < kChainUndoMostEntries && program.AskRect(strip, kFxStripEntryRect, WPARAM(n), &entry)) ++n;
  return n;
}

// The tone's project of test gains, made in the work folder `name`.
void MakeGainsProject(const std::wstring& name, std::wstring* gains) {
  const std::wstring work = WorkFolder(name);
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  *gains = work + L"gains.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddPlainGains(made, kChainUndoGains, *gains));
}

// The program started on the project of gains, the track's chain window opened on them.
void OpenGainsChain(RunningProgram& program, const std::wstring& gains, HWND* chainWindow) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gains))) << program.Failure();
  *chainWindow = AskFirstTrackFx(program, [&] { return FindProgramWindow(program, kChainUndoWindowClass); });
  ASSERT_NE(*chainWindow, nullptr) << "no chain window for the track" << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, *chainWindow) == kChainUndoGains; }))
      << "the chain shows " << ChainUndoEntries(program, *chainWindow) << " plug-ins";
}

TEST(AudioChainUndoJourney, ARemovalInTheTracksChainWindowIsOneNamedStepAndTheOpenWindowFollowsItsUndo) {
  std::wstring gains;
  ASSERT_NO_FATAL_FAILURE(MakeGainsProject(L"chain undo names", &gains));
  RunningProgram program;
  HWND chainWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenGainsChain(program, gains, &chainWindow));
  HWND remove = FindControl(chainWindow, kFxIdRemove);
  ASSERT_NE(remove, nullptr) << "the chain window has no Remove button";
  RECT box{};
  GetClientRect(remove, &box);
  program.Click(remove, POINT{box.right / 2, box.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == kChainUndoGains - 1; }))
      << "Remove left " << ChainUndoEntries(program, chainWindow) << " plug-ins";
  program.AllowBoxes(false);
  EXPECT_EQ(NewestUndoStep(program), kChainUndoStepName);
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == kChainUndoGains; }))
      << "after Ctrl+Z the window shows " << ChainUndoEntries(program, chainWindow) << " plug-ins";
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'})) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == kChainUndoGains - 1; }))
      << "after Ctrl+Y the window shows " << ChainUndoEntries(program, chainWindow) << " plug-ins";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr wchar_t kChainUndoTrackStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kChainUndoHeaderX = 40;  // on the name side of a track's header
constexpr int kChainUndoFirstRowY = 8;

TEST(AudioChainUndoJourney, ATrackDeletedUnderItsOpenChainWindowEmptiesItAndTheUndoShowsTheChainAgain) {
  std::wstring gains;
  ASSERT_NO_FATAL_FAILURE(MakeGainsProject(L"chain undo delete", &gains));
  RunningProgram program;
  HWND chainWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenGainsChain(program, gains, &chainWindow));
  program.AllowBoxes(false);  // the chooser's boxes are over: the close's question is answered No

  // The track's header found by its menu ("&Rename", left by Escape), clicked
  // to select it, and its menu's "D&elete Track"; the chain window is moved to
  // the frame's lower right corner first, off the track headers.
  HWND strip = program.FindChild(kChainUndoTrackStripClass);
  ASSERT_NE(strip, nullptr);
  RECT frame{}, chain{};
  GetWindowRect(program.Frame(), &frame);
  GetWindowRect(chainWindow, &chain);
  SetWindowPos(chainWindow, nullptr, frame.right - (chain.right - chain.left), frame.bottom - (chain.bottom - chain.top),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(program.WaitUntil([&] {
    RECT now{};
    GetWindowRect(chainWindow, &now);
    return now.right == frame.right;
  })) << "the chain window did not move";
  int y = kChainUndoFirstRowY;
  ASSERT_TRUE(ChooseFromTrackMenu(program, strip, kChainUndoHeaderX, 'R', [] { return !MenuOpen(); }, &y))
      << "no track menu found down the track list";
  TapKeys({VK_ESCAPE});
  program.Click(strip, POINT{kChainUndoHeaderX, y});
  ASSERT_TRUE(ChooseFromTrackMenu(program, strip, kChainUndoHeaderX, 'E', [] { return !MenuOpen(); }, &y));
  ASSERT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == 0; }))
      << "with its track deleted the window still shows " << ChainUndoEntries(program, chainWindow) << " plug-ins";
  ASSERT_TRUE(IsWindow(chainWindow));

  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == kChainUndoGains; }))
      << "after Ctrl+Z gave the track back the window shows " << ChainUndoEntries(program, chainWindow)
      << " plug-ins";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
