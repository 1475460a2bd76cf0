// The mixer's strips driven by mouse and key messages: one strip per bus and
// the master (the preview only when asked for, input buses never), selection
// and focus by clicks and keys, faders, mute and solo writing the project one
// undo step a gesture, selected strips moving together, and the automation
// mode writing the automation values instead of the bus's own.
#include "audio/mixer/tests/mixerfixture.h"

#include <cmath>
#include <memory>
#include <ostream>

#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixersettings.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/tracksettings.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/mixervisibility.h"
#include "model/mixersync/audiopropchanges.h"
#include "timeline/view/paint/gainlevels.h"

namespace mixer_test {
namespace {

class MixerStripsTest : public MixerWindowTest {};

TEST_F(MixerStripsTest, StripsFollowTheBusListAndThePreviewOnlyWhenShown) {
  // The master and four buses; the preview strip takes no width while hidden.
  int shown = 0;
  for (int i = 0; i < pane->StripCount(); ++i) shown += pane->IsShown(pane->StripAt(i)) ? 1 : 0;
  EXPECT_EQ(5, shown);
  ASSERT_NE(nullptr, Master());
  for (int n = 1; n <= 4; ++n) ASSERT_NE(nullptr, BusStrip(n)) << n;
  int total = 0;
  for (int i = 0; i < pane->StripCount(); ++i)
    if (pane->IsShown(pane->StripAt(i))) total += pane->StripAt(i)->width + 1;
  EXPECT_EQ(total, pane->GetTotalStripWidth());
  // A bus added in the project gets its strip; an input bus none.
  ASSERT_EQ(S_OK, Project_AddBus(project, kMixerInputBus, nullptr, FALSE));
  ASSERT_EQ(S_OK, MixerWindow_RunFrameCommand(CMD_INSERT_AUDIO_BUS));
  ASSERT_NE(nullptr, BusStrip(5));
  for (int i = 0; i < pane->StripCount(); ++i) EXPECT_NE(kStripInputBus, pane->StripAt(i)->stripKind);
  // The preview fader: shown on the command, and its strip then has width.
  const int before = pane->GetTotalStripWidth();
  ASSERT_EQ(S_OK, MixerWindow_RunFrameCommand(CMD_VIEW_MIXER_PREVIEW_FADER));
  EXPECT_TRUE(pane->showPreview);
  EXPECT_GT(pane->GetTotalStripWidth(), before);
  ASSERT_EQ(S_OK, MixerWindow_RunFrameCommand(CMD_VIEW_MIXER_PREVIEW_FADER));
  EXPECT_EQ(before, pane->GetTotalStripWidth());
}

TEST_F(MixerStripsTest, ClicksAndKeysSelectAndFocusStrips) {
  MixerStrip* one = BusStrip(1);
  MixerStrip* three = BusStrip(3);
  ASSERT_TRUE(one && three);
  Click(window, Centre(one->nameRect));
  EXPECT_TRUE(one->Selected());
  EXPECT_EQ(one, pane->GetFocusedStrip());
  // Shift extends from the anchor; Ctrl toggles.
  Click(window, Centre(three->nameRect), MK_SHIFT);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(BusStrip(n)->Selected()) << n;
  EXPECT_FALSE(Master()->Selected());
  Click(window, Centre(BusStrip(2)->nameRect), MK_CONTROL);
  EXPECT_FALSE(BusStrip(2)->Selected());
  EXPECT_TRUE(one->Selected());
  // The bus row hears the selection too.
  const ChannelComponentFindArgs find{project, Bus(1), kContextBusTrack, FALSE};
  if (auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find))) EXPECT_EQ(1, row->selected);
  // Keys: Home, Right, End, Tab (wrapping).
  SetFocus(window);
  Key(VK_HOME);
  EXPECT_EQ(Master(), pane->GetFocusedStrip());
  EXPECT_TRUE(Master()->Selected());
  EXPECT_FALSE(one->Selected());
  Key(VK_RIGHT);
  EXPECT_EQ(one, pane->GetFocusedStrip());
  Key(VK_END);
  EXPECT_EQ(BusStrip(4), pane->GetFocusedStrip());
  Key(VK_TAB);
  EXPECT_EQ(Master(), pane->GetFocusedStrip()) << "Tab wraps past the last strip";
}

