/*
 * Checks the byte forms and defaults of event sub-records: fades, audio, video and takes. Most
 * tests fill a record with distinct values, write it to a MemoryStream, compare single offsets
 * through At, then rewind and load it into another record. Loads that fail must leave the target
 * as it was, so those tests keep a copy and compare raw memory. Defaults come from the global
 * g_appPrefs, which a test sets before it calls an init function. The last tests cover channel
 * ranges, the change signature with its CRC, and null arguments.
 */
#include "model/core/eventsubrecords.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/vocabulary/results.h"
#include "model/storage/records/eventrecords.h"
#include "model/tests/model_fixture.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"
#include "framework/crc32.h"
#include "model/storage/eventsubrecordstream.h"

namespace {

// Copies through memcpy because fields need not be aligned: the audio form has a double at offset
// 20. The offset is not checked, so assert the size of the bytes before reading.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

class EventRecordsTest : public ModelTest {};

TEST_F(EventRecordsTest, FadeCurvesFollowTheTypeDefault) {
  // Type 2 takes the audio preference and type 3 the video one, and the other preference differs
  // in each row so that a mix-up shows. A default of 2 or -2 gives the four slots alternating
  // signs (2 becomes 2, -2, -2, 2), while 1 and -4 are copied to all four.
  struct Case {
    int type, audioCurve, videoCurve;
    int32_t expected[4];
  } cases[] = {
      {2, 2, 4, {2, -2, -2, 2}},
      {2, 1, 4, {1, 1, 1, 1}},
      {2, -2, 4, {-2, 2, 2, -2}},
      {3, 1, -4, {-4, -4, -4, -4}},
      {3, 4, 2, {2, -2, -2, 2}},
  };
  for (const Case& c : cases) {
    g_appPrefs.defaultFadeCurveAudio = c.audioCurve;
    g_appPrefs.defaultFadeCurveVideo = c.videoCurve;
    QZFADERECORD fade;
    // The 0xCD fill makes a field that the init function forgets show up as garbage instead of a
    // lucky zero.
    std::memset(&fade, 0xCD, sizeof(fade));
    Event_InitFadeRecord(&fade, c.type);
    EXPECT_EQ(QZFADE_F_CREATED, fade.flags);
    EXPECT_EQ(1.0f, fade.gain);
    EXPECT_EQ(1.0f, fade.normalizeGain);
    // The OR of the four lengths is zero exactly when each of them is zero.
    EXPECT_EQ(0, fade.fadeIn | fade.fadeOut | fade.savedFadeIn | fade.savedFadeOut);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.expected[i], fade.curves[i]) << c.type << " " << i;
  }
}

TEST_F(EventRecordsTest, SubRecordDefaultsComeFromThePreferences) {
  g_appPrefs.defaultStretchMethod = 6;  // low two bits 2
  g_appPrefs.stretchDisabled = 0;
  g_appPrefs.stretchModeA = 11;
  g_appPrefs.stretchModeB = 12;
  QZAUDIOEVENTREC audio;
  std::memset(&audio, 0xCD, sizeof(audio));
  Event_InitAudioRecord(&audio);
  EXPECT_EQ(38, audio.kind);
  EXPECT_EQ(1000, audio.channelMode);
  // Method 2 is stored two bits up, 2 << 2 = 0x8. The 0x2 beside it depends on stretchDisabled and
  // is gone in the second init below.
  EXPECT_EQ(0x8u | 0x2u, audio.stretch);
  EXPECT_EQ(11, audio.valueA);
  EXPECT_EQ(12, audio.valueB);
  EXPECT_EQ(0.0, audio.pitch);
  EXPECT_EQ(nullptr, audio.fxGraph);
  g_appPrefs.stretchDisabled = 1;
  // The same record is initialised again without a new fill, so a bit merely ORed in would survive
  // from the first call.
  Event_InitAudioRecord(&audio);
  EXPECT_EQ(0x8u, audio.stretch);

  g_appPrefs.videoEventSwitchDefault = 1;
  // Distinct values 100 to 111 tie each colour slot to its own preference; slot 11 must read 111.
  for (int i = 0; i < 12; ++i) g_appPrefs.videoEventDefaults[i] = 100 + i;
  QZEVENT owner{};
  QZVIDEOEVENTREC& video = owner.video;
  // The record lies inside the event that is passed as its owner, and its envelope lists must
  // point back to that event.
  Event_InitVideoRecord(&video, &owner);
  EXPECT_EQ(39, video.kind);
  EXPECT_EQ(0x201u, video.switches);
  EXPECT_EQ(1.0, video.rates[0]);
  EXPECT_EQ(1.0, video.rates[1]);
  EXPECT_EQ(111, video.colors[11]);
  EXPECT_EQ(66, video.motion.kind);
  EXPECT_EQ(kEnvelopeListKind, video.transitionEnvelopes[1].kind);
  EXPECT_EQ(&owner, video.transitionEnvelopes[0].ownerRecord);
  EXPECT_EQ(1.0, video.undersample);
}

