/*
 * Checks how events, takes and video settings are written to a byte stream and read back. Some
 * tests persist an event built in the fixture's project, patch or cut the resulting bytes and load
 * them again; others assemble older or unusual records by hand. The index given to the event
 * loader decides where the result goes: -1 appends to the track, while 0 replaces the event
 * already in that place. Tests that attach an audio graph release it themselves and then clear the
 * field.
 */
#include "model/storage/eventstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/storage/envelopestream.h"
#include "model/core/eventsubrecords.h"
#include "model/storage/records/eventrecords.h"
#include "model/tests/model_fixture.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"

namespace {

// Copies the bytes out instead of casting a pointer, because a field can sit at an offset that
// does not suit its type, such as the 32-bit word at 98. Nothing checks the bounds, so assert the
// record's length before reading from it.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

tQZENVELOPE_PT Pt(int64_t time, float value) {
  tQZENVELOPE_PT p{};
  p.time = time;
  p.value = value;
  p.curve = kCurveLinear;
  return p;
}

// The shared event carries a non-default value in many persisted fields, so that a dropped or
// misplaced field shows up when a loaded copy is compared.
class EventStreamTest : public ModelTest {
 protected:
  // An audio event with two takes (the second active), a volume envelope,
  // audio settings and a graph.
  QZEVENT* RichAudioEvent(QZTRACK* track) {
    QZMEDIA* a = Media(L"C:\\media\\a.wav", 2, 20 * kSecond);
    QZMEDIA* b = Media(L"C:\\media\\b.wav", 2, 20 * kSecond);
    QZEVENT* event = AddEvent(track, 3 * kSecond, 2 * kSecond, a, kSecond);
    QZTAKE pattern{};
    // This offset, the one-channel range and the name differ from the first take, which lets the
    // deep round trip tell that the right take came back as the active one.
    pattern.offset = 4 * kSecond;
    pattern.length = 2 * kSecond;
    pattern.firstChannel = 1;
    pattern.channelCount = 1;
    pattern.name = const_cast<wchar_t*>(L"Second take");
    EXPECT_EQ(S_OK, Event_AddTake(project, event, b, &pattern, TRUE, TRUE));
    EXPECT_EQ(S_OK, Event_SetName(project, track, event, L"Rich"));
    // The last two bits lie outside 0x3E0BFFFF, the flags a record keeps. They are set here so
    // that a test can show they do not reach the stream.
    event->flags |= QZEVENT_F_MUTE | 0x40000 | 0x80000000u;
    event->rate = 1.5;
    event->snapOffset = 12345;
    event->persistedWord = 77;
    event->groupCount = 2;
    event->revision = 41;
    event->fade.fadeIn = 1000;
    event->fade.gain = 0.25f;
    event->audio.pitch = 2.0;
    event->audio.channelMode = 1001;
    // Whoever calls this helper has to release the graph and null the field before the test ends.
    // The tag 0x5151 identifies the graph again after a deep load.
    event->audio.fxGraph = new FakeGraph(1, 0x5151);
    tQZENVELOPE_PT points[] = {Pt(0, 0.5f), Pt(kSecond, 1.0f)};
    EXPECT_EQ(S_OK, EnvelopeList_Add(&event->envelopes, event->start, event->length, 0, 2, 1, kEnvVolume, 2, points));
    return event;
  }

  // A shallow record is the header, the name and the fade record; a deep one goes on with takes,
  // envelopes and the settings of the event's type. A failed write is a non-fatal failure here, so
  // the caller carries on with the bytes written so far.
  static std::vector<uint8_t> Persist(const QZEVENT* event, BOOL deep) {
    MemoryStream stream;
    EXPECT_EQ(S_OK, Event_PersistRecord(event, stream.get(), deep));
    return stream.Bytes();
  }

