// Placement of clipboard items on a real strip's project: the automatic edge
// fades of placed events, the order the items are placed in and the groups it
// gives, the quiet end when a track cannot be added, room made under new
// events, and the audio and video attributes an item gives an event. Every
// edit is one undo step and undo gives back the project's stored form.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <algorithm>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/motiondata.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventsettings.h"
#include "model/edit/ripple.h"
#include "model/services/fxwindows.h"
#include "model/services/mediadatabase.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/motiondata.h"
#include "model/tests/recordfakes.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/services/trackmotion.h"
#include "persistence/undocommands.h"
#include "timeline/edit/clipboard/clipplacement.h"
#include "timeline/edit/clipboard/clipvideoattributes.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/edit/tests/rangeeditfixture.h"
#include "timeline/edit/tests/videochaincopies.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/tests/clipitems.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

// Gives the event's pan/crop (initialised from its media, a keyframe at 0)
// a second keyframe at half a second showing a 320 x 240 part of the picture.
void GivePanCrop(QZEVENT* event) {
  PanCropData* data = &event->video.panCrop;
  ASSERT_EQ(PanCropData_Init(data, event, FALSE), S_OK);
  PanCropPositionKeyframe k;
  PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, kSecond / 2);
  k.width = 320, k.height = 240, k.centreX = k.pivotX = 160, k.centreY = k.pivotY = 120;
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, k.header.time, &k, nullptr), S_OK);
}

// The width of the event's last pan/crop keyframe, 0 with none.
double LastPanCropWidth(const QZEVENT* event) {
  const tQZLIST* list = PanCropData_GetRow(&event->video.panCrop, kRowPosition);
  return list && list->count ? QzList_Item<PanCropPositionKeyframe>(list, list->count - 1)->width : 0.0;
}

using clip_test::Head;

constexpr int64_t kMediaLength = 10 * kSecond;
constexpr int64_t kAudioQuickFade = 100000;
constexpr int64_t kVideoQuickFade = 1500000;
constexpr uint32_t kEdgesEdited = QZFADE_F_START_EDITED | QZFADE_F_END_EDITED;

class ClipPlacementTest : public RangeEditTest {
 protected:
  void SetUp() override {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    RangeEditTest::SetUp();
    ASSERT_EQ(EventClipboard_CreateList(&clip_), S_OK);
    sound_ = GlobalMedia(L"C:\\placement\\ten seconds.wav", QZTRACK_AUDIO);
    picture_ = GlobalMedia(L"C:\\placement\\ten seconds.avi", QZTRACK_VIDEO);
  }
  void TearDown() override {
    ClipPlacement_InstallTracks(nullptr);
    EventClipboard_DestroyList(clip_);
    RangeEditTest::TearDown();
    for (QZMEDIA* media : {sound_, picture_}) MediaList_GetGlobal()->ReleaseEntry(media);
    ModelServices_SetMotionData(nullptr);
  }

  // A ten-second medium with one stream of the type, listed program-wide.
  static QZMEDIA* GlobalMedia(const wchar_t* path, int type) {
    QZMEDIA* media = Media_Create(path);
    EXPECT_EQ(MediaList_GetGlobal()->AddRef(media, 1), S_OK);
    MediaStream* stream = media->AddStream(type, kMediaLength);
    if (type == QZTRACK_VIDEO) {
      stream->hasVideoFormat = 1;
      stream->width = 320;
      stream->height = 240;
      stream->SetFrameRate(25.0);
    }
    return media;
  }

