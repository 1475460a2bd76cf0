/*
 * Runs the model's track-list calls on small hand-built projects and compares return codes, flags,
 * use counts and change bits with expected values. Tests make their tracks and events through the
 * fixture, and the larger ones walk a table of cases, printing the case's name or number when a
 * check fails. Rows of a table may build on each other: the solo and record-input steps start from
 * the state the step before left, so their order matters. The exclusive-solo filter, the input use
 * counts, the monitoring switch and the preferences are not held by the project, so the fixture
 * clears the first two and switches monitoring on before a test starts.
 */
#include "model/services/keyframehost.h"
#include "model/core/tracklist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/recordinputs.h"
#include "model/mixer/audioproperties.h"
#include "model/core/compositing.h"
#include "model/tests/model_fixture.h"
#include "model/core/tracksettings.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

// An effect with no behaviour, used to fill chains. What varies is its answer to GetFlagBit5,
// which decides whether it counts as a keyframe row in KeyframeRowsOfTracks.
class FakeEffect : public CVideoPluginInstance {
 public:
  explicit FakeEffect(bool notKeyframed) : notKeyframed_(notKeyframed) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    // The copy keeps the flag, so a copied chain would give the same row count as its source.
    return new FakeEffect(notKeyframed_);
  }
  BOOL GetFlagBit5() const override { return notKeyframed_; }

 private:
  bool notKeyframed_;
};

class TrackListTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    AudioInput_ResetAll();
    AudioEngine_SetInputMonitoringEnabled(TRUE);
    // Asking for the filter already in force switches it off, so passing the current value clears
    // whatever was left on. With 0 in force there is nothing to clear, and the call is skipped.
    if (Project_GetExclusiveSolo()) Project_SetExclusiveSolo(project, Project_GetExclusiveSolo());
  }
  void TearDown() override {
    // The call needs the project, so it comes before the base class's teardown.
    if (Project_GetExclusiveSolo()) Project_SetExclusiveSolo(project, Project_GetExclusiveSolo());
    AudioInput_ResetAll();
    ModelTest::TearDown();
  }
  static constexpr int A = -1;  // an audio track in a layout
  // Adds one track per entry, in order: A gives an audio track, another number a video track at
  // that compositing level. {0, 1, A} is a top video track, its child and an audio track. The
  // levels are written straight into the fields, so the hierarchy is rebuilt once, after the last
  // of them is set.
  std::vector<QZTRACK*> Layout(const std::vector<int>& levels) {
    std::vector<QZTRACK*> tracks;
    for (int level : levels) {
      QZTRACK* track = AddTrack(level == A ? QZTRACK_AUDIO : QZTRACK_VIDEO);
      if (level != A) track->video.compositingLevel = level;
      tracks.push_back(track);
    }
    Project_UpdateCompositingHierarchy(project);
    return tracks;
  }
};

TEST_F(TrackListTest, ExclusiveSoloToggles) {
  // The filter carries over from step to step: 2 switches on, 2 again gives 0, then 3 switches on
  // and 2 replaces it without passing through 0. Type 7 is accepted and clears the 2 in force,
  // while 0 and 4 are refused with S_FALSE.
  struct Step {
    int type;
    HRESULT hr;
    int32_t filter;
  } const steps[] = {
      {0, S_FALSE, 0}, {2, S_OK, 2}, {2, S_OK, 0},  // asking again switches it off
      {3, S_OK, 3},    {2, S_OK, 2}, {7, S_OK, 0},  {4, S_FALSE, 0},
  };
  for (const Step& step : steps) {
    // Cleared for each step, so that the mute/solo bit seen below can come from this call alone.
    // It is expected exactly when the call returns S_OK.
    project->changeWord = 0;
    EXPECT_EQ(Project_SetExclusiveSolo(project, step.type), step.hr) << step.type;
    EXPECT_EQ(Project_GetExclusiveSolo(), step.filter) << step.type;
    EXPECT_EQ((project->changeWord & QZCHANGE_MUTE_SOLO) != 0, step.hr == S_OK) << step.type;
  }
  EXPECT_EQ(Project_SetExclusiveSolo(nullptr, 2), E_POINTER);
}