  FakeFormats fakes;
};

// Pins the stored offsets themselves. A round trip alone would still pass if the writer and the
// loader moved a field together, and records already stored would then no longer load.
TEST_F(EventStreamTest, ShallowHeaderLayoutAndMasks) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = RichAudioEvent(track);
  event->flags |= QZEVENT_F_EXTENTS;  // stored, but cleared when read
  const std::vector<uint8_t> bytes = Persist(event, FALSE);
  // The header takes 88 bytes, "Rich" with its terminator takes 5 * 2 = 10, and the fade record
  // takes 72, which makes 170. It is an ASSERT because the reads below do not check bounds.
  ASSERT_EQ(88u + 10 + 72, bytes.size());
  EXPECT_EQ(88u, At<uint32_t>(bytes, 0));
  // The writer masks out 0x40000 and 0x80000000, yet the extents flag set above is still stored;
  // that one is dropped by the loader.
  EXPECT_EQ(event->flags & 0x3E0BFFFFu, At<uint32_t>(bytes, 4));
  EXPECT_EQ(2, At<int32_t>(bytes, 8));
  EXPECT_EQ(3 * kSecond, At<int64_t>(bytes, 16));
  EXPECT_EQ(2 * kSecond, At<int64_t>(bytes, 24));
  // This is the index of the active take, counted from 0, so the second take gives 1.
  EXPECT_EQ(1, At<int32_t>(bytes, 32));
  EXPECT_EQ(10u, At<uint32_t>(bytes, 36));
  EXPECT_EQ(1.5, At<double>(bytes, 40));
  EXPECT_EQ(12345, At<int64_t>(bytes, 48));
  // The word at 56 tells the loader to skip the event when it holds 2 or -1, so an ordinary event
  // has to store 0 here.
  EXPECT_EQ(0, At<int32_t>(bytes, 56));
  EXPECT_EQ(77, At<int32_t>(bytes, 60));
  EXPECT_EQ(event->identity, At<int64_t>(bytes, 64));
  EXPECT_EQ(2, At<int32_t>(bytes, 72));
  EXPECT_EQ(41, At<int32_t>(bytes, 76));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 80));
  EXPECT_EQ(72u, At<uint32_t>(bytes, 98));  // the fade record after the name

  // Read back shallow: 0x400 cleared, unstored flags gone, no takes.
  QZTRACK* target = AddTrack(2);
  MemoryStream stream(bytes);
  QZEVENT* loaded = nullptr;
  // Starts at -2, which is neither the expected index nor the -1 that a record can hold, so a
  // loader that leaves it unwritten is noticed.
  int active = -2;
  // The target track is empty, so index 0 has nothing to replace and the load adds an event.
  ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), FALSE, project, target, 0, &loaded, &active));
  ASSERT_NE(nullptr, loaded);
  // The index comes back although no takes were loaded, because a shallow record holds none. The
  // caller needs it to pick the active take once takes are added.
  EXPECT_EQ(1, active);
  EXPECT_EQ((event->flags & 0x3E0BFFFFu) & ~QZEVENT_F_EXTENTS, loaded->flags);
  EXPECT_EQ(0u, loaded->flags & (0x40000 | 0x80000000u | QZEVENT_F_EXTENTS));
  EXPECT_STREQ(L"Rich", loaded->name);
  EXPECT_EQ(event->identity, loaded->identity);
  EXPECT_EQ(41, loaded->revision);
  EXPECT_EQ(1000, loaded->fade.fadeIn);
  EXPECT_EQ(0, Event_GetTakeCount(loaded));
  EXPECT_EQ(1, target->events->count);
  // The loader has to stop exactly at the end of the record, since whatever follows in the stream
  // is read from that position.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());

  // Revision 0 reads as 1.
  std::vector<uint8_t> zeroRevision = bytes;
  // Offset 76 holds the revision, 41 in this record.
  std::memset(zeroRevision.data() + 76, 0, 4);
  MemoryStream again(zeroRevision);
  ASSERT_EQ(S_OK, Event_LoadRecord(again.get(), FALSE, project, target, -1, &loaded, nullptr));
  EXPECT_EQ(1, loaded->revision);
  EXPECT_EQ(2, target->events->count);
  AudioGraph_Release(event->audio.fxGraph);
  event->audio.fxGraph = nullptr;
}

TEST_F(EventStreamTest, DeepAudioEventRoundTripsWithTakesEnvelopesAndGraph) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = RichAudioEvent(track);
  const std::vector<uint8_t> bytes = Persist(event, TRUE);
  QZTRACK* target = AddTrack(2);
  MemoryStream stream(bytes);
  QZEVENT* loaded = nullptr;
  ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), TRUE, project, target, -1, &loaded, nullptr));
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
  ASSERT_EQ(2, Event_GetTakeCount(loaded));
  EXPECT_EQ(1, Event_GetActiveTakeIndex(loaded));
  const QZTAKE* take = loaded->activeTake;
  EXPECT_EQ(4 * kSecond, take->offset);
  EXPECT_EQ(1, take->firstChannel);
  EXPECT_STREQ(L"Second take", take->name);
  // The same pointer is expected: the loaded take refers to the media already in the project, not
  // to a second copy of it.
  EXPECT_EQ(event->activeTake->media, take->media);
  EXPECT_EQ(loaded, take->event);
  EXPECT_EQ(41, loaded->revision);
  EXPECT_EQ(1001, loaded->audio.channelMode);
  EXPECT_EQ(2.0, loaded->audio.pitch);
  ASSERT_NE(nullptr, loaded->audio.fxGraph);
  EXPECT_EQ(0x5151u, static_cast<FakeGraph*>(loaded->audio.fxGraph)->tag);
  Envelope* volume = EnvelopeList_Find(&loaded->envelopes, kEnvVolume);
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ(2, Envelope_PointCount(volume));
  // Back pointers have to lead to the loaded event's own list and record, not to the source event
  // or to a temporary used during the load.
  EXPECT_EQ(&loaded->envelopes, volume->owner);
  EXPECT_EQ(loaded, loaded->envelopes.ownerRecord);
  // Written again it gives the same bytes, identity included.
  EXPECT_EQ(bytes, Persist(loaded, TRUE));
  for (QZEVENT* e : {event, loaded}) {
    AudioGraph_Release(e->audio.fxGraph);
    e->audio.fxGraph = nullptr;
  }
}

