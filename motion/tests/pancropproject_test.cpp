// Projects whose video events hold pan/crop keyframes (positions with
// rotation and curves, feathered masks): saved, opened and saved again they
// give the same file byte for byte and every event its own pan/crop back;
// an edit of an event's pan/crop, or a trim that drops keyframes, undone
// restores the project's stored form byte for byte and redone gives the
// edited one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/tests/streambytes.h"
#include "model/edit/eventedges.h"
#include "model/edit/mediaops.h"
#include "model/services/motiondata.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroppersist.h"
#include "model/core/motiondata.h"
#include "motion/tests/motionprojectfile.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"

namespace {

using projectfixture::kSecond;

// Writes every part of the event's pan/crop into a recorded stream, so two events are compared by
// stored form and not by memory. The owner pointer, the flags and the source size are compared
// separately by the save test.
std::vector<uint8_t> PanCropBytes(const QZEVENT* event) {
  return projectfixture::Record(
      [&](IStream* s) { return PanCropStore_Persist(&event->video.panCrop, s, kPanCropPartsAll); });
}

// A file that cannot be opened gives an empty vector, the same as an empty file. Both uses come
// after an asserted save to the same path.
std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

PanCropPositionKeyframe Key(const PanCropData* data, int64_t time, double w, double h, double cx, double cy,
                            double rotation, int curve) {
  PanCropPositionKeyframe k;
  // Init comes first, so that fields not set below keep the values it gives for this source size.
  PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, time);
  // The pivot is put on the centre, so the rotation turns the crop about its own middle.
  k.width = w, k.height = h, k.centreX = k.pivotX = cx, k.centreY = k.pivotY = cy;
  k.rotation = rotation, k.header.curveType = curve, k.smoothness = 0.5;
  return k;
}

// Two position keyframes (rotated, with curves) on the event's pan/crop.
void GivePositions(QZEVENT* event) {
  PanCropData* data = &event->video.panCrop;
  // The guard lets the helpers be combined on one event: events[2] gets positions and then a mask
  // on the same data. A failed ASSERT returns from this helper only, not from the test that called
  // it.
  if (!(data->flags & kPanCropInitialised)) ASSERT_EQ(PanCropData_Init(data, event, FALSE), S_OK);
  // Keyframe times count from the event's start, not the project's: on a 4 second event the keys
  // fall at 0 and 2 seconds, wherever the event lies on its track.
  for (const PanCropPositionKeyframe& k : {Key(data, 0, 360, 288, 180, 144, 0.0, 1),
                                           Key(data, event->length / 2, 200, 160, 400, 300, 0.3, 3)})
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, k.header.time, &k, nullptr), S_OK);
}

// A feathered four-anchor mask keyframe at the time on the event's pan/crop.
void GiveMask(QZEVENT* event, int64_t time, double shift) {
  PanCropData* data = &event->video.panCrop;
  if (!(data->flags & kPanCropInitialised)) ASSERT_EQ(PanCropData_Init(data, event, FALSE), S_OK);
  PanCropMaskKeyframe mk;
  PanCropMaskKeyframe_InitEmpty(&mk, time);
  mk.mask = new Mask;
  Path* path = PanCropData_AddPath(data, mk.mask);
  // With shift 0 the anchors are (100, 80), (300, 80), (100, 230) and (300, 230), row by row and
  // not around the outline. The shift moves them along x only, which tells one mask keyframe from
  // another.
  for (int i = 0; i < 4; ++i)
    PanCropData_AddAnchor({100.0 + shift + 200 * (i % 2), 80.0 + 150 * (i / 2)}, path, data, FALSE);
  path->InitTangents(0);
  path->Close();
  path->featherType = kFeatherBoth;
  path->feather = 0.04;
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowMask, time, &mk, nullptr), S_OK);
  // Storing the keyframe is not relied on to enable the mask row; the flag is set here, and it is
  // among the flags compared after loading.
  data->flags |= kPanCropMaskRowEnabled;
}

class PanCropProjectFileTest : public MotionProjectFileTest {
 protected:
  // The base fixture calls this hook to switch the service; off means no motion data service at
  // all.
  void InstallMotion(bool on) override { ModelServices_SetMotionData(on ? PanCrop_MotionDataService() : nullptr); }
  const wchar_t* FilePrefix() const override { return L"tavro-pancrop-"; }
};

