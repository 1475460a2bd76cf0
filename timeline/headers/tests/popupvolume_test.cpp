// The pop-up volume fader as a user meets it: a press on the volume button of
// a one-row audio header too narrow for its slider opens the fader below the
// button; dragging its thumb moves the track's volume (and the other selected
// audio tracks' by the same amount), writes automation as a touch while the
// thumb is held, and the whole drag is one undo step that gives the stored
// project back byte for byte. Also the placement near the monitor's bottom
// and a pop-up without a track.
#include "timeline/headers/popupvolume.h"

#include <functional>
#include <string>
#include <vector>

#include "kernel/ui/qzfader.h"
#include "kernel/ui/qztutorignore.h"
#include "model/automation/automation.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackcontrolchange.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

using namespace tracklist_test;

// What runs inside the pop-up's loop, once, from a thread timer.
std::function<void(HWND popup, HWND fader)>* g_script = nullptr;
bool g_scriptRan = false;

BOOL CALLBACK FindPopup(HWND window, LPARAM found) {
  HWND fader = GetDlgItem(window, kPopupVolumeFaderId);
  wchar_t name[64] = L"";
  if (fader && GetClassNameW(fader, name, 64) && lstrcmpW(name, kFaderClassName) == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&popup));
  if (!popup) return;  // not open yet
  KillTimer(nullptr, timer);
  g_scriptRan = true;
  if (g_script) (*g_script)(popup, GetDlgItem(popup, kPopupVolumeFaderId));
  PostMessageW(popup, QZWM_POPUP_CLOSE, QZPOPUP_END_ESCAPE, 0);
}

class PopupVolumeTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO};
    return kTypes;
  }
  void SetUp() override {
    TrackListTest::SetUp();
    // One-row headers, and the narrowest list whose first header shows the button.
    for (int i = 0; i < project->tracks->count; ++i)
      TrackView_SetTrackRowHeight(ctx, Track(i), 0, state->metrics.lineHeight + 5, FALSE);
    for (int width = 90; width < 400 && !opened; width += 2) {
      TrackView_SetTrackListWidth(ctx, width);
      state->flags |= kListRelayout;
      Pump();
      TrackView_InvalidateAll(ctx, 1);
      Pump();
      opened = Header(0) && Header(0)->popupVolume.right > Header(0)->popupVolume.left;
    }
    ASSERT_TRUE(opened) << "no list width shows the pop-up volume button";
  }
  void TearDown() override {
    g_script = nullptr;
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackListTest::TearDown();
  }
  // Presses the button of track `row` with the script running in the pop-up.
  void OpenAndRun(int row, std::function<void(HWND, HWND)> script) {
    g_script = &script;
    g_scriptRan = false;
    SetTimer(nullptr, 0, 10, RunScript);
    const POINT p = Centre(Header(row)->popupVolume);
    EXPECT_EQ(PartAt(p), kPartPopupVolume);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y);
    g_script = nullptr;
    EXPECT_TRUE(g_scriptRan);
  }
  static int32_t FaderPosition(HWND fader) { return static_cast<int32_t>(SendMessageW(fader, kFaderGetPosition, 0, 0)); }
  static int FaderHeight(HWND fader) {
    RECT r{};
    GetClientRect(fader, &r);
    return r.bottom;
  }
  // The fader's thumb dragged from where it is by the pixel offsets in turn.
  static void DragThumb(HWND fader, std::initializer_list<int> offsets, const std::function<void()>& eachMove = {}) {
    const int y = Fader_YOfPosition(-600, 120, FaderHeight(fader), FaderPosition(fader));
    SendMessageW(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
    for (int d : offsets) {
      SendMessageW(fader, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, y + d));
      if (eachMove) eachMove();
    }
    SendMessageW(fader, WM_LBUTTONUP, 0, MAKELPARAM(5, y + *(offsets.end() - 1)));
  }
  int32_t Volume(int row) { return TrackHeader_ControlValue(Track(row), kControlVolume); }
  bool opened = false;
};