// Undo depends on the event keeping its address, because other code may hold a pointer to it. The
// load therefore refills the existing record, and media use counts must end where they began.
TEST_F(EventStreamTest, UndoLoadReplacesTheEventInPlace) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = RichAudioEvent(track);
  QZMEDIA* a = event->takes ? Event_GetTake(event, 0)->media : nullptr;
  ASSERT_NE(nullptr, a);
  const int usesBefore = project->mediaList.GetRefCount(a);
  const std::vector<uint8_t> bytes = Persist(event, TRUE);
  // Edit the event, then restore it from the record.
  event->start = 9 * kSecond;
  // Deleting the take gives up one use of its media; the load below has to take that use again
  // when it rebuilds the take.
  ASSERT_EQ(S_OK, Event_DeleteTake(project, event, Event_GetTake(event, 0)));
  EXPECT_EQ(usesBefore - 1, project->mediaList.GetRefCount(a));
  // The old graph is dropped before the load, which fills the field with a new graph made from the
  // record.
  AudioGraph_Release(event->audio.fxGraph);
  event->audio.fxGraph = nullptr;
  MemoryStream stream(bytes);
  QZEVENT* loaded = nullptr;
  ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), TRUE, project, track, 0, &loaded, nullptr));
  EXPECT_EQ(event, loaded);  // the same record
  EXPECT_EQ(1, track->events->count);
  EXPECT_EQ(3 * kSecond, event->start);
  EXPECT_EQ(2, Event_GetTakeCount(event));
  EXPECT_EQ(usesBefore, project->mediaList.GetRefCount(a));
  EXPECT_EQ(event, Event_GetTake(event, 0)->event);
  // These pointers refer into the event itself. Contents built in another record and copied over
  // would leave them aimed at that other record unless they are set again.
  EXPECT_EQ(&event->callbackRecord, event->callbacks);
  EXPECT_EQ(&event->envelopes, EnvelopeList_At(&event->envelopes, 0)->owner);
  EXPECT_EQ(bytes, Persist(event, TRUE));
  AudioGraph_Release(event->audio.fxGraph);
  event->audio.fxGraph = nullptr;
}

// Tries each possible cut from 0 bytes to one short of the full record, both as a replacement and
// as an addition. A load may touch the track only after the whole record has been read, so a
// failure must leave the event, use counts, graphs and dirty flag as they were.
TEST_F(EventStreamTest, TruncatedRecordsChangeNothing) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = RichAudioEvent(track);
  QZMEDIA* b = event->activeTake->media;
  const std::vector<uint8_t> bytes = Persist(event, TRUE);
  const std::vector<uint8_t> original = Persist(event, TRUE);
  const int uses = project->mediaList.GetRefCount(b);
  const int graphs = FakeGraph::live;
  // Cleared first, so that a dirty flag seen in the loop can only come from a failed load.
  track->flags &= ~QZTRACK_F_DIRTY;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    // A non-null marker shows that the loader clears the out pointer even when it fails.
    QZEVENT* loaded = reinterpret_cast<QZEVENT*>(1);
    HRESULT replace = Event_LoadRecord(stream.get(), TRUE, project, track, 0, &loaded, nullptr);
    ASSERT_TRUE(FAILED(replace)) << cut;
    EXPECT_EQ(nullptr, loaded);
    // The first load has moved the stream, so without this the second would start in the middle of
    // the record.
    stream.Rewind();
    HRESULT add = Event_LoadRecord(stream.get(), TRUE, project, track, -1, &loaded, nullptr);
    ASSERT_TRUE(FAILED(add)) << cut;
    ASSERT_EQ(1, track->events->count) << cut;
    ASSERT_EQ(0u, track->flags & QZTRACK_F_DIRTY) << cut;
  }
  EXPECT_EQ(original, Persist(event, TRUE));
  EXPECT_EQ(uses, project->mediaList.GetRefCount(b));
  EXPECT_EQ(graphs, FakeGraph::live);
  AudioGraph_Release(event->audio.fxGraph);
  event->audio.fxGraph = nullptr;
}

