// Track removal (kept for undo) and destruction: the compositing levels, the
// media uses and groups of removed tracks, and that destruction frees all.
#include <string>
#include <vector>

#include "model/services/recordarm.h"
#include "audio/audioengine.h"
#include "controlsurface/controlsurface.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/eventgroups.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/model_fixture.h"
#include "model/mixer/trackfx.h"
#include "model/edit/trackremoval.h"
#include "model/tests/faketrackmotion.h"
#include "model/core/videoeffectchain.h"
#include "model/services/keyframehost.h"
#include "timeline/recordarm.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

const CLSID kEq = {0x5b000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};

// A video effect instance that counts the live ones.
class CountedInstance : public CVideoPluginInstance {
 public:
  CountedInstance() { ++live; }
  ~CountedInstance() override { --live; }
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  // A copy runs the same constructor and is counted too, so a copy left behind would show in live.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new CountedInstance();
  }
  static inline int live = 0;
};

int g_motionRecords;   // track-motion records made and not freed
FakeTrackMotion g_trackMotion;
int g_keyframeHosts;   // keyframe hosts made and not destroyed
// Counts the hosts destroyed; a track here has no rows.
struct CountingKeyframeHost final : IModelKeyframeHost {
  void Destroy(TrackKeyframeHost* host) override {
    // A null host leaves the count alone, so a track without one cannot push it below zero.
    if (host) --g_keyframeHosts;
  }
  IKeyframeRowSet* GetRows(TrackKeyframeHost*) override { return nullptr; }
  int GetRowCount(const TrackKeyframeHost*) override { return 0; }
} g_keyframeHostService;
// The hooks in the arming test are plain functions without captures, so they reach that test's
// local log through this pointer.
std::vector<std::string>* g_log;

// Swaps the model's services for counting or recording fakes before each test and undoes that
// afterwards. Track motion and the control surface are set to null at the end, while the keyframe
// services get back the values saved here.
class TrackRemovalTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    QzPlugIn_RegisterClass(kEq, L"Equalizer", 4);
    ControlSurface_InstallManager(&manager);
    g_trackMotion.onFree = [](void*) { --g_motionRecords; };
    ModelServices_SetTrackMotion(&g_trackMotion);
    savedKeyframeHost_ = ModelServices_GetKeyframeHost();
    savedKeyframeHostMaker_ = ModelServices_GetKeyframeHostMaker();
    ModelServices_SetKeyframeHost(&g_keyframeHostService);
    ModelServices_SetKeyframeHostMaker(nullptr);  // the tests count the hosts they give
  }
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    ModelServices_SetTrackMotion(nullptr);
    // Restored before the base teardown, so that nothing destroyed there reaches the test's host
    // counter.
    ModelServices_SetKeyframeHost(savedKeyframeHost_);
    ModelServices_SetKeyframeHostMaker(savedKeyframeHostMaker_);
    ModelTest::TearDown();
    // Unregistered last, so that the class is still known while the base teardown runs.
    QzPlugIn_UnregisterClass(kEq);
  }
  // Takes a removed track off the removed-tracks list and destroys it.
  void Purge(QZTRACK* track) {
    // The pointer leaves the list before the track is destroyed, or the list would keep a pointer
    // to freed memory. A track that is not on the list fails the check, which ends this helper but
    // not the test that called it.
    int at = QzList_FindSpecificItemRange(project->removedTracks, 0, -1, track);
    ASSERT_GE(at, 0);
    QzList_DeleteList(project->removedTracks, at, 1, 0);
    EXPECT_EQ(Track_Destroy(project, track), S_OK);
  }
  // Reads and clears the word in one atomic step, so the next call shows only the bits set in
  // between.
  uint32_t TakeChangeWord() { return static_cast<uint32_t>(InterlockedExchange(project->changeWordPtr, 0)); }
  std::vector<ControlSurfaceChangeEvent> changes;
  // Appends each report to changes, which is declared first and so exists before the manager and
  // outlives it.
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void*) { changes.push_back(change); }};
  IModelKeyframeHost* savedKeyframeHost_ = nullptr;
  IModelKeyframeHostMaker* savedKeyframeHostMaker_ = nullptr;
};