TEST_F(EventRecordsTest, FadeFormIsSeventyTwoBytesAndKeepsLowFlags) {
  QZEVENT* event = AddEvent(AddTrack(2), 0, kSecond);
  QZFADERECORD& fade = event->fade;
  // Of 0x165 the form keeps 0x5; the bits 0x160 are dropped on writing and so are missing after
  // the load as well.
  fade.flags = 0x165;
  fade.second = 9;
  fade.gain = 0.5f;
  fade.normalizeGain = 2.0f;
  const int32_t curves[4] = {2, -2, 4, -4};
  std::memcpy(fade.curves, curves, sizeof(curves));
  fade.fadeIn = 11;
  fade.fadeOut = 22;
  fade.savedFadeIn = 33;
  fade.savedFadeOut = 44;
  MemoryStream stream;
  ASSERT_EQ(S_OK, Event_PersistFadeRecord(&fade, stream.get()));
  const std::vector<uint8_t> bytes = stream.Bytes();
  // The size adds up as three 32-bit words, two floats, four curves from offset 20, a zero word at
  // 36 and four 64-bit lengths from 40, so savedFadeOut sits at 64.
  ASSERT_EQ(72u, bytes.size());
  EXPECT_EQ(72u, At<uint32_t>(bytes, 0));
  EXPECT_EQ(0x5u, At<uint32_t>(bytes, 4));
  EXPECT_EQ(9u, At<uint32_t>(bytes, 8));
  EXPECT_EQ(0.5f, At<float>(bytes, 12));
  EXPECT_EQ(-4, At<int32_t>(bytes, 32));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 36));
  EXPECT_EQ(44, At<int64_t>(bytes, 64));

  QZEVENT* other = AddEvent(AddTrack(2), 0, kSecond);
  stream.Rewind();
  ASSERT_EQ(S_OK, Event_LoadFadeRecord(stream.get(), other));
  EXPECT_EQ(0x5u, other->fade.flags);
  EXPECT_EQ(0, std::memcmp(other->fade.curves, curves, sizeof(curves)));
  EXPECT_EQ(33, other->fade.savedFadeIn);
  EXPECT_EQ(44, other->fade.savedFadeOut);

  // Another size, or too few bytes, leave the fades as they were.
  const QZFADERECORD before = other->fade;
  // The cuts stop before the size word, inside it, in the middle of the fields and one byte before
  // the end.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, size_t{71}}) {
    MemoryStream shortStream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(QZ_E_SHORTRECORD, Event_LoadFadeRecord(shortStream.get(), other)) << cut;
  }
  std::vector<uint8_t> wrong = bytes;
  // The size is little-endian, so changing the first byte turns 72 into 64 although all 72 bytes
  // are still there.
  wrong[0] = 64;
  MemoryStream wrongStream(wrong);
  EXPECT_EQ(QZ_E_SHORTRECORD, Event_LoadFadeRecord(wrongStream.get(), other));
  EXPECT_EQ(0, std::memcmp(&before, &other->fade, sizeof(before)));
}