TEST_F(EventStreamTest, HeaderSizesAndSkippedEvents) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = AddEvent(track, kSecond, kSecond);
  std::vector<uint8_t> bytes = Persist(event, FALSE);
  QZEVENT* loaded = nullptr;
  // Skip words 2 and -1: nothing created, success.
  for (int32_t skip : {2, -1}) {
    std::vector<uint8_t> skipped = bytes;
    // Only the skip word at offset 56 changes, so the rest of the record is still one that would
    // load.
    std::memcpy(skipped.data() + 56, &skip, 4);
    MemoryStream stream(skipped);
    EXPECT_EQ(S_OK, Event_LoadRecord(stream.get(), FALSE, project, track, -1, &loaded, nullptr));
    EXPECT_EQ(nullptr, loaded);
    EXPECT_EQ(1, track->events->count);
  }
  // An unknown header size.
  std::vector<uint8_t> odd = bytes;
  // Sizes are stored low byte first and 88 fits in one byte, so changing the first byte alone
  // turns the size into 96.
  odd[0] = 96;
  MemoryStream oddStream(odd);
  EXPECT_EQ(QZ_E_UNKNOWNSIZE, Event_LoadRecord(oddStream.get(), FALSE, project, track, -1, &loaded, nullptr));
  // The 80-byte header: the current one without its last two words.
  std::vector<uint8_t> short80(bytes.begin(), bytes.begin() + 80);
  short80[0] = 80;
  short80.insert(short80.end(), bytes.begin() + 88, bytes.end());
  MemoryStream stream80(short80);
  ASSERT_EQ(S_OK, Event_LoadRecord(stream80.get(), FALSE, project, track, -1, &loaded, nullptr));
  EXPECT_EQ(event->identity, loaded->identity);
  EXPECT_EQ(2, track->events->count);
  // A video record on an audio track is refused.
  QZEVENT* video = AddEvent(AddTrack(3), 0, kSecond);
  // The track's type has to match the event's, and a refusal must not leave a half-made event
  // behind, so the count stays at 2.
  MemoryStream videoStream(Persist(video, TRUE));
  EXPECT_EQ(E_FAIL, Event_LoadRecord(videoStream.get(), TRUE, project, track, -1, &loaded, nullptr));
  EXPECT_EQ(2, track->events->count);
}

// Rate is held to 0.25 to 4.0, and a rate that is not finite becomes 1.0. A negative length
// becomes 0, and the snap offset is held between 0 and the length. The length has to be corrected
// first: with length -5 and snap 3, the length becomes 0 and then the snap offset becomes 0 as
// well.
TEST_F(EventStreamTest, OutOfRangeHeaderValuesAreClamped) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = AddEvent(track, kSecond, 10 * kSecond);
  const std::vector<uint8_t> bytes = Persist(event, FALSE);
  struct Case {
    double rate;
    int64_t length, snap;
    double expectedRate;
    int64_t expectedLength, expectedSnap;
  } cases[] = {
      {2.0, 100, 50, 2.0, 100, 50},
      {0.01, 100, 200, 0.25, 100, 100},
      {99.0, -5, 3, 4.0, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 100, -7, 1.0, 100, 0},
      {-std::numeric_limits<double>::infinity(), 100, 0, 1.0, 100, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> v = bytes;
    // The offsets are those of the 88-byte header: rate at 40, length at 24 and snap offset at 48.
    std::memcpy(v.data() + 40, &c.rate, 8);
    std::memcpy(v.data() + 24, &c.length, 8);
    std::memcpy(v.data() + 48, &c.snap, 8);
    MemoryStream stream(v);
    QZEVENT* loaded = nullptr;
    // Index 0 reloads into the same event each time, so a value left over from the case before
    // would show up here.
    ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), FALSE, project, track, 0, &loaded, nullptr));
    EXPECT_EQ(c.expectedRate, loaded->rate);
    EXPECT_EQ(c.expectedLength, loaded->length);
    EXPECT_EQ(c.expectedSnap, loaded->snapOffset);
  }
}