// A bus hidden in the mixer (its row's command) takes its strip out: the
// strips after it close up and the keys pass over it. An unselected bus goes
// alone; a selected one takes the other selected buses and the selected
// audio tracks with it. A hidden strip that had the focus gives it to the
// master; shown again, every strip is back in its place.
TEST_F(MixerStripsTest, HiddenBusesLeaveTheStripsAloneOrWithTheSelection) {
  const int total = pane->GetTotalStripWidth();
  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, L"selected", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"picture", FALSE)));
  Track_SetFlags(audio, QZTRACK_F_SELECTED, QZTRACK_F_SELECTED);
  Track_SetFlags(video, QZTRACK_F_SELECTED, QZTRACK_F_SELECTED);
  Click(window, Centre(BusStrip(1)->nameRect));
  Click(window, Centre(BusStrip(3)->nameRect), MK_CONTROL);
  ASSERT_TRUE(BusStrip(1)->Selected() && BusStrip(3)->Selected());
  const int steps = UndoSteps();

  struct Case {
    int bus;  // 0 none: the selection
    BOOL hidden;
    HRESULT result;
    bool shown[4];  // buses 1 to 4 afterwards
    bool trackHidden;
  } const cases[] = {
      {2, TRUE, S_OK, {true, false, true, true}, false},     // unselected: alone
      {2, TRUE, S_FALSE, {true, false, true, true}, false},  // already hidden
      {1, TRUE, S_OK, {false, false, false, true}, true},    // selected: 1 and 3 and the audio track
      {0, FALSE, S_OK, {true, false, true, true}, false},    // the selection shown again
      {2, FALSE, S_OK, {true, true, true, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bus " << c.bus << " hidden " << c.hidden);
    EXPECT_EQ(c.result, Bus_SetHiddenInMixer(project, c.bus ? Bus(c.bus) : nullptr, c.hidden));
    Pump();
    int width = 0;
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(c.shown[n - 1], pane->IsShown(BusStrip(n))) << n;
      EXPECT_EQ(!c.shown[n - 1], Bus_IsHiddenInMixer(project, Bus(n)) != FALSE) << n;
      if (!c.shown[n - 1]) width += BusStrip(n)->width + 1;
    }
    EXPECT_EQ(total - width, pane->GetTotalStripWidth());
    EXPECT_EQ(c.trackHidden, Track_IsMixerHidden(audio) != FALSE);
    EXPECT_FALSE(Track_IsMixerHidden(video)) << "a video track has no place in the mixer";
  }
  EXPECT_EQ(steps, UndoSteps()) << "no undo step";
  EXPECT_EQ(S_FALSE, Bus_SetHiddenInMixer(project, Project_GetVideoBus(project), TRUE)) << "the preview's own switch";

  // The keys pass over a hidden strip; a hidden focused strip's focus goes to the master.
  ASSERT_EQ(S_OK, Bus_SetHiddenInMixer(project, Bus(2), TRUE));
  Click(window, Centre(BusStrip(1)->nameRect));
  SetFocus(window);
  Key(VK_RIGHT);
  EXPECT_EQ(BusStrip(3), pane->GetFocusedStrip()) << "Right skips the hidden bus";
  ASSERT_EQ(S_OK, Bus_SetHiddenInMixer(project, Bus(3), TRUE));
  EXPECT_EQ(Master(), pane->GetFocusedStrip());
  // A mixer made anew leaves the hidden buses out from the start.
  MixerWindow_Destroy();
  window = MixerWindow_Create(owner, RECT{0, 0, kWidth, kHeight});
  ASSERT_NE(nullptr, window);
  pane = MixerWindow_Pane();
  Pump();
  EXPECT_FALSE(pane->IsShown(BusStrip(2)));
  EXPECT_FALSE(pane->IsShown(BusStrip(3)));
  EXPECT_TRUE(pane->IsShown(BusStrip(4)));
}

