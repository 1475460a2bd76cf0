/*
 * Saves model objects to a byte stream by kind number, loads them back and compares the bytes of a
 * second save with the first. The fixture builds an audio and a video track with media, events and
 * an envelope, and its Persist helper turns an object into bytes. The main test takes a table of
 * kinds through save, change, a load from a shortened record and a full load; its rows work on the
 * same objects, so their order matters. The remaining tests cover records that add an object,
 * unsuitable owners and kinds, the choice of effect chain by owner, and the project summary.
 */
#include "model/storage/persistbykind.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/vocabulary/results.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/tests/model_fixture.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"
#include "model/storage/trackstream.h"

namespace {

// The point is zeroed first, so members not set here hold a fixed value and cannot make two saved
// records differ by chance.
tQZENVELOPE_PT Pt(int64_t time, float value) {
  tQZENVELOPE_PT p{};
  p.time = time;
  p.value = value;
  p.curve = kCurveLinear;
  return p;
}

class PersistByKindTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    audio = AddTrack(QZTRACK_AUDIO, L"Voice");
    video = AddTrack(QZTRACK_VIDEO, L"Picture");
    QZMEDIA* wav = Media(L"C:\\media\\voice.wav", 2, 60 * kSecond);
    QZMEDIA* avi = Media(L"C:\\media\\clip.avi", 3, 60 * kSecond);
    // Events at 0, 2 and 4 s, each 1 s long and reading the media from 0, 1 and 2 s, so no two of
    // them have the same position or offset.
    for (int i = 0; i < 3; ++i) AddEvent(audio, i * 2 * kSecond, kSecond, wav, i * kSecond);
    // The middle event is used on purpose: loading it back by index 1 would show a reader that
    // ignores the index and takes the first or last event.
    audioEvent = EventAt(audio, 1);
    videoEvent = AddEvent(video, kSecond, 2 * kSecond, avi);
    tQZENVELOPE_PT points[] = {Pt(0, 0.5f), Pt(kSecond, 1.0f)};
    EXPECT_EQ(S_OK, EnvelopeList_Add(&audio->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 2, points));
  }
  void TearDown() override {
    AudioGraph_Release(audioEvent->audio.fxGraph);
    audioEvent->audio.fxGraph = nullptr;
    ModelTest::TearDown();
  }

  // The kind's bytes for the object, with the byte count checked.
  std::vector<uint8_t> Persist(const void* object, int kind, const void* owner, BOOL deep) {
    MemoryStream stream;
    // A value the records are not expected to have as their length, so a call that leaves the
    // count unwritten fails the comparison with the stream size.
    DWORD bytes = 12345;
    EXPECT_EQ(S_OK, Model_PersistObject(object, kind, owner, stream.get(), deep, &bytes)) << kind;
    std::vector<uint8_t> out = stream.Bytes();
    EXPECT_EQ(out.size(), bytes) << kind;
    return out;
  }

  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
  QZEVENT* audioEvent = nullptr;
  QZEVENT* videoEvent = nullptr;
  FakeFormats fakes;
};