TEST_F(TrackRemovalTest, RemovingLiftsTheCompositingSubtreeAndRenumbers) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* parent = AddTrack(QZTRACK_VIDEO);
  QZTRACK* child = AddTrack(QZTRACK_VIDEO);
  QZTRACK* grandchild = AddTrack(QZTRACK_VIDEO);
  QZTRACK* top = AddTrack(QZTRACK_VIDEO);
  QZTRACK* after = AddTrack(QZTRACK_AUDIO);
  // Set by hand to make a chain: parent at 0, child at 1, grandchild at 2. The track called top
  // stays at 0, outside the subtree.
  child->video.compositingLevel = 1;
  grandchild->video.compositingLevel = 2;
  const int32_t number = parent->displayNumber;
  // Throws away the bits set while the tracks were added, so that the word read later belongs to
  // the removal.
  TakeChangeWord();
  ASSERT_EQ(Project_RemoveTrack(project, parent, 0), S_OK);
  // The levels below the removed parent drop by one, 1 to 0 and 2 to 1, so the grandchild stays
  // under the child. The subtree ends at top, which must not fall below 0.
  EXPECT_EQ(child->video.compositingLevel, 0);
  EXPECT_EQ(grandchild->video.compositingLevel, 1);
  EXPECT_EQ(top->video.compositingLevel, 0);
  EXPECT_EQ(child->displayNumber, number);  // the next track takes the number
  // The last of six tracks had index 5 and moves up by one; the audio track before the removed one
  // keeps index 0.
  EXPECT_EQ(after->listIndex, 4);
  EXPECT_EQ(audio->listIndex, 0);
  EXPECT_TRUE(parent->flags & QZTRACK_F_REMOVED);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->removedTracks, 0), parent);
  const uint32_t word = TakeChangeWord();
  EXPECT_EQ(word & (QZCHANGE_TRACK_REMOVED | QZCHANGE_TRACK_LIST), QZCHANGE_TRACK_REMOVED | QZCHANGE_TRACK_LIST);
  ASSERT_FALSE(changes.empty());
  // The list of reports is not cleared before the removal, so only the last one is checked.
  EXPECT_EQ(changes.back().type, 4);
  EXPECT_EQ(changes.back().scope, 0x40000u);
  EXPECT_EQ(changes.back().mask, 64u);
}

TEST_F(TrackRemovalTest, RemovedTrackHoldsItsMediaGloballyAndLeavesItsGroups) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\media\\removal.wav", 2, 100 * kSecond);
  QZEVENT* a = AddEvent(track, 0, kSecond, media);
  // A second event with the same media makes the removal move two uses, which tells counting per
  // event from counting per media.
  QZEVENT* b = AddEvent(track, 2 * kSecond, kSecond, media, kSecond);
  QZEVENT* partner = AddEvent(other, 0, kSecond, media);
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 3, &group, nullptr), S_OK);
  EventGroup_AddEvent(project, group, a);
  EventGroup_AddEvent(project, group, partner);
  MediaList* global = MediaList_GetGlobal();
  const int projectUses = project->mediaList.GetRefCount(media);
  // A negative count is read as no uses, so that the sums below also hold for media the global
  // list does not know.
  const int globalUses = global->GetRefCount(media) < 0 ? 0 : global->GetRefCount(media);

  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  // The two uses move from the project's list to the global one. The partner's use on the other
  // track stays with the project.
  EXPECT_EQ(project->mediaList.GetRefCount(media), projectUses - 2);
  EXPECT_EQ(global->GetRefCount(media), globalUses + 2);
  EXPECT_EQ(a->groupCount, 0);
  EXPECT_EQ(Project_CountGroupsOfEvent(project, a), 0);
  EXPECT_EQ(a->track, track);  // the events stay with the removed track
  EXPECT_EQ(track->events->count, 2);
  (void)b;

  // Destroying it gives the global uses back.
  Purge(track);
  EXPECT_EQ(global->GetRefCount(media) < 0 ? 0 : global->GetRefCount(media), globalUses);
  // The project gave up its two uses at removal, and destroying the track must not take them a
  // second time.
  EXPECT_EQ(project->mediaList.GetRefCount(media), projectUses - 2);
}

TEST_F(TrackRemovalTest, WhileUndoAppliesRecordsOnlyTheGroupCountsGo) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  QZEVENT* a = AddEvent(track, 0, kSecond);
  QZEVENT* partner = AddEvent(other, 0, kSecond);
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 3, &group, nullptr), S_OK);
  EventGroup_AddEvent(project, group, a);
  EventGroup_AddEvent(project, group, partner);
  // Puts the program in the state in which undo applies its records. The variable is global, so it
  // is set back to 0 right after the one call that needs it.
  InterlockedExchange(&Undo_ProgramState, 1);
  EXPECT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  InterlockedExchange(&Undo_ProgramState, 0);
  EXPECT_EQ(a->groupCount, 0);
  // The event's own count has dropped to 0, yet the group still lists both members. This is where
  // the case differs from an ordinary removal, which takes the event out of the group.
  EXPECT_EQ(group->members->count, 2);  // the groups come back from the undo record
}