TEST_F(TrackListTest, EffectiveMuteOverLayouts) {
  const uint32_t S = QZTRACK_F_SOLO, M = QZTRACK_F_MUTE;
  // flags and muted run parallel to layout, one entry per track. In "child soloed mutes only its
  // sibling" the layout {0, 1, 1, 0} has track 1 soloed: track 2, under the same parent, goes
  // silent, while the parent and the other top track stay. In "child muted through its parent" the
  // solo on track 2 mutes track 0, and track 1 follows its parent.
  struct Case {
    const char* name;
    std::vector<int> layout;
    std::vector<uint32_t> flags;
    int32_t filter;
    std::vector<int> muted;
  } const cases[] = {
      {"nothing", {A, A, 0, 0}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {"own mute", {A, 0}, {M, M}, 0, {1, 1}},
      {"second top video soloed", {0, 0}, {0, S}, 0, {1, 0}},
      {"child muted through its parent", {0, 1, 0}, {0, 0, S}, 0, {1, 1, 0}},
      {"child soloed mutes only its sibling", {0, 1, 1, 0}, {0, S, 0, 0}, 0, {0, 0, 1, 0}},
      {"audio solo leaves video alone", {A, A, 0}, {S, 0, 0}, 0, {0, 1, 0}},
      {"video solo leaves audio alone", {A, 0, 0}, {0, S, 0}, 0, {0, 0, 1}},
      {"only audio heard", {A, 0, 1}, {0, 0, 0}, 2, {0, 1, 1}},
      {"only video shown", {A, A, 0}, {S, 0, 0}, 3, {1, 1, 0}},
      {"muted parent", {0, 1, 2, 0}, {M, 0, 0, 0}, 0, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<QZTRACK*> tracks = Layout(c.layout);
    for (size_t i = 0; i < tracks.size(); ++i) tracks[i]->flags |= c.flags[i];
    if (c.filter) Project_SetExclusiveSolo(project, c.filter);
    bool anyMuted = false;
    for (int m : c.muted) anyMuted |= m != 0;
    // The result tells whether a flag changed. The tracks are new and start without the effective
    // mute, so a change is expected exactly when at least one of them ends up muted.
    EXPECT_EQ(Project_UpdateEffectiveMute(project), anyMuted ? 1 : 0) << c.name;
    for (size_t i = 0; i < tracks.size(); ++i)
      EXPECT_EQ((tracks[i]->flags & QZTRACK_F_EFFECTIVE_MUTE) != 0, c.muted[i] != 0) << c.name << " track " << i;
    EXPECT_EQ(Project_UpdateEffectiveMute(project), 0) << c.name;  // nothing changes the second time
    // The second identical call switches the filter off again, or the next case would start with
    // it.
    if (c.filter) Project_SetExclusiveSolo(project, c.filter);
    // The next layout needs an empty project, so the tracks and the compositing tree built over
    // them go first, and new lists are made for the tracks to come.
    Project_FreeContents(project);
    Project_FreeCompositingTree(project);
    ASSERT_EQ(Project_CreateLists(project), S_OK);
  }
}

TEST_F(TrackListTest, RecordInputChangesAcquireAndRelease) {
  // Index -1 stands for the default input and resolves to this port, so the steps below expect it
  // to show up as a use of device input 4.
  g_appPrefs.defaultRecordPort = 4;
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  // These are a new track's values. They are asserted because the next call repeats them and must
  // find nothing to change.
  ASSERT_EQ(track->audio.recordInput, -1);
  ASSERT_EQ(track->audio.recordInputKind, 8);
  int32_t channels = track->audio.recordChannelMode;

  // Setting what is stored touches no device.
  EXPECT_EQ(Track_SetRecordInput(track, -1, 8, channels), QZ_S_NOTRUN);
  EXPECT_EQ(AudioInput_GetCallCount(), 0);

  // The steps run on one track, so each releases what the one before acquired. The expected result
  // is 1 where an input is acquired and S_OK where none is: going from input 2 to the default
  // drops the first count from 1 to 0 and raises the second from 0 to 1.
  struct Step {
    int32_t index, kind, channels;
    HRESULT hr;
    int deviceUses[3];  // uses of device inputs 2, 4 and bus 1
    int32_t acquired;
  } const steps[] = {
      {2, 8, 0, 1, {1, 0, 0}, 1},
      {2, 8, 1, S_OK, {1, 0, 0}, 1},   // only the channel layout: the input stays held
      {-1, 8, 1, 1, {0, 1, 0}, 1},     // the default input
      {4, 8, 1, 1, {0, 1, 0}, 1},      // the default by number: released and acquired again
      {-2, 8, 1, S_OK, {0, 0, 0}, 0},  // no input
      {1, 3, 0, 1, {0, 0, 1}, 1},      // a bus
      {1, 0, 0, 1, {0, 0, 0}, 1},      // kind 0 reads as a device input
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Track_SetRecordInput(track, step.index, step.kind, step.channels), step.hr) << step.index;
    EXPECT_EQ(AudioInput_GetUseCount(8, 2), step.deviceUses[0]) << step.index;
    EXPECT_EQ(AudioInput_GetUseCount(8, 4), step.deviceUses[1]) << step.index;
    EXPECT_EQ(AudioInput_GetUseCount(3, 1), step.deviceUses[2]) << step.index;
    EXPECT_EQ(track->audio.recordInputAcquired, step.acquired) << step.index;
  }
  // The last step asked for index 1 with kind 0, which none of the table's three columns watches.
  // It is held as device input 1, and the track reports kind 8.
  EXPECT_EQ(AudioInput_GetUseCount(8, 1), 1);
  EXPECT_EQ(Track_GetRecordInputKind(track), 8);
  EXPECT_EQ(Track_GetRecordChannelMode(track), 0);

  // Refused input leaves the track as it was.
  int calls = AudioInput_GetCallCount();
  // One value is out of range in each of the first three calls: index -3 lies below -2 (no input),
  // then kind 6, then channel mode 4. The other two pass a video track and a null one.
  EXPECT_EQ(Track_SetRecordInput(track, -3, 8, 0), E_INVALIDARG);
  EXPECT_EQ(Track_SetRecordInput(track, 1, 6, 0), E_INVALIDARG);
  EXPECT_EQ(Track_SetRecordInput(track, 1, 8, 4), E_INVALIDARG);
  EXPECT_EQ(Track_SetRecordInput(AddTrack(QZTRACK_VIDEO), 1, 8, 0), E_INVALIDARG);
  EXPECT_EQ(Track_SetRecordInput(nullptr, 1, 8, 0), E_POINTER);
  // An unchanged call count shows that the refused calls neither released the held input nor
  // acquired another.
  EXPECT_EQ(AudioInput_GetCallCount(), calls);
  EXPECT_EQ(track->audio.recordInput, 1);
}

TEST_F(TrackListTest, InputUseAndRecording) {
  g_appPrefs.defaultRecordPort = 4;
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  // A number different from the default port, so that the checks below can tell an input match
  // from an output match.
  audio->audio.outputSelection = 7;
  EXPECT_TRUE(Project_IsInputUsedByTrack(project, QZTRACK_AUDIO, 4, TRUE));  // the default resolved
  EXPECT_FALSE(Project_IsInputUsedByTrack(project, QZTRACK_AUDIO, 7, TRUE));
  // With FALSE as the last argument the track's outputSelection is compared, so 7 matches here
  // although it did not as an input.
  EXPECT_TRUE(Project_IsInputUsedByTrack(project, QZTRACK_AUDIO, 7, FALSE));
  EXPECT_FALSE(Project_IsInputUsedByTrack(project, QZTRACK_MIDI, 4, TRUE));
  EXPECT_FALSE(Project_IsInputUsedByTrack(project, 6, 4, TRUE));

  EXPECT_FALSE(Track_CanRecord(audio));
  // A zeroed track outside the project is enough: a MIDI track can record without an audio input
  // port.
  QZTRACK midi{};
  midi.type = QZTRACK_MIDI;
  EXPECT_TRUE(Track_CanRecord(&midi));
  // A reference to the project's own pointer, so that a list created here is stored in the
  // project.
  tQZLIST*& ports = project->audioProps->inputPorts;
  if (!ports) {
    ASSERT_EQ(QzList_CreateEx(&ports, sizeof(void*), 0, 4, QZLIST_F_ZEROED), S_OK);
  }
  // A null channel will do, since one entry in the port list is what turns the answer for the
  // audio track to TRUE.
  MixerChannel* none = nullptr;
  ASSERT_EQ(QzList_InsertList(ports, -1, &none, 1), S_OK);
  EXPECT_TRUE(Track_CanRecord(audio));

  EXPECT_TRUE(Project_IsIdleForEditing(project));
  // Armed and with bit 0x2 of monitorPhase set, the track counts as monitored, and the project is
  // no longer idle. The global switch turned off below reverses both answers while the track's
  // flags stay as they are.
  audio->flags |= QZTRACK_F_ARMED;
  audio->audio.monitorPhase |= 0x2;
  EXPECT_TRUE(Project_HasMonitoredArmedTrack(project));
  EXPECT_FALSE(Project_IsIdleForEditing(project));
  AudioEngine_SetInputMonitoringEnabled(FALSE);
  EXPECT_FALSE(Project_HasMonitoredArmedTrack(project));
  EXPECT_TRUE(Project_IsIdleForEditing(project));
}

TEST_F(TrackListTest, EventWalks) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* media = Media(L"C:\\m\\walk.avi", 3, 20 * kSecond);
  QZEVENT* a = AddEvent(audio, 0, kSecond);
  QZEVENT* b = AddEvent(audio, 2 * kSecond, kSecond);
  QZEVENT* v = AddEvent(video, 0, kSecond, media);
  a->flags |= QZEVENT_F_SELECTED;
  v->flags |= QZEVENT_F_SELECTED;

  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(void*), 0, 4, QZLIST_F_ZEROED), S_OK);
  // Seeded with the unselected b to show that collecting empties the list first: the result holds
  // a and v, not three entries.
  QzList_InsertList(list, -1, &b, 1);
  EXPECT_EQ(Project_CollectEventsByFlags(project, list, QZEVENT_F_SELECTED, QZEVENT_F_SELECTED, FALSE), 0);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 0), a);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 1), v);
  EXPECT_EQ(Project_CollectEventsByFlags(project, list, QZEVENT_F_SELECTED, QZEVENT_F_SELECTED, TRUE), 0);
  EXPECT_EQ(list->count, 1);
  // The first flag argument is the mask and the second the value expected under it, so a value of
  // 0 picks events with the flag clear.
  EXPECT_EQ(Project_CollectEventsByFlags(project, list, QZEVENT_F_SELECTED, 0, FALSE), 0);  // the unselected
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(list, 0), b);
  // The list still held b, so a refused call empties it as well.
  EXPECT_EQ(Project_CollectEventsByFlags(nullptr, list, 0, 0, FALSE), E_INVALIDARG);
  EXPECT_EQ(list->count, 0);
  QzList_Destroy(list);

  // Static because the callback is passed as a plain function and so cannot capture a local. It is
  // cleared for the case that the test runs more than once in a process.
  static std::vector<QZEVENT*> seen;
  seen.clear();
  auto visit = [](tQZLIST*, QZPROJECT* p, QZEVENT* event) -> HRESULT {
    EXPECT_TRUE(Project_IsLocked(p, QZLOCK_MODIFY));
    seen.push_back(event);
    // A nonzero result ends the walk and becomes the result of the whole call: 7 comes back after
    // a and b, and v is not visited.
    return seen.size() == 2 ? 7 : 0;
  };
  EXPECT_EQ(Project_ForEachEvent(project, visit, QZLOCK_MODIFY), 7);
  EXPECT_EQ(seen, (std::vector<QZEVENT*>{a, b}));
  // The early stop must release the lock that the callback saw held.
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY));

  a->flags |= QZEVENT_F_MARK40 | QZEVENT_F_MARK80;
  // Two bits are set on a single event, and the expected result is 1.
  EXPECT_EQ(Project_ClearEventMarks(project, TRUE), 1);
  EXPECT_EQ(a->flags & (QZEVENT_F_MARK40 | QZEVENT_F_MARK80), 0u);

  // Building the tracks may have set these bits, so they are cleared first. Only the video track
  // has an event made with this media, so it alone should turn dirty.
  audio->flags &= ~QZTRACK_F_DIRTY;
  video->flags &= ~QZTRACK_F_DIRTY;
  project->changeWord = 0;
  EXPECT_EQ(Project_MarkTracksUsingMedia(project, media), S_OK);
  EXPECT_EQ(video->flags & QZTRACK_F_DIRTY, QZTRACK_F_DIRTY);
  EXPECT_EQ(audio->flags & QZTRACK_F_DIRTY, 0u);
  EXPECT_EQ(project->changeWord & QZCHANGE_TRACK_EVENTS, QZCHANGE_TRACK_EVENTS);
}