TEST_F(PopupVolumeTest, TheButtonOpensTheFaderBelowItAndADragIsOneUndoStep) {
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);  // selected alone: no gang
  TrackControl_SetSliderValue(kControlVolume, Track(0), -60);
  const std::string before = StoredContent();
  const int32_t otherBefore = Volume(1);
  // The one-row headers with the button, saved when TAVRO_POPUP_VOLUME_SHOT names a file.
  PaintList("TAVRO_POPUP_VOLUME_SHOT");
  RECT anchor = Header(0)->popupVolume;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  std::vector<int32_t> seen;
  OpenAndRun(0, [&](HWND popup, HWND fader) {
    EXPECT_EQ(Header(0)->pressed, kPartPopupVolume);
    EXPECT_TRUE(QzTutor_IsIgnoredWnd(popup));
    RECT placed{};
    GetWindowRect(popup, &placed);
    EXPECT_EQ(placed.top, anchor.bottom);
    EXPECT_EQ(placed.left, (anchor.left + anchor.right) / 2 - (placed.right - placed.left) / 2);
    EXPECT_EQ(SendMessageW(fader, kFaderGetMinimum, 0, 0), kControlDbFloor);
    EXPECT_EQ(SendMessageW(fader, kFaderGetMaximum, 0, 0), kControlVolumeMax);
    EXPECT_EQ(FaderPosition(fader), -60);
    DragThumb(fader, {-6, -12, -18}, [&] {
      seen.push_back(Volume(0));
      EXPECT_TRUE(state->controlUndoOpen);
    });
    EXPECT_FALSE(state->controlUndoOpen);
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_LT(seen[1], seen[2]);
  EXPECT_GT(Volume(0), -60);
  EXPECT_EQ(Volume(1), otherBefore);
  EXPECT_EQ(Header(0)->pressed, 0u);
  Undo();
  EXPECT_TRUE(StoredContent() == before) << "undo left the project changed";
}

TEST_F(PopupVolumeTest, SelectedAudioTracksFollowByTheSameAmountAndKeysStepOneUndoStepEach) {
  Select({0, 1, 2});
  TrackControl_SetSliderValue(kControlVolume, Track(0), -100);
  TrackControl_SetSliderValue(kControlVolume, Track(1), -30);
  const int32_t video = TrackHeader_ControlValue(Track(2), kControlCompositeLevel);
  const std::string before = StoredContent();
  int32_t afterDrag0 = 0, afterDrag1 = 0;
  OpenAndRun(0, [&](HWND, HWND fader) {
    DragThumb(fader, {10, 20});
    afterDrag0 = Volume(0);
    afterDrag1 = Volume(1);
    SendMessageW(fader, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(fader, WM_KEYDOWN, VK_PRIOR, 0);
  });
  EXPECT_LT(afterDrag0, -100);
  EXPECT_EQ(afterDrag0 - (-100), afterDrag1 - (-30));
  EXPECT_EQ(Volume(0), afterDrag0 + kPopupVolumeLineStep + kPopupVolumePageStep);
  EXPECT_EQ(Volume(1) - Volume(0), 70);
  EXPECT_EQ(TrackHeader_ControlValue(Track(2), kControlCompositeLevel), video);
  // Page, line and drag: three steps back to the start.
  Undo();
  EXPECT_EQ(Volume(0), afterDrag0 + kPopupVolumeLineStep);
  Undo();
  EXPECT_EQ(Volume(0), afterDrag0);
  Undo();
  EXPECT_TRUE(StoredContent() == before) << "undo left the project changed";
}

TEST_F(PopupVolumeTest, AHeldThumbTouchesTheVolumeEnvelopeUntilTheRelease) {
  QZTRACK* audio = Track(0);
  ASSERT_NE(audio->automation, nullptr);
  audio->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  audio->automation->SetAutomationState(kAutomationWrite, FALSE);
  int32_t parameter = 0, index = 0;
  ASSERT_TRUE(TrackControl_GetParameter(audio, kControlVolume, &parameter, &index));
  const QZAUTOMATIONPARAM* record = audio->automation->GetParamRecord(parameter, index);
  ASSERT_NE(record, nullptr);
  std::vector<int32_t> holders;
  OpenAndRun(0, [&](HWND, HWND fader) {
    DragThumb(fader, {15, 30}, [&] { holders.push_back(record->touchHolder); });
    holders.push_back(record->touchHolder);
  });
  EXPECT_EQ(holders, (std::vector<int32_t>{kHeaderValueSource, kHeaderValueSource, kTouchNone}));
}

TEST_F(PopupVolumeTest, APopupWithoutATrackShowsTheDefaultFaderAndEditsNothing) {
  const std::string before = StoredContent();
  CQzPopupTrackVolumeDlg popup;
  EXPECT_EQ(popup.trackIndex, -1);
  ASSERT_EQ(popup.CreatePopup(window), S_OK);
  HWND fader = GetDlgItem(popup.Window(), kPopupVolumeFaderId);
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(FaderPosition(fader), 0);
  SendMessageW(fader, WM_KEYDOWN, VK_UP, 0);
  DragThumb(fader, {-10});
  EXPECT_FALSE(state->controlUndoOpen);
  popup.Destroy();
  EXPECT_TRUE(StoredContent() == before) << "undo left the project changed";
}

// A pop-up other than the one the script ran in, closed as soon as it shows.
HWND g_scriptPopup = nullptr;
bool g_openedAgain = false;
void CALLBACK CloseAnyOther(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&popup));
  if (!popup || popup == g_scriptPopup) return;
  g_openedAgain = true;
  PostMessageW(popup, QZWM_POPUP_CLOSE, QZPOPUP_END_ESCAPE, 0);
}