  // An event item from the source track playing `offset` on in the medium of
  // its type; `fadeIn` the fade the item carries.
  ClipEventItem* AddItem(int type, int track, int64_t start, int64_t length, int64_t offset, uint32_t flags,
                         int group = -1, int64_t fadeIn = 0) {
    ClipEventHead head = Head(kClipItemEvent, type, track, start, length);
    head.group = group;
    head.position = 0;
    head.eventFlags = flags;
    QZFADERECORD fade{};
    fade.gain = 1.0f;
    fade.fadeIn = fadeIn;
    memcpy(head.fades, &fade, sizeof(fade));
    head.activeTake = 0;
    head.takeCount = 1;
    ClipEventBody* body = ClipEventBody_Create();
    body->video.undersample = 1.0;
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = length;
    EXPECT_EQ(ClipEventBody_AddTake(body, type == QZTRACK_VIDEO ? picture_ : sound_, pattern, nullptr), S_OK);
    EXPECT_EQ(EventClipboard_AppendEventItemWithBody(clip_, head, nullptr, body), S_OK);
    return *QzList_Item<ClipEventItem*>(clip_, clip_->count - 1);
  }

  // Places the clip at `time` from the first track in one paste step.
  HRESULT Place(int64_t time, const ClipPlacementOptions& options = {}, EventPlacement* out = nullptr) {
    EventPlacement placement;
    QZPasteEventMapper mapper(ctx);
    ClipSummary summary{};
    EventClipboard_Summarize(clip_, &summary);
    mapper.Init(project, summary.firstTrack);
    mapper.Begin(project->tracks->count, 0);
    UndoBegin(project, kUndoPaste, nullptr);
    const HRESULT hr = TrackView_PlaceClipboardItems(project, ctx, clip_, time, &mapper, options, &placement);
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
    if (out) *out = placement;
    return hr;
  }

  // Undoes the last step and checks that the project is stored as `before`.
  void ExpectUndoRestores(const std::string& before) {
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
  }

  tQZLIST* clip_ = nullptr;
  QZMEDIA* sound_ = nullptr;
  QZMEDIA* picture_ = nullptr;
};

// A placed event counts both its edges as edited and gets the automatic edge
// fades of its media type where an edge does not meet the medium's start or
// end, at most half the event; undo takes the event away again.
TEST_F(ClipPlacementTest, PlacedEventsGetTheQuickFadesOfTheirMediaType) {
  const uint32_t automatic = QZEVENT_F_CONTENT | QZEVENT_F_AUTOFADES;
  const struct {
    const char* name;
    int type;
    bool audioOn, videoOn;
    int64_t length, offset;
    uint32_t flags;
    int64_t itemFadeIn;
    int64_t wantIn, wantOut;
  } cases[] = {
      {"audio cut inside the medium", QZTRACK_AUDIO, true, false, 5 * kSecond, 2 * kSecond, automatic, 0,
       kAudioQuickFade, kAudioQuickFade},
      {"audio of the whole medium", QZTRACK_AUDIO, true, false, kMediaLength, 0, automatic, 0, 0, 0},
      {"audio from the medium's start", QZTRACK_AUDIO, true, false, 4 * kSecond, 0, automatic, 0, 0,
       kAudioQuickFade},
      {"audio up to the medium's end", QZTRACK_AUDIO, true, false, 4 * kSecond, 6 * kSecond, automatic, 0,
       kAudioQuickFade, 0},
      {"a longer fade of the item stays", QZTRACK_AUDIO, true, false, 5 * kSecond, 2 * kSecond, automatic,
       kSecond / 2, kSecond / 2, kAudioQuickFade},
      {"at most half of a short event", QZTRACK_AUDIO, true, false, 150000, 2 * kSecond, automatic, 0, 75000,
       75000},
      {"audio quick fades switched off", QZTRACK_AUDIO, false, true, 5 * kSecond, 2 * kSecond, automatic, 0, 0, 0},
      {"an event without automatic fades", QZTRACK_AUDIO, true, true, 5 * kSecond, 2 * kSecond,
       QZEVENT_F_CONTENT, 0, 0, 0},
      {"video with its quick fade on", QZTRACK_VIDEO, false, true, 5 * kSecond, 2 * kSecond, automatic, 0,
       kVideoQuickFade, kVideoQuickFade},
      {"video with its quick fade off", QZTRACK_VIDEO, true, false, 5 * kSecond, 2 * kSecond, automatic, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.audioQuickFadeOn = c.audioOn;
    g_appPrefs.audioQuickFadeLength = kAudioQuickFade;
    g_appPrefs.videoQuickFadeOn = c.videoOn;
    g_appPrefs.videoQuickFadeLength = kVideoQuickFade;
    EventClipboard_Clear(clip_);
    AddItem(c.type, 0, 0, c.length, c.offset, c.flags, -1, c.itemFadeIn);
    ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
    const std::string before = Stored(project);
    EventPlacement placement;
    ASSERT_EQ(Place(3 * kSecond, {}, &placement), S_OK);
    ASSERT_EQ(placement.placed.size(), 1u);
    const QZEVENT* e = placement.placed[0];
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->start, 3 * kSecond);
    EXPECT_EQ(e->fade.flags & kEdgesEdited, kEdgesEdited);
    EXPECT_EQ(e->fade.fadeIn, c.wantIn);
    EXPECT_EQ(e->fade.fadeOut, c.wantOut);
    ExpectUndoRestores(before);
  }
}