TEST_F(TrackListTest, ReplacingMediaGivesEventsANewTake) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* old = Media(L"C:\\m\\old.avi", 3, 20 * kSecond);
  QZMEDIA* trimmed = Media(L"C:\\m\\trimmed.avi", 3, 20 * kSecond);
  // The event uses 3 s to 5 s of the old media. With the 1 s handle set below, the used range is 2
  // s to 6 s, and the event begins 1 s into it.
  QZEVENT* a = AddEvent(video, 0, 2 * kSecond, old, 3 * kSecond);
  QZEVENT* b = AddEvent(video, 5 * kSecond, kSecond, old, 0);
  QZEVENT* kept = AddEvent(video, 9 * kSecond, kSecond, old, 0);
  g_appPrefs.mediaHandleLength = kSecond;

  EXPECT_EQ(UndoBegin(project, 1, nullptr), S_OK);
  EXPECT_EQ(Project_ReplaceMediaInEvents(project, old, trimmed, kept), S_OK);
  // One record each for a and b; the event passed as the exception adds none.
  EXPECT_EQ(project->undoBuffer->recordCount, 2);
  UndoEnd(project, FALSE);
  for (QZEVENT* event : {a, b}) {
    EXPECT_EQ(event->activeTake->media, trimmed);
    EXPECT_EQ(Event_GetTakeCount(event), 2);
    EXPECT_STREQ(event->activeTake->name, L"trimmed.avi");
  }
  // The event keeps its place inside the used range: one handle in, or at 0 when clamped.
  EXPECT_EQ(a->activeTake->offset, kSecond);
  // The take is as long as the event plus a handle on both sides: 2 s + 2 × 1 s = 4 s for a and 1
  // s + 2 × 1 s = 3 s for b. Clamping b's offset to 0 does not shorten its take.
  EXPECT_EQ(a->activeTake->length, 4 * kSecond);
  EXPECT_EQ(b->activeTake->offset, 0);
  EXPECT_EQ(b->activeTake->length, 3 * kSecond);
  EXPECT_EQ(kept->activeTake->media, old);
  EXPECT_EQ(Project_ReplaceMediaInEvents(project, old, old, nullptr), S_FALSE);
  EXPECT_EQ(Project_ReplaceMediaInEvents(project, nullptr, old, nullptr), E_POINTER);

  // Without an open undo step nothing changes.
  QZMEDIA* other = Media(L"C:\\m\\other.avi", 3, 20 * kSecond);
  EXPECT_TRUE(FAILED(Project_ReplaceMediaInEvents(project, trimmed, other, nullptr)));
  EXPECT_EQ(a->activeTake->media, trimmed);
  EXPECT_EQ(Event_GetTakeCount(a), 2);
}

