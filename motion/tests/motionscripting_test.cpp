// The scripting objects of pan/crop and track motion called as a script
// host calls them, through their COM interfaces, then the records checked.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropaccess.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/eventmotionmodelservice.h"
#include "model/services/eventmotion.h"
#include "motion/scripting/motionscripting.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/tests/undo_fixture.h"

namespace {

// Each test builds a small project with one video track, calls a script object through its
// interface pointer and then compares what it answers with the keyframe records in the event or
// track. Both fixtures stand on UndoTest's project and put their model service in after the base
// set-up and out after the base tear-down. The pan/crop object names a keyframe by row and index,
// which can change when the row is sorted, while the track motion object names it by row and a
// lasting id. Times are whole ticks, ten million to the second.
constexpr int64_t kSecond = 10000000;
constexpr double kPi = 3.14159265358979323846;

// Gives each test one event with one take on a 720 x 576 stream, and a script object bound to that
// event. The event's pan/crop row 0 starts with a single keyframe, which the tests count on: the
// first add brings the count to 2.
class PanCropScriptTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    QZMEDIA* media = nullptr;
    // The media record is filled in by hand: the stream's size and frame rate are set before the
    // take is added, so the event has a picture size to work from.
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\script.avi", &media), S_OK);
    MediaStream* s = media->AddStream(3, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->SetFrameRate(25.0);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, kSecond, 4 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 4 * kSecond;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    ASSERT_EQ(PanCropScript_Create(event, &script), S_OK);
  }
  void TearDown() override {
    // Google Test runs the tear-down even when an ASSERT in the set-up has failed, so the script
    // may still be null here. It is released before the base tear-down, while the event it was
    // made for is still there.
    if (script) script->Release();
    UndoTest::TearDown();
    // Withdrawn last, so the service is still installed during whatever the base tear-down does
    // with the project.
    ModelServices_SetMotionData(nullptr);
  }
  // Points at the record inside the event, not at a copy, so it shows what a script call has just
  // written. It is valid only while the event lives.
  PanCropData* Data() { return &event->video.panCrop; }
  QZEVENT* event = nullptr;
  IQzScriptPanCrop* script = nullptr;
};

// The count goes from 1, the fixture's reference, to 3 after two successful queries. The two
// releases therefore answer 2 and 1, and the last reference is left for the tear-down.
TEST_F(PanCropScriptTest, AnswersThroughItsInterfaceAndCountsReferences) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(script->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IQzScriptPanCrop* again = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IQzScriptPanCrop, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, script);
  // Starts as a non-null value, so the null check below proves that a refused query clears the
  // caller's pointer.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(script->QueryInterface(IID_IQzScriptTrackMotion, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(again->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
}

// Negative times mean different things to the two calls: an add at -1 lands at the event's end, a
// move to -1 lands at 0. A time past the end is brought back to the event's length.
TEST_F(PanCropScriptTest, KeyframeTimesClampTheWayThePartSays) {
  int32_t index = -2, count = 0;
  ASSERT_EQ(script->AddKeyframe(0, -1, &index), S_OK);
  ASSERT_EQ(script->GetKeyframeCount(0, &count), S_OK);
  EXPECT_EQ(count, 2);
  int64_t time = 0;
  ASSERT_EQ(script->GetKeyframeTime(0, index, &time), S_OK);
  EXPECT_EQ(time, event->length) << "a negative time adds at the event's end";
  int32_t moved = -1;
  // The move returns the keyframe's new index, and the time must be read through that one, since
  // moving from the end to 0 can change its place in the row.
  ASSERT_EQ(script->MoveKeyframe(0, index, -1, &moved), S_OK);
  ASSERT_EQ(script->GetKeyframeTime(0, moved, &time), S_OK);
  EXPECT_EQ(time, 0) << "a move to a negative time goes to 0";
  int32_t before = 0;
  // The count is read afresh instead of assumed, because the moved keyframe now has the same time
  // as the row's first one.
  ASSERT_EQ(script->GetKeyframeCount(0, &before), S_OK);
  ASSERT_EQ(script->AddKeyframe(0, 10 * event->length, &index), S_OK);
  ASSERT_EQ(script->GetKeyframeTime(0, index, &time), S_OK);
  EXPECT_EQ(time, event->length);
  ASSERT_EQ(script->GetKeyframeCount(0, &count), S_OK);
  EXPECT_EQ(count, before + 1);
  // The row holds at most three keyframes here, so 7 is past its end whatever the move did.
  EXPECT_EQ(script->DeleteKeyframe(0, 7), E_INVALIDARG);
  ASSERT_EQ(script->DeleteKeyframe(0, index), S_OK);
  ASSERT_EQ(script->GetKeyframeCount(0, &count), S_OK);
  EXPECT_EQ(count, before);
}