// Each take finds its medium by path in the project's list, which gains the
// media it did not hold (undo takes them out again); the item's active take
// is the event's.
// The media database hears of each placed take's media.
struct MediaDatabaseLog : IModelMediaDatabase {
  std::vector<std::pair<QZPROJECT*, QZMEDIA*>> added;
  void NotifyMediaAdded(QZPROJECT* project, QZMEDIA* media) override { added.emplace_back(project, media); }
};

TEST_F(ClipPlacementTest, TakesListTheirMediaInTheProjectAndKeepTheActiveOne) {
  MediaDatabaseLog database;
  ModelServices_SetMediaDatabase(&database);
  struct Uninstall {
    ~Uninstall() { ModelServices_SetMediaDatabase(nullptr); }
  } uninstall;
  Track();
  QZMEDIA* second = GlobalMedia(L"C:\\placement\\second take.wav", QZTRACK_AUDIO);
  ClipEventItem* item = AddItem(QZTRACK_AUDIO, 0, 0, kSecond, 0, QZEVENT_F_CONTENT);
  QZTAKE pattern{};
  pattern.offset = 3 * kSecond;
  pattern.length = kSecond;
  ASSERT_EQ(ClipEventBody_AddTake(item->body, second, pattern, L"second"), S_OK);
  item->head.takeCount = 2;
  item->head.activeTake = 1;
  ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
  QZMEDIA* found = nullptr;
  ASSERT_FALSE(SUCCEEDED(project->mediaList.FindByPath(second->path, &found)) && found);
  const std::string before = Stored(project);

  EventPlacement placement;
  ASSERT_EQ(Place(0, {}, &placement), S_OK);
  ASSERT_EQ(placement.placed.size(), 1u);
  const QZEVENT* e = placement.placed[0];
  ASSERT_EQ(Event_GetTakeCount(e), 2);
  EXPECT_EQ(Event_GetActiveTakeIndex(e), 1);
  EXPECT_EQ(e->activeTake->media, second);
  EXPECT_EQ(e->activeTake->offset, 3 * kSecond);
  for (const QZMEDIA* media : {sound_, second}) {
    found = nullptr;
    EXPECT_TRUE(SUCCEEDED(project->mediaList.FindByPath(media->path, &found)) && found == media);
  }
  const std::vector<std::pair<QZPROJECT*, QZMEDIA*>> told = {{project, sound_}, {project, second}};
  EXPECT_EQ(database.added, told) << "the media database hears of each take's media once";
  ExpectUndoRestores(before);
  found = nullptr;
  EXPECT_FALSE(SUCCEEDED(project->mediaList.FindByPath(second->path, &found)) && found);
  EventClipboard_Clear(clip_);
  MediaList_GetGlobal()->ReleaseEntry(second);
}