// In the 128-byte header the fade fields sit at 40 to 95, between the name size and the rate, so
// the loader must not look for a separate fade record after the name.
TEST_F(EventStreamTest, OlderHeaderWithInlineFade) {
  QZTRACK* track = AddTrack(2);
  Bytes b;
  b.u32(128).u32(0xFFFF0F42).i32(2).u32(0).i64(5 * kSecond).i64(kSecond).i32(-1).u32(6);
  b.u32(0x123).u32(8).f32(0.5f).f32(0.75f).i32(2).i32(-2).i32(-2).i32(2).i64(100).i64(200).i64(300);
  double rate = 0.5;
  b.raw(&rate, 8).i64(777).i32(0).i32(-1).u32(0).u32(0);
  ASSERT_EQ(128u, b.data().size());
  // Six bytes are three characters without a terminator, so the loader has to end the string
  // itself.
  b.raw(L"Old", 6);
  MemoryStream stream(b.data());
  QZEVENT* loaded = nullptr;
  ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), FALSE, project, track, -1, &loaded, nullptr));
  EXPECT_EQ(134, stream.Position());  // no fade record follows
  // The upper half of the stored 0xFFFF0F42 is dropped altogether, although the current header's
  // mask would let some of those bits through.
  EXPECT_EQ(0x0F42u & ~QZEVENT_F_EXTENTS, loaded->flags);
  EXPECT_EQ(5 * kSecond, loaded->start);
  EXPECT_EQ(0.5, loaded->rate);
  EXPECT_EQ(777, loaded->snapOffset);
  EXPECT_STREQ(L"Old", loaded->name);
  EXPECT_EQ(0x123u, loaded->fade.flags);  // taken whole
  EXPECT_EQ(0.75f, loaded->fade.normalizeGain);
  EXPECT_EQ(-2, loaded->fade.curves[1]);
  EXPECT_EQ(300, loaded->fade.savedFadeIn);
  EXPECT_EQ(0, loaded->fade.savedFadeOut);
  // This header has no place for the identity or the group count, so both read as 0.
  EXPECT_EQ(0, loaded->identity);
  EXPECT_EQ(0, loaded->groupCount);
}

TEST_F(EventStreamTest, DeepVideoEventRoundTrips) {
  QZTRACK* track = AddTrack(3);
  QZMEDIA* media = Media(L"C:\\media\\clip.avi", 3, 20 * kSecond);
  QZEVENT* event = AddEvent(track, 0, 4 * kSecond, media);
  QZVIDEOEVENTREC& v = event->video;
  v.switches = 0x305;
  v.rates[0] = 0.5;
  v.rates[1] = 2.0;
  v.persistedWord = 9;
  v.listWord = 10;
  v.undersample = 0.5;
  // Pan/crop keyframes in this record: motion/pancrop/tests (pancroppersist_test.cpp).
  v.fadeInChain = new CVideoEffectChain();
  v.fadeInChain->InsertInstance(new FakeInstance(31));
  v.fxChain = new CVideoEffectChain();
  v.fxChain->InsertInstance(new FakeInstance(41));
  v.fxChain->InsertInstance(new FakeInstance(42));
  tQZENVELOPE_PT points[] = {Pt(0, 0.0f), Pt(kSecond, 1.0f)};
  // Only the second transition list gets an envelope, so an envelope loaded into the wrong list
  // would be noticed.
  ASSERT_EQ(S_OK, EnvelopeList_Add(&v.transitionEnvelopes[1], 0, kSecond, 0, 1, 0, 200, 2, points));

  const std::vector<uint8_t> bytes = Persist(event, TRUE);
  QZTRACK* target = AddTrack(3);
  MemoryStream stream(bytes);
  QZEVENT* loaded = nullptr;
  ASSERT_EQ(S_OK, Event_LoadRecord(stream.get(), TRUE, project, target, -1, &loaded, nullptr));
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
  const QZVIDEOEVENTREC& w = loaded->video;
  EXPECT_EQ(0x305u, w.switches);
  EXPECT_EQ(2.0, w.rates[1]);
  EXPECT_EQ(9, w.persistedWord);
  EXPECT_EQ(10, w.listWord);
  EXPECT_EQ(0.5, w.undersample);
  ASSERT_NE(nullptr, w.fadeInChain);
  ASSERT_EQ(1, w.fadeInChain->Count());
  EXPECT_EQ(31u, static_cast<FakeInstance*>(w.fadeInChain->GetAt(0))->id);
  // The loader has to tell each effect instance which event it belongs to and in what role: the
  // fade-in chain uses owner kind 7 and the main effect chain uses kind 1.
  EXPECT_EQ(loaded, static_cast<FakeInstance*>(w.fadeInChain->GetAt(0))->owner);
  EXPECT_EQ(7, static_cast<FakeInstance*>(w.fadeInChain->GetAt(0))->ownerKind);
  ASSERT_NE(nullptr, w.fxChain);
  ASSERT_EQ(2, w.fxChain->Count());
  EXPECT_EQ(1, static_cast<FakeInstance*>(w.fxChain->GetAt(1))->ownerKind);
  // No fade-out chain was set, and the load must keep it null instead of making an empty one.
  EXPECT_EQ(nullptr, w.fadeOutChain);
  ASSERT_EQ(1, EnvelopeList_Count(&w.transitionEnvelopes[1]));
  EXPECT_EQ(&loaded->video.transitionEnvelopes[1], EnvelopeList_At(&w.transitionEnvelopes[1], 0)->owner);
  EXPECT_EQ(bytes, Persist(loaded, TRUE));
}

