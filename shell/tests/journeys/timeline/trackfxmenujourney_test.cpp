// The menu of an audio track header's FX button, as the user meets it: the
// tone's track carries the test gain; a right click on the header's FX
// button opens the menu, and its letters reach its items. "&Bypass All"
// leaves the saved gain bypassed under one undo step named for it,
// "&Enable All" brings it back, "&Delete All" empties the track's chain
// (one step, named for the chain) and Ctrl+Z gives the gain back. On a track
// without effects (whose menu greys those three) "&Plug-In Chooser..."
// opens the Plug-In Chooser for the track.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "shell/tests/journeys/audio/busfedproject.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedmixer.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace track_fx_menu {
namespace {

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr LONG kFirstFxButtonItem = 0x50000;  // the track list's item of the first track's FX button
constexpr WORD kBypassAllKey = 'B';           // "&Bypass All"
constexpr WORD kEnableAllKey = 'E';           // "&Enable All"
constexpr WORD kDeleteAllKey = 'D';           // "&Delete All"
constexpr WORD kChooserKey = 'P';             // "&Plug-In Chooser..."
constexpr wchar_t kBypassStepName[] = L"Bypass or Enable Track Audio FX";
constexpr wchar_t kDeleteStepName[] = L"Change Track Audio FX Chain";

// What the saved project's first track holds in its chain.
struct ChainSeen {
  int count = -1;  // -1: the file did not open (a track without a chain holds 0)
  bool firstBypassed = false;
  bool operator==(const ChainSeen&) const = default;
};

ChainSeen SavedChain(const std::wstring& path) {
  ChainSeen seen;
  ReadSavedMixer(path, [&](QZPROJECT* project) {
    QZTRACK* track = Project_GetTrackCount(project) > 0 ? Project_GetTrackAt(project, 0) : nullptr;
    if (!track) return;
    seen.count = std::max(Track_GetAudioFxCount(track), 0);
    IQzAudioFilter* plugin = nullptr;
    if (seen.count > 0 && Track_GetAudioFx(track, &plugin, 0) == S_OK && plugin) {
      seen.firstBypassed = plugin->GetBypass() != FALSE;
      plugin->Release();
    }
  });
  return seen;
}

// Saves the running project as `path` and reads its chain back.
ChainSeen SaveAndReadChain(RunningProgram& program, const std::wstring& path) {
  DeleteFileW(path.c_str());
  ChainSeen seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] { return (seen = SavedChain(path)).count >= 0; });
  return seen;
}

void StartOn(RunningProgram& program, const std::wstring& saved) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
}

// A right click on the first track's FX button until its menu is up.
bool OpenFxMenu(RunningProgram& program) {
  HWND strip = program.FindChild(kStripClass);
  if (!strip) return false;
  RECT button{kFirstFxButtonItem, 0, 0, 0};
  if (!program.WaitUntil([&] {
        button.left = kFirstFxButtonItem;
        return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &button);
      }))
    return false;
  const POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  return program.WaitUntil([&] {
    if (!MenuOpen()) program.RightClick(strip, middle);
    return program.WaitUntil([] { return MenuOpen(); }, 2000);
  });
}

// The FX menu opened and one of its items chosen by its letter.
bool ChooseFromFxMenu(RunningProgram& program, WORD key) {
  if (!OpenFxMenu(program)) return false;
  TapKeys({key});
  return program.WaitUntil([] { return !MenuOpen(); });
}

TEST(TrackFxMenuJourney, TheFxButtonsMenuBypassesEnablesAndDeletesTheTracksEffectsAsUndoSteps) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"track fx menu");
  const std::wstring saved = work + L"gain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProjectOfGain(work, saved, true));
  ASSERT_EQ(SavedChain(saved), (ChainSeen{1, false}));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, saved));
  struct Step {
    const char* what;
    WORD key;
    ChainSeen after;
    const wchar_t* stepName;
  };
  const Step steps[] = {
      {"Bypass All", kBypassAllKey, {1, true}, kBypassStepName},
      {"Enable All", kEnableAllKey, {1, false}, kBypassStepName},
      {"Delete All", kDeleteAllKey, {0, false}, kDeleteStepName},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(ChooseFromFxMenu(program, step.key)) << "the FX button's menu did not open" << program.Failure();
    const std::wstring path = work + L"after " + std::to_wstring(++n) + L".tav";
    ChainSeen seen;
    EXPECT_TRUE(program.WaitUntil([&] { return (seen = SaveAndReadChain(program, path)) == step.after; }))
        << "the saved track holds " << seen.count << " effects, the first bypassed: " << seen.firstBypassed;
    EXPECT_EQ(NewestUndoStep(program), step.stepName);
  }
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  ChainSeen undone;
  EXPECT_TRUE(program.WaitUntil([&] {
    return (undone = SaveAndReadChain(program, work + L"undone.tav")) == ChainSeen{1, false};
  })) << "after Ctrl+Z the saved track holds " << undone.count << " effects";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrackFxMenuJourney, ThePlugInChooserItemOpensTheChooserForATrackWithoutEffects) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  const std::wstring work = WorkFolder(L"track fx menu plain");
  const std::wstring saved = work + L"plain.tav";
  ASSERT_NO_FATAL_FAILURE(SaveToneProjectOfGain(work, saved, false));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOn(program, saved));
  ASSERT_TRUE(OpenFxMenu(program)) << "the FX button's menu did not open" << program.Failure();
  program.AllowBoxes(true);  // the chooser is a dialog of the program
  TapKeys({kChooserKey});
  HWND chooser = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] { return (chooser = FindPlugInChooser(program)) != nullptr; }))
      << "the menu's Plug-In Chooser... opened no chooser" << program.Failure();
  if (chooser) PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return !chooser || !IsWindow(chooser); }));
  program.AllowBoxes(false);
  EXPECT_EQ(SaveAndReadChain(program, work + L"after.tav"), (ChainSeen{0, false}));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace track_fx_menu
}  // namespace journey