TEST_F(PanCropProjectFileTest, KeyframedEventsSaveOpenAndSaveAgainByteIdentical) {
  projectfixture::Decorate(project, 2, 4);
  // The track and event lists hold pointers, so the item address that QzList_Item returns is
  // dereferenced once more.
  QZTRACK* video = *QzList_Item<QZTRACK*>(project->tracks, 1);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  QZEVENT* events[4];
  for (int i = 0; i < 4; ++i) events[i] = *QzList_Item<QZEVENT*>(video->events, i);
  // ASSERT_NO_FATAL_FAILURE carries a failure inside the helper over to the test, which would
  // otherwise go on with a half-made pan/crop. The four events cover positions only, two masks
  // only, both together, and an untouched default.
  ASSERT_NO_FATAL_FAILURE(GivePositions(events[0]));
  ASSERT_NO_FATAL_FAILURE(GiveMask(events[1], 0, 0));
  ASSERT_NO_FATAL_FAILURE(GiveMask(events[1], events[1]->length / 2, 40));
  ASSERT_NO_FATAL_FAILURE(GivePositions(events[2]));
  ASSERT_NO_FATAL_FAILURE(GiveMask(events[2], 0, 10));
  // events[3] keeps the pan/crop its media gave it.

  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  // Read now, because the second save goes to the same path and replaces this file.
  const std::vector<uint8_t> first = FileBytes(path);
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE)));
  ASSERT_NE(loaded, nullptr);
  QZTRACK* loadedVideo = *QzList_Item<QZTRACK*>(loaded->tracks, 1);
  // The default pan/crop of events[3] is left out of the file; read back it
  // starts again from its media, which (offline, the file keeps no format
  // of its streams) gives the placeholder size: still a default one.
  const QZEVENT* defaultBack = *QzList_Item<QZEVENT*>(loadedVideo->events, 3);
  EXPECT_FALSE(PanCropData_NeedsSaving(&events[3]->video.panCrop));
  EXPECT_FALSE(PanCropData_NeedsSaving(&defaultBack->video.panCrop));
  EXPECT_TRUE(defaultBack->video.panCrop.flags & kPanCropInitialised);
  EXPECT_EQ(defaultBack->video.panCrop.owner, defaultBack);
  // Stops before events[3], whose default pan/crop is not stored and may come back with another
  // source size.
  for (int i = 0; i < 3; ++i) {
    const QZEVENT* back = *QzList_Item<QZEVENT*>(loadedVideo->events, i);
    EXPECT_EQ(projectfixture::Difference(PanCropBytes(events[i]), PanCropBytes(back)), "") << "event " << i;
    // The owner must be the loaded event itself; a pointer to any other event would not show in
    // the byte comparison above.
    EXPECT_EQ(back->video.panCrop.owner, back) << "event " << i;
    EXPECT_EQ(back->video.panCrop.sourceWidth, events[i]->video.panCrop.sourceWidth) << "event " << i;
    EXPECT_EQ(back->video.panCrop.sourceHeight, events[i]->video.panCrop.sourceHeight) << "event " << i;
    EXPECT_EQ(back->video.panCrop.flags, events[i]->video.panCrop.flags) << "event " << i;
    EXPECT_EQ(PanCropData_GetKeyframeCount(&back->video.panCrop, kRowPosition),
              PanCropData_GetKeyframeCount(&events[i]->video.panCrop, kRowPosition));
    EXPECT_EQ(PanCropData_GetKeyframeCount(&back->video.panCrop, kRowMask),
              PanCropData_GetKeyframeCount(&events[i]->video.panCrop, kRowMask));
  }
  // Saves the loaded project, not the original, so anything lost or altered on reading shows up as
  // a difference from the first file.
  ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(projectfixture::Difference(first, FileBytes(path)), "");
}

// Gives the tests a project with one video track and one event from 1 to 5 seconds, showing a 720
// by 576 stream at 25 fps.
class PanCropUndoTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    // Installed before the take is added, so the event is built with the pan/crop service in
    // place.
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\pancrop undo.avi", &media), S_OK);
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
  }
  void TearDown() override {
    // The base fixture goes first, while the service is still installed; only then is the global
    // setting cleared for later tests.
    UndoTest::TearDown();
    ModelServices_SetMotionData(nullptr);
  }
  // Looks the event up in the track on every call, so the tests do not depend on the pointer kept
  // by SetUp outliving an undo or redo.
  QZEVENT* Event() { return *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0); }
  QZEVENT* event = nullptr;
};