TEST_F(TrackListTest, PitchModesUpgradeOnce) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  // Mode 1 turns the rate into semitones, 12 × log2(rate), and sets the rate back to 1: 2.0 gives
  // 12 and 0.5 gives -12. Modes 0 and 2 keep the rate and set the pitch to 0. The stretch bits are
  // rewritten too: 0xF becomes 0x1 in modes 0 and 1, and 0xD becomes 0x3 in mode 2.
  struct Case {
    uint32_t mode;
    double rate;
    uint32_t stretch;
    double pitch, newRate;
    uint32_t newStretch;
  } const cases[] = {
      {0, 1.5, 0xF, 0.0, 1.5, 0x1},
      {1, 2.0, 0xF, 12.0, 1.0, 0x1},
      {1, 0.5, 0x0, -12.0, 1.0, 0x0},
      {2, 1.5, 0xD, 0.0, 1.5, 0x3},
      {3, 1.5, 0xF, 7.0, 1.5, 0xF},  // already converted
  };
  std::vector<QZEVENT*> events;
  for (const Case& c : cases) {
    QZEVENT* event = AddEvent(audio, static_cast<int64_t>(events.size()) * 10 * kSecond, kSecond);
    // The mode sits in the flags from bit 28 up, so mode 2 is 0x20000000. The old mode bits are
    // cleared first, or the two would mix.
    event->flags = (event->flags & ~QZEVENT_F_PITCH_MODE) | c.mode << 28;
    event->rate = c.rate;
    event->audio.stretch = c.stretch;
    // A pitch other than 0 shows whether it is overwritten; mode 3 must leave this 7 alone.
    event->audio.pitch = 7.0;
    events.push_back(event);
  }
  EXPECT_EQ(Project_UpgradeEventPitchModes(project), S_OK);
  EXPECT_EQ(Project_UpgradeEventPitchModes(project), S_OK);  // a second run changes nothing
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_NEAR(events[i]->audio.pitch, cases[i].pitch, 1e-9) << i;
    EXPECT_EQ(events[i]->rate, cases[i].newRate) << i;
    EXPECT_EQ(events[i]->audio.stretch, cases[i].newStretch) << i;
    // Mode 3 is the mark of a converted event, and it keeps the second run from converting the
    // rate again.
    EXPECT_EQ(events[i]->flags & QZEVENT_F_PITCH_MODE, QZEVENT_F_PITCH_MODE) << i;
  }
}

