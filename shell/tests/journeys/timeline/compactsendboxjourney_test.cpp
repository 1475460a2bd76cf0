// The multipurpose value box of an audio track's header in a track list too
// narrow for the row's mode button, as the user meets it in tavro.exe: the
// box stands for the button, so a click on it opens the mode menu once the
// double-click time has passed; a double click opens no menu and types the
// shown send level. The user double-clicks the box in the pan mode (no
// menu, no typing: a pan takes no typed value), clicks it and chooses Bus A
// from the menu, double-clicks it again and types -6 dB, and saves: the saved
// project's track sends -6 dB to bus A.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kSendBoxTrackListWidth[] = L"10079";
constexpr wchar_t kSendBoxTrackListMinimized[] = L"10531";
constexpr wchar_t kSendBoxStoredPlacements[] = L"101";
constexpr wchar_t kSendBoxOpenLastProject[] = L"10004";
constexpr wchar_t kSendBoxLastProject[] = L"10006";
constexpr wchar_t kSendBoxTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// A list this wide lays the multipurpose row out without its mode button.
constexpr int kCompactListWidth = 200;
// Tall enough for the header's five rows of controls.
constexpr int32_t kSendBoxTrackHeight = 160;
// The list's item-rectangle message: item 0 the first track's value box, 1 its mode button.
constexpr LONG kValueBoxItem = 0, kModeButtonItem = 1;
// The mode menu with no effect sends: Bus A is its second item.
constexpr int kDownsToBusA = 2;
constexpr int32_t kTypedTenths = -60;
constexpr DWORD kSendBoxSlackMs = 700;


// The column starts narrow; the journeys after this one meet a first run's.
struct NarrowColumn {
  NarrowColumn() {
    Forget();
    StoreNumber(kSendBoxOpenLastProject, 0);
    StoreNumber(kSendBoxTrackListWidth, kCompactListWidth);
  }
  ~NarrowColumn() {
    Forget();
    DeleteStored(kSendBoxOpenLastProject);
  }
  static void Forget() {
    for (const wchar_t* name : {kSendBoxTrackListWidth, kSendBoxTrackListMinimized, kSendBoxStoredPlacements,
                                kSendBoxLastProject})
      DeleteStored(name);
  }
};

// The tone's project as tavro.exe made it, given one bus and a tall track.
void AddBusAndTallTrack(const std::wstring& made, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_TRUE(SUCCEEDED(HostMixer_TakeProject(project, nullptr)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  Project_GetTrackAt(project, 0)->height = kSendBoxTrackHeight;
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
}

// The first track's send level to bus A in a saved project, in tenths of a dB.
int32_t SavedSendTenths(const std::wstring& path) {
  HostMixerForEdits host;
  EXPECT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return INT32_MIN;
  int32_t tenths = INT32_MIN;
  if (Project_GetTrackCount(project) == 1)
    tenths = TrackControl_GetSliderValue(kControlBusSend, Project_GetTrackAt(project, 0));
  Project_Destroy(project, TRUE, FALSE);
  return tenths;
}

TEST(CompactSendBoxJourney, TheNarrowListsSendBoxOpensItsModeMenuOnAClickAndTypesOnADoubleClick) {
  const NarrowColumn narrow;
  const std::wstring work = WorkFolder(L"compact send box");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", bused = work + L"bused.tav";
  const std::wstring saved = work + L"typed.tav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(tone), "synth", "1", "sine",
                                   "1000", "vol", "0.5"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddBusAndTallTrack(made, bused));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(bused))) << program.Failure();
    HWND strip = program.FindChild(kSendBoxTrackViewClass);
    ASSERT_NE(strip, nullptr);
    RECT box{kValueBoxItem, 0, 0, 0}, mode{kModeButtonItem, 0, 0, 0};
    ASSERT_TRUE(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &box); }))
        << "the track's header shows no multipurpose value box";
    EXPECT_FALSE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &mode))
        << "the narrow list still shows the mode button";
    const POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // A double click in the pan mode: no menu, and nothing to type.
    program.DoubleClick(strip, at);
    Sleep(GetDoubleClickTime() + kSendBoxSlackMs);
    EXPECT_FALSE(MenuOpen()) << "a double click on the box opened the mode menu";
    EXPECT_FALSE(program.FocusIsEdit()) << "the pan took a typed value";
    CloseMenus(program);
    // A click: the mode menu, Bus A chosen from it.
    program.Click(strip, at);
    ASSERT_TRUE(program.WaitUntil([] { return MenuOpen(); })) << "a click on the box opened no mode menu";
    std::vector<WORD> keys(kDownsToBusA, VK_DOWN);
    keys.push_back(VK_RETURN);
    TapKeys(keys);
    ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << program.Failure();
    // A double click: the send level typed.
    program.DoubleClick(strip, at);
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusIsEdit(); })) << "a double click on the box typed nothing";
    TapKeys({'A'}, VK_CONTROL);
    TapKeys({VK_OEM_MINUS, '6', VK_RETURN});
    ASSERT_TRUE(program.WaitUntil([&] { return !program.FocusIsEdit(); })) << "the typed entry did not close on Enter";
    EXPECT_FALSE(MenuOpen()) << "the double click opened the mode menu too";
    CloseMenus(program);
    program.AllowBoxes(true);
    EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  EXPECT_EQ(SavedSendTenths(saved), kTypedTenths) << "the saved track does not send the typed level to bus A";
}

}  // namespace
}  // namespace journey