TEST_F(EventRecordsTest, AudioFormRoundTripsWithItsGraph) {
  FakeFormats fakes;
  // Graphs are counted against this starting value, so other live graphs don't disturb the checks.
  const int liveBefore = FakeGraph::live;
  QZAUDIOEVENTREC audio{};
  Event_InitAudioRecord(&audio);
  audio.channelMode = 1002;
  audio.stretch = 0xE;
  audio.valueA = -5;
  audio.valueB = 7;
  audio.pitch = -3.25;
  audio.second = 0.125;
  audio.fxGraph = new FakeGraph(2, 0xABC);
  MemoryStream stream;
  ASSERT_EQ(S_OK, Event_PersistAudioRecord(&audio, stream.get(), TRUE));
  const std::vector<uint8_t> bytes = stream.Bytes();
  // The fixed part takes 40 bytes and the fake graph writes 8 more, with its tag in the last four,
  // at 44. The word at 36 is 1 when a graph follows.
  ASSERT_EQ(40u + 8, bytes.size());
  EXPECT_EQ(40u, At<uint32_t>(bytes, 0));
  EXPECT_EQ(1002, At<int32_t>(bytes, 4));
  EXPECT_EQ(-3.25, At<double>(bytes, 20));
  EXPECT_EQ(0.125, At<double>(bytes, 28));
  EXPECT_EQ(1u, At<uint32_t>(bytes, 36));
  EXPECT_EQ(0xABCu, At<uint32_t>(bytes, 44));

  QZAUDIOEVENTREC loaded{};
  Event_InitAudioRecord(&loaded);
  // Gives the target a graph of its own, which the load has to release before it stores the new
  // one.
  loaded.fxGraph = new FakeGraph(1, 1);
  stream.Rewind();
  ASSERT_EQ(S_OK, Event_LoadAudioRecord(stream.get(), TRUE, &loaded));
  EXPECT_EQ(1002, loaded.channelMode);
  EXPECT_EQ(0xEu, loaded.stretch);
  EXPECT_EQ(-5, loaded.valueA);
  EXPECT_EQ(7, loaded.valueB);
  EXPECT_EQ(-3.25, loaded.pitch);
  ASSERT_NE(nullptr, loaded.fxGraph);
  EXPECT_EQ(0xABCu, static_cast<FakeGraph*>(loaded.fxGraph)->tag);
  EXPECT_EQ(liveBefore + 2, FakeGraph::live);  // the old graph of `loaded` was released

  // Written without the graph and read with it: the event ends without a graph.
  MemoryStream bare;
  QZAUDIOEVENTREC plain = audio;
  // The struct copy shares the graph pointer with `audio`, which still owns it, so the copy just
  // drops the pointer without a release.
  plain.fxGraph = nullptr;
  ASSERT_EQ(S_OK, Event_PersistAudioRecord(&plain, bare.get(), TRUE));
  EXPECT_EQ(40u, bare.Bytes().size());
  bare.Rewind();
  // This load releases the graph tagged 0xABC that `loaded` held. One graph then remains, and
  // releasing `audio.fxGraph` brings the count back to its start.
  ASSERT_EQ(S_OK, Event_LoadAudioRecord(bare.get(), TRUE, &loaded));
  EXPECT_EQ(nullptr, loaded.fxGraph);
  AudioGraph_Release(audio.fxGraph);
  EXPECT_EQ(liveBefore, FakeGraph::live);
}