TEST_F(TrackRemovalTest, BadInputChangesNothing) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* kept = AddTrack(QZTRACK_AUDIO);
  QZMEDIA* media = Media(L"C:\\media\\bad.wav", 2, 100 * kSecond);
  QZEVENT* a = AddEvent(kept, 0, kSecond, media);
  QZEVENT* b = AddEvent(kept, kSecond, kSecond, media);
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 3, &group, nullptr), S_OK);
  EventGroup_AddEvent(project, group, a);
  EventGroup_AddEvent(project, group, b);
  // Leaves this track on the removed list, which makes it the first of the three strays and the
  // one entry counted at the end.
  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);

  // Not in the track list (removed already, or of another project): E_UNEXPECTED.
  QZPROJECT* other = Project_Create(TRUE, 1);
  QZTRACK* foreign = nullptr;
  ASSERT_EQ(Project_AddTrack(&foreign, other, QZTRACK_AUDIO, -1, nullptr, FALSE), S_OK);
  changes.clear();
  const int uses = project->mediaList.GetRefCount(media);
  // A track of the project moved out of the list by hand keeps its groups and media.
  int at = QzList_FindSpecificItemRange(project->tracks, 0, -1, kept);
  // The position is kept so that the track can go back to the same place after the checks.
  QzList_DeleteList(project->tracks, at, 1, 0);
  TakeChangeWord();
  // The three are missing from the list for different reasons: removed before, owned by another
  // project, and taken out by hand. The last still has groups and media uses, so it would show if
  // the removal touched those before looking the track up.
  for (QZTRACK* stray : {track, foreign, kept}) EXPECT_EQ(Project_RemoveTrack(project, stray, 0), E_UNEXPECTED);
  EXPECT_EQ(Project_RemoveTrack(project, nullptr, 0), E_POINTER);
  EXPECT_EQ(Project_RemoveTrack(nullptr, kept, 0), E_POINTER);
  EXPECT_EQ(a->groupCount, 1);
  EXPECT_EQ(b->groupCount, 1);
  EXPECT_EQ(project->mediaList.GetRefCount(media), uses);
  EXPECT_EQ(project->removedTracks->count, 1);
  // A refused removal must leave no change bit, just as it sends no report.
  EXPECT_EQ(TakeChangeWord(), 0u);
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(kept->flags & QZTRACK_F_REMOVED);
  // Back in the list, the track belongs to the project again when the fixture tears it down.
  QzList_InsertList(project->tracks, at, &kept, 1);
  Project_Destroy(other, TRUE, FALSE);
  EXPECT_EQ(Track_Destroy(project, nullptr), E_POINTER);
}