// The items are placed in the order the clipboard sorts them (source track
// by source track), whatever order the list holds them in: the first group
// number met in that order becomes the first new group. The caller's list
// keeps its order.
TEST_F(ClipPlacementTest, ItemsArePlacedInSortedOrderAndGroupsNumberedAsMet) {
  Track();
  Track();
  const ClipEventItem* second = AddItem(QZTRACK_AUDIO, 1, 0, kSecond, 0, QZEVENT_F_CONTENT, 2);
  const ClipEventItem* first = AddItem(QZTRACK_AUDIO, 0, kSecond, kSecond, 0, QZEVENT_F_CONTENT, 7);
  AddItem(QZTRACK_AUDIO, 0, 3 * kSecond, kSecond, 0, QZEVENT_F_CONTENT, 7);
  ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
  const int groupsBefore = Groups();
  const std::string before = Stored(project);

  EventPlacement placement;
  ASSERT_EQ(Place(10 * kSecond, {}, &placement), S_OK);
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, S(11), S(1), true}, {0, S(13), S(1), true}, {1, S(10), S(1), true}}));
  ASSERT_EQ(placement.placed.size(), 3u);
  EXPECT_EQ(placement.end, S(14));
  EXPECT_EQ(placement.selection, placement.placed);
  ASSERT_EQ(Groups(), groupsBefore + 2);
  int position = 0;
  EXPECT_EQ(Project_FindGroupOfEvent(project, &position, EventOf(0, 0)), Project_GetEventGroup(project, groupsBefore));
  position = 0;
  EXPECT_EQ(Project_FindGroupOfEvent(project, &position, EventOf(0, 1)), Project_GetEventGroup(project, groupsBefore));
  position = 0;
  EXPECT_EQ(Project_FindGroupOfEvent(project, &position, EventOf(1, 0)),
            Project_GetEventGroup(project, groupsBefore + 1));
  // The list is as it was: header first (added last, put first), then the items in their order.
  EXPECT_EQ(*QzList_Item<const ClipEventItem*>(clip_, 1), second);
  EXPECT_EQ(*QzList_Item<const ClipEventItem*>(clip_, 2), first);
  ExpectUndoRestores(before);
  EXPECT_EQ(Groups(), groupsBefore);
}

// A mapper that answers "the source track's own index" and notes each question.
struct Question {
  int32_t sourceTrack, mediaType, trackCount;
  int64_t time;
  int32_t isAnchor;
  bool operator==(const Question& o) const {
    return sourceTrack == o.sourceTrack && mediaType == o.mediaType && trackCount == o.trackCount &&
           time == o.time && isAnchor == o.isAnchor;
  }
};
std::ostream& operator<<(std::ostream& out, const Question& q) {
  return out << "{source " << q.sourceTrack << ", type " << q.mediaType << ", " << q.trackCount << " tracks, at "
             << q.time << (q.isAnchor ? ", anchor}" : "}");
}
class NotingMapper final : public QZEventMapper {
 public:
  int32_t Init(QZPROJECT*, int32_t) override { return 0; }
  int32_t MapTrack(int32_t sourceTrack, int32_t mediaType, int32_t trackCount, int64_t time, int32_t isAnchor,
                   EventMapDecision* out) override {
    questions.push_back({sourceTrack, mediaType, trackCount, time, isAnchor});
    *out = {1, sourceTrack};
    return 0;
  }
  int32_t Cancel() override { return 0; }
  std::vector<Question> questions;
};

// Every event item and track envelope item asks the mapper, in sorted order,
// with the live track count, its own target time and whether it is the
// anchor item; bus items go back to their owners without asking.
TEST_F(ClipPlacementTest, TheMapperIsAskedForEachTrackItemWithItsTimeAndTheAnchor) {
  Track();
  Track(QZTRACK_VIDEO);
  AddItem(QZTRACK_VIDEO, 1, 2 * kSecond, kSecond, 0, QZEVENT_F_CONTENT);
  AddItem(QZTRACK_AUDIO, 0, kSecond, kSecond, 0, QZEVENT_F_CONTENT);
  ClipEventHead busHead = Head(kClipItemEnvelope, QZTRACK_AUDIO, 0, kSecond, kSecond);
  ClipEventBody* busBody = ClipEventBody_Create();
  busBody->ownerTag = kClipOwnerBus;
  ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clip_, busHead, nullptr, busBody), S_OK);
  ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
  NotingMapper mapper;
  ClipPlacementOptions options;
  options.anchorItem = 3;  // sorted: header, the audio item, the bus item, the video item
  EventPlacement placement;
  UndoBegin(project, kUndoPaste, nullptr);
  ASSERT_EQ(TrackView_PlaceClipboardItems(project, ctx, clip_, 10 * kSecond, &mapper, options, &placement), S_OK);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  EXPECT_EQ(mapper.questions,
            (std::vector<Question>{{0, QZTRACK_AUDIO, 2, 10 * kSecond, 0}, {1, QZTRACK_VIDEO, 2, 11 * kSecond, 1}}));
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, S(10), S(1), true}, {1, S(11), S(1), true}}));
}