TEST_F(EventRecordsTest, OlderAudioFormsLoadOverDefaults) {
  g_appPrefs.stretchModeA = 21;
  g_appPrefs.stretchModeB = 22;
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT result;
    int32_t channelMode;
    uint32_t stretch;
    int32_t valueA, valueB;
    double pitch;
    size_t consumed;
  };
  // Builds the full 40-byte form with the given size in its first word and cuts it to that size,
  // so a shorter form is a prefix of the longest.
  auto full = [](uint32_t size) {
    Bytes b;
    b.u32(size).i32(1001).u32(0x4).i32(3).i32(4);
    double pitch = 1.5, second = 2.5;
    b.raw(&pitch, 8).raw(&second, 8).u32(0);
    std::vector<uint8_t> v = b.data();
    v.resize(size);
    Bytes cut;
    cut.raw(v.data(), v.size());
    return cut;
  };
  // The 24-byte form is no prefix of the full one: the pitch follows valueA directly at offset 16.
  // There is no valueB in it, so that field keeps the preference, 22. In the oldest form the first
  // word is no size but the channel mode itself, 1001, and the 99 after it stays unread.
  double pitch24 = -7.0;
  Case cases[] = {
      {"oldest word", Bytes().i32(1001).i32(99), S_OK, 1001, 0, 21, 22, 0.0, 4},
      {"12 bytes", full(12), S_OK, 1001, 0x4, 21, 22, 0.0, 12},
      {"16 bytes", full(16), S_OK, 1001, 0x4, 3, 22, 0.0, 16},
      {"24 bytes", Bytes().u32(24).i32(1002).u32(0x8).i32(5).raw(&pitch24, 8), S_OK, 1002, 0x8, 5, 22, -7.0, 24},
      {"36 bytes", full(36), S_OK, 1001, 0x4, 3, 4, 1.5, 36},
      {"40 bytes", full(40), S_OK, 1001, 0x4, 3, 4, 1.5, 40},
      {"unknown size", full(20), QZ_E_SHORTRECORD, 0, 0, 0, 0, 0, 0},
      {"truncated", Bytes().u32(36).i32(1001), QZ_E_SHORTRECORD, 0, 0, 0, 0, 0, 0},
      {"empty", Bytes(), QZ_E_SHORTRECORD, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QZAUDIOEVENTREC record{};
    Event_InitAudioRecord(&record);
    // Values away from the defaults show two things: a short form resets what it lacks (pitch back
    // to 0.0), and a failed load leaves even these in place.
    record.stretch = 0xF;
    record.pitch = 9.0;
    const QZAUDIOEVENTREC before = record;
    MemoryStream stream(c.bytes.data());
    EXPECT_EQ(c.result, Event_LoadAudioRecord(stream.get(), FALSE, &record)) << c.name;
    // The remaining columns of a failing row are mere fillers, so the field checks are skipped.
    if (FAILED(c.result)) {
      EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record))) << c.name;
      continue;
    }
    EXPECT_EQ(c.channelMode, record.channelMode) << c.name;
    EXPECT_EQ(c.stretch, record.stretch) << c.name;
    EXPECT_EQ(c.valueA, record.valueA) << c.name;
    EXPECT_EQ(c.valueB, record.valueB) << c.name;
    EXPECT_EQ(c.pitch, record.pitch) << c.name;
    EXPECT_EQ(38, record.kind) << c.name;
    // Exactly the bytes of the form may be consumed, or a reader of the data behind it would start
    // at the wrong place.
    EXPECT_EQ(static_cast<int64_t>(c.consumed), stream.Position()) << c.name;
  }
}