// The cases run in order on one event, each starting from the redone state of the one before. The
// trim cuts 4 seconds to 1, dropping the position and mask keys at 2 seconds; the last case then
// moves the position key left at 0 to 0.25 seconds, still inside the shortened event.
TEST_F(PanCropUndoTest, PanCropEditsAndTrimsUndoAndRedoByteForByte) {
  const struct {
    const char* name;
    void (*edit)(QZPROJECT* project, QZEVENT* event);
  } cases[] = {
      {"position keyframes", [](QZPROJECT*, QZEVENT* e) { GivePositions(e); }},
      {"mask keyframes", [](QZPROJECT*, QZEVENT* e) {
         GiveMask(e, 0, 0);
         GiveMask(e, 2 * kSecond, 30);
       }},
      {"a trim dropping the later keyframes",
       [](QZPROJECT* p, QZEVENT* e) { Event_TrimEndTo(p, e, e->start + e->length / 4); }},
      {"a keyframe moved", [](QZPROJECT*, QZEVENT* e) {
         PanCropData_MoveKeyframe(&e->video.panCrop, kRowPosition, 0, kSecond / 4);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Stored();
    ASSERT_EQ(UndoBegin(project, 1111, L"pan/crop"), S_OK);
    // Has to come before the edit, since undo goes back to the state recorded here.
    UndoRecordEvent(project, Event(), kUndoKindEvent, 0);
    c.edit(project, Event());
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    const std::string after = Stored();
    // Without this check an edit that did nothing would pass the undo and redo comparisons below.
    ASSERT_NE(after, before) << "the edit changed the stored form";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), before) << "undo";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_EQ(Stored(), after) << "redo";
    EXPECT_EQ(Event()->video.panCrop.owner, Event());
  }
}

}  // namespace