// Save, change, fail to restore from a cut record, restore, compare.
TEST_F(PersistByKindTest, EveryObjectKindRoundTrips) {
  QZRIPPLESTATE ripple{};
  ripple.head[2] = 7;
  // The element size of 8 matches the int64_t items inserted below and again by the ripple row's
  // change.
  QzList_CreateEx(&ripple.listB, 8, 0, 4, QZLIST_F_ZEROED);
  const int64_t item = 0x1122334455667788LL;
  QzList_InsertList(ripple.listB, -1, &item, 1);
  audioEvent->audio.fxGraph = new FakeGraph(1, 0x10);
  video->video.fxChain->InsertInstance(new FakeInstance(0x61));
  // The rows below insert into this chain or empty the output chain through the pointers, so both
  // chains have to exist before the table runs.
  videoEvent->video.fxChain = new CVideoEffectChain();
  project->videoOutputFx = new CVideoEffectChain();
  project->videoOutputFx->InsertInstance(new FakeInstance(0x63));

  // The object pointer is fixed when the table is built, while change runs later, between the two
  // saves, and reaches the objects by reference. The index selects the child to restore within
  // loadOwner, for example 1 for the middle audio event.
  struct Case {
    const char* name;
    int kind;
    BOOL deep;
    const void* object;
    const void* persistOwner;  // the owning track, or for chains the chain's owner
    void* loadOwner;
    int index;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"project", kModelProject, FALSE, project, nullptr, nullptr, 0, [&] { project->useCounter += 5; }},
      {"track shallow", kModelTrack, FALSE, audio, nullptr, project->tracks, 0,
       [&] { Track_SetName(project, audio, L"Other"); audio->colorIndex = 44; }},
      {"audio track settings", kModelAudioTrackSettings, FALSE, &audio->audio, audio, audio, 0,
       [&] { audio->audio.fxSends[4].value = 0.75f; audio->audio.panType = 5; }},
      {"video track settings", kModelVideoTrackSettings, TRUE, &video->video, video, video, 0,
       [&] { video->video.blocks[0].level = 0.25f; video->video.fxChain->InsertInstance(new FakeInstance(0x71)); }},
      {"event", kModelEvent, TRUE, audioEvent, nullptr, audio, 1,
       [&] { Event_SetName(project, audio, audioEvent, L"Renamed"); audioEvent->fade.fadeIn = 999; }},
      {"audio event settings", kModelAudioEventSettings, TRUE, &audioEvent->audio, nullptr, audioEvent, 0,
       [&] { audioEvent->audio.pitch = 3.0; }},
      {"video event settings", kModelVideoEventSettings, TRUE, &videoEvent->video, nullptr, videoEvent, 0,
       [&] { videoEvent->video.switches ^= 0x5; videoEvent->video.fxChain->InsertInstance(new FakeInstance(0x72)); }},
      {"track envelopes", kModelEnvelopeList, TRUE, &audio->envelopes, nullptr, audio, 0,
       [&] { EnvelopeList_Clear(&audio->envelopes); }},
      {"event envelopes", kModelEnvelopeList, TRUE, &videoEvent->envelopes, nullptr, videoEvent, 0,
       [&] {
         tQZENVELOPE_PT points[] = {Pt(0, 0.25f)};
         // The envelope is added after the list was saved, so the full load has to take it out
         // again; updating existing entries would not be enough.
         EnvelopeList_Add(&videoEvent->envelopes, videoEvent->start, videoEvent->length, 0, 1, 1, 29, 1, points);
       }},
      {"project envelopes", kModelEnvelopeList, TRUE, &project->envelopes, nullptr, &project->envelopes, 0,
       [&] {
         tQZENVELOPE_PT points[] = {Pt(0, 0.25f), Pt(kSecond, 0.5f)};
         EnvelopeList_Add(&project->envelopes, 0, kEnvelopeEndless, 0, 1, 1, 30, 2, points);
       }},
      {"video motion", kModelVideoMotion, FALSE, &videoEvent->video.motion, nullptr, videoEvent, 0,
       [&] { videoEvent->video.motion.flags ^= 0x2; }},
      {"track chain", kModelEffectChain, FALSE, video, nullptr, video, 0,
       [&] { video->video.fxChain->InsertInstance(new FakeInstance(0x81)); }},
      {"event chain", kModelEffectChain, FALSE, videoEvent, nullptr, videoEvent, 0,
       [&] { videoEvent->video.fxChain->InsertInstance(new FakeInstance(0x82)); }},
      {"output chain", kModelEffectChain, FALSE, project, nullptr, project, 0,
       [&] { project->videoOutputFx->RemoveAll(); }},
      {"second track chain", kModelSecondTrackChain, FALSE, video, nullptr, video, 0,
       [&] { video->video.secondChain->InsertInstance(new FakeInstance(0x83)); }},
      {"ripple state", kModelRippleState, FALSE, &ripple, nullptr, &ripple, 0,
       [&] { ripple.head[2] = 8; QzList_InsertList(ripple.listB, -1, &item, 1); }},
      // Pan/crop records with keyframes are the motion code's: their rows are in
      // motion/pancrop/tests (pancroppersist_test.cpp).
      {"event audio graph", kModelEventAudioGraph, FALSE, nullptr, nullptr, audioEvent, 0,
       [&] { static_cast<FakeGraph*>(audioEvent->audio.fxGraph)->tag = 0x20; }},
      // Deep track restores replace the events: these come last.
      {"track deep", kModelTrack, TRUE, audio, nullptr, project->tracks, 0,
       [&] {
         // The record was saved with three events. Restoring it has to remove this fourth one,
         // bring the volume back and refill the envelope list, which tests three parts of a deep
         // record at once.
         AddEvent(audio, 30 * kSecond, kSecond);
         audio->audio.volume = 0.125f;
         EnvelopeList_Clear(&audio->envelopes);
       }},
      {"video track deep", kModelTrack, TRUE, video, nullptr, project->tracks, 1,
       [&] {
         video->video.fxChain->RemoveAll();
         video->video.blocks[1].level = 0.5f;
       }},
  };
  for (const Case& c : cases) {
    // The audio graph row keeps nullptr in the table and reads the pointer from the event each
    // time, here and after both loads, because a load may put a different graph object there.
    const void* object = c.kind == kModelEventAudioGraph ? audioEvent->audio.fxGraph : c.object;
    const std::vector<uint8_t> saved = Persist(object, c.kind, c.persistOwner, c.deep);
    // Besides guarding against an empty record, this is a precondition for the cut below: taking
    // one byte off the end needs at least one byte.
    ASSERT_FALSE(saved.empty()) << c.name;
    c.change();
    const std::vector<uint8_t> changed = Persist(object, c.kind, c.persistOwner, c.deep);
    // Shows that the change reaches the record. If it did not, the comparisons after the loads
    // would succeed even with a reader that does nothing.
    EXPECT_NE(saved, changed) << c.name;

    // A record cut short fails and leaves the object as it was.
    MemoryStream cut(std::vector<uint8_t>(saved.begin(), saved.end() - 1));
    // Starts at a nonzero value so that the check for 0 proves the failed load reset the count.
    DWORD bytes = 77;
    EXPECT_TRUE(FAILED(Model_LoadObject(c.kind, project, c.loadOwner, c.index, cut.get(), c.deep, &bytes))) << c.name;
    EXPECT_EQ(0u, bytes) << c.name;
    if (c.kind == kModelEventAudioGraph) object = audioEvent->audio.fxGraph;
    // The comparison is with the changed state, not the saved one: a failed load must neither
    // restore half of the record nor undo the change.
    EXPECT_EQ(changed, Persist(object, c.kind, c.persistOwner, c.deep)) << c.name;

    MemoryStream whole(saved);
    ASSERT_EQ(S_OK, Model_LoadObject(c.kind, project, c.loadOwner, c.index, whole.get(), c.deep, &bytes)) << c.name;
    // The reader has to consume the whole record. A shorter count would leave the stream in the
    // middle of it for whatever is read next.
    EXPECT_EQ(saved.size(), bytes) << c.name;
    if (c.kind == kModelEventAudioGraph) object = audioEvent->audio.fxGraph;
    std::vector<uint8_t> restored = Persist(object, c.kind, c.persistOwner, c.deep);
    // Only this byte is exempt; a difference anywhere else in the track record still fails.
    if (c.kind == kModelTrack) restored[4] = saved[4];  // restoring in place keeps the live flags
    EXPECT_EQ(saved, restored) << c.name;
  }
  // The ripple state is a local and its list belongs to no project, so nothing else would free it.
  RippleState_Free(&ripple);
}