TEST_F(EventRecordsTest, TakeFormsForFileAndUndo) {
  QZTRACK* track = AddTrack(2);
  QZMEDIA* media = Media(L"C:\\media\\tone.wav", 2, 10 * kSecond);
  QZEVENT* event = AddEvent(track, 0, kSecond, media, 2 * kSecond);
  QZTAKE* take = event->activeTake;
  take->streamIndex = 1;
  take->firstChannel = 3;
  take->channelCount = 2;
  ASSERT_EQ(S_OK, Take_SetName(take, L"Take A"));

  MemoryStream file;
  ASSERT_EQ(S_OK, Take_PersistForFile(take, file.get()));
  std::vector<uint8_t> bytes = file.Bytes();
  // "Take A" with its terminator is 7 UTF-16 units, 14 bytes, placed right after the 42-byte
  // header.
  ASSERT_EQ(42u + 14, bytes.size());
  EXPECT_EQ(42u, At<uint32_t>(bytes, 0));
  EXPECT_EQ(7u, At<uint32_t>(bytes, 4));
  EXPECT_EQ(1, At<int32_t>(bytes, 8));
  EXPECT_EQ(3, At<uint16_t>(bytes, 12));
  EXPECT_EQ(2, At<uint16_t>(bytes, 14));
  EXPECT_EQ(2 * kSecond, At<int64_t>(bytes, 16));
  EXPECT_EQ(kSecond, At<int64_t>(bytes, 24));
  EXPECT_EQ(14u, At<uint32_t>(bytes, 32));
  EXPECT_EQ(media->id, At<int32_t>(bytes, 36));
  EXPECT_EQ(0, At<uint16_t>(bytes, 40));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 42, L"Take A", 14));

  MemoryStream undo;
  ASSERT_EQ(S_OK, Take_PersistForUndo(take, undo.get()));
  bytes = undo.Bytes();
  // The undo form stores the media path where the file form has the media id, at offset 36 as a
  // byte count. A path of 17 characters gives (17 + 1) * 2 = 36. The text follows the name, at 44
  // + 14 = 58.
  const uint32_t pathBytes = (lstrlenW(media->path) + 1) * 2;
  ASSERT_EQ(44u + 14 + pathBytes, bytes.size());
  EXPECT_EQ(44u, At<uint32_t>(bytes, 0));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 4));
  EXPECT_EQ(pathBytes, At<uint32_t>(bytes, 36));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 40));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 58, media->path, pathBytes));

  // Without a name: size 0 and no text.
  ASSERT_EQ(S_OK, Take_SetName(take, nullptr));
  MemoryStream unnamed;
  ASSERT_EQ(S_OK, Take_PersistForFile(take, unnamed.get()));
  bytes = unnamed.Bytes();
  ASSERT_EQ(42u, bytes.size());
  EXPECT_EQ(0u, At<uint32_t>(bytes, 32));
}

