// Pan/crop and track motion keyframes a script edits against the same edits
// a user types into the Event Pan/Crop and Track Motion windows' panes (the
// real windows, driven as their own tests drive them): the twin event's and
// track's stored records are the same bytes. What the windows keep of their
// own view (the pan/crop's zoom and scroll, and each record's count of
// changes) is taken over from the window's side before the comparison.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/eventmotion.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/pancropwindow/pancroppane.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/tests/propertypanedriver.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/trackmotionwindow/trackmotionpane.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "scripting/tests/scriptprojectfixture.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"

namespace {

using scripttest::Narrow;

constexpr int64_t kMotionWindowsSecond = 10000000;

std::vector<uint8_t> StreamBytes(IStream* stream) {
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream, &memory);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
  std::vector<uint8_t> bytes(data, data + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return bytes;
}

template <typename Persist>
std::vector<uint8_t> PersistedBytes(Persist persist) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(persist(stream), S_OK);
  std::vector<uint8_t> bytes = StreamBytes(stream);
  stream->Release();
  return bytes;
}

class ScriptMotionWindowsTest : public scripttest::ScriptProjectTest {
 protected:
  void SetUp() override {
    ScriptProjectTest::SetUp();
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetEventMotion(EventMotion_ModelService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &settings_), S_OK);
    TrackMotionWindow_SetSettings(settings_);
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\motion windows.avi", &media), S_OK);
    MediaStream* s = media->AddStream(QZTRACK_VIDEO, 600 * kMotionWindowsSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->SetFrameRate(25.0);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&events, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    for (QZEVENT** event : {&scripted, &typed}) {
      ASSERT_EQ(Track_AddEvent(event, project, events, event == &scripted ? 0 : 10 * kMotionWindowsSecond,
                               4 * kMotionWindowsSecond),
                S_OK);
      QZTAKE pattern{};
      pattern.length = 4 * kMotionWindowsSecond;
      ASSERT_EQ(Event_AddTake(project, *event, media, &pattern, TRUE, TRUE), S_OK);
    }
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&scriptedTrack, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&typedTrack, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  }
  void TearDown() override {
    EventPanCrop_Close();
    TrackMotionWindow_Close();
    if (project) Project_Destroy(project, TRUE, TRUE);
    project = nullptr;
    ModelServices_SetEventMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
    ModelServices_SetTrackMotion(nullptr);
    TrackMotionWindow_SetSettings(nullptr);
    QzMetric_Close(settings_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ScriptProjectTest::TearDown();
  }
  std::wstring Arguments() const {
    return std::to_wstring(events->id) + L"|" + std::to_wstring(static_cast<long long>(scripted->identity)) + L"|" +
           std::to_wstring(scriptedTrack->id);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

  QZTRACK* events = nullptr;
  QZTRACK* scriptedTrack = nullptr;
  QZTRACK* typedTrack = nullptr;
  QZEVENT* scripted = nullptr;
  QZEVENT* typed = nullptr;

 private:
  static constexpr wchar_t kProduct[] = L"Tavro Script Motion Windows Test";
  static constexpr DWORD kVersion = 0x0A000000;
  HQZMETRIC settings_ = nullptr;
};

// The crop made half as wide and moved 40 pixels right: typed into the
// Event Pan/Crop pane's Width and Center X, and as the script's scale about
// the pivot (the centre) and move.
TEST_F(ScriptMotionWindowsTest, APanCropKeyframeAScriptEditsIsStoredAsTheSameEditTypedIntoTheWindow) {
  ASSERT_EQ(Run(L"var a = Tavro.Arguments.split('|'), pc = Tavro.Event.PanCrop(+a[0], a[1]);\n"
                L"if (pc.KeyframeCount != 1) throw new Error('keyframes ' + pc.KeyframeCount);\n"
                L"pc.Scale(0, 0.5, 1); pc.Move(0, 40, 0);\n",
                Arguments()),
            S_OK)
      << Narrow(Details());

  ASSERT_EQ(EventPanCrop_ShowForEvent(typed, nullptr), S_OK);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  ASSERT_NE(w, nullptr);
  SetWindowPos(w->main, nullptr, 0, 0, 1000, 760, SWP_NOZORDER | SWP_NOMOVE);
  Pump();
  w->options.optionBits = 0;  // the ratio not locked
  PropertyPaneDriver pane(w->paneCtl);
  pane.Type(kPcItemWidth, L"360");
  pane.Type(kPcItemCentreX, L"400");
  EXPECT_FALSE(pane.app.stuck);
  EventPanCrop_Close();

  PanCropData* mine = &scripted->video.panCrop;
  const PanCropData* theirs = &typed->video.panCrop;
  PanCropPositionKeyframe k;
  ASSERT_TRUE(SUCCEEDED(PanCropData_EvaluateAt(theirs, 0, nullptr, nullptr, &k)));
  EXPECT_EQ(k.width, 360);
  EXPECT_EQ(k.centreX, 400);
  mine->zoom = theirs->zoom, mine->offsetX = theirs->offsetX, mine->offsetY = theirs->offsetY;
  mine->gridDivisions = theirs->gridDivisions, mine->revision = theirs->revision;
  auto bytes = [](const PanCropData* data) {
    return PersistedBytes([&](IStream* s) { return PanCropStore_Persist(data, s, kPanCropPartsAll); });
  };
  EXPECT_TRUE(bytes(mine) == bytes(theirs)) << "the pan/crop records differ";
}

// The position 100 pixels right and the shadow switched on with blur 12.5 %
// and intensity 80 %: typed into the Track Motion pane (the shadow switched
// on with its row's check box and its row chosen), and as the script's box
// value in the box's units, its row switch and the shadow's values.
TEST_F(ScriptMotionWindowsTest, TrackMotionKeyframesAScriptEditsAreStoredAsTheSameEditsTypedIntoTheWindow) {
  ASSERT_EQ(Run(L"var a = Tavro.Arguments.split('|'), P = Tavro.Project, m = Tavro.Track.Motion(+a[2]);\n"
                L"var hp = P.Height / P.PixelAspect, id = m.KeyframeId(0, 0);\n"
                L"m.Box(0, id, 0) = 100 / hp * 2;\n"
                L"m.RowOn(1) = true;\n"
                L"var sh = m.KeyframeCount(1) > 0 ? m.KeyframeId(1, 0) : m.AddKeyframe(1, 0);\n"
                L"m.Blur(1, sh) = 0.125; m.Intensity(1, sh) = 0.8;\n",
                Arguments()),
            S_OK)
      << Narrow(Details());

  ASSERT_EQ(TrackMotionWindow_Open(typedTrack, FALSE, 0), S_OK);
  TrackMotionWindow* w = TrackMotionWindow_Get();
  ASSERT_NE(w, nullptr);
  SetWindowPos(w->window, nullptr, 0, 0, 1100, 800, SWP_NOZORDER | SWP_NOMOVE);
  PropertyPaneDriver pane(w->paneCtl);
  pane.Type(kTmPropX, L"100");
  // The shadow switched on with its row's check box in the keyframe strip.
  KeyframeStrip* strip = TrackMotionWindow_Strip(w);
  ASSERT_NE(strip, nullptr);
  RECT box{};
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&box, strip, kTrackMotionRowShadow), kRowButtonCheck);
  const HWND stripWindow = KeyframeStrip_Window(strip);
  const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  ReleaseCapture();
  SendMessageW(stripWindow, WM_MOUSEMOVE, 0, at);
  SendMessageW(stripWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(stripWindow, WM_LBUTTONUP, 0, at);
  TrackMotionWindow_SetRow(w, kTrackMotionRowShadow);
  pane.Type(kTmPropBlur, L"12.5");
  pane.Type(kTmPropIntensity, L"80");
  EXPECT_FALSE(pane.app.stuck);
  TrackMotionWindow_Close();

  auto* mine = static_cast<TrackMotionData*>(scriptedTrack->video.blocks[0].motion);
  const auto* theirs = static_cast<const TrackMotionData*>(typedTrack->video.blocks[0].motion);
  ASSERT_TRUE(mine && theirs);
  ASSERT_TRUE(TrackMotion_IsRowOn(theirs, kTrackMotionRowShadow)) << "the check box";
  TrackMotionFxParams fx{};
  ASSERT_TRUE(TrackMotion_GetFxAt(&fx, project, theirs, kTrackMotionRowShadow, 0));
  EXPECT_EQ(fx.blur, 0.125);
  tBOUNDINGEDITBOX position;
  TrackMotion_GetBoxAt(&position, project, theirs, FALSE, kTrackMotionRowPosition, 0, FALSE, 0.0);
  EXPECT_GT(position.position.x, 0.0);
  // The row the window shows is the window's own.
  mine->revision = theirs->revision, mine->selectedRow = theirs->selectedRow;
  auto bytes = [](const TrackMotionData* set) {
    return PersistedBytes([&](IStream* s) { return TrackMotion_Persist(set, s); });
  };
  EXPECT_TRUE(bytes(mine) == bytes(theirs)) << "the track motion records differ";
}

}  // namespace