// Deletes a keyframe while the pan/crop window shows the same event. Afterwards the window must
// hold the same event and data pointers as before, and the row must be down from two keyframes to
// one.
TEST_F(PanCropScriptTest, AnOpenWindowLetsGoWhileAKeyframeGoesAndTakesTheEventBack) {
  ModelServices_SetEventMotion(EventMotion_ModelService());
  int32_t index = -1;
  ASSERT_EQ(script->AddKeyframe(0, kSecond, &index), S_OK);
  ASSERT_EQ(EventPanCrop_ShowForEvent(event, nullptr), S_OK);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->event, event);
  ASSERT_EQ(script->DeleteKeyframe(0, index), S_OK);
  EXPECT_EQ(w->event, event);
  EXPECT_EQ(w->data, Data());
  EXPECT_EQ(PanCropData_GetKeyframeCount(Data(), 0), 1);
  // The window closes before its service is withdrawn and before the tear-down, so it never
  // outlives the event it points to.
  EventPanCrop_Close();
  ModelServices_SetEventMotion(nullptr);
}

TEST_F(PanCropScriptTest, TheMaskRowAndBadIndexesAreRefusedUntouched) {
  // Counted before the refused calls, so that a call which answers with an error but still adds a
  // keyframe would be caught.
  const int masks = PanCropData_GetKeyframeCount(Data(), kRowMask);
  int32_t index = 0, count = 0;
  float x = 0, y = 0, xy[8] = {};
  double angle = 0;
  EXPECT_EQ(script->GetKeyframeCount(1, &count), E_INVALIDARG);
  EXPECT_EQ(script->AddKeyframe(1, 0, &index), E_INVALIDARG);
  EXPECT_EQ(script->SetCorners(1, 0, xy), E_INVALIDARG);
  EXPECT_EQ(script->Rotate(1, 0, 1.0), E_INVALIDARG);
  EXPECT_EQ(script->SetCurveType(1, 0, 2), E_INVALIDARG);
  EXPECT_EQ(PanCropData_GetKeyframeCount(Data(), kRowMask), masks);
  // Point 4 is accepted in the corners test, so 5 is the first index past the end.
  EXPECT_EQ(script->GetPoint(0, 0, 5, &x, &y), E_INVALIDARG);
  EXPECT_EQ(script->GetRotation(0, 3, &angle), E_INVALIDARG);
  EXPECT_EQ(script->GetRotation(0, -1, &angle), E_INVALIDARG);
  // Row and index are both valid here, so the missing out pointer alone gives E_POINTER.
  EXPECT_EQ(script->GetRotation(0, 0, nullptr), E_POINTER);
  // The accessors below the object.
  EXPECT_EQ(PanCropData_Move(nullptr, 0, 1, 1), E_POINTER);
  // A zeroed record has no keyframe lists at all, which is reported by its own code and not as a
  // bad index.
  PanCropData empty{};
  EXPECT_EQ(PanCropData_Move(&empty, 0, 1, 1), QZ_E_PANCROP_NOLIST);
}

// The corners are x, y pairs going round the rectangle. The pivot is their middle: (100 + 500) / 2
// = 300 and (50 + 350) / 2 = 200, with a width of 500 - 100 = 400.
TEST_F(PanCropScriptTest, CornersOfARectangleGiveNoTurnAndAPivotBetweenCorners) {
  const float xy[8] = {100, 50, 500, 50, 500, 350, 100, 350};
  ASSERT_EQ(script->SetCorners(0, 0, xy), S_OK);
  // Starts at 1, so a call that succeeded without writing the angle would fail the check.
  double angle = 1;
  ASSERT_EQ(script->GetRotation(0, 0, &angle), S_OK);
  EXPECT_NEAR(angle, 0, 1e-9);
  const PanCropPositionKeyframe* k = QzList_Item<PanCropPositionKeyframe>(PanCropData_GetRow(Data(), 0), 0);
  EXPECT_NEAR(k->pivotX, 300, 1e-4);
  EXPECT_NEAR(k->pivotY, 200, 1e-4);
  // The sign of the stored width is left open; only its size is checked.
  EXPECT_NEAR(std::fabs(k->width), 400, 1e-4);
  float back[8];
  ASSERT_EQ(script->GetCorners(0, 0, back), S_OK);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], xy[i], 1e-3) << i;
  // One point moved: the rest of the quad stays.
  ASSERT_EQ(script->SetPoint(0, 0, 4, 320, 220), S_OK);
  float cx, cy;
  ASSERT_EQ(script->GetPoint(0, 0, 4, &cx, &cy), S_OK);
  EXPECT_NEAR(cx, 320, 1e-3);
  EXPECT_NEAR(cy, 220, 1e-3);
}