TEST_F(TrackListTest, KeyframeRowsOfTracks) {
  std::vector<QZTRACK*> t = Layout({0, 1, A});
  QZTRACK* parent = t[0];
  // Only its address is used, as a motion pointer that is not null.
  int motion = 1;
  parent->video.fxChain->InsertInstance(new FakeEffect(false));
  parent->video.fxChain->InsertInstance(new FakeEffect(true));
  parent->video.fxChain->InsertInstance(new FakeEffect(false));
  parent->video.blocks[QZCOMPOSITE_OWN].motion = &motion;
  parent->video.blocks[QZCOMPOSITE_OWN].mode = QZCOMPMODE_CUSTOM;
  parent->video.blocks[QZCOMPOSITE_OWN].chain->InsertInstance(new FakeEffect(false));
  parent->video.blocks[QZCOMPOSITE_PARENT].motion = &motion;
  parent->video.blocks[QZCOMPOSITE_PARENT].mode = QZCOMPMODE_3D_SOURCE_ALPHA;
  parent->video.blocks[QZCOMPOSITE_PARENT].chain->InsertInstance(new FakeEffect(true));

  TrackMotionSummary s{};
  // Each effect that answers FALSE to GetFlagBit5 is a row; one that answers TRUE adds none but
  // sets the flag of its chain. The fxChain with FALSE, TRUE, FALSE thus gives two rows and a
  // flag, and the whole sum is 7.
  EXPECT_EQ(Track_GetMotionState(parent, FALSE, &s), 2 + 3 + 1 + 1 + 0);
  EXPECT_EQ(s.fxFlag, 1);
  EXPECT_EQ(s.fxRows, 2);
  EXPECT_EQ(s.motionRows, 3);
  EXPECT_EQ(s.compositorRows, 1);
  EXPECT_EQ(s.compositorFlag, 0);
  EXPECT_EQ(s.parentMotionRows, 1);
  EXPECT_EQ(s.parentCompositorFlag, 1);
  EXPECT_EQ(s.parentCompositorRows, 0);
  EXPECT_EQ(s.end, -1);

  // View > Track Keyframes off: the rows are not shown.
  g_appPrefs.shownKeyframeMask &= ~0x2u;
  // TRUE applies the preference and gives 0, while FALSE ignores it and still counts 7. The
  // summary pointer may be null when the sum is all that is wanted.
  EXPECT_EQ(Track_GetMotionState(parent, TRUE, &s), 0);
  EXPECT_EQ(Track_GetMotionState(parent, FALSE, nullptr), 7);
  // The child is no parent: its parent block does not count.
  t[1]->video.blocks[QZCOMPOSITE_PARENT].motion = &motion;
  EXPECT_EQ(Track_GetMotionState(t[1], FALSE, &s), 0);

  // A host that shows three rows (this test's own service answers for it).
  struct ThreeRows final : IModelKeyframeHost {
    void Destroy(TrackKeyframeHost*) override {}
    IKeyframeRowSet* GetRows(TrackKeyframeHost*) override { return nullptr; }
    int GetRowCount(const TrackKeyframeHost* h) override { return h ? 3 : 0; }
  } threeRows;
  IModelKeyframeHost* const hosts = ModelServices_GetKeyframeHost();
  ModelServices_SetKeyframeHost(&threeRows);
  // The track's own host is kept and put back before teardown, because the one set below is the
  // address of a local and nothing that could be destroyed.
  TrackKeyframeHost* const own = t[2]->keyframeHost;
  int host = 0;
  t[2]->keyframeHost = reinterpret_cast<TrackKeyframeHost*>(&host);
  // Bit 0x2 of the mask is still off here, so that preference does not hide an audio track's rows.
  EXPECT_EQ(Track_GetMotionState(t[2], TRUE, &s), 3);
  EXPECT_EQ(s.audioRows, 3);
  t[2]->keyframeHost = own;
  ModelServices_SetKeyframeHost(hosts);
  EXPECT_FALSE(Project_IsLocked(project, QZLOCK_READ));

  // Kinds 1 to 6 have 2, 3, 1, 1, 0 and 3 rows here, so their first rows are 0, 2, 5, 6, 7 and 7.
  // Kind 2, index 2 is row 2 + 2 = 4, and kind 6, index 2 is row 7 + 2 = 9. An index below 0 or
  // past its group's count gives -1, as do kinds 0 and 7.
  TrackMotionSummary rows{0, 2, 3, 0, 1, 1, 0, 0, 3, -1};
  struct Case {
    int kind, index, row;
  } const cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, -1}, {2, 2, 4}, {3, 0, 5}, {4, 0, 6},
                     {5, 0, -1}, {6, 2, 9}, {6, 3, -1}, {0, 0, -1}, {7, 0, -1}, {2, -1, -1}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so that a failed lookup must write -1 itself.
    int out = 99;
    EXPECT_EQ(Track_GetMotionRowIndex(c.kind, c.index, &rows, &out) != 0, c.row >= 0) << c.kind << "/" << c.index;
    EXPECT_EQ(out, c.row) << c.kind << "/" << c.index;
  }
  // The pointers lead to a local, so they are cleared before the project is torn down.
  parent->video.blocks[QZCOMPOSITE_OWN].motion = nullptr;
  parent->video.blocks[QZCOMPOSITE_PARENT].motion = nullptr;
  t[1]->video.blocks[QZCOMPOSITE_PARENT].motion = nullptr;
}