TEST_F(PersistByKindTest, TakesGroupsAndEnvelopesAreAdded) {
  // A take record adds a take; it is active when the index is the active take's.
  const std::vector<uint8_t> take = Persist(audioEvent->activeTake, kModelTake, nullptr, TRUE);
  MemoryStream takeStream(take);
  DWORD bytes = 0;
  // Unlike most kinds in the table, the take is added beside the existing one: the event came with
  // a single take, so the count becomes 2.
  ASSERT_EQ(S_OK, Model_LoadObject(kModelTake, project, audioEvent, 0, takeStream.get(), TRUE, &bytes));
  EXPECT_EQ(take.size(), bytes);
  EXPECT_EQ(2, Event_GetTakeCount(audioEvent));

  // A group comes back appended with a new id and its members.
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(S_OK, Project_CreateEventGroup(project, 3, &group, nullptr));
  EventGroup_AddEvent(project, group, audioEvent);
  EventGroup_AddEvent(project, group, videoEvent);
  const std::vector<uint8_t> saved = Persist(group, kModelEventGroup, nullptr, FALSE);
  // The id is copied before the group is deleted, since the pointer cannot be used afterwards.
  const int32_t id = group->id;
  Project_DeleteEventGroup(project, group);
  MemoryStream cut(std::vector<uint8_t>(saved.begin(), saved.end() - 1));
  // The count of 0 that follows shows that a group begun from a short record is not left behind in
  // the project.
  EXPECT_EQ(QZ_E_SHORTRECORD, Model_LoadObject(kModelEventGroup, project, nullptr, 0, cut.get(), FALSE, &bytes));
  EXPECT_EQ(0, Project_CountEventGroups(project));
  MemoryStream groupStream(saved);
  ASSERT_EQ(S_OK, Model_LoadObject(kModelEventGroup, project, nullptr, 0, groupStream.get(), FALSE, &bytes));
  ASSERT_EQ(1, Project_CountEventGroups(project));
  QZEVENTGROUP* loaded = Project_GetEventGroup(project, 0);
  // A loaded group does not take over its old id, so the id cannot be used to find a group again
  // after a reload. Its flags, 3 here, and both members do come back.
  EXPECT_NE(id, loaded->id);
  EXPECT_EQ(2, loaded->members->count);
  EXPECT_EQ(3u, loaded->flags);

  // One envelope joins the owner list.
  Envelope* envelope = EnvelopeList_At(&audio->envelopes, 0);
  const std::vector<uint8_t> one = Persist(envelope, kModelEnvelope, nullptr, TRUE);
  // Emptying the list ends the life of the envelope saved above, so its bytes are taken first.
  // Starting from an empty list, the count of 1 shows that the load appends.
  EnvelopeList_Clear(&audio->envelopes);
  MemoryStream envelopeStream(one);
  ASSERT_EQ(S_OK, Model_LoadObject(kModelEnvelope, project, &audio->envelopes, 0, envelopeStream.get(), TRUE, &bytes));
  EXPECT_EQ(1, EnvelopeList_Count(&audio->envelopes));
  EXPECT_EQ(one.size(), bytes);
}