// Every step works on the same keyframe and builds on the one before, so the order of the calls
// matters to the expected numbers.
TEST_F(PanCropScriptTest, MovesScalesAndTurnsAboutThePivot) {
  // k looks at the stored keyframe and sees each script call at work, while k0 keeps the starting
  // values to compare with. Nothing here adds or deletes a keyframe, so k stays good.
  PanCropPositionKeyframe* k = QzList_Item<PanCropPositionKeyframe>(PanCropData_GetRow(Data(), 0), 0);
  const PanCropPositionKeyframe k0 = *k;
  ASSERT_EQ(script->Move(0, 0, 10, -5), S_OK);
  EXPECT_DOUBLE_EQ(k->centreX, k0.centreX + 10);
  EXPECT_DOUBLE_EQ(k->pivotY, k0.pivotY - 5);
  k->pivotX = k->centreX - 100;  // a pivot off the centre
  // Scaling is about the pivot: the centre lay 100 to its right, so a factor of 0.5 brings it to
  // 50, and the width halves while the height doubles.
  ASSERT_EQ(script->Scale(0, 0, 0.5f, 2.0f), S_OK);
  EXPECT_DOUBLE_EQ(k->centreX, k->pivotX + 50);
  EXPECT_DOUBLE_EQ(k->width, k0.width * 0.5);
  EXPECT_DOUBLE_EQ(k->height, k0.height * 2);
  const double cx = k->centreX, cy = k->centreY;
  ASSERT_EQ(script->Rotate(0, 0, kPi / 2), S_OK);
  // The centre is level with the pivot before the turn, so its distance is the 50 left by the
  // scaling. Checking the distance leaves the direction of the turn open.
  EXPECT_NEAR(std::hypot(k->centreX - k->pivotX, k->centreY - k->pivotY), 50, 1e-9);
  EXPECT_NEAR(k->rotation, kPi / 2, 1e-12);
  ASSERT_EQ(script->SetRotation(0, 0, 0.25), S_OK);
  EXPECT_EQ(k->rotation, 0.25);
  // Rotate swings the centre round the pivot, but SetRotation writes the angle alone. The centre
  // therefore stays where the quarter turn put it, away from the earlier x.
  EXPECT_NE(k->centreX, cx) << "setting the rotation leaves the turned centre";
  (void)cy;
  float s = 0;
  ASSERT_EQ(script->SetSmoothness(0, 0, 0.75f), S_OK);
  ASSERT_EQ(script->GetSmoothness(0, 0, &s), S_OK);
  EXPECT_EQ(s, 0.75f);
  int32_t curve = -1;
  ASSERT_EQ(script->SetCurveType(0, 0, 3), S_OK);
  ASSERT_EQ(script->GetCurveType(0, 0, &curve), S_OK);
  EXPECT_EQ(curve, 3);
  uint32_t flags = 0;
  ASSERT_EQ(script->SetStretchToFill(1), S_OK);
  ASSERT_EQ(script->GetFlags(&flags), S_OK);
  EXPECT_TRUE(flags & kPanCropStretchToFill);
  // 2 is not zero but its bit 0 is clear, so it switches off the flag that 1 switched on.
  ASSERT_EQ(script->SetStretchToFill(2), S_OK);  // bit 0 only
  ASSERT_EQ(script->GetFlags(&flags), S_OK);
  EXPECT_FALSE(flags & kPanCropStretchToFill);
}

// Gives each test a video track without events. The script object is made from the project and a
// track index, not from a track pointer.
class TrackMotionScriptTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(TrackMotionScript_Create(project, 0, &script), S_OK);
  }
  void TearDown() override {
    if (script) script->Release();
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
  }
  // Reads the pointer anew on each call, because a script call can make the set. Block 0 is the
  // track's own motion and block 1 that of the compositing parent, null until something is written
  // to it.
  TrackMotionData* Set(int block = 0) { return static_cast<TrackMotionData*>(track->video.blocks[block].motion); }
  QZTRACK* track = nullptr;
  IQzScriptTrackMotion* script = nullptr;
};

