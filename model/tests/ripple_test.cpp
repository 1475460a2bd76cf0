// Post-edit ripple: recording edits, rippling events, envelope points,
// keyframes and markers by every mode, group extension, shuffling.
#include <algorithm>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "persistence/undobuffer.h"
#include "model/core/eventgroups.h"
#include "model/core/projectlength.h"
#include "model/edit/ripple.h"
#include "model/storage/ripplestateform.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/keyframedeffect.h"
#include "model/tests/model_fixture.h"
#include "model/tests/randomedits.h"
#include "model/tests/streamtestutil.h"
#include "model/video/videocontext.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/markers.h"
#include "timeline/busrows.h"
#include "timeline/timelineservices.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"

namespace {

// One row of keyframes kept in a vector; it takes no new keyframes and gives none up.
class KeyedPlugin : public CVideoPluginInstance, public KeyframeVector {
 public:
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    // A copy starts without keyframes.
    return new KeyedPlugin();
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Keyed", size); }
  bool IsRowBypassed() const override { return false; }
  HRESULT SetRowBypass(bool) override { return S_OK; }
  HRESULT SetKeyframe(int row, int index, const KeyframeInfo& info) override {
    // Refuses before the vector is touched, so a failed move leaves the old time in place. The
    // failure tests use this to stop a run at a known point.
    if (failSet) return E_ACCESSDENIED;
    return KeyframeVector::SetKeyframe(row, index, info);
  }
  // A ripple that tried to insert or delete keyframes instead of moving them would get this error
  // and fail its test.
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
  HRESULT DeleteKeyframe(int, int) override { return E_NOTIMPL; }
  bool failSet = false;
};

int g_viewTag;  // the address stands for the main timeline view

// Holds what a ripple reads outside the project: the current project, the current view and the
// preferences. Tests that loop over cases call ModelTest's TearDown and SetUp directly, not this
// class's, so that the globals saved here are not overwritten; they must then set
// App_CurrentProject again themselves.
class RippleTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedCurrent_ = App_CurrentProject;
    savedView_ = TrackView_Current;
    App_CurrentProject = project;
    TrackView_Current = &g_viewTag;
    g_appPrefs.eventCenterRipple = 0;
    // At 25 frames a second every whole second lies on a frame boundary, so snapping does not
    // alter the times the tests expect.
    Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE))->settings.format.frameRate = 25.0;
  }
  void TearDown() override {
    // Bus rows and the record observer are taken away first, because they can point to objects of
    // a test that has already returned.
    TrackView_SetBusRows(&g_viewTag, nullptr, 0, -1);
    UndoBuffer_InstallRecordObserver(nullptr);
    TrackView_Current = savedView_;
    App_CurrentProject = savedCurrent_;
    ModelTest::TearDown();
  }

  // The project's list stores the pointer. Tests that loop empty the list with MarkerListDeleteAll
  // so that the next case starts without markers.
  _qzmarker* AddMarker(int64_t position) {
    _qzmarker* marker = nullptr;
    EXPECT_EQ(Marker_Create(&marker, position, 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(QzList_InsertList(project->markers, -1, &marker, 1), S_OK);
    return marker;
  }
  // Every point gets the value 1.0, as these tests look only at times. The envelope is looked up
  // again after adding, since the add call returns only a result code.
  Envelope* AddVolumeEnvelope(QZTRACK* track, std::initializer_list<int64_t> times) {
    std::vector<tQZENVELOPE_PT> points;
    for (int64_t t : times) points.push_back(tQZENVELOPE_PT{t, 1.0f, 1, {}, 0});
    EXPECT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume,
                               static_cast<int32_t>(points.size()), points.data()),
              S_OK);
    return EnvelopeList_Find(&track->envelopes, kEnvVolume);
  }
  static std::vector<int64_t> PointTimes(const Envelope* e) {
    std::vector<int64_t> out;
    for (int i = 0; i < Envelope_PointCount(e); ++i) out.push_back(Envelope_Points(e)[i].time);
    return out;
  }
  // Gives start and end of each event in list order, so comparing the result also checks how the
  // list is sorted.
  static std::vector<std::pair<int64_t, int64_t>> Spans(const QZTRACK* track) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int i = 0; i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      out.emplace_back(e->start, e->start + e->length);
    }
    return out;
  }
  // The project length follows the ripple: the end of the last event.
  void ExpectLengthIsLastEnd() {
    // Updates the length itself before comparing, so this does not show that a ripple did so.
    // Tests of that read project->length straight after the run.
    ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
    int64_t end = 0;
    for (int t = 0; t < project->tracks->count; ++t)
      for (auto span : Spans(*QzList_Item<QZTRACK*>(project->tracks, t))) end = std::max(end, span.second);
    EXPECT_EQ(project->length, end);
  }
  // An end of -1 means no end limit, and the track id matters only for QZRIPPLE_MODE_TRACK. The
  // number of rippled tracks is kept even when the run fails.
  HRESULT Run(uint32_t flags, int64_t end = -1, int32_t trackId = 0) {
    RippleRunArgs args{project, trackId, flags, end, 0};
    HRESULT hr = Project_RunRipple(&args);
    lastRippled = args.tracksRippled;
    return hr;
  }
  int lastRippled = 0;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
  void* savedView_ = nullptr;
};

constexpr int64_t S = kSecond;

using Spanlist = std::vector<std::pair<int64_t, int64_t>>;