// With "Mix Console Channel Visiblity not local" off, a track hidden in the
// mixer keeps the mark in its hidden flag (0x4): the numbering passes over
// it and the mixer's own flag stays clear; a selected track takes the
// selected audio tracks with it.
TEST_F(MixerStripsTest, OffTheLocalPreferenceAHiddenTrackTakesItsHiddenFlag) {
  struct LocalMeanwhile {
    LocalMeanwhile() { g_appPrefs.editing.mixConsoleVisibilityNotLocal = 0; }
    ~LocalMeanwhile() { g_appPrefs.editing.mixConsoleVisibilityNotLocal = 1; }
  };
  auto local = std::make_unique<LocalMeanwhile>();
  QZTRACK* first = nullptr;
  QZTRACK* second = nullptr;
  QZTRACK* third = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&first, project, QZTRACK_AUDIO, -1, L"first", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, L"second", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&third, project, QZTRACK_AUDIO, -1, L"third", FALSE)));
  EXPECT_EQ(S_OK, Track_SetMixerHidden(project, first, TRUE));
  EXPECT_TRUE(Track_IsMixerHidden(first));
  EXPECT_EQ(first->flags & (QZTRACK_F_UNNUMBERED | QZTRACK_F_MIXER_HIDDEN), QZTRACK_F_UNNUMBERED);
  EXPECT_EQ(second->displayNumber, 1) << "the hidden track left the numbering";
  EXPECT_EQ(S_FALSE, Track_SetMixerHidden(project, first, TRUE)) << "already hidden";
  Track_SetFlags(second, QZTRACK_F_SELECTED, QZTRACK_F_SELECTED);
  Track_SetFlags(third, QZTRACK_F_SELECTED, QZTRACK_F_SELECTED);
  EXPECT_EQ(S_OK, Track_SetMixerHidden(project, second, TRUE));
  EXPECT_TRUE(third->flags & QZTRACK_F_UNNUMBERED) << "the selection goes with the selected track";
  EXPECT_EQ(S_OK, Track_SetMixerHidden(project, first, FALSE));
  EXPECT_EQ(first->displayNumber, 1);
  EXPECT_FALSE(Track_IsMixerHidden(first));
  local.reset();
  EXPECT_FALSE(Track_IsMixerHidden(third)) << "on, only the mixer's own flag counts";
}

TEST_F(MixerStripsTest, AFaderDragSetsTheBusLevelInOneUndoStep) {
  MixerStrip* strip = BusStrip(2);
  ASSERT_TRUE(strip && strip->fader.thumbs[0]);
  HWND fader = strip->fader.thumbs[0];
  EXPECT_EQ(0, FaderValue(fader)) << "unity";
  const int steps = UndoSteps();
  DragFader(fader, 40);  // down: quieter
  const int32_t tenths = FaderValue(fader);
  EXPECT_LT(tenths, -20);
  const double gain = TenthsDbToGain(tenths, kFaderFloor);
  EXPECT_NEAR(gain, Bus(2)->GetLevel(0), 1e-6);
  EXPECT_NEAR(gain, Bus(2)->GetLevel(1), 1e-6);
  EXPECT_EQ(steps + 1, UndoSteps()) << "the whole drag is one step";
  UndoOnce();
  EXPECT_NEAR(1.0, Bus(2)->GetLevel(0), 1e-6);
  EXPECT_EQ(0, FaderValue(fader)) << "the fader follows the undo";
  // A key step moves the focused strip's fader by a tenth of a dB.
  Click(window, Centre(strip->nameRect));
  Key(VK_DOWN);
  EXPECT_EQ(-1, FaderValue(fader));
  EXPECT_NEAR(TenthsDbToGain(-1, kFaderFloor), Bus(2)->GetLevel(0), 1e-6);
}

TEST_F(MixerStripsTest, SelectedStripsMoveTogetherAndStayInTheirRange) {
  // Bus 3 starts high: the group's move takes it to its top and no further.
  ASSERT_EQ(S_OK, Bus(3)->SetLevel(TenthsDbToGain(100, kFaderFloor), 0));
  pane->UpdateFaderPositions(BusStrip(3));
  Click(window, Centre(BusStrip(1)->nameRect));
  Click(window, Centre(BusStrip(3)->nameRect), MK_CONTROL);
  HWND fader = BusStrip(1)->fader.thumbs[0];
  DragFader(fader, -30);  // up
  const int32_t moved = FaderValue(fader);
  ASSERT_GT(moved, 0);
  EXPECT_EQ(std::min(100 + moved, kFaderMaxTrim), GainToTenthsDb(Bus(3)->GetLevel(0), kFaderFloor));
  EXPECT_NEAR(1.0, Bus(2)->GetLevel(0), 1e-6) << "an unselected strip stays";
}