// The size word selects the form. Sizes 112 and 120 end before the undersample value, which then
// becomes 1.0, and 128 includes it. Other sizes are refused, even 116, which lies between two
// valid ones.
TEST_F(EventStreamTest, OlderVideoSettingsSizes) {
  QZTRACK* track = AddTrack(3);
  QZEVENT* event = AddEvent(track, 0, kSecond);
  struct Case {
    uint32_t size;
    HRESULT result;
    double undersample;
  } cases[] = {{112, S_OK, 1.0}, {120, S_OK, 1.0}, {128, S_OK, 0.25}, {116, QZ_E_SHORTRECORD, 0}, {0, QZ_E_SHORTRECORD, 0}};
  for (const Case& c : cases) {
    Bytes b;
    double r0 = 3.0, r1 = 4.0, under = 0.25;
    // The fields add up to 4 + 4 + 8 + 8 + 80 + 4 + 4 = 112, then two words make 120 and the last
    // double makes 128, so one buffer cut to length serves for each size.
    b.u32(c.size).u32(0x11).raw(&r0, 8).raw(&r1, 8).zeros(80).i32(5).i32(6).u32(0).u32(0).raw(&under, 8);
    std::vector<uint8_t> v = b.data();
    // Size 0 still needs its own 4 bytes in the stream, so that the value is refused and not
    // merely a missing word.
    v.resize(c.size ? c.size : 4);
    QZVIDEOEVENTREC& s = event->video;
    // 0.75 is neither the default of 1.0 nor the stored 0.25, so a settings record left untouched
    // can be told from one that was filled.
    s.undersample = 0.75;
    s.switches = 0;
    MemoryStream stream(v);
    EXPECT_EQ(c.result, VideoEvent_LoadSettings(stream.get(), FALSE, project, &s, event)) << c.size;
    if (FAILED(c.result)) {
      EXPECT_EQ(0.75, s.undersample);
      EXPECT_EQ(0u, s.switches);
      continue;
    }
    EXPECT_EQ(0x11u, s.switches) << c.size;
    EXPECT_EQ(4.0, s.rates[1]);
    EXPECT_EQ(5, s.persistedWord);
    EXPECT_EQ(6, s.listWord);
    EXPECT_EQ(c.undersample, s.undersample) << c.size;
  }
}