// Events on one affected track, one recorded edit, the expected spans after a mode-3 run.
TEST_F(RippleTest, EventCasesOnTheAffectedTrack) {
  // Source and ripple start are equal in each case, so one time decides which events move. In the
  // case that goes left past 0, [4 s, 20 s) would become [-6 s, 10 s) and is cut to [0, 10 s),
  // while [4 s, 8 s) would end at -2 s and is deleted. Only two of its three events are therefore
  // expected.
  struct Event {
    int64_t start, length;
    uint32_t flags;
    bool moved, included;
  };
  struct Case {
    const char* name;
    // Times before source stay, delta is the signed shift, and events starting at end or later
    // stay as well.
    int64_t source, delta, end;
    std::vector<Event> events;
    Spanlist expected;  // in list order after the ripple
  };
  const Case cases[] = {
      {"at S moves, before S stays", 10 * S, 5 * S, -1,
       {{5 * S, 2 * S, 0, false, false}, {10 * S, 2 * S, 0, false, false}, {30 * S, 1 * S, 0, false, false}},
       {{5 * S, 7 * S}, {15 * S, 17 * S}, {35 * S, 36 * S}}},
      {"E is exclusive", 10 * S, 5 * S, 30 * S,
       {{10 * S, 2 * S, 0, false, false}, {30 * S, 1 * S, 0, false, false}},
       {{15 * S, 17 * S}, {30 * S, 31 * S}}},
      {"left past 0 cuts or deletes", 0, -10 * S, -1,
       {{4 * S, 16 * S, 0, false, false}, {4 * S, 4 * S, 0, false, false}, {25 * S, 5 * S, 0, false, false}},
       {{0, 10 * S}, {15 * S, 20 * S}}},
      {"locked and position-locked stay", 0, 3 * S, -1,
       {{1 * S, 1 * S, QZEVENT_F_LOCKED, false, false},
        {4 * S, 1 * S, QZEVENT_F_POSITION_LOCK, false, false},
        {8 * S, 1 * S, 0, false, false}},
       {{1 * S, 2 * S}, {4 * S, 5 * S}, {11 * S, 12 * S}}},
      {"nothing to move still leaves equal starts longer first", 20 * S, 5 * S, -1,
       {{10 * S, 1 * S, 0, false, false}, {10 * S, 3 * S, 0, false, false}},
       {{10 * S, 13 * S}, {10 * S, 11 * S}}},
      {"included events move from anywhere, placed ones never", 10 * S, 4 * S, -1,
       {{2 * S, 1 * S, 0, false, true}, {12 * S, 1 * S, 0, true, false}, {20 * S, 1 * S, 0, false, false}},
       {{6 * S, 7 * S}, {12 * S, 13 * S}, {24 * S, 25 * S}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* track = AddTrack(QZTRACK_AUDIO);
    std::vector<QZEVENT*> events;
    for (const Event& e : c.events) {
      QZEVENT* event = AddEvent(track, e.start, e.length);
      event->flags |= e.flags;
      events.push_back(event);
    }
    ASSERT_EQ(Project_RecordRippleEdit(project, track, c.source, c.source, c.delta, FALSE, 0, FALSE), S_OK);
    // Events marked as moved were placed by the edit itself and must not shift a second time.
    // Included ones shift even when they start before the source time, as the event at 2 s does.
    for (size_t i = 0; i < events.size(); ++i) {
      if (c.events[i].moved) {
        ASSERT_EQ(Project_AddRippleEvent(project, events[i]), S_OK);
      }
      if (c.events[i].included) {
        ASSERT_EQ(Project_AddRippleIncludedEvent(project, events[i]), S_OK);
      }
    }
    ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED | QZRIPPLE_FINISH, c.end), S_OK);
    EXPECT_EQ(Spans(track), c.expected);
    EXPECT_TRUE(InOrder(track));
    ExpectLengthIsLastEnd();
    EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 0);  // finished: cleared
    // Each case adds its own track, so events left here would count in the project length of the
    // next case.
    Track_DeleteAllEvents(project, track);
  }
}

TEST_F(RippleTest, AnEventRippledBeforeZeroLeavesItsGroups) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  QZEVENT* gone = AddEvent(track, 2 * S, S);
  QZEVENT* partner = AddEvent(other, 2 * S, S);
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 3, &group, nullptr), S_OK);
  EventGroup_AddEvent(project, group, gone);
  EventGroup_AddEvent(project, group, partner);
  // The event covers [2 s, 3 s) and would end at -2 s, so it is deleted rather than cut. Its
  // partner is on a track that was not recorded as affected and stays in the group.
  Project_RecordRippleEdit(project, track, 0, 0, -5 * S, FALSE, 0, FALSE);
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED), S_OK);
  EXPECT_EQ(track->events->count, 0);
  EXPECT_EQ(partner->groupCount, 1);
  EXPECT_EQ(group->members->count, 1);  // the deleted event's entry went with it
}

TEST_F(RippleTest, ACutHeadAdvancesTheTake) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\media\\ripple.wav", 2, 100 * S);
  QZEVENT* event = AddEvent(track, 4 * S, 16 * S, media, 2 * S);
  // The start would be 4 - 10 = -6 s. Those 6 s come off the length, 16 - 6 = 10 s, and are added
  // to the take offset, 2 + 6 = 8 s, so the remaining part plays the same media at the same place.
  Project_RecordRippleEdit(project, track, 0, 0, -10 * S, FALSE, 0, FALSE);
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED), S_OK);
  EXPECT_EQ(event->start, 0);
  EXPECT_EQ(event->length, 10 * S);
  EXPECT_EQ(event->activeTake->offset, 8 * S);  // 6 s of the head are gone
}

TEST_F(RippleTest, LockedEventsAreLeftOutOfTheIncludedEvents) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* locked = AddEvent(track, S, S);
  locked->flags |= QZEVENT_F_LOCKED;
  QZEVENT* exempt = AddEvent(track, 2 * S, S);
  exempt->flags2 |= 0x8;
  Project_RecordRippleEdit(project, track, 0, 0, S, FALSE, 0, FALSE);
  // S_FALSE is a success code, so a caller testing only for failure does not notice that the event
  // was left out. The empty list below confirms it.
  EXPECT_EQ(Project_AddRippleIncludedEvent(project, locked), S_FALSE);
  EXPECT_EQ(Project_AddRippleIncludedEvent(project, exempt), S_FALSE);
  EXPECT_EQ(project->ripple.includedEvents->count, 0);
  EXPECT_EQ(Project_AddRippleIncludedEvent(project, nullptr), E_POINTER);
}