// A paste whose new track cannot be added ends there without an error: what
// was placed before stays, in one undo step that takes it all back.
int g_addsAllowed = 0;
struct LimitedTracks final : IClipPlacementTracks {
  HRESULT AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index) override {
    if (g_addsAllowed-- <= 0) return kTrackLimitReached;
    return Project_AddTrack(out, project, type, index, nullptr, FALSE);
  }
} g_limitedTracks;

TEST_F(ClipPlacementTest, ATrackThatCannotBeAddedEndsThePasteQuietly) {
  QZTRACK* only = Track();
  Event(only, 0, 1);
  AddItem(QZTRACK_AUDIO, 0, 0, kSecond, 0, QZEVENT_F_CONTENT);
  AddItem(QZTRACK_AUDIO, 1, 0, kSecond, 0, QZEVENT_F_CONTENT);
  AddItem(QZTRACK_AUDIO, 2, 0, kSecond, 0, QZEVENT_F_CONTENT);
  ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
  const std::string before = Stored(project);
  const struct {
    const char* name;
    int addsAllowed;
    std::vector<Ev> expected;
  } cases[] = {
      {"the first new track cannot be added", 0, {{0, 0, S(1), false}, {0, S(5), S(1), true}}},
      {"the second new track cannot be added",
       1,
       {{0, 0, S(1), false}, {0, S(5), S(1), true}, {1, S(5), S(1), true}}},
  };
  ClipPlacement_InstallTracks(&g_limitedTracks);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_addsAllowed = c.addsAllowed;
    EventPlacement placement;
    EXPECT_EQ(Place(5 * kSecond, {}, &placement), S_FALSE);
    EXPECT_EQ(Events(), c.expected);
    EXPECT_EQ(project->tracks->count, 1 + c.addsAllowed);
    ExpectUndoRestores(before);
  }

  // Through the command: a clip of two tracks pasted from the last track
  // needs a track past the end; the paste is no failure for its caller to
  // report, and it is one step.
  EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
  Event(Track(), 0, 1, true);
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  g_addsAllowed = 0;
  ctx->focusTrack = 1;
  Cursor(5);
  const std::string beforePaste = Stored(project);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  EXPECT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {1, 0, S(1), false}, {1, S(5), S(1), true}}));
  ExpectUndoRestores(beforePaste);
}

// With envelopes locked to events, a paste's ripple moves the later points of
// the tracks it lands on; undo puts them back with the events.
TEST_F(ClipPlacementTest, UndoOfARipplingPasteRestoresTheTracksEnvelopes) {
  g_appPrefs.editing.lockEnvelopesToEvents = 1;
  g_appPrefs.autoPostEditRipple = 1;
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  QZTRACK* track = Track();
  TrackEnvelope(track);  // 0.2 at 0, 0.8 at 2 s, 0.4 at 6 s
  Event(track, 0, 1, true);
  Event(track, 4, 2);
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  Cursor(3);
  const std::string before = Stored(project);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0, S(1), false}, {0, S(3), S(1), true}, {0, S(5), S(2), false}}));
  const Envelope* volume = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(Envelope_Points(volume)[Envelope_PointCount(volume) - 1].time, S(7)) << "the last point rippled";
  ExpectUndoRestores(before);
}