// No two keyframes of a row share a time: one that would land on another is put a tick away, and
// ids tell them apart.
TEST_F(TrackMotionScriptTest, KeyframesAtOneTimeGetDistinctIdsATickApart) {
  int32_t a = 0, b = 0;
  ASSERT_EQ(script->AddKeyframe(0, kSecond, &a), S_OK);
  ASSERT_EQ(script->AddKeyframe(0, kSecond, &b), S_OK);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  int64_t ta = 0, tb = 0;
  ASSERT_EQ(script->GetKeyframeTime(0, a, &ta), S_OK);
  ASSERT_EQ(script->GetKeyframeTime(0, b, &tb), S_OK);
  // Only the distance is checked, so either of the two may be the one that gave way.
  EXPECT_EQ(std::llabs(tb - ta), 1);
  int32_t count = 0, index = -1, id = 0;
  ASSERT_EQ(script->GetKeyframeCount(0, &count), S_OK);
  EXPECT_EQ(count, 3);
  // An index depends on the sorted order, so the id is turned into an index and back to show that
  // both lookups agree.
  ASSERT_EQ(script->GetKeyframeIndex(0, b, &index), S_OK);
  ASSERT_EQ(script->GetKeyframeId(0, index, &id), S_OK);
  EXPECT_EQ(id, b);
  // The first keyframe gets its id when asked, and keeps it.
  int32_t first = 0, firstAgain = 0;
  ASSERT_EQ(script->GetKeyframeId(0, 0, &first), S_OK);
  ASSERT_EQ(script->GetKeyframeId(0, 0, &firstAgain), S_OK);
  EXPECT_EQ(first, firstAgain);
  EXPECT_NE(first, a);
  // A time set onto another keyframe's lands a tick later, re-sorted.
  ASSERT_EQ(script->SetKeyframeTime(0, a, 0), S_OK);
  ASSERT_EQ(script->GetKeyframeIndex(0, a, &index), S_OK);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(script->GetKeyframeTime(0, a, &ta), S_OK);
  EXPECT_EQ(ta, 1);
}

// A refused delete answers S_FALSE, which SUCCEEDED counts as success, so the tests compare the
// exact code.
TEST_F(TrackMotionScriptTest, DeletesRefuseTheLastKeyframeAndUnknownIds) {
  int32_t id = 0, only = 0, count = 0;
  ASSERT_EQ(script->GetKeyframeId(0, 0, &only), S_OK);
  EXPECT_EQ(script->DeleteKeyframe(0, only), S_FALSE);
  ASSERT_EQ(script->AddKeyframe(0, kSecond, &id), S_OK);
  // The row has two keyframes at this point, so the refusal comes from the unknown id and not from
  // the rule that keeps the last one.
  EXPECT_EQ(script->DeleteKeyframe(0, 999), S_FALSE);
  ASSERT_EQ(script->DeleteKeyframe(0, id), S_OK);
  ASSERT_EQ(script->GetKeyframeCount(0, &count), S_OK);
  EXPECT_EQ(count, 1);
  double v;
  // The id of a deleted keyframe is unknown from then on, and reading or writing through it gives
  // E_FAIL, unlike the S_FALSE of a delete.
  EXPECT_EQ(script->GetSmoothness(0, id, &v), E_FAIL);
  EXPECT_EQ(script->SetBoxValue(0, id, kScriptBoxWidth, 1.0), E_FAIL);
}