// Three tracks (affected, selected, neither), each with an event, a volume
// point and, on the video track, a keyframe; a marker. Which of them each mode moves.
TEST_F(RippleTest, EveryModeMovesItsTracksMarkersAndMetadata) {
  // The first track is the recorded one, the second is selected and the third is neither. With the
  // pivot at 10 s and a shift of 5 s, events go from 20 to 25 s, points and keyframes from 25 to
  // 30 s and the late marker from 30 to 35 s, while whatever lies at 0 or 5 s stays in every mode.
  struct Case {
    uint32_t flags;
    int trackForMode1;                   // index whose id goes with mode 1
    bool moves[3];                       // events and points of each track
    bool markerMoves;
    bool outputFxMoves;
  };
  const Case cases[] = {
      {QZRIPPLE_MODE_TRACK, 2, {false, false, true}, false, false},
      {QZRIPPLE_MODE_ALL, -1, {true, true, true}, true, true},
      {QZRIPPLE_MODE_AFFECTED, -1, {true, false, false}, false, false},
      {QZRIPPLE_MODE_SELECTED, -1, {false, true, false}, false, false},
      {QZRIPPLE_MODE_AFFECTED_ALL, -1, {true, false, false}, true, true},
      {QZRIPPLE_MODE_ALL | QZRIPPLE_EVENTS_ONLY, -1, {true, true, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    // Each case gets a new project, because the runs change events, envelopes, keyframes and
    // markers alike.
    ModelTest::TearDown();
    ModelTest::SetUp();
    App_CurrentProject = project;
    QZTRACK* tracks[3] = {AddTrack(QZTRACK_VIDEO), AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO)};
    tracks[1]->flags |= QZTRACK_F_SELECTED;
    auto* keyed = new KeyedPlugin();
    keyed->keys = {KeyframeInfo{5 * S, 0, 0, 0}, KeyframeInfo{25 * S, 0, 0, 0}};
    tracks[0]->video.fxChain->InsertInstance(keyed);
    auto* outputFx = new KeyedPlugin();
    // The only output keyframe lies behind the pivot, so its time alone tells whether the run
    // included the project-wide effects.
    outputFx->keys = {KeyframeInfo{25 * S, 0, 0, 0}};
    project->videoOutputFx = new CVideoEffectChain();
    project->videoOutputFx->InsertInstance(outputFx);
    Envelope* volume[3];
    for (int i = 0; i < 3; ++i) {
      AddEvent(tracks[i], 20 * S, 5 * S);
      volume[i] = AddVolumeEnvelope(tracks[i], {0, 25 * S});
    }
    _qzmarker* marker = AddMarker(30 * S);
    _qzmarker* early = AddMarker(5 * S);
    ASSERT_EQ(Project_RecordRippleEdit(project, tracks[0], 10 * S, 10 * S, 5 * S, FALSE, 0, FALSE), S_OK);
    // Other modes get 0, so a run that wrongly used the id would not find one of these tracks by
    // chance.
    const int32_t id = c.trackForMode1 >= 0 ? tracks[c.trackForMode1]->id : 0;
    ASSERT_EQ(Run(c.flags, -1, id), S_OK);
    // QZRIPPLE_EVENTS_ONLY holds back points, keyframes and markers even on tracks whose events
    // move.
    const bool shifts = !(c.flags & QZRIPPLE_EVENTS_ONLY);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const int64_t start = c.moves[i] ? 25 * S : 20 * S;
      EXPECT_EQ(Spans(tracks[i]), (Spanlist{{start, start + 5 * S}}));
      const int64_t point = c.moves[i] && shifts ? 30 * S : 25 * S;
      EXPECT_EQ(PointTimes(volume[i]), (std::vector<int64_t>{0, point}));
    }
    const int64_t key = c.moves[0] && shifts ? 30 * S : 25 * S;
    EXPECT_EQ(keyed->Times(), (std::vector<int64_t>{5 * S, key}));
    EXPECT_EQ(marker->position, c.markerMoves ? 35 * S : 30 * S);
    EXPECT_EQ(early->position, 5 * S);
    EXPECT_EQ(outputFx->Times(), (std::vector<int64_t>{c.outputFxMoves ? 30 * S : 25 * S}));
    ExpectLengthIsLastEnd();
    EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 1);  // no finish flag: still recorded
    _qzmarker::MarkerListDeleteAll(project->markers);
  }
}

TEST_F(RippleTest, BusEnvelopesFollowModesWithMetadata) {
  STrackViewBusContext bus{};
  EnvelopeList_Init(&bus.envelopes, nullptr);
  tQZENVELOPE_PT points[2] = {{0, 1.0f, 1, {}, 0}, {20 * S, 0.5f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&bus.envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 2, points), S_OK);
  STrackViewBusContext* rows[1] = {&bus};
  // The rows are registered under the address that SetUp made the current view, which is where the
  // run looks for them.
  ASSERT_EQ(TrackView_SetBusRows(&g_viewTag, rows, 1, -1), S_OK);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  Project_RecordRippleEdit(project, track, 10 * S, 10 * S, -4 * S, FALSE, 0, FALSE);
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED), S_OK);
  EXPECT_EQ(PointTimes(EnvelopeList_At(&bus.envelopes, 0)), (std::vector<int64_t>{0, 20 * S}));
  // The first run had no finish flag, so the same recorded edit is applied again with another
  // mode. This time the point goes from 20 to 16 s, while the one at 0 lies before the pivot.
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED_ALL), S_OK);
  EXPECT_EQ(PointTimes(EnvelopeList_At(&bus.envelopes, 0)), (std::vector<int64_t>{0, 16 * S}));
  // The bus is a local of this test, so its envelopes are released here and not with the project.
  EnvelopeList_Clear(&bus.envelopes);
}

TEST_F(RippleTest, MetadataPivotsOnTheEventCentreWhenPreferred) {
  struct Case {
    bool centre, pivotOnSource;
    int64_t expectedLow, expectedHigh;  // markers first at 14 s and 16 s
  };
  const Case cases[] = {
      {true, false, 14 * S, 18 * S},   // pivot 15 s
      {false, false, 14 * S, 16 * S},  // pivot R = 20 s: neither moves
      {true, true, 16 * S, 18 * S},    // pivot S = 10 s
  };
  for (const Case& c : cases) {
    g_appPrefs.eventCenterRipple = c.centre;
    _qzmarker* low = AddMarker(14 * S);
    _qzmarker* high = AddMarker(16 * S);
    // Source is 10 s and ripple start 20 s, which puts the centre at (10 + 20) / 2 = 15 s. Only
    // the marker at 16 s is past it and moves by 2 s. Pivoting on the source takes precedence over
    // the centre preference, and then both markers move. No track is needed, since only markers
    // are checked.
    Project_RecordRippleEdit(project, nullptr, 10 * S, 20 * S, 2 * S, FALSE, 0, c.pivotOnSource);
    ASSERT_EQ(Run(QZRIPPLE_MODE_ALL), S_OK);
    EXPECT_EQ(low->position, c.expectedLow);
    EXPECT_EQ(high->position, c.expectedHigh);
    _qzmarker::MarkerListDeleteAll(project->markers);
  }
}

TEST_F(RippleTest, SnapToFrameWithinSixUnits) {
  const int64_t frame = 400000;  // 25 fps
  EXPECT_EQ(Time_SnapToFrame(10 * frame + 5, 25.0), 10 * frame);
  // Six units off still snaps and seven does not, in front of a boundary as well as behind it.
  EXPECT_EQ(Time_SnapToFrame(10 * frame + 6, 25.0), 10 * frame);
  EXPECT_EQ(Time_SnapToFrame(10 * frame + 7, 25.0), 10 * frame + 7);
  EXPECT_EQ(Time_SnapToFrame(10 * frame - 5, 25.0), 10 * frame);
  EXPECT_EQ(Time_SnapToFrame(10 * frame - 7, 25.0), 10 * frame - 7);
  // A frame rate of 0 has no frames to snap to, so the time comes back unchanged.
  EXPECT_EQ(Time_SnapToFrame(12345, 0.0), 12345);
  // 29.97 fps: frame 1 starts at 333666.
  EXPECT_EQ(Time_SnapToFrame(333670, 30000.0 / 1001.0), 333666);
  // Frame 1 lies at 10,000,000 * 1001 / 30000 = 333,666.67 and is cut to 333,666. The time above
  // is 4 units from it and snaps; this one is 7 away and stays.
  EXPECT_EQ(Time_SnapToFrame(333673, 30000.0 / 1001.0), 333673);

  // Rippled events land on frames: a start 5 units off a frame boundary snaps.
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  AddEvent(track, 10 * frame, 4 * frame);
  // The start becomes 4,000,000 + 1,200,005 = 5,200,005, five units past frame 13, and snaps to
  // 5,200,000. The length keeps its four frames.
  Project_RecordRippleEdit(project, track, 0, 0, 3 * frame + 5, FALSE, 0, FALSE);
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED), S_OK);
  EXPECT_EQ(Spans(track), (Spanlist{{13 * frame, 17 * frame}}));
}