TEST_F(EventRecordsTest, AudioChannelRangeFollowsModeAndTake) {
  QZTRACK* track = AddTrack(2);
  QZMEDIA* stereo = Media(L"C:\\stereo.wav", 2, 10 * kSecond);
  stereo->streams[0].channels = 2;
  QZMEDIA* surround = Media(L"C:\\six.wav", 2, 10 * kSecond);
  surround->streams[0].channels = 6;
  QZMEDIA* mono = Media(L"C:\\mono.wav", 2, 10 * kSecond);
  mono->streams[0].channels = 1;
  // Stereo rows ignore the take's range of 4 and 2: mode 1001 picks channel 1 and mode 1002
  // channel 0. With six channels the take's range is used, and mono stays at channel 0 whatever
  // the mode.
  struct Case {
    QZMEDIA* media;
    int32_t mode;
    int found, first, count;
  } cases[] = {
      {stereo, 1000, 1, 0, 2}, {stereo, 1001, 1, 1, 1}, {stereo, 1002, 1, 0, 1},
      {surround, 1001, 1, 4, 2}, {mono, 1001, 1, 0, 1}, {nullptr, 1000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QZEVENT* event = AddEvent(track, 0, kSecond, c.media);
    event->audio.channelMode = c.mode;
    if (event->activeTake) {
      event->activeTake->firstChannel = 4;
      event->activeTake->channelCount = 2;
    }
    // Starting at -1 proves that both outputs are written, also with 0 and 0 when there is no
    // range.
    int first = -1, count = -1;
    EXPECT_EQ(c.found, Event_GetAudioChannelRange(&first, &count, event));
    EXPECT_EQ(c.first, first);
    EXPECT_EQ(c.count, count);
  }
  EXPECT_EQ(0, Event_GetAudioChannelRange(nullptr, nullptr, nullptr));
}

TEST_F(EventRecordsTest, SignatureChangesWithEveryPiece) {
  QZTRACK* track = AddTrack(2);
  QZMEDIA* media = Media(L"C:\\sig.wav", 2, 10 * kSecond);
  QZEVENT* event = AddEvent(track, kSecond, kSecond, media);
  const uint32_t base = Event_AddToSignature(0x1234, event);
  EXPECT_EQ(base, Event_AddToSignature(0x1234, event));
  EXPECT_NE(base, Event_AddToSignature(0x1235, event));
  // Each edit is undone before the next one. The undo values must match what AddEvent set,
  // otherwise a leftover difference would make the later checks pass by itself.
  auto changed = [&](auto&& edit, auto&& undo) {
    edit();
    const uint32_t s = Event_AddToSignature(0x1234, event);
    undo();
    return s != base;
  };
  EXPECT_TRUE(changed([&] { event->start++; }, [&] { event->start--; }));
  EXPECT_TRUE(changed([&] { event->length++; }, [&] { event->length--; }));
  EXPECT_TRUE(changed([&] { event->rate = 2.0; }, [&] { event->rate = 1.0; }));
  EXPECT_TRUE(changed([&] { event->activeTake->offset++; }, [&] { event->activeTake->offset--; }));
  EXPECT_TRUE(changed([&] { event->activeTake->streamIndex = 1; }, [&] { event->activeTake->streamIndex = 0; }));
  EXPECT_TRUE(changed([&] { event->syncGroup = 3; }, [&] { event->syncGroup = 0; }));
  EXPECT_EQ(0x1234u, Event_AddToSignature(0x1234, nullptr));
  // The program's CRC-32 (reflected 0xD8018001, no final complement), whole
  // and continued; it is not the standard CRC-32 (0x352441C2 for "abc").
  EXPECT_EQ(0x6EC2EDC4u, Crc32_Update(0, "123456789", 9));
  // Because no final complement is applied, a result can be passed back as the seed to continue
  // over the next piece.
  EXPECT_EQ(0x6EC2EDC4u, Crc32_Update(Crc32_Update(0, "1234", 4), "56789", 5));
  EXPECT_EQ(0x911614F3u, Crc32_Update(0, "abc", 3));
  EXPECT_EQ(0x91661483u, Crc32_Update(0xFFFFFFFFu, "abc", 3));
}

TEST_F(EventRecordsTest, NullArgumentsAreRefused) {
  MemoryStream stream;
  QZFADERECORD fade{};
  QZAUDIOEVENTREC audio{};
  QZTAKE take{};
  EXPECT_EQ(E_POINTER, Event_PersistFadeRecord(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, Event_PersistFadeRecord(&fade, nullptr));
  // The stream is empty here, so E_POINTER instead of QZ_E_SHORTRECORD shows that the pointer is
  // tested before anything is read.
  EXPECT_EQ(E_POINTER, Event_LoadFadeRecord(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, Event_PersistAudioRecord(nullptr, stream.get(), TRUE));
  EXPECT_EQ(E_POINTER, Event_LoadAudioRecord(nullptr, TRUE, &audio));
  EXPECT_EQ(E_POINTER, Take_PersistForFile(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, Take_PersistForUndo(&take, nullptr));
  // The init functions return nothing; the check is that they come back from a null record.
  Event_InitAudioRecord(nullptr);
  Event_InitVideoRecord(nullptr, nullptr);
  EXPECT_EQ(nullptr, Take_GetMediaStream(nullptr));
}

}  // namespace