TEST_F(EventStreamTest, TakeFormsTable) {
  QZMEDIA* media = Media(L"C:\\media\\t.wav", 2, 10 * kSecond);
  const int id = media->id;
  const uint32_t pathBytes = (lstrlenW(media->path) + 1) * 2;
  // These first 36 bytes are common to all the forms. The four raw bytes are two 16-bit values,
  // low byte first: first channel 3 and channel count 2.
  auto common = [](Bytes& b, uint32_t size, uint32_t version, uint32_t nameBytes) {
    b.u32(size).u32(version).i32(0).raw("\x03\x00\x02\x00", 4).i64(kSecond).i64(2 * kSecond).u32(nameBytes);
  };
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT result;
    bool channels;
  };
  // File forms name their media by id and undo forms by path. The loader gets the same arguments
  // for both, so it has to tell them apart by the size word, and the 42-byte form must also have
  // version 7.
  Bytes f42, f42bad, f56, f40, u44, u48, odd, undoGone;
  common(f42, 42, 7, 4);
  f42.i32(id).zeros(2).raw(L"N", 4);
  common(f42bad, 42, 6, 0);
  f42bad.i32(id).zeros(2);
  common(f56, 56, 2, 0);
  // This form stores the same channel bytes as the others, but the loader ignores them and the
  // take comes back with 0 and 0.
  f56.i32(id).zeros(16);
  common(f40, 40, 0, 0);
  f40.i32(id);
  common(u44, 44, 0, 0);
  u44.u32(pathBytes).u32(0).raw(media->path, pathBytes);
  common(u48, 48, 0, 4);
  // The name comes before the path, and neither is counted in the size word. Reading them in the
  // other order would make a wrong path.
  u48.u32(pathBytes).u32(0).u32(0).raw(L"N", 4).raw(media->path, pathBytes);
  common(odd, 52, 7, 0);
  // More bytes follow than the stated 52, so the refusal comes from the size and not from the
  // stream running out.
  odd.zeros(20);
  Case cases[] = {
      {"file 42", f42, S_OK, true},      {"file 42 wrong version", f42bad, QZ_E_SHORTRECORD, false},
      {"file 56", f56, S_OK, false},     {"oldest 40", f40, E_FAIL, false},
      {"undo 44", u44, S_OK, true},      {"undo 48", u48, S_OK, true},
      {"unknown size", odd, QZ_E_SHORTRECORD, false},
  };
  for (const Case& c : cases) {
    const int uses = project->mediaList.GetRefCount(media);
    MemoryStream stream(c.bytes.data());
    QZTAKE* take = nullptr;
    EXPECT_EQ(c.result, Take_LoadRecord(stream.get(), project, FALSE, &take)) << c.name;
    if (FAILED(c.result)) {
      EXPECT_EQ(nullptr, take);
      EXPECT_EQ(uses, project->mediaList.GetRefCount(media)) << c.name;
      continue;
    }
    ASSERT_NE(nullptr, take) << c.name;
    EXPECT_EQ(static_cast<int64_t>(c.bytes.data().size()), stream.Position()) << c.name;
    EXPECT_EQ(media, take->media);
    EXPECT_EQ(kSecond, take->offset);
    EXPECT_EQ(2 * kSecond, take->length);
    EXPECT_EQ(c.channels ? 3 : 0, take->firstChannel) << c.name;
    EXPECT_EQ(c.channels ? 2 : 0, take->channelCount) << c.name;
    EXPECT_EQ(uses + 1, project->mediaList.GetRefCount(media)) << c.name;
    // A loaded take holds one use of its media. It is given back here, so the next case starts
    // from the same count.
    project->mediaList.Release(media);
    Take_Free(take);
  }
}

// A take whose media id is unknown must not stop the rest of an event from loading, so the result
// is the success code S_FALSE, with one error detail noted. The stream still has to move past all
// 42 bytes, or the next take would be read from the wrong place.
TEST_F(EventStreamTest, MissingTakeMediaIsReportedAndSkipped) {
  QZTRACK* track = AddTrack(2);
  QZEVENT* event = AddEvent(track, 0, kSecond);
  Bytes b;
  b.u32(42).u32(7).i32(0).u32(0).i64(0).i64(kSecond).u32(0).i32(987654).zeros(2);
  QzErrorHandler_DetailsInit();
  MemoryStream stream(b.data());
  EXPECT_EQ(S_FALSE, Event_LoadTake(stream.get(), FALSE, project, event, FALSE, TRUE));
  EXPECT_EQ(1, QzErrorHandler_DetailsCount());
  EXPECT_EQ(0, Event_GetTakeCount(event));
  EXPECT_EQ(42, stream.Position());
  QzErrorHandler_DetailsInit();
}

TEST_F(EventStreamTest, TakeLoadRepairsChannelsAndHdStreams) {
  QZTRACK* track = AddTrack(2);
  QZMEDIA* hd = nullptr;
  ASSERT_EQ(S_OK, project->mediaList.FindOrCreateByPath(L"C:\\hd.m2t", &hd));
  MediaStream* video = hd->AddStream(3, 10 * kSecond);
  video->height = 1080;
  hd->AddStream(2, 10 * kSecond)->channels = 2;
  QZMEDIA* six = Media(L"C:\\six.wav", 2, 10 * kSecond);
  six->streams[0].channels = 6;
  auto undoTake = [](const QZMEDIA* media, int32_t streamIndex) {
    const uint32_t pathBytes = (lstrlenW(media->path) + 1) * 2;
    Bytes b;
    // The zero after the stream index covers both channel values, so the record gives a channel
    // count of 0 and the loader has to choose one.
    b.u32(44).u32(0).i32(streamIndex).u32(0).i64(0).i64(kSecond).u32(0).u32(pathBytes).u32(0);
    b.raw(media->path, pathBytes);
    return b;
  };
  QZEVENT* event = AddEvent(track, 0, kSecond);
  // The record asks for stream 1 of a media whose first stream is 1080 lines high, and the loader
  // changes the index to 0.
  MemoryStream hdStream(undoTake(hd, 1).data());
  ASSERT_EQ(S_OK, Event_LoadTake(hdStream.get(), TRUE, project, event, FALSE, TRUE));
  EXPECT_EQ(0, event->activeTake->streamIndex);
  QZEVENT* wide = AddEvent(track, 0, kSecond);
  MemoryStream sixStream(undoTake(six, 0).data());
  ASSERT_EQ(S_OK, Event_LoadTake(sixStream.get(), TRUE, project, wide, FALSE, TRUE));
  // With no count stored, the take gets 2 channels and not the 6 that the stream has.
  EXPECT_EQ(2, wide->activeTake->channelCount);
}