TEST_F(RippleTest, RecordingExtendsAndUpdatesTheRange) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  // A reference, so it shows the record as each of the following calls leaves it.
  RippleState& st = project->ripple;
  // The numbers are X, Y and D. A plain edit takes them as they are: S = 10, R = 20 and L = 5.
  ASSERT_EQ(Project_RecordRippleEdit(project, track, 10, 20, 5, FALSE, 0, FALSE), S_OK);
  EXPECT_EQ(st.flags, QZRIPPLE_F_RECORDED);
  EXPECT_EQ(st.affectedTracks->count, 1);
  // Type 1: S stays, L = S - X - D, R = Y.
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 3, 40, 2, FALSE, 1, TRUE), S_OK);
  EXPECT_EQ(st.sourceStart, 10);
  // With S = 10, X = 3 and D = 2 the shift is 5, and R becomes 40.
  EXPECT_EQ(st.delta, 10 - 3 - 2);
  EXPECT_EQ(st.rippleStart, 40);
  EXPECT_EQ(st.flags, QZRIPPLE_F_RECORDED | QZRIPPLE_F_PIVOT_SOURCE);
  EXPECT_EQ(st.affectedTracks->count, 1);  // an extension keeps what was touched
  // Type 2: R stays, L = D + Y - R, S = X.
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 7, 50, 4, FALSE, 2, FALSE), S_OK);
  EXPECT_EQ(st.rippleStart, 40);
  // With D = 4, Y = 50 and R = 40 the shift is 14, measured from the ripple start that stays.
  EXPECT_EQ(st.delta, 4 + 50 - 40);
  EXPECT_EQ(st.sourceStart, 7);
  // Type 3: S and R stay, L = D + X - S.
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 12, 0, 1, FALSE, 3, FALSE), S_OK);
  // With D = 1, X = 12 and S = 7 the shift is 6. The Y of 0 is not used for the range.
  EXPECT_EQ(st.delta, 1 + 12 - 7);
  EXPECT_EQ(st.lastEditX, 12);
  // Updates during a drag, by the type recorded.
  EXPECT_EQ(Project_UpdateRippleRange(project, 99, 99), S_OK);  // type 3: nothing
  EXPECT_EQ(st.delta, 6);
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 100, 200, 30, FALSE, 0, FALSE), S_OK);
  EXPECT_EQ(st.affectedTracks->count, 0);  // a plain edit starts over
  // A start of -1 keeps the recorded 200 and replaces only the shift. The later call with 250
  // replaces both.
  EXPECT_EQ(Project_UpdateRippleRange(project, -1, 45), S_OK);
  int64_t start = 0, delta = 0;
  EXPECT_EQ(Project_GetRippleRange(project, &start, &delta), 1);
  // The range reports the ripple start, not the source start of 100.
  EXPECT_EQ(start, 200);
  EXPECT_EQ(delta, 45);
  EXPECT_EQ(Project_UpdateRippleRange(project, 250, 10), S_OK);
  EXPECT_EQ(Project_GetRippleRange(project, &start, &delta), 1);
  EXPECT_EQ(start, 250);
  EXPECT_EQ(delta, 10);
  // An extension without a recorded ripple is a plain edit.
  RippleState_Clear(&st);
  // There is no earlier S to extend from, so the type falls back to 0 and the shift is the given 3
  // rather than a computed one.
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 1, 2, 3, FALSE, 1, FALSE), S_OK);
  EXPECT_EQ(st.editType, 0);
  EXPECT_EQ(st.delta, 3);
}

TEST_F(RippleTest, TheRecordRoundTripsThroughItsStoredForm) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* placed = AddEvent(track, 0, S);
  QZEVENT* included = AddEvent(track, 2 * S, S);
  // The ripple start needs 33 bits and the source start is negative, so a stored form that cut
  // values to 32 bits or lost the sign would show.
  ASSERT_EQ(Project_RecordRippleEdit(project, track, -3 * S, 0x123456789LL, -0x7000000000LL, FALSE, 0, TRUE), S_OK);
  // Type 3 keeps those two starts and sets the shift to 33 + 11 + 3 s. It also fills the last edit
  // fields, which are checked after loading.
  ASSERT_EQ(Project_RecordRippleEdit(project, nullptr, 11, 22, 33, FALSE, 3, TRUE), S_OK);
  Project_AddRippleEvent(project, placed);
  Project_AddRippleIncludedEvent(project, included);
  // Copies the list pointers along with the numbers, so only the numbers can serve as the earlier
  // state; the lists are still the project's own.
  const RippleState before = project->ripple;

  QZRIPPLESTATE stored{};
  RippleState_GetStoredForm(&project->ripple, &stored);
  MemoryStream stream;
  ASSERT_EQ(RippleState_Persist(&stored, stream.get()), S_OK);
  // Writing leaves the position at the end of the stream, and reading has to start at the front.
  stream.Rewind();
  QZRIPPLESTATE loaded{};
  ASSERT_EQ(RippleState_Load(stream.get(), &loaded), S_OK);
  RippleState copy{};
  ASSERT_EQ(RippleState_TakeStoredForm(&copy, &loaded), S_OK);
  // The lists have moved into the copy and the loaded form gives them up, so only the copy is
  // freed.
  EXPECT_EQ(loaded.listA, nullptr);
  EXPECT_EQ(copy.sourceStart, before.sourceStart);
  EXPECT_EQ(copy.rippleStart, before.rippleStart);
  EXPECT_EQ(copy.delta, before.delta);
  EXPECT_EQ(copy.flags, before.flags);
  EXPECT_EQ(copy.lastEditX, 11);
  EXPECT_EQ(copy.lastEditY, 22);
  EXPECT_EQ(copy.editType, 3);
  ASSERT_EQ(copy.affectedTracks->count, 1);
  // The lists hold numbers, not pointers: 32-bit ids for tracks and 64-bit identities for events.
  // That is why they still mean something after loading.
  EXPECT_EQ(*QzList_Item<int32_t>(copy.affectedTracks, 0), track->id);
  ASSERT_EQ(copy.movedEvents->count, 1);
  EXPECT_EQ(*QzList_Item<int64_t>(copy.movedEvents, 0), placed->identity);
  ASSERT_EQ(copy.includedEvents->count, 1);
  EXPECT_EQ(*QzList_Item<int64_t>(copy.includedEvents, 0), included->identity);
  RippleState_Free(&copy);

  // Lists of the wrong item size are refused and nothing changes.
  QZRIPPLESTATE wrong{};
  // Affected tracks are stored as 4-byte ids, so a list of 8-byte items does not fit. After the
  // refusal the list still belongs to the caller, who frees it.
  ASSERT_EQ(QzList_CreateEx(&wrong.listA, 8, 0, 16, QZLIST_F_ZEROED), S_OK);
  EXPECT_EQ(RippleState_TakeStoredForm(&project->ripple, &wrong), E_INVALIDARG);
  EXPECT_NE(wrong.listA, nullptr);
  EXPECT_EQ(project->ripple.delta, before.delta);
  RippleState_Free(&wrong);
}