// A shadow keyframe stores its box relative to the Position box. Reading merges the two, so a
// write has to undo the merge: putting back the x just read must leave the stored box as it was.
TEST_F(TrackMotionScriptTest, ShadowBoxesReadInFrameCoordinatesAndWriteBackUnchanged) {
  int32_t id = 0;
  ASSERT_EQ(script->GetKeyframeId(1, 0, &id), S_OK);
  TrackMotionData* set = Set();
  ASSERT_NE(set, nullptr);
  tBOUNDINGEDITBOX base, shadow;
  // The expected box is worked out apart from the script: the Position box at time 0 merged with
  // the default shadow box.
  TrackMotion_GetBoxAt(&base, project, set, FALSE, kTrackMotionRowPosition, 0, FALSE, 0.0);
  TrackMotion_DefaultBox(&shadow, kTrackMotionRowShadow, FALSE, project);
  tBOUNDINGEDITBOX merged = base;
  merged.Merge(shadow);
  double x = 0, w = 0;
  ASSERT_EQ(script->GetBoxValue(1, id, kScriptBoxPositionX, &x), S_OK);
  ASSERT_EQ(script->GetBoxValue(1, id, kScriptBoxWidth, &w), S_OK);
  EXPECT_NEAR(x, merged.position.x, 1e-12);
  EXPECT_NEAR(w, merged.size.x, 1e-12);
  tQZLIST* list = TrackMotion_RowList(set, kTrackMotionRowShadow);
  // Copied by value before the write; a reference would follow the change and compare equal to
  // itself.
  const tBOUNDINGEDITBOX stored = QzList_Item<TrackMotionKeyframeHead>(list, 0)->box;
  ASSERT_EQ(script->SetBoxValue(1, id, kScriptBoxPositionX, x), S_OK);
  const tBOUNDINGEDITBOX after = QzList_Item<TrackMotionKeyframeHead>(list, 0)->box;
  EXPECT_NEAR(after.position.x, stored.position.x, 1e-12);
  EXPECT_NEAR(after.size.x, stored.size.x, 1e-12);
  // Orientation through Euler angles.
  int32_t pos = 0;
  ASSERT_EQ(script->GetKeyframeId(0, 0, &pos), S_OK);
  ASSERT_EQ(script->SetBoxValue(0, pos, kScriptBoxOrientationZ, 0.5), S_OK);
  double z = 0;
  ASSERT_EQ(script->GetBoxValue(0, pos, kScriptBoxOrientationZ, &z), S_OK);
  EXPECT_NEAR(z, 0.5, 1e-9);
  EXPECT_EQ(script->GetBoxValue(0, pos, kScriptBoxValues, &z), E_INVALIDARG);
}

// Goes through the states in order: a 2-D track without a parent, then a 3-D one, then a
// compositing parent. Row 3 reaches the parent's set in block 1, and row 0 cannot be switched.
TEST_F(TrackMotionScriptTest, ParentsRowsAndThreeDimensionalSets) {
  int32_t id = 0;
  EXPECT_EQ(script->AddKeyframe(3, 0, &id), E_INVALIDARG) << "not a compositing parent";
  EXPECT_EQ(Set(1), nullptr) << "nothing made before the refusal";
  int32_t on = -1;
  ASSERT_EQ(script->IsRowOn(2, &on), S_OK);
  EXPECT_EQ(on, 0);
  ASSERT_EQ(script->SetRowOn(2, 1), S_OK);
  ASSERT_EQ(script->IsRowOn(2, &on), S_OK);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(script->SetRowOn(0, 1), E_INVALIDARG);
  int32_t has = -1;
  ASSERT_EQ(script->HasMotion(0, &has), S_OK);
  EXPECT_EQ(has, 0);
  // On a 2-D set the values of 3-D motion are refused and left as they were.
  int32_t pos = 0;
  ASSERT_EQ(script->GetKeyframeId(0, 0, &pos), S_OK);
  // The whole box is copied, so the byte comparison after the loop would catch a refused call that
  // had changed any part of it.
  const TrackMotionKeyframeHead before = *QzList_Item<TrackMotionKeyframeHead>(TrackMotion_RowList(Set(), 0), 0);
  for (int32_t what : {kScriptBoxPositionZ, kScriptBoxDepth, kScriptBoxRotationX, kScriptBoxRotationY,
                       kScriptBoxCentreZ, kScriptBoxOrientationX, kScriptBoxOrientationY})
    EXPECT_EQ(script->SetBoxValue(0, pos, what, 0.25), E_ACCESSDENIED) << what;
  const TrackMotionKeyframeHead after = *QzList_Item<TrackMotionKeyframeHead>(TrackMotion_RowList(Set(), 0), 0);
  EXPECT_EQ(std::memcmp(&before.box, &after.box, sizeof(before.box)), 0);
  // Moving along x and turning about z stay within the picture plane, so a 2-D set takes them.
  EXPECT_EQ(script->SetBoxValue(0, pos, kScriptBoxPositionX, 0.25), S_OK);
  EXPECT_EQ(script->SetBoxValue(0, pos, kScriptBoxRotationZ, 0.25), S_OK);
  // The block's mode and the set's own 3-D state are separate, so both are changed here, directly
  // and without the conversion that SetCompositingMode does.
  track->video.blocks[0].mode = kCompositing3DSourceAlpha;
  TrackMotion_SetMode3D(Set(), TRUE);
  // The same call succeeded while the set was 2-D.
  EXPECT_EQ(script->SetRowOn(2, 1), E_ACCESSDENIED);
  // On a 3-D set they are taken.
  double z = 0;
  ASSERT_EQ(script->SetBoxValue(0, pos, kScriptBoxPositionZ, 0.25), S_OK);
  ASSERT_EQ(script->GetBoxValue(0, pos, kScriptBoxPositionZ, &z), S_OK);
  EXPECT_DOUBLE_EQ(z, 0.25);
  // A compositing parent's set is made on the first write.
  track->video.switches |= 0x40;
  // The same row was refused at the start of the test; the switch set just above makes the
  // difference.
  ASSERT_EQ(script->AddKeyframe(3, kSecond, &id), S_OK);
  ASSERT_NE(Set(1), nullptr);
  EXPECT_TRUE(TrackMotion_IsParent(Set(1)));
  // Selection and curve are stored as given.
  ASSERT_EQ(script->SetSelected(3, id, 1), S_OK);
  ASSERT_EQ(script->SetCurve(3, id, 4), S_OK);
  ASSERT_EQ(script->SetSmoothness(3, id, 250.0), S_OK);
  int32_t selected = 0, curve = 0;
  double smooth = 0;
  ASSERT_EQ(script->GetSelected(3, id, &selected), S_OK);
  ASSERT_EQ(script->GetCurve(3, id, &curve), S_OK);
  ASSERT_EQ(script->GetSmoothness(3, id, &smooth), S_OK);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(curve, 4);
  EXPECT_EQ(smooth, 250.0);
  // A track index past the list fails.
  IQzScriptTrackMotion* missing = nullptr;
  // Creating the object does not check the track index; the first call that needs the track fails
  // instead. This object is the test's own, so it is released here and not in the tear-down.
  ASSERT_EQ(TrackMotionScript_Create(project, 5, &missing), S_OK);
  EXPECT_EQ(missing->GetKeyframeCount(0, &on), E_FAIL);
  missing->Release();
}

