// The Event Pan/Crop window's keyframe strip and preset bar driven by real
// messages, then the event's pan/crop checked: the strip shows the position
// and mask rows and moves the editing cursor; a keyframe copied from one
// event pastes into another of a different source size scaled to it; the
// built-in crops and stored presets apply at the cursor as one undo step;
// a stored position preset is the 84-byte record of the stored form
// normalised by the source size (checked against a record built here from
// the documented layout), and deleting one moves the later ones down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/base/qzmetric.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/eventmotion.h"
#include "model/services/motiondata.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/presets/keyframepresets.h"
#include "persistence/tests/undo_fixture.h"
#include "motion/tests/undoasframe.h"
#include "persistence/undocommands.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr wchar_t kProduct[] = L"Tavro Pan Crop Strip Test";
constexpr DWORD kVersion = 0x0A000000;

// The position record of the stored form, from the layout: time, two
// reserved words, the curve, then width, height, centre, rotation, pivot
// and smoothness, the geometry divided by the source size.
std::vector<uint8_t> PoskRecord(const PanCropPositionKeyframe& k, double w, double h) {
  std::vector<uint8_t> r(84, 0);
  std::memcpy(r.data(), &k.header.time, 8);
  std::memcpy(r.data() + 8, k.header.reserved, 8);
  std::memcpy(r.data() + 16, &k.header.curveType, 4);
  const double v[8] = {k.width / w, k.height / h, k.centreX / w, k.centreY / h, k.rotation, k.pivotX / w, k.pivotY / h,
                       k.smoothness};
  std::memcpy(r.data() + 20, v, sizeof(v));
  return r;
}

class PanCropStripTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &settings), S_OK);
    MotionSettings_SetStore(settings);
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetEventMotion(EventMotion_ModelService());
    first = AddEvent(L"C:\\media\\strip a.avi", 720, 576);
    second = AddEvent(L"C:\\media\\strip b.avi", 1920, 1080);
    ASSERT_EQ(EventPanCrop_ShowForEvent(first, nullptr), S_OK);
    w = EventPanCrop_GetWindow();
    ASSERT_NE(w, nullptr);
    SetWindowPos(w->main, nullptr, 0, 0, 1000, 760, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_NE(w->strip, nullptr);
    stripWindow = KeyframeStrip_Window(w->strip);
    ASSERT_TRUE(IsWindowVisible(stripWindow));
  }
  void TearDown() override {
    EventPanCrop_Close();
    UndoTest::TearDown();
    ModelServices_SetEventMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
    MotionSettings_SetStore(nullptr);
    QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  QZEVENT* AddEvent(const wchar_t* path, int width, int height) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    MediaStream* s = media->AddStream(3, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = width;
    s->height = height;
    s->SetFrameRate(25.0);
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, kSecond, 8 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 8 * kSecond;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  PanCropPositionKeyframe* Position(QZEVENT* event, int i) {
    return QzList_Item<PanCropPositionKeyframe>(event->video.panCrop.positionKeyframes, i);
  }
  int Count(QZEVENT* event) { return event->video.panCrop.positionKeyframes->count; }
  // A position keyframe at `time` with a crop of its own.
  void Keyframe(QZEVENT* event, int64_t time) {
    PanCropPositionKeyframe k;
    const PanCropData& d = event->video.panCrop;
    PanCropKeyframe_Init(&k, d.sourceWidth, d.sourceHeight, time);
    k.width = d.sourceWidth * 0.5, k.height = d.sourceHeight * 0.25, k.centreX = d.sourceWidth * 0.3;
    k.pivotX = k.centreX, k.rotation = 0.125, k.smoothness = 0.5, k.header.curveType = 2;
    ASSERT_EQ(PanCropData_StoreKeyframe(&event->video.panCrop, kRowPosition, time, &k, nullptr), S_OK);
    EventPanCropWnd_Refresh(w, TRUE);
  }
  void Click(int x, int y) {
    ReleaseCapture();
    SendMessageW(stripWindow, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(stripWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(stripWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  int X(int64_t time) { return KeyframeStrip_TimeToX(w->strip, time); }
  int Y(int row) { return KeyframeStrip_RowTop(w->strip, row) + w->strip->rowHeight / 2; }
  void Choose(int item) {
    SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(w->main, WM_COMMAND, MAKEWPARAM(kCmdPresetCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(w->presetCombo));
  }
  void Press(int id) { SendMessageW(GetDlgItem(w->main, id), BM_CLICK, 0, 0); }
  void ExpectOneStep(const std::string& before, const std::string& after) {
    ASSERT_TRUE(before != after) << "the gesture changed nothing";
    ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditUndo)));
    EXPECT_TRUE(Stored() == before) << "one undo takes it back";
    ASSERT_TRUE(SUCCEEDED(UndoAsTheFrame(project, kCmdEditRedo)));
    EXPECT_TRUE(Stored() == after) << "redo";
  }

  HQZMETRIC settings = nullptr;
  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
  EventPanCropWindow* w = nullptr;
  HWND stripWindow = nullptr;
};

TEST_F(PanCropStripTest, TheStripShowsBothRowsAndMovesTheCursor) {
  Keyframe(first, 3 * kSecond);
  KeyframeSourceDesc* desc = &w->strip->keys.desc;
  EXPECT_EQ(KeyframeSource_GetRowCount(desc), 2);
  EXPECT_EQ(KeyframeSource_GetKeyframeCount(desc, kRowPosition), 2);
  wchar_t name[64] = L"";
  desc->GetRowName(desc, kRowMask, name, 64);
  EXPECT_STREQ(name, L"Mask");
  EXPECT_EQ(KeyframeSource_GetLength(desc), first->length);
  Click(X(3 * kSecond), Y(kRowPosition));
  EXPECT_TRUE(Position(first, 1)->header.flags & kPanCropKeySelected);
  EXPECT_EQ(first->video.panCrop.cursor, w->strip->ctx->cursor) << "the workspace follows the strip's cursor";
  // A click on the mask row's label makes it the current row of the window.
  RECT header = w->strip->ctx->panes[kPaneTrackList]->rect;
  Click(header.left + 20, Y(kRowMask));
  EXPECT_EQ(first->video.panCrop.currentRow, kRowMask);
}

TEST_F(PanCropStripTest, AKeyframeCopiedFromOneEventPastesScaledIntoAnother) {
  Keyframe(first, 2 * kSecond);
  Click(X(2 * kSecond), Y(kRowPosition));
  SendMessageW(stripWindow, WM_COPY, 0, 0);
  const PanCropPositionKeyframe copied = *Position(first, 1);
  ASSERT_EQ(EventPanCrop_ShowForEvent(second, nullptr), S_OK);
  TrackView_SetCursorAndSelection(w->strip->ctx, 5 * kSecond, 0, kSelectNoHistory);
  const std::string before = Stored();
  SendMessageW(stripWindow, WM_PASTE, 0, 0);
  ASSERT_EQ(Count(second), 2);
  const PanCropPositionKeyframe& pasted = *Position(second, 1);
  EXPECT_EQ(pasted.header.time, 5 * kSecond);
  EXPECT_NEAR(pasted.width, 0.5 * 1920, 1e-9) << "half the width of its own source";
  EXPECT_NEAR(pasted.height, 0.25 * 1080, 1e-9);
  EXPECT_NEAR(pasted.centreX, 0.3 * 1920, 1e-9);
  EXPECT_EQ(pasted.rotation, copied.rotation);
  EXPECT_EQ(pasted.header.curveType, copied.header.curveType);
  ExpectOneStep(before, Stored());
}

TEST_F(PanCropStripTest, BuiltInCropsAndStoredPresetsApplyAtTheCursor) {
  EventPanCropWnd_SetCursor(w, 4 * kSecond);
  EXPECT_EQ(SendMessageW(w->presetCombo, CB_GETCOUNT, 0, 0), kPanCropBuiltInPositions);
  // 16:9 on a 720 x 576 source of pixel aspect 1: the full width, 405 rows high.
  const std::string before = Stored();
  Choose(3);
  const int at = 1;
  ASSERT_EQ(Count(first), 2);
  EXPECT_EQ(Position(first, at)->header.time, 4 * kSecond);
  EXPECT_EQ(Position(first, at)->width, 720);
  EXPECT_EQ(Position(first, at)->height, 405);
  ExpectOneStep(before, Stored());

  // Saved under a new name: the record normalised by the source size.
  Keyframe(first, 4 * kSecond);
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(w->presetCombo, L"Left half");
  Press(kCmdSavePreset);
  std::vector<uint8_t> stored;
  ASSERT_EQ(KeyframePresets_Read(settings, kPanCropPositionPresets, 1, &stored), S_OK);
  EXPECT_TRUE(stored == PoskRecord(*Position(first, at), 720, 576));
  EXPECT_EQ(SendMessageW(w->presetCombo, CB_GETCOUNT, 0, 0), kPanCropBuiltInPositions + 1);
  // Applied to the other event, it is scaled to that one's source.
  ASSERT_EQ(EventPanCrop_ShowForEvent(second, nullptr), S_OK);
  EventPanCropWnd_SetCursor(w, 6 * kSecond);
  Choose(kPanCropBuiltInPositions);
  ASSERT_EQ(Count(second), 2);
  EXPECT_NEAR(Position(second, 1)->width, 960, 1e-9);
  EXPECT_NEAR(Position(second, 1)->height, 270, 1e-9);
  EXPECT_EQ(Position(second, 1)->header.time, 6 * kSecond);
  // A built-in cannot be replaced.
  SendMessageW(w->presetCombo, CB_SETCURSEL, 2, 0);
  const int boxes = errorBoxes;
  Press(kCmdSavePreset);
  EXPECT_EQ(errorBoxes, boxes + 1);
  EXPECT_EQ(KeyframePresets_Count(settings, kPanCropPositionPresets), 1);
}

TEST_F(PanCropStripTest, DeletingStoredPresetTwoOfFourKeepsTheOthersInOrder) {
  const wchar_t* names[4] = {L"one", L"two", L"three", L"four"};
  for (int i = 0; i < 4; ++i) {
    SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(w->presetCombo, names[i]);
    Press(kCmdSavePreset);
  }
  ASSERT_EQ(KeyframePresets_Count(settings, kPanCropPositionPresets), 4);
  SendMessageW(w->presetCombo, CB_SETCURSEL, kPanCropBuiltInPositions + 1, 0);  // "two"
  Press(kCmdDeletePreset);
  ASSERT_EQ(KeyframePresets_Count(settings, kPanCropPositionPresets), 3);
  const wchar_t* left[3] = {L"one", L"three", L"four"};
  for (int n = 1; n <= 3; ++n) {
    wchar_t name[64];
    KeyframePresets_GetName(settings, kPanCropPositionPresets, n, name, 64);
    EXPECT_STREQ(name, left[n - 1]) << n;
  }
  // The mask row has its own list and only the default built-in.
  EventPanCropWnd_SetRow(w, kRowMask);
  EXPECT_EQ(SendMessageW(w->presetCombo, CB_GETCOUNT, 0, 0), 1);
}

}  // namespace