// Random byte changes in deep records: every load either fails and leaves the
// track as it was, or adds one event; nothing crashes or leaks a graph.
TEST_F(EventStreamTest, MutatedRecordsAreRefusedOrLoaded) {
  QZTRACK* audioTrack = AddTrack(2);
  QZEVENT* audio = RichAudioEvent(audioTrack);
  QZTRACK* videoTrack = AddTrack(3);
  QZEVENT* video = AddEvent(videoTrack, 0, kSecond, Media(L"C:\\media\\m.avi", 3, 10 * kSecond));
  video->video.fxChain = new CVideoEffectChain();
  video->video.fxChain->InsertInstance(new FakeInstance(8));
  // Both records are written before the graph is released below, so the audio record still carries
  // graph data for the changes to hit.
  const std::vector<uint8_t> sources[2] = {Persist(audio, TRUE), Persist(video, TRUE)};
  QZTRACK* tracks[2] = {audioTrack, videoTrack};
  AudioGraph_Release(audio->audio.fxGraph);
  audio->audio.fxGraph = nullptr;
  // Counted after the source's own graph is gone, so any difference at the end comes from the
  // loads.
  const int graphs = FakeGraph::live;
  // The fixed seed gives the same changes on each run, so a failing round number can be
  // reproduced.
  std::mt19937 random(20261215);
  for (int round = 0; round < 400; ++round) {
    const int kind = round & 1;
    std::vector<uint8_t> bytes = sources[kind];
    const int flips = 1 + static_cast<int>(random() % 4);
    // A new byte may equal the old one or fall where it does no harm, which is why a successful
    // load is also accepted.
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    QZTRACK* track = tracks[kind];
    const int count = track->events->count;
    MemoryStream stream(bytes);
    QZEVENT* loaded = nullptr;
    HRESULT hr = Event_LoadRecord(stream.get(), TRUE, project, track, -1, &loaded, nullptr);
    // Success without an event is possible too, for example when a change turns the skip word into
    // 2.
    if (FAILED(hr) || !loaded) {
      ASSERT_EQ(count, track->events->count) << round;
      continue;
    }
    ASSERT_EQ(count + 1, track->events->count) << round;
    // The graph belongs to the audio settings, so it is touched only on events of type 2, and it
    // goes before the event that holds it is deleted.
    if (loaded->type == 2) {
      AudioGraph_Release(loaded->audio.fxGraph);
      loaded->audio.fxGraph = nullptr;
    }
    ASSERT_EQ(S_OK, Track_DeleteEvent(project, loaded, 0));
  }
  EXPECT_EQ(graphs, FakeGraph::live);
  QzErrorHandler_DetailsInit();
}

// The stream is empty, so E_POINTER shows that the arguments are checked before anything is read.
// The last argument of the event loader, the active index, is the one that may be null.
TEST_F(EventStreamTest, NullArgumentsAreRefused) {
  QZTRACK* track = AddTrack(2);
  MemoryStream stream;
  QZEVENT* out = nullptr;
  QZTAKE* take = nullptr;
  EXPECT_EQ(E_POINTER, Event_PersistRecord(nullptr, stream.get(), TRUE));
  EXPECT_EQ(E_POINTER, Event_LoadRecord(nullptr, TRUE, project, track, 0, &out, nullptr));
  EXPECT_EQ(E_POINTER, Event_LoadRecord(stream.get(), TRUE, nullptr, track, 0, &out, nullptr));
  EXPECT_EQ(E_POINTER, Event_LoadRecord(stream.get(), TRUE, project, nullptr, 0, &out, nullptr));
  EXPECT_EQ(E_POINTER, VideoEvent_PersistSettings(nullptr, stream.get(), TRUE));
  EXPECT_EQ(E_POINTER, VideoEvent_LoadSettings(stream.get(), TRUE, project, nullptr, nullptr));
  EXPECT_EQ(E_POINTER, Take_LoadRecord(stream.get(), nullptr, FALSE, &take));
  EXPECT_EQ(E_POINTER, Take_LoadRecord(stream.get(), project, FALSE, nullptr));
  EXPECT_EQ(E_POINTER, Event_LoadTake(stream.get(), TRUE, project, nullptr, FALSE, FALSE));
}

}  // namespace