// Takes the track into 3-D and out again through the script, and checks the mode in the block
// together with what happens to the keyframes.
TEST_F(TrackMotionScriptTest, TheCompositingModeSetterConvertsTheMotionAndRefusesAMissingParent) {
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  int32_t id = 0;
  ASSERT_EQ(script->AddKeyframe(1, kSecond, &id), S_OK);  // a shadow keyframe
  // The row's default keyframe and the one just added, so that the conversion has something to
  // remove.
  ASSERT_EQ(Set()->rows[1]->count, 2);
  const GUID none{};
  EXPECT_EQ(script->SetCompositingMode(1, kCompositing3DSourceAlpha, &none, 0), E_INVALIDARG)
      << "not a compositing parent";
  // Into 3-D without the question: the mode is stored and the shadow row emptied to its default.
  ASSERT_EQ(script->SetCompositingMode(0, kCompositing3DSourceAlpha, nullptr, 0), S_OK);
  EXPECT_EQ(track->video.blocks[0].mode, kCompositing3DSourceAlpha);
  EXPECT_TRUE(TrackMotion_Is3D(Set()));
  EXPECT_EQ(Set()->rows[1]->count, 1);
  EXPECT_EQ(QzList_Item<TrackMotionKeyframeHead>(Set()->rows[1], 0)->time, 0);
  // Out of 3-D: the Position boxes are flattened to 2-D.
  tBOUNDINGEDITBOX box;
  // Gives the keyframe a tilt about x and an offset in z, both of which exist only in 3-D, so the
  // way back to 2-D has something to flatten.
  TrackMotion_GetBoxAt(&box, project, Set(), FALSE, 0, 0, FALSE, 0.0);
  box.rotation.x = 0.5, box.position.z = 0.3;
  TrackMotion_SetKeyframeBox(Set(), 0, 0, &box, FALSE);
  ASSERT_EQ(script->SetCompositingMode(0, 4, nullptr, 0), S_OK);
  EXPECT_EQ(track->video.blocks[0].mode, 4);
  TrackMotion_GetBoxAt(&box, project, Set(), FALSE, 0, 0, FALSE, 0.0);
  EXPECT_EQ(box.rotation.x, 0);
  EXPECT_EQ(box.position.z, 0);
  // The depth does not go to zero like the other two, but to the fixed depth of a 2-D box.
  EXPECT_EQ(box.size.z, kTrackMotionOwnDepth);
}

}  // namespace
