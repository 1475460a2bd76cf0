/*
 * Exercises pan/crop records through their whole life: creation, event edits, sorting, copying and
 * changes of source frame. Most tests walk a table of cases, build a fresh event or record for
 * each, apply one operation and compare keyframe times or geometry with worked-out values. Key
 * takes time, width, height, centre x and centre y, and times are relative to the event. Records
 * without an event are freed by the test itself. The preferences and the refresh flags are global,
 * so tests that use them set them up first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/edit/eventedges.h"
#include "model/edit/eventsettings.h"
#include "model/edit/eventsplit.h"
#include "model/edit/takeedit.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/eventfree.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "motion/pancrop/tests/pancropfixture.h"
#include "motion/trackmotion/keyframecurve.h"
#include "motion/trackmotion/trackmotiondata.h"

namespace {

// New pan/crop and track-motion keyframes take the motion keyframe type and
// their default smoothness (percent) of the preferences, held to what they
// can take.
TEST(NewKeyframePrefsTest, NewKeyframesTakeTheCurveAndSmoothnessOfThePreferences) {
  const AppPrefs saved = g_appPrefs;
  // The percentage is divided by 100 and held to 0 to 1, so 250 gives 1.0 and -20 gives 0.0. Types
  // 6 and -1 are not accepted as they stand and come out as linear.
  struct Case {
    int32_t type;
    float percent;
    int32_t curve;
    double smoothness;
  } cases[] = {{kKeyframeSmooth, 50.0f, kKeyframeSmooth, 0.5},
               {kKeyframeSharp, 100.0f, kKeyframeSharp, 1.0},
               {6, 250.0f, kKeyframeLinear, 1.0},
               {-1, -20.0f, kKeyframeLinear, 0.0}};
  for (const Case& c : cases) {
    g_appPrefs.defaultVideoMotionKeyframeType = c.type;
    g_appPrefs.panCropSmoothness = c.percent;
    g_appPrefs.trackMotionSmoothness = c.percent;
    PanCropPositionKeyframe k;
    PanCropKeyframe_Init(&k, 720, 480, 0);
    EXPECT_EQ(k.header.curveType, c.curve) << c.type;
    EXPECT_DOUBLE_EQ(k.smoothness, c.smoothness) << c.percent;
    // Curve type and smoothness from the preferences must not make an untouched keyframe count as
    // edited, whichever case is set.
    EXPECT_TRUE(PanCropKeyframe_IsDefault(&k, 720, 480)) << "a fresh keyframe is the default one";
    QZTRACK track{};
    TrackMotionData set{};
    ASSERT_EQ(TrackMotion_Init(&set, &track, 1.0, FALSE, FALSE), S_OK);
    const auto* position = QzList_Item<TrackMotionKeyframe>(set.rows[kTrackMotionRowPosition], 0);
    EXPECT_EQ(position->curve, c.curve) << c.type;
    EXPECT_DOUBLE_EQ(position->smoothness, c.smoothness) << c.percent;
    TrackMotion_Free(&set);
  }
  g_appPrefs = saved;
}

TEST_F(PanCropTest, EveryVideoEventIsInitialisedFromItsMediaOrTheProjectFormat) {
  QZEVENT* event = VideoEvent();
  const PanCropData& pc = event->video.panCrop;
  ASSERT_TRUE(pc.flags & kPanCropInitialised);
  EXPECT_EQ(720, pc.sourceWidth);
  EXPECT_EQ(576, pc.sourceHeight);
  EXPECT_TRUE(pc.flags & kPanCropSizeFromMedia);
  EXPECT_TRUE(pc.flags & kPanCropStretchToFill);
  EXPECT_EQ(kPanCropKind, pc.kind);
  EXPECT_EQ(event, pc.owner);
  ASSERT_EQ(1, PanCropData_GetKeyframeCount(&pc, kRowPosition));
  EXPECT_TRUE(PanCropKeyframe_IsDefault(QzList_Item<PanCropPositionKeyframe>(pc.positionKeyframes, 0), 720, 576));
  EXPECT_EQ(1, PanCropData_GetKeyframeCount(&pc, kRowMask));
  // The default keyframes alone are not worth storing; a record needs saving once something in it
  // departs from them.
  EXPECT_EQ(0, PanCropData_NeedsSaving(&pc));
  EXPECT_EQ(0, PanCropData_Init(&event->video.panCrop, event, FALSE));  // a second time changes nothing

  // Without takes the project's format gives the size.
  QZEVENT* bare = nullptr;
  ASSERT_EQ(S_OK, Track_AddEvent(&bare, project, videoTrack, 20 * kSecond, kSecond));
  ASSERT_EQ(S_OK, PanCropData_Init(&bare->video.panCrop, bare, FALSE));
  EXPECT_GT(bare->video.panCrop.sourceWidth, 0);
  EXPECT_TRUE(bare->video.panCrop.flags & kPanCropSizeFromMedia);

  // The owner decides the outcome: an event of type 2 is refused, while no event at all is
  // accepted and gets the placeholder frame, 320 wide and without the from-media flag.
  QZEVENT audio{};
  audio.tag = QZEVENT_TAG;
  audio.type = 2;
  PanCropData other{};
  EXPECT_EQ(E_INVALIDARG, PanCropData_Init(&other, &audio, FALSE));
  PanCropData detached{};
  ASSERT_EQ(S_OK, PanCropData_Init(&detached, nullptr, FALSE));
  EXPECT_EQ(320, detached.sourceWidth);
  EXPECT_FALSE(detached.flags & kPanCropSizeFromMedia);
  // No event owns this record, so nothing else would release its keyframe lists.
  EventPanCrop_FreeData(&detached);
}

// Keyframes at 0, 2, 4, 6 and 8 s; each edit's expected keyframe times.
TEST_F(PanCropTest, EventEditsKeepTheKeyframesInStep) {
  struct Case {
    const char* name;
    std::function<QZEVENT*(QZPROJECT*, QZTRACK*, QZEVENT*)> edit;  // returns the event to look at
    std::vector<int64_t> times;
  } cases[] = {
      {"trim start between keyframes", [](QZPROJECT* project, QZTRACK* spare, QZEVENT* e) {
         // The event now begins at 3 s, so 4, 6 and 8 s become 1, 3 and 5 s. Those at 0 and 2 s
         // fall before the start and give way to one new keyframe at 0.
         EXPECT_EQ(S_OK, Event_TrimStartTo(project, e, 3 * kSecond));
         return e;
       }, {0, 1 * kSecond, 3 * kSecond, 5 * kSecond}},
      {"trim end between keyframes", [](QZPROJECT* project, QZTRACK* spare, QZEVENT* e) {
         // The keyframes at 6 and 8 s lie past the new end and go; one is put at 5 s so the
         // animation still ends on the value it had there.
         EXPECT_EQ(S_OK, Event_TrimEndTo(project, e, 5 * kSecond));
         return e;
       }, {0, 2 * kSecond, 4 * kSecond, 5 * kSecond}},
      {"split: the first half", [](QZPROJECT* project, QZTRACK* spare, QZEVENT* e) {
         QZEVENT* right = nullptr;
         EXPECT_EQ(S_OK, Event_SplitAt(project, e, 5 * kSecond, 0, FALSE, &right, 0, 0));
         return e;
       }, {0, 2 * kSecond, 4 * kSecond, 5 * kSecond}},
      {"split: the second half", [](QZPROJECT* project, QZTRACK* spare, QZEVENT* e) {
         // The second half counts from the cut: 6 and 8 s become 1 and 3 s, and a new keyframe at
         // 0 holds the value at the cut.
         QZEVENT* right = nullptr;
         EXPECT_EQ(S_OK, Event_SplitAt(project, e, 5 * kSecond, 0, FALSE, &right, 0, 0));
         return right;
       }, {0, 1 * kSecond, 3 * kSecond}},
      {"copy to another track", [](QZPROJECT* project, QZTRACK* spare, QZEVENT* e) {
         QZEVENT* copy = nullptr;
         EXPECT_EQ(S_OK, Event_CopyToTrack(project, spare, e, &copy));
         return copy;
       }, {0, 2 * kSecond, 4 * kSecond, 6 * kSecond, 8 * kSecond}},
      {"re-time to double speed", [](QZPROJECT*, QZTRACK*, QZEVENT* e) {
         // At twice the speed the same picture comes up in half the time, so each keyframe time is
         // halved.
         EXPECT_EQ(S_OK, Event_SetPlaybackRate(e, 2.0, FALSE));
         return e;
       }, {0, 1 * kSecond, 2 * kSecond, 3 * kSecond, 4 * kSecond}},
      {"source size change", [](QZPROJECT*, QZTRACK*, QZEVENT* e) {
         // Only geometry follows the frame size, so the times stay; the geometry itself is checked
         // after the edit.
         EXPECT_EQ(S_OK, PanCrop_RescaleToFrameSize(&e->video.panCrop, 1440, 1152, 0));
         return e;
       }, {0, 2 * kSecond, 4 * kSecond, 6 * kSecond, 8 * kSecond}},
  };
  for (const Case& c : cases) {
    QZEVENT* event = VideoEvent(0, 10 * kSecond);
    PanCropData* pc = &event->video.panCrop;
    // The keyframe at 0 replaces the default one, which leaves five and not six. Widths run 360,
    // 400, 440, 480, 520, so that each keyframe can be told from its neighbours.
    for (int i = 0; i < 5; ++i) Store(pc, Key(2 * i * kSecond, 360 + 40 * i, 288, 300 + 20 * i, 288));
    // The animation at 3 s before the edit, event-relative.
    PanCropPositionKeyframe before;
    // Sampled before the edit because the edit changes the keyframes it is computed from. 3 s lies
    // between the keyframes of width 400 and 440, and the sample avoids assuming how the curve
    // blends them.
    PanCropData_EvaluateAt(pc, 3 * kSecond, nullptr, nullptr, &before);
    // The spare track is there for the copy case; the other edits ignore it.
    QZEVENT* result = c.edit(project, AddTrack(3), event);
    ASSERT_NE(result, nullptr) << c.name;
    EXPECT_EQ(c.times, Times(&result->video.panCrop, kRowPosition)) << c.name;
    // The names are C strings, so a plain == would compare pointers; the text must also match the
    // table's entry, or this check is silently skipped.
    if (std::string(c.name) == "trim start between keyframes") {
      // The new first keyframe carries what the animation showed there.
      const auto* first = QzList_Item<PanCropPositionKeyframe>(result->video.panCrop.positionKeyframes, 0);
      EXPECT_DOUBLE_EQ(first->width, before.width) << c.name;
    }
    if (std::string(c.name) == "source size change") {
      // Keyframe 1 was stored with width 400 and centre y 288. Going from 720 x 576 to 1440 x 1152
      // doubles both, to 800 and 576.
      const auto* k = QzList_Item<PanCropPositionKeyframe>(result->video.panCrop.positionKeyframes, 1);
      EXPECT_DOUBLE_EQ(k->width, 800);
      EXPECT_DOUBLE_EQ(k->centreY, 576);
    }
  }
}

// Keyframes moved by an edit outside the pan/crop window (trims, splits,
// slips, re-timing) repaint the event's keyframe marks and the preview.
TEST_F(PanCropTest, MovedKeyframesRepaintTheTimelineAndThePreview) {
  constexpr uint32_t kRepaint = QZCHANGE_EVENT_PLAYBACK;
  const struct {
    const char* name;
    std::function<HRESULT(PanCropData*)> move;
    bool repaints;
  } cases[] = {
      {"shifted", [](PanCropData* pc) { return PanCropData_ShiftKeyframes(pc, kSecond, 0, INT64_MAX); }, true},
      {"scaled", [](PanCropData* pc) { return PanCropData_ScaleTimes(pc, 0.5); }, true},
      {"scaled by one: nothing moves", [](PanCropData* pc) { return PanCropData_ScaleTimes(pc, 1.0); }, false},
  };
  for (const auto& c : cases) {
    PanCropData* pc = &VideoEvent(0, 10 * kSecond)->video.panCrop;
    Store(pc, Key(2 * kSecond, 360, 288, 300, 288));
    // Creating the event and storing a keyframe may ask for repaints too, so the word is cleared
    // last, just before the move under test.
    InterlockedAnd(&RefreshFlags[REFRESH_WORD_PROJECT], 0);
    EXPECT_EQ(c.move(pc), S_OK) << c.name;
    // Compared with the whole mask because it may hold several bits, and a repaint counts only
    // when all of them are set.
    EXPECT_EQ((static_cast<uint32_t>(RefreshFlags[REFRESH_WORD_PROJECT]) & kRepaint) == kRepaint, c.repaints) << c.name;
  }
}

TEST_F(PanCropTest, SortingSpacesEqualTimes) {
  QZEVENT* event = VideoEvent();
  PanCropData* pc = &event->video.panCrop;
  tQZLIST* list = pc->positionKeyframes;
  PanCropPositionKeyframe k = Key(50, 1, 1, 0, 0);
  // Inserted straight into the list, since storing by time would replace a keyframe at the same
  // time instead of making duplicates.
  QzList_InsertList(list, -1, &k, 1);
  k.header.flags = kPanCropKeySelected;
  QzList_InsertList(list, -1, &k, 1);
  k.header.flags = 0;
  QzList_InsertList(list, -1, &k, 1);
  PanCropData_SortKeyframes(pc, kRowPosition, TRUE);
  EXPECT_EQ((std::vector<int64_t>{0, 50, 51, 52}), Times(pc, kRowPosition));
  // Index 0 is the default keyframe at 0. Of the three at 50 the selected one, inserted second,
  // comes first and keeps its time, while the other two are pushed to 51 and 52.
  EXPECT_TRUE(QzList_Item<PanCropKeyframeHeader>(list, 1)->flags & kPanCropKeySelected);
  // The keyframe at 0 lands on an occupied time, so four keyframes become three.
  EXPECT_EQ(1, PanCropData_MoveKeyframe(pc, kRowPosition, 0, 51));  // replaces the one there
  EXPECT_EQ(3, PanCropData_GetKeyframeCount(pc, kRowPosition));
  PanCropKeyframeHeader h;
  // An index past the end and a record that has no lists at all are told apart by their error
  // codes.
  EXPECT_EQ(E_INVALIDARG, PanCropData_GetKeyframeHeader(&h, pc, kRowPosition, 7));
  PanCropData none{};
  EXPECT_EQ(QZ_E_PANCROP_NOLIST, PanCropData_GetKeyframeHeader(&h, &none, kRowPosition, 0));
}

TEST_F(PanCropTest, CopiesOwnTheirMasksAndFollowTheNewOwner) {
  QZEVENT* event = VideoEvent();
  PanCropData* pc = &event->video.panCrop;
  PanCropMaskKeyframe mk;
  PanCropMaskKeyframe_InitEmpty(&mk, kSecond);
  mk.mask = new Mask;
  Path* p = PanCropData_AddPath(pc, mk.mask);
  // Three anchors, at (0, 0), (10, 5) and (20, 0), give the copy something to be counted by.
  for (int i = 0; i < 3; ++i) PanCropData_AddAnchor({10.0 * i, 5.0 * (i % 2)}, p, pc, FALSE);
  ASSERT_EQ(S_OK, PanCropData_StoreKeyframe(pc, kRowMask, kSecond, &mk, nullptr));
  EXPECT_EQ(1, pc->nextPathId);
  PanCropData copy{};
  ASSERT_EQ(S_OK, PanCropData_Copy(&copy, pc, nullptr));
  // Index 1, because the record already starts with one mask keyframe of its own.
  const Mask* a = QzList_Item<PanCropMaskKeyframe>(pc->maskKeyframes, 1)->mask;
  const Mask* b = QzList_Item<PanCropMaskKeyframe>(copy.maskKeyframes, 1)->mask;
  ASSERT_TRUE(a && b);
  // The masks must be separate objects: with a shared pointer, freeing the copy would take the
  // original's mask with it.
  EXPECT_NE(a, b);
  EXPECT_EQ(3, b->PathAt(0)->AnchorCount());
  EXPECT_EQ(nullptr, copy.owner);
  EventPanCrop_FreeData(&copy);
  // Freeing also clears the flags, so the record no longer passes for an initialised one.
  EXPECT_EQ(0u, copy.flags);

  // A detached placeholder copy takes the new owner's real frame.
  PanCropData placeholder{};
  ASSERT_EQ(S_OK, PanCropData_Init(&placeholder, nullptr, FALSE));
  QZEVENT* target = VideoEvent(20 * kSecond);
  // The placeholder's 320-wide frame must not travel with the copy; the target ends up with its
  // own media's 720 x 576 and a default keyframe to match.
  ASSERT_EQ(S_OK, PanCropData_Copy(&target->video.panCrop, &placeholder, target));
  EXPECT_EQ(720, target->video.panCrop.sourceWidth);
  EXPECT_TRUE(PanCropKeyframe_IsDefault(QzList_Item<PanCropPositionKeyframe>(target->video.panCrop.positionKeyframes, 0),
                                        720, 576));
  EventPanCrop_FreeData(&placeholder);
}

// A record on the placeholder frame (its media had no frame to give) that
// gets the media's frame: its whole frame becomes the media's whole frame,
// a part chosen on the placeholder stays the same part of the picture (the
// render fitted the placeholder to it), and later sizes move the geometry.
TEST_F(PanCropTest, APlaceholderFrameGivesWayToTheMediasFrame) {
  struct Case {
    const char* name;
    std::vector<PanCropPositionKeyframe> keys;  // on the 320 x 240 placeholder, none: the default
    // Widths and x grow by 720 / 320 = 2.25, heights and y by 480 / 240 = 2. The lone part's 160 x
    // 120 at (80, 60) thus becomes 360 x 240 at (180, 120).
    std::vector<PanCropPositionKeyframe> want;  // on the 720 x 480 frame
  } cases[] = {
      {"the default whole frame", {}, {Key(0, 720, 480, 360, 240)}},
      {"a lone part", {Key(0, 160, 120, 80, 60)}, {Key(0, 360, 240, 180, 120)}},
      {"two keyframes", {Key(0, 320, 240, 160, 120), Key(kSecond, 160, 120, 240, 180)},
       {Key(0, 720, 480, 360, 240), Key(kSecond, 360, 240, 540, 360)}},
  };
  for (const Case& c : cases) {
    PanCropData data{};
    ASSERT_EQ(S_OK, PanCropData_Init(&data, nullptr, FALSE));
    ASSERT_FALSE(data.flags & kPanCropSizeFromMedia) << c.name;
    for (const PanCropPositionKeyframe& k : c.keys) {
      PanCropPositionKeyframe stored = k;
      // Borrowing the smoothness of the record's own first keyframe leaves geometry and time as
      // the differences from the default. The second round reads back the value the first one
      // stored.
      stored.smoothness = QzList_Item<PanCropPositionKeyframe>(data.positionKeyframes, 0)->smoothness;
      Store(&data, stored);
    }
    ASSERT_EQ(S_OK, PanCrop_RescaleToFrameSize(&data, 720, 480, 10.0 / 11.0)) << c.name;
    EXPECT_EQ(720, data.sourceWidth) << c.name;
    EXPECT_DOUBLE_EQ(10.0 / 11.0, data.sourcePixelAspect) << c.name;
    EXPECT_TRUE(data.flags & kPanCropSizeFromMedia) << c.name;
    ASSERT_EQ(static_cast<int>(c.want.size()), PanCropData_GetKeyframeCount(&data, kRowPosition)) << c.name;
    for (size_t i = 0; i < c.want.size(); ++i) {
      const auto* k = QzList_Item<PanCropPositionKeyframe>(data.positionKeyframes, static_cast<int>(i));
      EXPECT_DOUBLE_EQ(c.want[i].width, k->width) << c.name << ", keyframe " << i;
      EXPECT_DOUBLE_EQ(c.want[i].height, k->height) << c.name << ", keyframe " << i;
      EXPECT_DOUBLE_EQ(c.want[i].centreX, k->centreX) << c.name << ", keyframe " << i;
      EXPECT_DOUBLE_EQ(c.want[i].centreY, k->centreY) << c.name << ", keyframe " << i;
    }
    // Taking the media's frame is not an edit in itself, so a record still on its default keyframe
    // stays unsaved, while chosen parts must be kept.
    EXPECT_EQ(c.keys.empty(), !PanCropData_NeedsSaving(&data)) << c.name << ": only the default is left unsaved";
    // The media's frame changes again: the geometry follows it.
    ASSERT_EQ(S_OK, PanCrop_RescaleToFrameSize(&data, 1440, 960, 0)) << c.name;
    // 1440 / 720 doubles the width once more: the lone part goes from 360 to 720.
    EXPECT_DOUBLE_EQ(2 * c.want[0].width, QzList_Item<PanCropPositionKeyframe>(data.positionKeyframes, 0)->width)
        << c.name;
    EventPanCrop_FreeData(&data);
  }
}

// A file relinked in place of a missing one: an event whose pan/crop was
// begun on the placeholder frame (the file had no frame to give) takes the
// new file's frame; one begun on a file's frame keeps its framing.
TEST_F(PanCropTest, ARelinkedFileGivesItsFrameToAPanCropBegunOnThePlaceholder) {
  struct Case {
    const char* name;
    bool missingHadFrame;
    int width, height;  // the pan/crop's frame after the relink
  } cases[] = {{"begun on the placeholder", false, 720, 576}, {"begun on the file's frame", true, 1440, 1152}};
  int n = 0;
  for (const Case& c : cases) {
    // Both paths use the same number and the second one advances it, so each case has its own pair
    // of files.
    const std::wstring missingPath = L"C:\\media\\missing" + std::to_wstring(n) + L".avi";
    const std::wstring foundPath = L"C:\\media\\found" + std::to_wstring(n++) + L".avi";
    QZMEDIA* missing = Media(missingPath.c_str(), 3, 60 * kSecond);
    MediaStream* old = missing->GetStreamOfType(3, 0);
    ASSERT_NE(old, nullptr) << c.name;
    // Set before the event is added, because the pan/crop takes its frame from the stream when it
    // is initialised.
    if (c.missingHadFrame) old->width = 1440, old->height = 1152;
    else old->hasVideoFormat = 0;
    if (!videoTrack) videoTrack = AddTrack(3);
    // n is already 1 or 2 here, so the events cover 30 to 40 s and 60 to 70 s and do not overlap
    // on the shared track.
    QZEVENT* event = AddEvent(videoTrack, 30 * kSecond * n, 10 * kSecond, missing);
    PanCropData* pc = &event->video.panCrop;
    // Adding the event may already have initialised the record, in which case it is left alone.
    if (!(pc->flags & kPanCropInitialised)) ASSERT_EQ(S_OK, PanCropData_Init(pc, event, FALSE)) << c.name;
    // Confirms the starting point, as the result after the relink means nothing unless the record
    // really began on the intended frame.
    ASSERT_EQ(c.missingHadFrame ? 1440 : 320, pc->sourceWidth) << c.name;
    QZMEDIA* found = Media(foundPath.c_str(), 3, 60 * kSecond);
    ASSERT_EQ(S_OK, Project_ReplaceMediaInTakes(project, missing, found)) << c.name;
    EXPECT_EQ(c.width, pc->sourceWidth) << c.name;
    EXPECT_EQ(c.height, pc->sourceHeight) << c.name;
    EXPECT_TRUE(pc->flags & kPanCropSizeFromMedia) << c.name;
    // Either way the crop still shows the full picture, measured against whichever frame the
    // record ended up with.
    EXPECT_TRUE(PanCropKeyframe_IsDefault(QzList_Item<PanCropPositionKeyframe>(pc->positionKeyframes, 0), c.width,
                                          c.height))
        << c.name << ": the whole frame";
  }
}

}  // namespace
