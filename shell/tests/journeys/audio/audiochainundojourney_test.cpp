// The undo step the plug-in chain window makes, as the user meets it in the
// Undo button's history list: a project of two test gains on its tone's
// track, the track's chain opened (Tools > Audio > Track FX), the chain
// window's Remove clicked. The newest step is named for the track's chain
// ("Change Track Audio FX Chain", the program's string table's name of the
// operation). Ctrl+Z undoes it: the open window's strip shows both plug-ins
// again, as the track has them; Ctrl+Y takes the one out of it again.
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
#include "shell/tests/journeys/scripts/scriptruns.h"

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

TEST(AudioChainUndoJourney, ARemovalInTheTracksChainWindowIsOneNamedStepAndTheOpenWindowFollowsItsUndo) {
  const std::wstring work = WorkFolder(L"chain undo names");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", gains = work + L"gains.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddPlainGains(made, kChainUndoGains, gains));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(gains))) << program.Failure();
  HWND chainWindow = AskFirstTrackFx(program, [&] { return FindProgramWindow(program, kChainUndoWindowClass); });
  ASSERT_NE(chainWindow, nullptr) << "no chain window for the track" << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return ChainUndoEntries(program, chainWindow) == kChainUndoGains; }))
      << "the chain shows " << ChainUndoEntries(program, chainWindow) << " plug-ins";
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

}  // namespace
}  // namespace journey