TEST_F(PersistByKindTest, OwnersAndKindsWithoutContent) {
  MemoryStream stream;
  DWORD bytes = 5;
  // The first two of these kinds take a track as owner and the last two an event; the comparison
  // with 40 picks the matching one and its opposite.
  for (int kind : {35, 36, 40, 41}) {
    const void* owner = kind < 40 ? static_cast<const void*>(audio) : static_cast<const void*>(audioEvent);
    void* wrong = kind < 40 ? static_cast<void*>(audioEvent) : static_cast<void*>(audio);
    EXPECT_EQ(S_OK, Model_PersistObject(owner, kind, nullptr, stream.get(), TRUE, &bytes)) << kind;
    // These kinds succeed without storing anything, so a caller must not treat a count of 0 as a
    // failure.
    EXPECT_EQ(0u, bytes);
    EXPECT_EQ(S_OK, Model_LoadObject(kind, project, const_cast<void*>(owner), 0, stream.get(), TRUE, &bytes)) << kind;
    EXPECT_EQ(0u, bytes);
    // Although there is nothing to read, the owner is still checked: an event is refused for the
    // track kinds, a track for the event kinds, and null for both.
    EXPECT_EQ(E_INVALIDARG, Model_LoadObject(kind, project, wrong, 0, stream.get(), TRUE, &bytes)) << kind;
    EXPECT_EQ(E_INVALIDARG, Model_LoadObject(kind, project, nullptr, 0, stream.get(), TRUE, &bytes)) << kind;
  }
  // None of the calls in the loop wrote to or read from the stream.
  EXPECT_EQ(0, stream.Position());
  EXPECT_EQ(E_UNEXPECTED, Model_PersistObject(audio, kModelLegacyAudioFx, nullptr, stream.get(), TRUE, &bytes));
  // From here each call breaks one condition: no project, a video track for audio settings, an
  // event where a track should own the event, and settings saved without naming their track.
  EXPECT_EQ(E_INVALIDARG, Model_LoadObject(kModelTrack, nullptr, project->tracks, 0, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_INVALIDARG, Model_LoadObject(kModelAudioTrackSettings, project, video, 0, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_INVALIDARG, Model_LoadObject(kModelEvent, project, audioEvent, 0, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_INVALIDARG, Model_PersistObject(&audio->audio, kModelAudioTrackSettings, nullptr, stream.get(), TRUE,
                                              &bytes));
  EXPECT_EQ(E_UNEXPECTED, Model_PersistObject(nullptr, kModelMixerReserved, nullptr, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_NOTIMPL, Model_LoadObject(kModelMixerReserved, project, nullptr, 0, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_INVALIDARG, Model_PersistObject(audio, 999, nullptr, stream.get(), TRUE, &bytes));
  EXPECT_EQ(E_INVALIDARG, Model_LoadObject(999, project, audio, 0, stream.get(), TRUE, &bytes));
  EXPECT_EQ(0u, bytes);
}

TEST_F(PersistByKindTest, ChainReaderChoosesByOwner) {
  // A chain written for an event and read with a track as owner goes to the track FX chain.
  videoEvent->video.fxChain = new CVideoEffectChain();
  videoEvent->video.fxChain->InsertInstance(new FakeInstance(0x91));
  videoEvent->video.fxChain->InsertInstance(new FakeInstance(0x92));
  // For a chain record the object passed is the chain's owner, here the event, not the chain
  // itself.
  const std::vector<uint8_t> bytes = Persist(videoEvent, kModelEffectChain, nullptr, FALSE);
  MemoryStream stream(bytes);
  // The caller may pass nullptr for the byte count when it does not need it.
  ASSERT_EQ(S_OK, Model_LoadObject(kModelEffectChain, project, video, 0, stream.get(), FALSE, nullptr));
  ASSERT_EQ(2, video->video.fxChain->Count());
  // The second instance must have the second id, so the order of the chain is kept. Its owner is
  // the track that received it, not the event it was saved from.
  auto* second = static_cast<FakeInstance*>(video->video.fxChain->GetAt(1));
  EXPECT_EQ(0x92u, second->id);
  EXPECT_EQ(video, second->owner);
  EXPECT_EQ(2, videoEvent->video.fxChain->Count());
}

}  // namespace

namespace {

TEST_F(PersistByKindTest, SummaryRoundTripsIntoTheProject) {
  HQZSUMMARY summary = nullptr;
  ASSERT_EQ(QzSummary_Create(&summary), S_OK);
  ASSERT_EQ(QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Night drive"), S_OK);
  // The accented letter checks that text outside ASCII survives storing and loading.
  ASSERT_EQ(QzSummary_SetItem(summary, QzSummaryCode("IART"), L"R\u00e9my"), S_OK);
  MemoryStream stream;
  DWORD bytes = 0;
  ASSERT_EQ(Model_PersistObject(summary, kModelSummary, nullptr, stream.get(), TRUE, &bytes), S_OK);
  const std::vector<uint8_t> stored = stream.Bytes();
  // Saving leaves the position at the end of the data, so the stream goes back to its start before
  // it is read.
  stream.Rewind();
  ASSERT_EQ(Model_LoadObject(kModelSummary, project, nullptr, 0, stream.get(), TRUE, &bytes), S_OK);
  EXPECT_EQ(bytes, stored.size());
  EXPECT_EQ(QzSummary_Compare(project->summary, summary), 0);
  // A cut form leaves the project's summary as it was.
  MemoryStream cut(std::vector<uint8_t>(stored.begin(), stored.end() - 2));
  // This item is absent from the stored record, so a load that replaced the summary before
  // noticing the short data would lose it.
  ASSERT_EQ(QzSummary_SetItem(project->summary, QzSummaryCode("ICMT"), L"kept"), S_OK);
  EXPECT_EQ(Model_LoadObject(kModelSummary, project, nullptr, 0, cut.get(), TRUE, &bytes), QZ_E_SHORTRECORD);
  EXPECT_STREQ(QzSummary_GetItem(project->summary, QzSummaryCode("ICMT")), L"kept");
  QzSummary_Destroy(summary);
}

}  // namespace