TEST_F(RippleTest, AddAllTakesTheFlaggedTracksOnce) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  QZTRACK* b = AddTrack(QZTRACK_AUDIO);
  QZTRACK* c = AddTrack(QZTRACK_AUDIO);
  a->flags |= QZTRACK_F_RIPPLE_CANDIDATE;
  c->flags |= QZTRACK_F_RIPPLE_CANDIDATE;
  // Track a is passed as the edited track and also carries the flag, but is listed once: a and c
  // make two. Track b has no flag and is added by hand below.
  ASSERT_EQ(Project_RecordRippleEdit(project, a, 0, 0, S, TRUE, 0, FALSE), S_OK);
  EXPECT_EQ(project->ripple.affectedTracks->count, 2);
  EXPECT_EQ(Project_AddRippleTrack(project, b), 1);
  EXPECT_EQ(Project_AddRippleTrack(project, b), 0);
  EXPECT_EQ(project->ripple.affectedTracks->count, 3);
}

TEST_F(RippleTest, BadInputChangesNothing) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* event = AddEvent(track, 20 * S, S);
  // Running with an empty record is a success code, not an error, so callers need no check
  // beforehand.
  EXPECT_EQ(Run(QZRIPPLE_MODE_ALL), S_FALSE);  // nothing recorded
  ASSERT_EQ(Project_RecordRippleEdit(project, track, 10 * S, 10 * S, S, FALSE, 0, FALSE), S_OK);
  const RippleState before = project->ripple;

  // Tracks and events of a second project are refused by every call that takes one. The project is
  // destroyed once those calls are done.
  QZPROJECT* other = Project_Create(TRUE, 1);
  QZTRACK* foreign = nullptr;
  ASSERT_EQ(Project_AddTrack(&foreign, other, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
  EXPECT_EQ(Project_RecordRippleEdit(project, foreign, 0, 0, 0, FALSE, 0, FALSE), E_INVALIDARG);
  EXPECT_EQ(Project_AddRippleTrack(project, foreign), E_INVALIDARG);
  QZEVENT* foreignEvent = nullptr;
  ASSERT_EQ(Track_AddEvent(&foreignEvent, other, foreign, 0, S), S_OK);
  EXPECT_EQ(Project_ShuffleEvent(project, foreignEvent, 0, TRUE), E_INVALIDARG);
  Project_Destroy(other, TRUE, FALSE);

  // None of these values is a known mode. As the run opens its own undo step, the early error has
  // to close it again, or the depth would stay above 0.
  for (uint32_t mode : {0u, 6u, 7u}) {
    EXPECT_EQ(Run(mode | QZRIPPLE_OWN_STEP | QZRIPPLE_FINISH), E_NOTIMPL) << mode;
    EXPECT_EQ(project->undoBuffer->depth, 0);  // the step was closed
  }
  // The finish flag is set in the failing runs too, yet the record keeps its values, since only a
  // run that succeeds clears it.
  EXPECT_EQ(Run(QZRIPPLE_MODE_TRACK | QZRIPPLE_FINISH, -1, 0x7FFFFFF0), QZ_E_NOTFOUND);
  EXPECT_EQ(event->start, 20 * S);
  EXPECT_EQ(project->ripple.sourceStart, before.sourceStart);
  EXPECT_EQ(project->ripple.delta, before.delta);
  EXPECT_EQ(project->ripple.flags, before.flags);
  EXPECT_EQ(project->ripple.affectedTracks->count, 1);
  EXPECT_EQ(Project_RecordRippleEdit(nullptr, nullptr, 0, 0, 0, FALSE, 0, FALSE), E_POINTER);
  EXPECT_EQ(Project_RunRipple(nullptr), E_POINTER);
  EXPECT_EQ(Project_ShuffleEvent(project, nullptr, 0, FALSE), E_POINTER);
}

struct RecordSeen {
  QZPROJECT* project;
  std::vector<std::pair<int, int64_t>> kinds;  // record kind, first event start of the track then
  int rippleParts = 0;
};
// The observer is a static object and outlives the test, so it reaches the test's local data
// through this pointer.
RecordSeen* g_seen;

TEST_F(RippleTest, UndoRecordsComeBeforeTheChange) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  AddEvent(track, 20 * S, S);
  AddVolumeEnvelope(track, {0, 25 * S});
  RecordSeen seen{project, {}, 0};
  g_seen = &seen;
  static struct SeenObserver final : IUndoRecordObserver {
    void OnRecord(QZPROJECT*, int what, const void* object, int kind) override {
      if (what == kUndoRecordProjectPart) {
        ++g_seen->rippleParts;
        return;
      }
      if (what != kUndoRecordTrack) return;
      auto* t = static_cast<const QZTRACK*>(object);
      const Envelope* volume = EnvelopeList_Find(&t->envelopes, kEnvVolume);
      // Adds the event start and the second envelope point into one number: 20 + 25 = 45 s before
      // the ripple. A move of either one alone would give 50 s and a move of both 55 s, so 45 s
      // shows that neither had moved when the record was taken.
      g_seen->kinds.emplace_back(kind, (*QzList_Item<QZEVENT*>(t->events, 0))->start +
                                           Envelope_Points(volume)[1].time);
    }
  } observer;
  UndoBuffer_InstallRecordObserver(&observer);
  UndoBegin(project, 1, nullptr);
  // Recording the edit changes the project too and is noted as one project part, inside the step
  // opened just before.
  ASSERT_EQ(Project_RecordRippleEdit(project, track, 10 * S, 10 * S, 5 * S, FALSE, 0, FALSE), S_OK);
  UndoEnd(project, FALSE);
  EXPECT_EQ(seen.rippleParts, 1);
  ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED | QZRIPPLE_OWN_STEP | QZRIPPLE_FINISH), S_OK);
  // Event list, video track data and envelopes, each taken while nothing had moved.
  const std::vector<std::pair<int, int64_t>> expected = {{1, 45 * S}, {21, 45 * S}, {15, 45 * S}};
  EXPECT_EQ(seen.kinds, expected);
  EXPECT_EQ(seen.rippleParts, 2);  // and the record before it is cleared
  EXPECT_EQ(project->undoBuffer->stepCount, 1);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->start, 25 * S);
  // The pointer must not outlast the local it refers to. TearDown then removes the observer before
  // the project goes.
  g_seen = nullptr;
}