// The button takes each press as the user makes it: a press the system
// counts as the second of a double click (a pen's or a touch pad's second tap
// at the point of a first, no press on the button before it) opens the
// pop-up; a press on the button while the pop-up shows closes it, and that
// press, handed on to the list, does not open it again.
TEST_F(PopupVolumeTest, APressTheSystemCallsADoubleClickOpensThePopupAndAPressWhileItShowsClosesIt) {
  const POINT p = Centre(Header(0)->popupVolume);
  std::function<void(HWND, HWND)> nothing = [](HWND, HWND) {};
  g_script = &nothing;
  g_scriptRan = false;
  SetTimer(nullptr, 0, 10, RunScript);
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, p.x, p.y);
  EXPECT_TRUE(g_scriptRan) << "a double click's press opened no pop-up";

  std::function<void(HWND, HWND)> pressButton = [&](HWND popup, HWND) {
    g_scriptPopup = popup;
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  };
  g_script = &pressButton;
  g_scriptRan = false;
  g_openedAgain = false;
  SetTimer(nullptr, 0, 10, RunScript);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10, CloseAnyOther);
  Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, p.x, p.y);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 300) {  // time for a pop-up opened again to show
    Pump();
    Sleep(5);
  }
  KillTimer(nullptr, watchdog);
  g_script = nullptr;
  g_scriptPopup = nullptr;
  EXPECT_TRUE(g_scriptRan);
  EXPECT_FALSE(g_openedAgain) << "the press that closed the pop-up opened it again";
  EXPECT_EQ(Header(0)->pressed, 0u);
}

TEST(PopupVolumePlacement, BelowTheAnchorCentredOrAboveItNearTheBottom) {
  const RECT work = {0, 0, 1000, 700};
  struct Case {
    const char* name;
    RECT anchor;
    int width, height;
    POINT expected;
  } const cases[] = {
      {"below", {100, 200, 120, 220}, 30, 150, {95, 220}},
      {"exactly fits", {100, 530, 121, 550}, 31, 150, {95, 550}},
      {"above near the bottom", {100, 531, 120, 551}, 30, 150, {95, 381}},
      {"left of the screen rounds toward zero", {-21, 10, -10, 30}, 31, 150, {-30, 30}},
  };
  for (const Case& c : cases) {
    const POINT p = PopupVolume_Placement(c.anchor, work, c.width, c.height);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
  }
}

}  // namespace