TEST_F(TrackRemovalTest, DestroyFreesEverythingTheTracksOwned) {
  // These counts are taken before the tracks exist and compared again once both are destroyed.
  const int32_t envelopes = Envelope_LiveCount();
  const LONG plugins = QzPlugIn_InstanceCount();
  const int streams = AudioEngineHost_StreamCount();
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = Media(L"C:\\media\\owned.wav", 2, 100 * kSecond);
  Project_UpdateCompositingHierarchy(project);  // the tree's root lives with the project
  // Taken after the media and the tree's root are made, because both outlive the tracks and would
  // otherwise look like leaked blocks.
  const LONG blocks = App_LiveBlockCount();
  const int globalUses = global->GetRefCount(media) < 0 ? 0 : global->GetRefCount(media);
  int freedEvents = 0;
  // The notify hooks cannot capture freedEvents, so they count through this static pointer, set
  // anew on each run.
  static int* s_freed;
  s_freed = &freedEvents;

  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  EXPECT_EQ(AudioEngineHost_StreamCount(), streams + 1);
  for (int i = 0; i < 3; ++i) {
    QZEVENT* event = AddEvent(audio, i * kSecond, kSecond, media);
    tQZENVELOPE_PT point{0, 1.0f, 1, {}, 0};
    ASSERT_EQ(EnvelopeList_Add(&event->envelopes, event->start, event->length, 0, 2, 1, kEnvVolume, 1, &point), S_OK);
    event->callbackRecord.notify = [](QZEVENT*) { ++*s_freed; };
  }
  QZEVENT* clip = AddEvent(video, 0, kSecond);
  clip->callbackRecord.notify = [](QZEVENT*) { ++*s_freed; };
  for (QZTRACK* track : {audio, video}) {
    // Envelopes owned by the tracks themselves, beside those of the events, so that both places
    // are covered by the live count.
    tQZENVELOPE_PT points[2] = {{0, 1.0f, 1, {}, 0}, {kSecond, 0.5f, 1, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 2, points), S_OK);
    ASSERT_NE(track->automation, nullptr);  // made with the track, freed with it (counted in blocks)
  }
  ASSERT_EQ(Track_AddAudioFxByClassId(project, audio, kEq, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, audio, kEq, FALSE, FALSE), S_OK);
  EXPECT_GT(QzPlugIn_InstanceCount(), plugins);
  static int hostTag;
  // Only an address that is not null, never a real host. SetUp removed the host maker, so the
  // count is raised by hand, and the service's Destroy brings it down again.
  audio->keyframeHost = reinterpret_cast<TrackKeyframeHost*>(&hostTag);
  ++g_keyframeHosts;
  QZVIDEOTRACKSETTINGS& v = video->video;
  // One instance in each of the four chains a video track has here, so a chain missed in the
  // destruction would leave live above 0.
  for (CVideoEffectChain* chain : {v.fxChain, v.secondChain, v.blocks[0].chain, v.blocks[1].chain})
    chain->InsertInstance(new CountedInstance());
  static int motionTag[2];
  for (int i = 0; i < 2; ++i) {
    // The motion pointers are mere tags. The fake service's onFree lowers the count raised here,
    // so both blocks must be freed for it to return to 0.
    v.blocks[i].motion = &motionTag[i];
    ++g_motionRecords;
  }
  EXPECT_EQ(CountedInstance::live, 4);
  EXPECT_GT(Envelope_LiveCount(), envelopes);

  ASSERT_EQ(Project_RemoveTrack(project, audio, 0), S_OK);
  ASSERT_EQ(Project_RemoveTrack(project, video, 0), S_OK);
  EXPECT_EQ(freedEvents, 0);  // removal keeps everything
  Purge(audio);
  Purge(video);
  // Three events on the audio track and one on the video track make four. The check is for at
  // least that many, so an event told more than once does not fail it.
  EXPECT_GE(freedEvents, 4);  // every event was told before it went
  EXPECT_EQ(Envelope_LiveCount(), envelopes);
  EXPECT_EQ(QzPlugIn_InstanceCount(), plugins);
  EXPECT_EQ(CountedInstance::live, 0);
  EXPECT_EQ(g_motionRecords, 0);
  EXPECT_EQ(g_keyframeHosts, 0);
  EXPECT_EQ(AudioEngineHost_StreamCount(), streams);
  EXPECT_EQ(App_LiveBlockCount(), blocks);  // the tracks and their events
  EXPECT_EQ(global->GetRefCount(media) < 0 ? 0 : global->GetRefCount(media), globalUses);
}

TEST_F(TrackRemovalTest, DestroyingAnArmedTrackDisarmsItFirst) {
  std::vector<std::string> log;
  g_log = &log;
  // Logs only reports with scope 0x10000 and mask 1, and reads the armed flag at that moment, so
  // the text shows the state the track was in when the report went out.
  FakeControlSurfaceManager armReports{[](const ControlSurfaceChangeEvent& change, void* object) {
    auto* track = static_cast<QZTRACK*>(object);
    if (change.scope == 0x10000 && change.mask == 1)
      g_log->push_back(track->flags & QZTRACK_F_ARMED ? "armed report" : "disarmed report");
  }};
  ControlSurface_InstallManager(&armReports);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ASSERT_EQ(Track_SetRecordArm(project, track, TRUE), S_OK);
  // A destroy hook that notes whether the track's events are still there when it is called.
  track->callbackRecord.destroy[0] = [](QZTRACK* t) {
    g_log->push_back(t->events && t->events->count ? "hook with events" : "hook without events");
  };
  AddEvent(track, 0, kSecond);
  // Drops the report made by arming the track, so the log holds only what removal and destruction
  // add.
  log.clear();
  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  Purge(track);
  // The order is the point: the track is disarmed and reported as such before its destroy hook
  // runs, and the hook still finds the event in place.
  EXPECT_EQ(log, (std::vector<std::string>{"disarmed report", "hook with events"}));
  g_log = nullptr;
}

}  // namespace