// Only track a is recorded. The first group links it to b, and the second links another event of b
// to c, so c is reached only if tracks added during the walk are walked as well. With groups three
// tracks ripple by 2 s, without them one.
TEST_F(RippleTest, GroupsExtendTheAffectedTracks) {
  for (bool extend : {false, true}) {
    SCOPED_TRACE(extend);
    ModelTest::TearDown();
    ModelTest::SetUp();
    App_CurrentProject = project;
    QZTRACK* a = AddTrack(QZTRACK_AUDIO);
    QZTRACK* b = AddTrack(QZTRACK_AUDIO);
    QZTRACK* c = AddTrack(QZTRACK_AUDIO);
    QZEVENT* ea = AddEvent(a, 20 * S, S);
    QZEVENT* eb = AddEvent(b, 20 * S, S);
    QZEVENT* eb2 = AddEvent(b, 30 * S, S);
    QZEVENT* ec = AddEvent(c, 40 * S, S);
    QZEVENTGROUP* g1 = nullptr;
    QZEVENTGROUP* g2 = nullptr;
    ASSERT_EQ(Project_CreateEventGroup(project, 3, &g1, nullptr), S_OK);
    EventGroup_AddEvent(project, g1, ea);
    EventGroup_AddEvent(project, g1, eb);
    g1 = nullptr;
    ASSERT_EQ(Project_CreateEventGroup(project, 3, &g2, nullptr), S_OK);
    EventGroup_AddEvent(project, g2, eb2);  // reached through b, added during the walk
    EventGroup_AddEvent(project, g2, ec);
    ASSERT_EQ(Project_RecordRippleEdit(project, a, 10 * S, 10 * S, 2 * S, FALSE, 0, FALSE), S_OK);
    ASSERT_EQ(Run(QZRIPPLE_MODE_AFFECTED | (extend ? QZRIPPLE_GROUPS : 0u)), S_OK);
    EXPECT_EQ(lastRippled, extend ? 3 : 1);
    EXPECT_EQ(ea->start, 22 * S);
    EXPECT_EQ(eb->start, extend ? 22 * S : 20 * S);
    EXPECT_EQ(ec->start, extend ? 42 * S : 40 * S);
  }
}

TEST_F(RippleTest, PostEditRippleFollowsThePreferences) {
  QZTRACK* a = AddTrack(QZTRACK_AUDIO);
  QZTRACK* b = AddTrack(QZTRACK_AUDIO);
  QZEVENT* ea = AddEvent(a, 20 * S, S);
  QZEVENT* eb = AddEvent(b, 20 * S, S);
  Project_RecordRippleEdit(project, a, 10 * S, 10 * S, S, FALSE, 0, FALSE);
  g_appPrefs.autoPostEditRipple = 0;
  // S_OK has the value 0 as well, so the result alone does not tell a skipped run from a finished
  // one; the unchanged start does.
  EXPECT_EQ(Project_PostEditRipple(project, TRUE), 0);
  EXPECT_EQ(ea->start, 20 * S);
  g_appPrefs.autoPostEditRipple = 1;
  // A command that is not a ripple gives 3 and leaves the record in place, so the run below can
  // still use it.
  g_appPrefs.autoPostEditRippleCommand = CMD_EDIT_PASTE_INSERT;
  EXPECT_EQ(Project_PostEditRipple(project, TRUE), 3);
  // Ripple all tracks, also with the group timelock defeated.
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_ALL;
  g_appPrefs.editing.ignoreEventGrouping = 1;
  EXPECT_EQ(Project_PostEditRipple(project, TRUE), S_OK);
  EXPECT_EQ(ea->start, 21 * S);
  EXPECT_EQ(eb->start, 21 * S);
  EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 0);
  EXPECT_EQ(project->undoBuffer->stepCount, 1);
  // The default command ripples only the affected tracks.
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  // The run before cleared the record, so a new edit is needed. It names b, and a therefore stays
  // at 21 s.
  Project_RecordRippleEdit(project, b, 10 * S, 10 * S, S, FALSE, 0, FALSE);
  EXPECT_EQ(Project_PostEditRipple(project, FALSE), S_OK);
  EXPECT_EQ(ea->start, 21 * S);
  EXPECT_EQ(eb->start, 22 * S);
}

TEST_F(RippleTest, ShuffleSwapsEventsInBothDirections) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* a = AddEvent(track, 0, 10 * S);
  QZEVENT* b = AddEvent(track, 10 * S, 5 * S);
  QZEVENT* c = AddEvent(track, 15 * S, 10 * S);
  // 12 s lies inside B, which covers [10 s, 15 s). B moves to the front and A follows it at 5 s,
  // ending at 15 s, so C does not have to move.
  EXPECT_EQ(Project_ShuffleEvent(project, a, 12 * S, TRUE), 1);  // A after B
  EXPECT_EQ(b->start, 0);
  EXPECT_EQ(a->start, 5 * S);
  EXPECT_EQ(c->start, 15 * S);
  EXPECT_TRUE(InOrder(track));
  // 1 s now lies inside B at the front. C takes the start, and B and A each move right by its 10
  // s.
  EXPECT_EQ(Project_ShuffleEvent(project, c, 1 * S, TRUE), 1);  // C to the front
  EXPECT_EQ(c->start, 0);
  EXPECT_EQ(b->start, 10 * S);
  EXPECT_EQ(a->start, 15 * S);
  EXPECT_EQ(project->undoBuffer->stepCount, 2);
  ExpectLengthIsLastEnd();
  EXPECT_EQ(Project_ShuffleEvent(project, c, 40 * S, TRUE), 0);  // nothing there
  // C covers [0, 10 s) now, so a target time of 2 s hits the shuffled event itself and nothing is
  // recorded as moved.
  EXPECT_EQ(Project_ShuffleEvent(project, c, 2 * S, TRUE), 0);   // onto itself
  EXPECT_EQ(c->start, 0);
}