TEST_F(TrackListTest, TimeRangeOverlap) {
  const int64_t spans[] = {10, 5, 30, 10};  // [10, 15) and [30, 40)
  // Ends are exclusive on both sides: 0-10 only touches the span at 10, and 15-30 fits the gap
  // exactly, but 0-11 shares one unit. The count passed below is that of start and length pairs,
  // 2, not of the four numbers.
  struct Case {
    int64_t start, end;
    bool overlapped;
  } const cases[] = {{0, 10, false}, {0, 11, true}, {14, 30, true}, {15, 30, false}, {39, 50, true}, {40, 50, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Project_IsTimeRangeOverlapped(c.start, c.end, spans, 2) != 0, c.overlapped) << c.start << "-" << c.end;
  EXPECT_FALSE(Project_IsTimeRangeOverlapped(0, 100, nullptr, 2));
}

TEST_F(TrackListTest, KeyframeEditBracket) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  UndoBuffer* undo = project->undoBuffer;
  int steps = undo->stepCount;
  int32_t revision = video->revision;

  UndoBegin(project, 1124, nullptr);
  EXPECT_EQ(Track_RecordKeyframeUndo(video), S_OK);
  EXPECT_EQ(undo->recordCount, 1);
  // Ending with FALSE drops the step although a record was made: neither the step count nor the
  // track's revision moves.
  EXPECT_EQ(Track_EndKeyframeEdit(video, FALSE), S_OK);
  EXPECT_EQ(undo->stepCount, steps);
  EXPECT_EQ(video->revision, revision);

  UndoBegin(project, 1124, nullptr);
  Track_RecordKeyframeUndo(video);
  EXPECT_EQ(Track_EndKeyframeEdit(video, TRUE), S_OK);
  EXPECT_EQ(undo->stepCount, steps + 1);
  EXPECT_EQ(video->revision, revision + 1);
  // No UndoEnd is called here, so ending the edit must also close the step that UndoBegin opened.
  EXPECT_EQ(undo->depth, 0);

  // An audio track is turned away with S_FALSE by both calls, and no undo step is open at this
  // point.
  EXPECT_EQ(Track_RecordKeyframeUndo(audio), S_FALSE);
  EXPECT_EQ(Track_EndKeyframeEdit(audio, TRUE), S_FALSE);
}

}  // namespace