// A video track's range pasted at another time takes the track's motion
// keyframes of the copied range along by the paste's offset (those outside
// it stay), in the paste's undo step.
TEST_F(ClipPlacementTest, APastedVideoRangeMovesItsTrackMotionKeyframes) {
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZTRACK* video = Track(QZTRACK_VIDEO);
  TrackEnvelope(video);  // points at 0, 2 s and 6 s
  auto* motion = new TrackMotionData{};
  ASSERT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
  motion->flags |= kTrackMotionPresent;
  for (double at : {1.0, 5.0}) TrackMotion_InsertKeyframe(motion, 0, S(at), TRUE);
  video->video.blocks[0].motion = motion;
  IKeyframeRowSet* rows = TrackMotion_GetKeyframes(motion);
  ASSERT_NE(rows, nullptr);
  auto times = [&] {
    std::vector<int64_t> out;
    for (int i = 0; i < rows->KeyframeCount(0); ++i) {
      KeyframeInfo info{};
      if (rows->GetKeyframe(0, i, &info)) out.push_back(info.time);
    }
    return out;
  };
  const std::vector<int64_t> was = times();
  Select(0.5, 2.5);  // the keyframe at 1 s and the envelope point at 2 s
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  ClipSummary summary{};
  EventClipboard_Summarize(EventClipboard_List(), &summary);
  Cursor(7);
  const int64_t offset = S(7) - summary.start;
  const std::string before = Stored(project);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  std::vector<int64_t> expected;
  for (int64_t t : was) expected.push_back(t >= S(0.5) && t < S(3) ? t + offset : t);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(times(), expected);
  EXPECT_NE(times(), was);
  ExpectUndoRestores(before);
  EXPECT_EQ(TrackMotion_GetKeyframes(video->video.blocks[0].motion) ? 1 : 0, 1);
  ModelServices_SetTrackMotion(nullptr);
}

// With the clear-under flag the events a new event overlaps make room for
// it: an end trimmed, a spanning event split, a covered one deleted.
TEST_F(ClipPlacementTest, NewEventsClearWhatTheyCoverWhenAsked) {
  const struct {
    const char* name;
    bool clearUnder;
    std::vector<Ev> expected;
  } cases[] = {
      {"kept", false,
       {{0, 0, S(3), false}, {0, S(2), S(4), true}, {0, S(3), S(1), false}, {1, 0, S(10), false},
        {1, S(2), S(4), true}}},
      {"cleared", true,
       {{0, 0, S(2), false}, {0, S(2), S(4), true}, {1, 0, S(2), false}, {1, S(2), S(4), true},
        {1, S(6), S(4), false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventClipboard_Clear(clip_);
    ASSERT_TRUE(FreshProject());
    QZTRACK* a = Track();
    QZTRACK* b = Track();
    Event(a, 0, 3);
    Event(a, 3, 1);
    Event(b, 0, 10);
    AddItem(QZTRACK_AUDIO, 0, 0, S(4), 0, QZEVENT_F_CONTENT);
    AddItem(QZTRACK_AUDIO, 1, 0, S(4), 0, QZEVENT_F_CONTENT);
    ASSERT_EQ(EventClipboard_AddHeader(clip_, -1, 0), S_OK);
    const std::string before = Stored(project);
    ClipPlacementOptions options;
    options.clearUnderNewEvents = c.clearUnder;
    ASSERT_EQ(Place(S(2), options), S_OK);
    EXPECT_EQ(Events(), c.expected);
    ExpectUndoRestores(before);
  }
}

// Paste Event Attributes gives the selected audio event the copied event's
// normalize switch, rate (the take keeps its place in the medium) and audio
// fields, in one undo step.
TEST_F(ClipPlacementTest, PastedAudioAttributesSwitchNormalizeAndRescaleTheTake) {
  QZTRACK* track = Track();
  QZEVENT* source = Event(track, 0, 2, true);
  source->flags |= QZEVENT_F_NORMALIZE;
  source->rate = 2.0;
  source->audio.channelMode = 1002;
  source->audio.stretch = 0xC;
  source->audio.pitch = 3.0;
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  source->flags &= ~QZEVENT_F_SELECTED;
  QZEVENT* target = Event(track, 5, 4, true);
  QZTAKE pattern{};
  pattern.offset = 4 * kSecond;
  pattern.length = 4 * kSecond;
  ASSERT_EQ(Event_AddTake(project, target, sound_, &pattern, TRUE, TRUE), S_OK);
  TrackView_SyncSelectedEvents(ctx);
  const std::string before = Stored(project);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);

  ASSERT_EQ(TrackView_PasteEventAttributes(ctx), S_OK);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  EXPECT_TRUE(target->flags & QZEVENT_F_NORMALIZE);
  EXPECT_EQ(target->rate, 2.0);
  EXPECT_EQ(target->activeTake->offset, 2 * kSecond);  // at twice the speed the same place is half as far in
  EXPECT_EQ(target->audio.channelMode, 1002);
  EXPECT_EQ(target->audio.stretch, 0xCu);
  EXPECT_EQ(target->audio.pitch, 3.0);
  EXPECT_TRUE(track->flags & QZTRACK_F_DIRTY);
  ExpectUndoRestores(before);
  EXPECT_FALSE(target->flags & QZEVENT_F_NORMALIZE);
}

// The video FX window the tests install: it shows the fade-in transition of
// one event and takes the focus when pointed at a chain.
struct FakeFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_FALSE; }
  BOOL GetOpenVideoFx(int32_t kind, VideoFxTarget* target) override {
    if (kind != shown.kind) return FALSE;
    *target = shown;
    return TRUE;
  }
  HRESULT RetargetVideoFx(const VideoFxTarget* target) override {
    retargeted.push_back(*target);
    if (window) SetFocus(window);
    return S_OK;
  }
  VideoFxTarget shown{};
  std::vector<VideoFxTarget> retargeted;
  HWND window = nullptr;
};