// Events stacked under the shuffled one stay where they are: moved by its
// length they would go before 0 and be lost. A target lying inside the
// shuffled event has no place after it to give.
TEST_F(RippleTest, ShuffleOverStackedEventsKeepsThemAll) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZEVENT* moved = AddEvent(track, 0, 6 * S);
  QZEVENT* under[] = {AddEvent(track, 1 * S, 2 * S), AddEvent(track, 2 * S, 1 * S)};
  QZEVENT* after = AddEvent(track, 6 * S, 2 * S);
  QZEVENT* target = AddEvent(track, 9 * S, 4 * S);
  Track_SortEvents(track);
  // The target covers [9 s, 13 s) and moves left by the 6 s of the shuffled event, to [3 s, 7 s).
  // The shuffled event follows at 7 s and ends at 13 s. The same shift would put the stacked
  // events at -5 s and -4 s.
  EXPECT_EQ(Project_ShuffleEvent(project, moved, 10 * S, TRUE), 1);
  EXPECT_EQ(track->events->count, 5);
  EXPECT_EQ(moved->start, 7 * S);  // ends where the target ends
  EXPECT_EQ(under[0]->start, 1 * S);
  EXPECT_EQ(under[1]->start, 2 * S);
  EXPECT_EQ(after->start, 0);       // closes the gap
  EXPECT_EQ(target->start, 3 * S);
  EXPECT_TRUE(InOrder(track));
  ExpectLengthIsLastEnd();

  QZEVENT* outer = AddEvent(track, 20 * S, 10 * S);
  QZEVENT* inner = AddEvent(track, 22 * S, 2 * S);
  Track_SortEvents(track);
  // At 23 s the inner event [22 s, 24 s) is hit, but it lies wholly inside the outer one [20 s, 30
  // s), so the result is 0 and both keep their places.
  EXPECT_EQ(Project_ShuffleEvent(project, outer, 23 * S, TRUE), 0);
  EXPECT_EQ(outer->start, 20 * S);
  EXPECT_EQ(inner->start, 22 * S);
  EXPECT_EQ(track->events->count, 7);
}
TEST_F(RippleTest, FailingKeyframeMoveEndsTheRippleAfterTheEvents) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* later = AddTrack(QZTRACK_VIDEO);
  auto* keyed = new KeyedPlugin();
  keyed->keys = {KeyframeInfo{30 * S, 0, 0, 0}};
  // The track's events move first and its keyframes after them, so the error comes when the event
  // is already at 21 s. The later track is not reached, and the record survives in spite of the
  // finish flag.
  keyed->failSet = true;
  video->video.fxChain->InsertInstance(keyed);
  QZEVENT* moved = AddEvent(video, 20 * S, S);
  QZEVENT* untouched = AddEvent(later, 20 * S, S);
  Project_RecordRippleEdit(project, video, 10 * S, 10 * S, S, FALSE, 0, FALSE);
  EXPECT_EQ(Run(QZRIPPLE_MODE_ALL | QZRIPPLE_FINISH), E_ACCESSDENIED);
  EXPECT_EQ(moved->start, 21 * S);
  EXPECT_EQ(untouched->start, 20 * S);
  EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 1);  // not finished
}

TEST_F(RippleTest, MarkedPointsAndKeyframesStayUntilTheMarksAreCleared) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  auto* keyed = new KeyedPlugin();
  keyed->keys = {KeyframeInfo{30 * S, 0, 0, QZKEYFRAME_F_RIPPLE}};
  video->video.fxChain->InsertInstance(keyed);
  Envelope* volume = AddVolumeEnvelope(video, {0, 25 * S});
  QzList_Item<tQZENVELOPE_PT>(volume->editPoints, 1)->flags |= QZENVPT_F_RIPPLE_MARK;
  // Marked items are passed over without an error: the call succeeds although nothing has moved.
  EXPECT_EQ(Track_Ripple(video, 0, 10 * S, S, -1, nullptr, nullptr, TRUE, FALSE), S_OK);
  EXPECT_EQ(keyed->Times(), (std::vector<int64_t>{30 * S}));
  EXPECT_EQ(PointTimes(volume), (std::vector<int64_t>{0, 25 * S}));
  Track_ClearRippleMarks(video);
  // Without the marks the same call moves both by 1 s, the keyframe to 31 s and the point to 26 s.
  // The point at 0 lies before 10 s and stays.
  EXPECT_EQ(Track_Ripple(video, 0, 10 * S, S, -1, nullptr, nullptr, TRUE, FALSE), S_OK);
  EXPECT_EQ(keyed->Times(), (std::vector<int64_t>{31 * S}));
  EXPECT_EQ(PointTimes(volume), (std::vector<int64_t>{0, 26 * S}));
}

}  // namespace

namespace {

// Random edits and ripples on a table of seeds: after each run every track is
// in order, no event starts before 0 or is empty, locked events stay, the
// length follows and the other project invariants hold. A failure names its
// seed and round; RandomRipples_Run(seed, round + 1) replays it.
TEST_F(RippleTest, RandomRipplesKeepTheInvariants) {
  for (uint32_t seed : RandomSeedTable({12345, 1, 2, 3, 4, 7, 11, 19, 23, 42, 99, 2024})) {
    // A failed seed does not stop the loop, so one test run reports every seed that breaks a rule.
    const RandomRunResult result = RandomRipples_Run(seed, kRandomRippleRounds * kRandomLengthFactor);
    EXPECT_FALSE(result.Failed()) << result.Describe();
  }
}

// Shuffles among ripples and new events on crowded tracks: none loses an
// event or leaves one before 0. RandomShuffles_Run(seed, round + 1) replays a failure.
TEST_F(RippleTest, RandomShufflesKeepEveryEvent) {
  for (uint32_t seed : RandomSeedTable({1052, 1, 2, 3, 5, 8, 13, 21})) {
    // The same number of rounds is used for each seed, scaled by the common length factor.
    const RandomRunResult result = RandomShuffles_Run(seed, kRandomShuffleRounds * kRandomLengthFactor);
    EXPECT_FALSE(result.Failed()) << result.Describe();
  }
}

}  // namespace

namespace {

// Every mode against a table of edits (right, left, left up to an end limit):
// where the events, envelope points, keyframes and markers end up, and the
// project length right after the run, with no further update.
TEST_F(RippleTest, EveryModeByEditTable) {
  struct Edit {
    const char* name;
    int64_t delta, end;
  };
  const Edit edits[] = {
      {"right", 5 * S, -1},
      {"left", -5 * S, -1},
      {"left up to 30 s", -5 * S, 30 * S},
      {"right up to 30 s", 5 * S, 30 * S},
  };
  struct Mode {
    uint32_t flags;
    int trackForMode1;
    bool moves[3];  // affected video track, selected audio track, other audio track
    bool metadata;  // markers and output FX keyframes
  };
  const Mode modes[] = {
      {QZRIPPLE_MODE_TRACK, 2, {false, false, true}, false},
      {QZRIPPLE_MODE_ALL, -1, {true, true, true}, true},
      {QZRIPPLE_MODE_AFFECTED, -1, {true, false, false}, false},
      {QZRIPPLE_MODE_SELECTED, -1, {false, true, false}, false},
      {QZRIPPLE_MODE_AFFECTED_ALL, -1, {true, false, false}, true},
      {QZRIPPLE_MODE_AFFECTED_ALL | QZRIPPLE_GROUPS, -1, {true, false, false}, true},
      {QZRIPPLE_MODE_ALL | QZRIPPLE_EVENTS_ONLY, -1, {true, true, true}, false},
  };
  for (const Edit& edit : edits) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(testing::Message() << edit.name << ", flags " << mode.flags);
      // Rebuilds the project for each pair of edit and mode. The frame rate has to be set again
      // below, because RippleTest's own SetUp does not run here.
      ModelTest::TearDown();
      ModelTest::SetUp();
      App_CurrentProject = project;
      Project_GetVideoContext(project, Project_GetActiveVideoContext(project, FALSE))->settings.format.frameRate = 25.0;
      QZTRACK* tracks[3] = {AddTrack(QZTRACK_VIDEO), AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO)};
      tracks[1]->flags |= QZTRACK_F_SELECTED;
      auto* keyed = new KeyedPlugin();
      keyed->keys = {KeyframeInfo{5 * S, 0, 0, 0}, KeyframeInfo{25 * S, 0, 0, 0}};
      tracks[0]->video.fxChain->InsertInstance(keyed);
      auto* outputFx = new KeyedPlugin();
      outputFx->keys = {KeyframeInfo{5 * S, 0, 0, 0}, KeyframeInfo{35 * S, 0, 0, 0}};
      project->videoOutputFx = new CVideoEffectChain();
      project->videoOutputFx->InsertInstance(outputFx);
      Envelope* volume[3];
      for (int i = 0; i < 3; ++i) {
        AddEvent(tracks[i], 20 * S, 5 * S);
        AddEvent(tracks[i], 40 * S, 5 * S);
        volume[i] = AddVolumeEnvelope(tracks[i], {0, 25 * S, 45 * S});
      }
      _qzmarker* early = AddMarker(5 * S);
      _qzmarker* late = AddMarker(30 * S);
      ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
      // Fixes the length before the ripple at 45 s, so a length that differs afterwards comes from
      // the run.
      ASSERT_EQ(project->length, 45 * S);