TEST_F(MixerStripsTest, MuteAndSoloButtonsToggleTheBusAndCtrlMakesThemExclusive) {
  MixerStrip* one = BusStrip(1);
  MixerStrip* two = BusStrip(2);
  const int steps = UndoSteps();
  Click(window, Centre(one->mute));
  EXPECT_TRUE(Bus(1)->GetMute());
  EXPECT_EQ(steps + 1, UndoSteps());
  Click(window, Centre(two->mute));
  EXPECT_TRUE(Bus(2)->GetMute());
  // Ctrl: bus 2 alone muted... it is muted already, so the exclusive click unmutes it and the others.
  Click(window, Centre(two->mute), MK_CONTROL);
  EXPECT_FALSE(Bus(1)->GetMute());
  EXPECT_FALSE(Bus(2)->GetMute());
  Click(window, Centre(one->solo));
  EXPECT_TRUE(Bus(1)->GetSolo());
  Click(window, Centre(two->solo), MK_CONTROL);
  EXPECT_TRUE(Bus(2)->GetSolo());
  EXPECT_FALSE(Bus(1)->GetSolo()) << "an exclusive solo unsolos the others";
  UndoOnce();
  EXPECT_TRUE(Bus(1)->GetSolo());
  EXPECT_FALSE(Bus(2)->GetSolo());
}

TEST_F(MixerStripsTest, InAutomationModeTheFaderWritesTheAutomationVolume) {
  MixerStrip* strip = BusStrip(1);
  pane->SetStripAutomationMode(strip, TRUE);
  Pump();
  ASSERT_TRUE(strip->automationMode);
  ASSERT_TRUE(strip->fader.thumbs[0]);
  EXPECT_EQ(kFaderMaxAutomation, int32_t(SendMessageW(strip->fader.thumbs[0], kFaderGetMaximum, 0, 0)));
  DragFader(strip->fader.thumbs[0], 40);
  const int32_t tenths = FaderValue(strip->fader.thumbs[0]);
  ASSERT_LT(tenths, 0);
  CAutomationInterface* automation = pane->AutomationOf(strip);
  ASSERT_NE(nullptr, automation);
  EXPECT_NEAR(TenthsDbToGain(tenths, kFaderFloor), automation->GetValue(kParamVolume, 0), 1e-6);
  EXPECT_NEAR(1.0, Bus(1)->GetLevel(0), 1e-6) << "the trim level stays";
}

TEST_F(MixerStripsTest, AButtonDraggedOffRunsNothingAndTheRightButtonOpensThePaneMenu) {
  MixerStrip* strip = BusStrip(1);
  const POINT on = Centre(strip->mute);
  Mouse(window, WM_LBUTTONDOWN, on.x, on.y, MK_LBUTTON);
  Mouse(window, WM_MOUSEMOVE, on.x, on.y + 200, MK_LBUTTON);
  Mouse(window, WM_LBUTTONUP, on.x, on.y + 200, 0);
  Pump();
  EXPECT_FALSE(Bus(1)->GetMute()) << "released off the button";
  // The pane menu: the first item inserts an assignable effect, the second a bus.
  const int buses = Project_GetBusCount(project);
  std::vector<std::wstring> items;
  {
    MenuChooser choose("DDE");
    RightClick(window, Centre(strip->nameRect));
    EXPECT_TRUE(choose.Chose());
    items = choose.Items();
  }
  Pump();
  EXPECT_EQ(buses + 1, Project_GetBusCount(project));
  // Its items name their keys: dimming the output is Ctrl+Shift+F12.
  const auto dim = std::find_if(items.begin(), items.end(),
                                [](const std::wstring& item) { return item.find(L"Dim") != std::wstring::npos; });
  ASSERT_NE(items.end(), dim) << "a dim item";
  EXPECT_NE(std::wstring::npos, dim->find(L"F12")) << std::string(dim->begin(), dim->end());
}

}  // namespace
}  // namespace mixer_test