// The whole video record of one event given to another: copies of the FX
// chain and both transitions attached to the target, its pan/crop, motion and
// transition envelopes, the scalar fields and the rate with the take
// rescaled; the FX window showing the target's transition is pointed at the
// new chain and the focus comes back; undo restores the target.
TEST_F(ClipPlacementTest, AVideoRecordGivesTheEventCopiesOfItsChainsAndFrames) {
  FakeFormats formats;
  FakeFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  QZTRACK* track = Track(QZTRACK_VIDEO);
  QZEVENT* source = Event(track, 0, 4);
  QZEVENT* target = Event(track, 5, 4);
  QZTAKE pattern{};
  pattern.offset = 3 * kSecond;
  pattern.length = 4 * kSecond;
  ASSERT_EQ(Event_AddTake(project, target, picture_, &pattern, TRUE, TRUE), S_OK);
  QZVIDEOEVENTREC& from = source->video;
  GiveChainsOneEffectEach(from, 11);
  ASSERT_NO_FATAL_FAILURE(GivePanCrop(source));
  from.switches = QZVIDEOSW_REDUCE_FLICKER;
  from.rates[0] = 0.5;
  from.colors[3] = 77;
  from.undersample = 0.5;
  tQZENVELOPE_PT points[2] = {};
  points[0].value = 0.25f;
  points[1].time = kSecond;
  points[1].value = 0.75f;
  ASSERT_EQ(EnvelopeList_Add(&from.transitionEnvelopes[0], 0, kSecond, 0.0f, 1.0f, 0.0f, kEnvelopeKey, 2, points),
            S_OK);

  HWND focus = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, window, nullptr, nullptr, nullptr);
  windows.window = window;
  windows.shown = {7, target, 0};
  SetFocus(focus);
  const std::string before = Stored(project);
  UndoBegin(project, kUndoPasteAttributes, nullptr);
  UndoRecordEvent(project, target, kUndoKindEvent, 0);
  QZVIDEOEVENTREC carried{};  // what an item of the whole source event carries
  ASSERT_EQ(ClipVideoRecord_CopyFromEvent(&carried, source, 0, source->length), S_OK);
  EXPECT_NE(carried.fxChain, from.fxChain);
  ASSERT_EQ(EventClip_ApplyVideoRecord(target, carried, 1.5, TRUE), S_OK);
  ClipVideoRecord_Free(&carried);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);

  const QZVIDEOEVENTREC& to = target->video;
  ASSERT_NO_FATAL_FAILURE(ExpectChainCopies(to, from, target, 11));
  EXPECT_EQ(PanCropData_GetKeyframeCount(&to.panCrop, kRowPosition), 2) << "the pan/crop came with the record";
  EXPECT_EQ(LastPanCropWidth(target), 320.0);
  EXPECT_EQ(to.panCrop.owner, target);
  EXPECT_EQ(to.switches, QZVIDEOSW_REDUCE_FLICKER);
  EXPECT_EQ(to.rates[0], 0.5);
  EXPECT_EQ(to.colors[3], 77);
  EXPECT_EQ(to.undersample, 0.5);
  ASSERT_EQ(EnvelopeList_Count(&to.transitionEnvelopes[0]), 1);
  EXPECT_EQ(Envelope_PointCount(EnvelopeList_At(&to.transitionEnvelopes[0], 0)), 2);
  EXPECT_EQ(EnvelopeList_At(&to.transitionEnvelopes[0], 0)->owner, &to.transitionEnvelopes[0]);
  EXPECT_EQ(target->rate, 1.5);
  EXPECT_EQ(target->activeTake->offset, 2 * kSecond);
  ASSERT_EQ(windows.retargeted.size(), 1u);
  EXPECT_EQ(windows.retargeted[0].owner, target);
  EXPECT_EQ(GetFocus(), focus);

  ExpectUndoRestores(before);
  ModelServices_SetFxWindows(nullptr);
  DestroyWindow(focus);
}