      ASSERT_EQ(Project_RecordRippleEdit(project, tracks[0], 10 * S, 10 * S, edit.delta, FALSE, 0, FALSE), S_OK);
      const int32_t id = mode.trackForMode1 >= 0 ? tracks[mode.trackForMode1]->id : 0;
      ASSERT_EQ(Run(mode.flags | QZRIPPLE_FINISH, edit.end, id), S_OK);

      const bool shifts = !(mode.flags & QZRIPPLE_EVENTS_ONLY);
      const int64_t d = edit.delta;
      auto at = [&](int64_t t, bool moves) { return moves ? t + d : t; };
      int64_t lastEnd = 0;
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool moves = mode.moves[i];
        // The limit compares the start of the event: with an end at 30 s the event at 20 s moves
        // and the one at 40 s stays. Moving right by 5 s then gives [25 s, 30 s) and [40 s, 45 s),
        // while the points at 25 and 45 s go to 30 and 50 s.
        const bool secondMoves = moves && (edit.end < 0 || 40 * S < edit.end);
        const Spanlist expected = {{at(20 * S, moves), at(25 * S, moves)},
                                   {at(40 * S, secondMoves), at(45 * S, secondMoves)}};
        EXPECT_EQ(Spans(tracks[i]), expected);
        // The second event ends last in every row, as a shift of 5 s never changes the order. The
        // length is the greatest end of the three tracks, so one that did not move can keep it at
        // 45 s.
        lastEnd = std::max(lastEnd, expected.back().second);
        // Points and keyframes follow the pivot (10 s), whatever the end limit.
        EXPECT_EQ(PointTimes(volume[i]),
                  (std::vector<int64_t>{0, at(25 * S, moves && shifts), at(45 * S, moves && shifts)}));
      }
      EXPECT_EQ(keyed->Times(), (std::vector<int64_t>{5 * S, at(25 * S, mode.moves[0] && shifts)}));
      const bool metadata = mode.metadata && shifts;
      EXPECT_EQ(early->position, 5 * S);
      EXPECT_EQ(late->position, at(30 * S, metadata));
      EXPECT_EQ(outputFx->Times(), (std::vector<int64_t>{5 * S, at(35 * S, metadata)}));
      EXPECT_EQ(project->length, lastEnd);  // followed the ripple at once
      EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 0);
      _qzmarker::MarkerListDeleteAll(project->markers);
    }
  }
}

// A run that fails part way keeps the project length at the end of what had moved.
TEST_F(RippleTest, AFailedRunLeavesTheLengthOfWhatMoved) {
  QZTRACK* first = AddTrack(QZTRACK_AUDIO);
  QZTRACK* failing = AddTrack(QZTRACK_VIDEO);
  auto* keyed = new KeyedPlugin();
  keyed->keys = {KeyframeInfo{30 * S, 0, 0, 0}};
  keyed->failSet = true;
  failing->video.fxChain->InsertInstance(keyed);
  QZEVENT* a = AddEvent(first, 20 * S, S);
  QZEVENT* b = AddEvent(failing, 20 * S, S);
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
  ASSERT_EQ(Project_RecordRippleEdit(project, first, 10 * S, 10 * S, 4 * S, FALSE, 0, FALSE), S_OK);
  // The mode covers both tracks although only the first was recorded. The first finishes, and the
  // second fails at its keyframe after its event has moved.
  EXPECT_EQ(Run(QZRIPPLE_MODE_ALL | QZRIPPLE_FINISH), E_ACCESSDENIED);
  EXPECT_EQ(a->start, 24 * S);
  EXPECT_EQ(b->start, 24 * S);  // the events moved before the keyframes failed
  // Both events end at 24 + 1 = 25 s, and no update is called here, so the failing run itself must
  // have set the length.
  EXPECT_EQ(project->length, 25 * S);
  EXPECT_EQ(Project_GetRippleRange(project, nullptr, nullptr), 1);  // still recorded
}

// The automatic run and the shuffle leave the project length at the end of the last event.
TEST_F(RippleTest, LengthFollowsPostEditRippleAndShuffle) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  AddEvent(track, 0, 10 * S);
  QZEVENT* b = AddEvent(track, 20 * S, 5 * S);
  QZEVENT* c = AddEvent(track, 30 * S, 10 * S);
  ASSERT_TRUE(SUCCEEDED(Project_UpdateLength(project, TRUE, FALSE)));
  g_appPrefs.autoPostEditRipple = 1;
  g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
  // B goes from 20 to 15 s and C from 30 to 25 s. C then ends at 35 s, which becomes the length.
  ASSERT_EQ(Project_RecordRippleEdit(project, track, 15 * S, 15 * S, -5 * S, FALSE, 0, FALSE), S_OK);
  ASSERT_EQ(Project_PostEditRipple(project, TRUE), S_OK);
  EXPECT_EQ(b->start, 15 * S);
  EXPECT_EQ(project->length, 35 * S);
  // 16 s lies inside B, which covers [15 s, 20 s). C takes its start, and B moves right by C's 10
  // s to 25 s and ends at 30 s, so the length shrinks from 35 s.
  ASSERT_EQ(Project_ShuffleEvent(project, c, 16 * S, TRUE), 1);  // C before B
  EXPECT_EQ(c->start, 15 * S);
  EXPECT_EQ(project->length, b->start + b->length);
  EXPECT_EQ(project->length, 30 * S);
}

}  // namespace