namespace mixer_test {
namespace {

// Every meter of the pane, the channel pairs' too.
std::vector<QzMeter*> PaneMeters(const OutMix* pane) {
  std::vector<QzMeter*> meters;
  for (const MixerStrip* strip : pane->strips) {
    for (QzMeter* m : {strip->meter, strip->inputMeter})
      if (m) meters.push_back(m);
    for (int i = 0; i < strip->pairCount; ++i)
      if (strip->pairs[i].meter) meters.push_back(strip->pairs[i].meter);
  }
  return meters;
}

// A right click on a strip's meter opens that meter's own menu (its clip
// lamp, ranges and looks), not the pane's; what is chosen there reaches every
// meter of the pane and the meters of the next mixer window.
TEST_F(MixerStripsTest, AMetersMenuSetsTheRangeAndLookOfEveryMeter) {
  const MixerSettings kept = g_mixerSettings;
  struct Case {
    const char* name;
    bool master;          // the meter right-clicked: the master's, else bus 1's
    int downs;            // to the item, from the menu's top
    int32_t floor;        // every meter's floor after
    uint32_t look;        // every meter's look bits after
  } const cases[] = {
      {"-24 dB chosen on the master's meter", true, 3, kMeterMenuFloors[1], 0},
      {"Hold Peaks chosen on a bus's meter", false, 11, kMeterMenuFloors[1], kMeterHoldPeaks},
  };
  const int buses = Project_GetBusCount(project);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixerStrip* strip = c.master ? Master() : BusStrip(1);
    ASSERT_FALSE(IsRectEmpty(&strip->meterRect));
    std::vector<std::wstring> items;
    {
      MenuChooser choose(Down(c.downs) + "E");
      RightClick(window, Centre(strip->meterRect));
      ASSERT_TRUE(choose.Chose()) << "no menu opened on the meter";
      items = choose.Items();
    }
    Pump();
    ASSERT_FALSE(items.empty());
    EXPECT_NE(std::wstring::npos, items.back().find(L"Valleys")) << "the meter's menu ends with Hold Valleys";
    EXPECT_EQ(buses, Project_GetBusCount(project)) << "the pane's menu inserted a bus";
    for (QzMeter* m : PaneMeters(pane)) {
      EXPECT_EQ(c.floor, int32_t(MeterInst_Message(m, kMeterGetFloor, 0, 0)));
      EXPECT_EQ(c.look, uint32_t(MeterInst_Message(m, kMeterGetOptions, 0, 0)) & kMeterLookBits);
    }
  }
  // The next mixer window's meters start as the last were left.
  MixerWindow_Destroy();
  window = MixerWindow_Create(owner, RECT{0, 0, kWidth, kHeight});
  ASSERT_NE(nullptr, window);
  pane = MixerWindow_Pane();
  Pump();
  ASSERT_FALSE(PaneMeters(pane).empty());
  for (QzMeter* m : PaneMeters(pane)) {
    EXPECT_EQ(kMeterMenuFloors[1], int32_t(MeterInst_Message(m, kMeterGetFloor, 0, 0)));
    EXPECT_EQ(uint32_t(kMeterHoldPeaks), uint32_t(MeterInst_Message(m, kMeterGetOptions, 0, 0)) & kMeterLookBits);
  }
  g_mixerSettings = kept;
}

TEST_F(MixerStripsTest, TheStripsInputSubmenuSetsTheBusInputInOneStep) {
  // The pane menu on a bus strip: nine items down to Input, then into it: off, port 1 stereo.
  ASSERT_EQ(2, Project_GetInputPortCount(project));
  MixerStrip* strip = BusStrip(2);
  int32_t port = 0, mode = 0;
  ASSERT_EQ(S_OK, Bus(2)->GetInputPort(&port, &mode));
  ASSERT_LT(port, 0) << "no input at first";
  const int steps = UndoSteps();
  {
    MenuChooser choose(Down(9) + "RDE");
    RightClick(window, Centre(strip->nameRect));
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  ASSERT_EQ(S_OK, Bus(2)->GetInputPort(&port, &mode));
  EXPECT_EQ(0, port);
  EXPECT_EQ(3, mode) << "stereo";
  EXPECT_EQ(steps + 1, UndoSteps());
  // The second port's right channel: off, port 1 stereo, L, R, port 2 stereo, L, R.
  {
    MenuChooser choose(Down(9) + "R" + Down(6) + "E");
    RightClick(window, Centre(strip->nameRect));
  }
  Pump();
  ASSERT_EQ(S_OK, Bus(2)->GetInputPort(&port, &mode));
  EXPECT_EQ(1, port);
  EXPECT_EQ(2, mode) << "right";
  UndoOnce();
  UndoOnce();
  ASSERT_EQ(S_OK, Bus(2)->GetInputPort(&port, &mode));
  EXPECT_LT(port, 0);
}

// Delete on the strips takes the selected buses and assignable effects out,
// the ones the user selected and no others (the ids of those after them
// move down as each goes); a selection holding the master deletes nothing,
// and the pane menu's Delete is grayed for it.
TEST_F(MixerStripsTest, DeleteRemovesTheSelectedBusesAndNeverTheMaster) {
  ASSERT_EQ(S_OK, Project_AddBus(project, kMixerFxSend, nullptr, FALSE));
  Pump();
  MixerChannel* fx = Project_GetBusByKind(project, kMixerFxSend, 0);
  ASSERT_NE(nullptr, fx);
  ASSERT_NE(nullptr, StripOf(fx));
  MixerChannel* kept[2] = {Bus(1), Bus(3)};
  for (MixerChannel* c : kept) c->AddRef();

  Click(window, Centre(Master()->nameRect));
  Click(window, Centre(BusStrip(1)->nameRect), MK_CONTROL);
  ASSERT_TRUE(Master()->Selected() && BusStrip(1)->Selected());
  EXPECT_FALSE(pane->CanDeleteSelection()) << "the pane menu grays Delete";
  Key(VK_DELETE);
  EXPECT_EQ(4, Project_GetBusCount(project)) << "nothing goes with the master selected";

  Click(window, Centre(BusStrip(2)->nameRect));
  Click(window, Centre(BusStrip(4)->nameRect), MK_CONTROL);
  Click(window, Centre(StripOf(fx)->nameRect), MK_CONTROL);
  ASSERT_TRUE(pane->CanDeleteSelection());
  Key(VK_DELETE);
  Pump();
  EXPECT_EQ(2, Project_GetBusCount(project));
  EXPECT_EQ(0, Project_GetFxSendCount(project));
  EXPECT_EQ(kept[0], Bus(1)) << "bus A stays";
  EXPECT_EQ(kept[1], Bus(2)) << "bus C stays, now the second";
  EXPECT_NE(nullptr, BusStrip(1));
  EXPECT_NE(nullptr, BusStrip(2));
  for (MixerChannel* c : kept) c->Release();
}

// In automation mode the mute button follows the automation's state: in
// Read the click is refused (the envelope decides), in Write (touch) it mutes.
// The state is chosen from the strip's automation settings button.
TEST_F(MixerStripsTest, MuteIsRefusedInAutomationReadAndWrittenInWrite) {
  MixerStrip* strip = BusStrip(1);
  pane->SetStripAutomationMode(strip, TRUE);
  Pump();
  ASSERT_TRUE(strip->automationMode);
  CAutomationInterface* automation = pane->AutomationOf(strip);
  ASSERT_NE(nullptr, automation);
  ASSERT_FALSE(IsRectEmpty(&strip->automationSettings));
  // The menu: show automation controls, then off, read, write (touch), write (latch).
  const struct {
    int item;
    int32_t mode;
    float mutedAfterClick;
  } cases[] = {{3, kAutomationRead, 0.0f}, {4, kAutomationWrite, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    {
      MenuChooser choose(Down(c.item) + "E");
      Click(window, Centre(strip->automationSettings));
      EXPECT_TRUE(choose.Chose());
    }
    Pump();
    ASSERT_EQ(c.mode, automation->GetAutomationMode());
    ASSERT_TRUE(strip->automationMode) << "the settings menu leaves the strip in automation";
    ASSERT_EQ(0.0f, automation->GetValue(kParamMute, 0));
    Click(window, Centre(strip->mute));
    EXPECT_EQ(c.mutedAfterClick, automation->GetValue(kParamMute, 0));
    EXPECT_EQ(0.0f, automation->GetValue(kParamMuteTrim, 0)) << "the trim mute stays";
  }
}

// What one strip shows, as the user sees it: which of its controls have room.
struct Shown {
  bool name, mute, fader, meter, pan, readout;
  bool operator==(const Shown& o) const {
    return name == o.name && mute == o.mute && fader == o.fader && meter == o.meter && pan == o.pan &&
           readout == o.readout;
  }
};
Shown ShownOf(const MixerStrip* s) {
  return Shown{!IsRectEmpty(&s->nameRect), !IsRectEmpty(&s->mute),  !IsRectEmpty(&s->fader.rect),
               !IsRectEmpty(&s->meterRect), !IsRectEmpty(&s->pan), !IsRectEmpty(&s->readout)};
}
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "name " << s.name << " mute " << s.mute << " fader " << s.fader << " meter " << s.meter << " pan "
             << s.pan << " readout " << s.readout;
}

// A bus routed by its output menu straight to a hardware port has no pan
// control (the port chosen again changes nothing), one that feeds the
// master has one; a mixer too low for faders
// keeps the strips' names and buttons and drops the faders (their meters
// stay); given room again, everything is back.
TEST_F(MixerStripsTest, APortRoutedBusHasNoPanAndALowMixerDropsTheFaders) {
  MixerStrip* routed = BusStrip(1);
  MixerStrip* feeding = BusStrip(2);
  ASSERT_FALSE(IsRectEmpty(&routed->pan)) << "feeding the master at first";
  // The output menu: the master, buses B to D, then the first port.
  {
    MenuChooser choose(Down(5) + "E");
    Click(window, Centre(routed->output));
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  ASSERT_EQ(0, Project_GetBusOutputAssignment(project, Bus(1))) << "the first port";
  // The output it has, chosen again, is no change and no undo step.
  const int steps = UndoSteps();
  {
    MenuChooser choose(Down(5) + "E");
    Click(window, Centre(routed->output));
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  EXPECT_EQ(0, Project_GetBusOutputAssignment(project, Bus(1)));
  EXPECT_EQ(steps, UndoSteps());
  EXPECT_EQ((Shown{true, true, true, true, false, true}), ShownOf(routed));
  EXPECT_EQ((Shown{true, true, true, true, true, true}), ShownOf(feeding));
  EXPECT_EQ(nullptr, routed->panTrackbar);
  EXPECT_NE(nullptr, feeding->panTrackbar);

  for (const int height : {150, kHeight}) {
    SCOPED_TRACE(height);
    MoveWindow(window, 0, 0, kWidth, height, TRUE);
    Pump();
    const bool room = height == kHeight;
    EXPECT_EQ((Shown{true, true, room, true, room, true}), ShownOf(feeding));
    EXPECT_EQ((Shown{true, true, room, true, false, true}), ShownOf(routed));
    EXPECT_EQ(room, Master()->fader.thumbs[0] != nullptr && IsWindowVisible(Master()->fader.thumbs[0]))
        << "the master's fader window";
  }
  UndoOnce();
  EXPECT_FALSE(IsRectEmpty(&routed->pan)) << "back to the master";
}

// A 5.1 master shows its own fader and meter with rear, centre and LFE
// columns beside them; in automation mode the channel faders go and the
// master's value shows under its fader. Back in stereo the columns go.
TEST_F(MixerStripsTest, ASurroundMasterShowsItsChannelColumns) {
  QZAUDIOPROPS props{};
  ASSERT_EQ(S_OK, Project_GetAudioProperties(project, &props));
  props.masterBusMode = kMasterModeSurround;
  props.outputChannelCount = 6;
  ASSERT_EQ(S_OK, Project_SetAudioProperties(project, &props, FALSE));
  Pump();
  MixerStrip* master = Master();
  ASSERT_NE(nullptr, master);
  ASSERT_EQ(3, master->pairCount);
  const uint32_t masks[] = {0x30, 0x4, 0x8};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(masks[i], master->pairs[i].mask);
    EXPECT_FALSE(IsRectEmpty(&master->pairs[i].fader.rect)) << "trim mode has the channel faders";
    EXPECT_FALSE(IsRectEmpty(&master->pairs[i].meterRect));
    EXPECT_FALSE(IsRectEmpty(&master->pairs[i].readoutRect));
    if (i) EXPECT_GT(master->pairs[i].meterRect.left, master->pairs[i - 1].meterRect.left) << "left to right";
  }
  EXPECT_GT(master->pairs[0].meterRect.left, master->meterRect.left) << "beside the master's own meter";
  const auto centre = [](const RECT& r) { return (r.left + r.right) / 2; };
  EXPECT_EQ(centre(master->meterRect), centre(master->readout)) << "the value under the master's meter";
  const int trimWidth = master->width;

  pane->SetStripAutomationMode(master, TRUE);
  Pump();
  ASSERT_TRUE(master->automationMode);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(IsRectEmpty(&master->pairs[i].fader.rect)) << "no channel faders in automation mode";
    EXPECT_FALSE(IsRectEmpty(&master->pairs[i].meterRect));
  }
  EXPECT_EQ(centre(master->fader.rect), centre(master->readout)) << "the value under the master's fader";
  EXPECT_GE(master->readout.top, master->fader.rect.bottom);
  EXPECT_LT(master->width, trimWidth) << "narrower without the channel faders";

  pane->SetStripAutomationMode(master, FALSE);
  props.masterBusMode = kMasterModeStereo;
  props.outputChannelCount = 2;
  ASSERT_EQ(S_OK, Project_SetAudioProperties(project, &props, FALSE));
  Pump();
  EXPECT_EQ(0, Master()->pairCount);
}

// What the user types into the in-place name editor (a rich edit) once it
// is up (the editor runs its own loop, which dispatches this timer), then Enter.
std::wstring g_typedName;
void CALLBACK TypeIntoEditor(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND edit = GetFocus();
  wchar_t name[32] = {};
  if (!edit || !GetClassNameW(edit, name, 32) || lstrcmpiW(name, L"RichEdit20W") != 0) return;
  KillTimer(nullptr, timer);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t c : g_typedName) PostMessageW(edit, WM_CHAR, c, 1);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
}

// F2 on a focused strip renames its bus in one undo step; the name the user
// gave stays when buses are added and removed (the others keep their
// letters), and Undo brings back the bus's own name.
TEST_F(MixerStripsTest, ARenamedBusKeepsItsNameWhenBusesComeAndGo) {
  MixerChannel* one = Bus(1);
  MixerChannel* three = Bus(3);
  ASSERT_TRUE(one && three);
  const std::wstring ownName = one->GetName(), thirdName = three->GetName();
  Click(window, Centre(BusStrip(1)->nameRect));
  ASSERT_EQ(BusStrip(1), pane->GetFocusedStrip());
  const int steps = UndoSteps();
  g_typedName = L"Drums";
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &TypeIntoEditor);
  Key(VK_F2);
  KillTimer(nullptr, timer);
  EXPECT_EQ(std::wstring(L"Drums"), one->GetName());
  EXPECT_EQ(std::wstring(L"Drums"), std::wstring(BusStrip(1)->name)) << "the strip shows it";
  EXPECT_EQ(steps + 1, UndoSteps());

  ASSERT_EQ(S_OK, MixerWindow_RunFrameCommand(CMD_INSERT_AUDIO_BUS));
  Pump();
  ASSERT_NE(nullptr, Bus(5));
  EXPECT_EQ(std::wstring(L"Drums"), std::wstring(Bus(1)->GetName())) << "a bus added keeps the given name";
  EXPECT_EQ(thirdName, std::wstring(Bus(3)->GetName()));
  UndoOnce();  // the added bus goes
  ASSERT_EQ(nullptr, Bus(5));
  EXPECT_EQ(std::wstring(L"Drums"), std::wstring(Bus(1)->GetName())) << "a bus removed keeps the given name";
  UndoOnce();  // the rename
  EXPECT_EQ(ownName, std::wstring(Bus(1)->GetName()));
}

}  // namespace
}  // namespace mixer_test