// An effect that notes how its keyframes were shifted, in its clones too.
struct ShiftNote {
  int64_t shift = 0, low = 0, high = 0;
  int calls = 0;
};
class ShiftRecorder : public CVideoPluginInstance {
 public:
  explicit ShiftRecorder(ShiftNote* note) : note_(note) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t shift, int64_t low, int64_t high) override {
    *note_ = {shift, low, high, note_->calls + 1};
    return S_OK;
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new ShiftRecorder(note_);
  }

 private:
  ShiftNote* note_;
};

// The part of a video event an item keeps: its FX keyframes move earlier by
// the part cut away; those before the part go only when something was cut
// at the front, those after it only when the part ends before the event.
TEST_F(ClipPlacementTest, ACopiedVideoPartShiftsAndBoundsItsKeyframes) {
  QZTRACK* track = Track(QZTRACK_VIDEO);
  QZEVENT* event = Event(track, 0, 4);
  ShiftNote note;
  delete event->video.fxChain;
  event->video.fxChain = new CVideoEffectChain();
  event->video.fxChain->InsertInstance(new ShiftRecorder(&note));
  const struct {
    const char* name;
    int64_t cut, length;
    int64_t low, high;
  } cases[] = {
      {"the whole event", 0, S(4), INT64_MIN, INT64_MAX},
      {"a middle part", S(1), S(2), 0, S(2)},
      {"a part to the end", S(1), S(3), 0, INT64_MAX},
      {"a part from the start", 0, S(1), INT64_MIN, S(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    note = {};
    QZVIDEOEVENTREC carried{};
    ASSERT_EQ(ClipVideoRecord_CopyFromEvent(&carried, event, c.cut, c.length), S_OK);
    ASSERT_NE(carried.fxChain, nullptr);
    EXPECT_NE(carried.fxChain, event->video.fxChain);
    EXPECT_EQ(note.calls, 1);
    EXPECT_EQ(note.shift, -c.cut);
    EXPECT_EQ(note.low, c.low);
    EXPECT_EQ(note.high, c.high);
    ClipVideoRecord_Free(&carried);
    EXPECT_EQ(carried.fxChain, nullptr);
  }
  EXPECT_EQ(ClipVideoRecord_CopyFromEvent(nullptr, event, 0, S(4)), E_POINTER);
  QZVIDEOEVENTREC carried{};
  EXPECT_EQ(ClipVideoRecord_CopyFromEvent(&carried, Event(Track(), 0, 1), 0, S(1)), E_INVALIDARG);
}

}  // namespace
}  // namespace strip_test