namespace {

// The window's records: only the parts of the pan/crop an operation touches,
// recorded once in a step however often the operation asks.
TEST_F(PanCropUndoTest, PanCropPartRecordsUndoAndRedoByteForByte) {
  // Done outside any undo step, so the helpers find the data initialised and do not call Init
  // within a step that records only some parts.
  ASSERT_EQ(PanCropData_Init(&Event()->video.panCrop, Event(), FALSE), S_OK);
  const struct {
    const char* name;
    // A bit set of the parts to record; -1 sets every bit. It has to cover all that the edit
    // changes, or undo would leave the rest edited and the stored form would differ from before.
    int parts;
    void (*edit)(QZEVENT* event);
  } cases[] = {
      {"mask keyframes", kPanCropPartMask | kPanCropPartRowSettings, [](QZEVENT* e) {
         GiveMask(e, 0, 0);
         GiveMask(e, 2 * kSecond, 30);
       }},
      {"position keyframes", kPanCropPartPosition | kPanCropPartRowSettings, [](QZEVENT* e) { GivePositions(e); }},
      {"a keyframe moved", kPanCropPartPosition, [](QZEVENT* e) {
         // Needs the key at 0 that the preceding case stored.
         PanCropData_MoveKeyframe(&e->video.panCrop, kRowPosition, 0, kSecond / 4);
       }},
      {"the workspace state", 1, [](QZEVENT* e) { e->video.panCrop.zoom *= 2; }},
      {"everything", -1, [](QZEVENT* e) { GiveMask(e, kSecond, 60); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Stored();
    ASSERT_EQ(UndoBegin(project, 1179, L"pan/crop"), S_OK);
    // Recorded again within the step, the first record stands.
    for (int i = 0; i < 3; ++i) UndoRecordEventPanCrop(project, Event(), kUndoKindEventPanCrop, c.parts, 0);
    c.edit(Event());
    // Asks once more after the edit. If this replaced the first record, undo would bring back the
    // edited state and the comparison with before would fail.
    UndoRecordEventPanCrop(project, Event(), kUndoKindEventPanCrop, c.parts, 0);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    const std::string after = Stored();
    ASSERT_NE(after, before) << "the edit changed the stored form";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), before) << "undo";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_EQ(Stored(), after) << "redo";
    EXPECT_EQ(Event()->video.panCrop.owner, Event());
  }
}

// A pan/crop begun while its media were offline is laid out on the stand-in
// frame (320 by 240). When the file opens again its keyframes are carried
// over to the real frame: the whole stand-in frame becomes the whole real
// one, an edited keyframe keeps its place in the picture. One begun on the
// real frame stays as it was.
TEST_F(PanCropUndoTest, APanCropBegunOnTheOfflineFrameFollowsTheFileWhenItOpensAgain) {
  struct Case {
    const char* name;
    bool beganOffline;
    double width, height, centreX, centreY;  // the first keyframe as made
    // The same keyframe after the refresh. From 320 by 240 to 720 by 480, x values grow by 2.25
    // and y values by 2, so a 160 by 120 crop centred at (80, 60) becomes 360 by 240 at (180,
    // 120).
    double wantWidth, wantHeight, wantCentreX, wantCentreY;
  };
  const Case cases[] = {
      {"untouched, offline", true, 320, 240, 160, 120, 720, 480, 360, 240},
      {"edited, offline", true, 160, 120, 80, 60, 360, 240, 180, 120},
      {"edited, online", false, 360, 240, 180, 120, 360, 240, 180, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZMEDIA* media = nullptr;
    // Each case has its own path and so its own media record; a shared path would find the record
    // already changed by an earlier case. Widening char by char is enough for these plain ASCII
    // names.
    const std::wstring path = L"C:\\media\\reopened " + std::wstring(c.name, c.name + strlen(c.name)) + L".dv";
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    MediaStream* s = media->AddStream(3, 60 * kSecond);
    // The real size is filled in even for the offline cases; the cleared format flag and the
    // offline flag are what keep it from being used. The pixel aspect of 0.9 does not enter the
    // expected numbers.
    s->width = 720, s->height = 480, s->pixelAspect = 0.9;
    s->SetFrameRate(29.97);
    s->hasVideoFormat = c.beganOffline ? 0 : 1;
    if (c.beganOffline) media->flags |= QZMEDIA_F_OFFLINE;
    QZEVENT* made = nullptr;
    // Starts at 10 seconds, clear of the fixture's event, which ends at 5.
    ASSERT_EQ(Track_AddEvent(&made, project, TrackAt(0), 10 * kSecond, 4 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 4 * kSecond;
    ASSERT_EQ(Event_AddTake(project, made, media, &pattern, TRUE, TRUE), S_OK);
    PanCropData* data = &made->video.panCrop;
    if (!(data->flags & kPanCropInitialised)) ASSERT_EQ(PanCropData_Init(data, made, FALSE), S_OK);
    PanCropPositionKeyframe k = Key(data, 0, c.width, c.height, c.centreX, c.centreY, 0.0, 1);
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, 0, &k, nullptr), S_OK);
    // The file opens (again): its frame is known, the record is marked changed.
    s->hasVideoFormat = 1;
    media->flags = (media->flags & ~QZMEDIA_F_OFFLINE) | QZMEDIA_F_CHANGED;
    Project_RefreshEventsOfChangedMedia(project);
    EXPECT_EQ(data->sourceWidth, 720);
    EXPECT_EQ(data->sourceHeight, 480);
    // One keyframe means the one stored at time 0 does not stand beside another, so item 0 below
    // is the one made here.
    ASSERT_EQ(PanCropData_GetKeyframeCount(data, kRowPosition), 1);
    // Keyframes lie in their list by value, so the item address is the keyframe itself.
    const auto* key = QzList_Item<PanCropPositionKeyframe>(PanCropData_GetRow(data, kRowPosition), 0);
    EXPECT_DOUBLE_EQ(key->width, c.wantWidth);
    EXPECT_DOUBLE_EQ(key->height, c.wantHeight);
    EXPECT_DOUBLE_EQ(key->centreX, c.wantCentreX);
    EXPECT_DOUBLE_EQ(key->centreY, c.wantCentreY);
    // Refreshed again, nothing moves.
    Project_RefreshEventsOfChangedMedia(project);
    // Scaling a second time would turn the edited offline width of 360 into 810.
    EXPECT_DOUBLE_EQ(key->width, c.wantWidth);
  }
}

}  // namespace
