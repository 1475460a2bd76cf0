/*
 * Writes the small records of a project to in-memory streams, checks their bytes at fixed offsets
 * and reads them back into fresh or already filled objects. Damaged input is made by cutting or
 * patching the good bytes, and the tests expect different codes for a stream that ends early, a
 * size word the reader does not know and a value that cannot be right. After a refused read they
 * often check that the target still holds its earlier contents. Lists, graphs and chains made
 * along the way belong to the test, which frees them at the end.
 */
#include "model/storage/subrecordstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/tests/model_fixture.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"
#include "model/automation/automation.h"
#include "model/core/prerendered.h"

namespace {

// Copies the bytes out because offsets need not suit the type's alignment: the camera record keeps
// a double at offset 4. Nothing checks the range, so offset plus sizeof(T) must lie inside the
// vector.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Index -1 appends, so the items keep the order given. Each item is copied from an 8-byte
// variable, so itemSize must not exceed 8. The caller owns the list.
tQZLIST* ListOf(int itemSize, std::initializer_list<int64_t> values) {
  tQZLIST* list = nullptr;
  QzList_CreateEx(&list, itemSize, 0, 4, QZLIST_F_ZEROED);
  for (int64_t v : values) QzList_InsertList(list, -1, &v, 1);  // little-endian: the low bytes
  return list;
}

// Adds nothing to ModelTest, whose project, AddTrack and Media the tests use; it just gives them a
// suite name.
class SubRecordStreamTest : public ModelTest {};

// The header takes 16 bytes, with its size at 0, the id at 4 and the member count at 8. The
// members follow at 8 bytes each, so three make 40 bytes in all and the second starts at 24.
TEST_F(SubRecordStreamTest, EventGroupForm) {
  QZEVENTGROUP empty{};
  empty.id = 5;
  MemoryStream emptyStream;
  ASSERT_EQ(S_OK, EventGroup_Persist(&empty, emptyStream.get()));
  ASSERT_EQ(16u, emptyStream.Bytes().size());
  EXPECT_EQ(16u, At<uint32_t>(emptyStream.Bytes(), 0));
  EXPECT_EQ(5, At<int32_t>(emptyStream.Bytes(), 4));
  EXPECT_EQ(0u, At<uint32_t>(emptyStream.Bytes(), 8));

  // Two members carry bits far above the low 32, so a writer or reader that cut an identity to
  // four bytes would be caught.
  QZEVENTGROUP group{ListOf(8, {0x3000000000000001LL, 0x2000000000000007LL, 42}), 77, 3};
  MemoryStream stream;
  ASSERT_EQ(S_OK, EventGroup_Persist(&group, stream.get()));
  const std::vector<uint8_t> bytes = stream.Bytes();
  ASSERT_EQ(16u + 24, bytes.size());
  EXPECT_EQ(3u, At<uint32_t>(bytes, 8));
  EXPECT_EQ(0x2000000000000007LL, At<int64_t>(bytes, 24));

  QZEVENTGROUP loaded{};
  stream.Rewind();
  ASSERT_EQ(S_OK, EventGroup_Load(stream.get(), &loaded));
  EXPECT_EQ(77, loaded.id);
  ASSERT_EQ(3, loaded.members->count);
  EXPECT_EQ(42, QzList_Item<QZEVENTGROUPMEMBER>(loaded.members, 2)->identity);

  // A wrong size word and truncated members leave the group as it was.
  std::vector<uint8_t> wrong = bytes;
  // Changes the low byte of the size word from 16 to 20, leaving the rest of the record whole.
  wrong[0] = 20;
  MemoryStream wrongStream(wrong);
  EXPECT_EQ(QZ_E_UNKNOWNSIZE, EventGroup_Load(wrongStream.get(), &loaded));
  // The cuts fall inside the header, inside the first member and after two whole members of three.
  // The last matters most: members already read must not reach the group when a later one is
  // absent.
  for (size_t cut : {size_t{8}, size_t{16 + 4}, size_t{16 + 16}}) {
    MemoryStream cutStream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(QZ_E_SHORTRECORD, EventGroup_Load(cutStream.get(), &loaded)) << cut;
  }
  // Still the group from the good read, so a load has to collect the new members before it lets go
  // of the old list.
  EXPECT_EQ(77, loaded.id);
  EXPECT_EQ(3, loaded.members->count);
  EventGroup_FreeMembers(&loaded);
  EventGroup_FreeMembers(&group);
}

// The fixed part is 64 bytes: the size word, seven head numbers from 4, three list counts from 32
// and five tail numbers from 44. The lists follow in order A, B, C, the first with 4-byte items
// and the others with 8-byte ones, which gives 64 + 8 + 8 + 24 here.
TEST_F(SubRecordStreamTest, RippleStateForm) {
  QZRIPPLESTATE empty{};
  MemoryStream emptyStream;
  ASSERT_EQ(S_OK, RippleState_Persist(&empty, emptyStream.get()));
  EXPECT_EQ(64u, emptyStream.Bytes().size());

  QZRIPPLESTATE state{{1, 2, 3, 4, 5, 6, 7}, ListOf(4, {10, 11}), ListOf(8, {20}), ListOf(8, {30, 31, 32}),
                      {-1, -2, -3, -4, -5}};
  MemoryStream stream;
  ASSERT_EQ(S_OK, RippleState_Persist(&state, stream.get()));
  const std::vector<uint8_t> bytes = stream.Bytes();
  ASSERT_EQ(64u + 8 + 8 + 24, bytes.size());
  EXPECT_EQ(7, At<int32_t>(bytes, 28));
  EXPECT_EQ(2u, At<uint32_t>(bytes, 32));
  EXPECT_EQ(3u, At<uint32_t>(bytes, 40));
  EXPECT_EQ(-5, At<int32_t>(bytes, 60));
  // The second item of list A: the lists start at 64 and its items are 4 bytes wide.
  EXPECT_EQ(11, At<int32_t>(bytes, 68));

  QZRIPPLESTATE loaded{};
  // The target already holds a list with one item. Loading must replace it, so the count below is
  // 2 and not 3.
  loaded.listA = ListOf(4, {99});
  stream.Rewind();
  ASSERT_EQ(S_OK, RippleState_Load(stream.get(), &loaded));
  EXPECT_EQ(0, std::memcmp(state.head, loaded.head, sizeof(state.head)));
  EXPECT_EQ(0, std::memcmp(state.tail, loaded.tail, sizeof(state.tail)));
  ASSERT_EQ(2, loaded.listA->count);
  EXPECT_EQ(11, *QzList_Item<int32_t>(loaded.listA, 1));
  ASSERT_EQ(3, loaded.listC->count);
  EXPECT_EQ(32, *QzList_Item<int64_t>(loaded.listC, 2));

  // Size 4 reads nothing more; a size above 64 is refused; cuts are short.
  MemoryStream tiny(Bytes().u32(4).u32(0xEEEE).data());
  EXPECT_EQ(S_OK, RippleState_Load(tiny.get(), &loaded));
  EXPECT_EQ(4, tiny.Position());
  std::vector<uint8_t> big = bytes;
  // 68 is one 4-byte word more than the fixed part has.
  big[0] = 68;
  MemoryStream bigStream(big);
  EXPECT_EQ(QZ_E_UNKNOWNSIZE, RippleState_Load(bigStream.get(), &loaded));
  // Drops the last byte, so lists A and B are complete and the shortage shows in the final item of
  // list C.
  MemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  EXPECT_EQ(QZ_E_SHORTRECORD, RippleState_Load(cut.get(), &loaded));
  // Neither the 4-byte record nor the two refused ones changed the lists that were loaded first.
  EXPECT_EQ(3, loaded.listC->count);
  RippleState_Free(&loaded);
  RippleState_Free(&state);
}

TEST_F(SubRecordStreamTest, PrerenderedSegmentForm) {
  PrerenderedSegment segment{};
  segment.id = 0x1122334455LL;
  segment.start = 5 * kSecond;
  segment.length = 2 * kSecond;
  lstrcpyW(segment.path, L"C:\\render\\seg01.avi");
  segment.renderFormat = 9;
  MemoryStream never;
  // The file date and time are still zero, so there is no rendered file to record: the writer
  // answers S_FALSE and leaves the stream empty.
  EXPECT_EQ(S_FALSE, PrerenderedFile_Persist(&segment, never.get()));
  EXPECT_EQ(0u, never.Bytes().size());

  segment.dosDate = 0x5A21;
  segment.dosTime = 0x6B3C;
  MemoryStream stream;
  ASSERT_EQ(S_OK, PrerenderedFile_Persist(&segment, stream.get()));
  const std::vector<uint8_t> bytes = stream.Bytes();
  // The stored length counts bytes and includes the terminator: 19 characters and the null make
  // 40, so the record is 88 bytes.
  const uint32_t pathBytes = (lstrlenW(segment.path) + 1) * 2;
  ASSERT_EQ(48u + pathBytes, bytes.size());
  EXPECT_EQ(2u, At<uint32_t>(bytes, 4));
  EXPECT_EQ(0x1122334455LL, At<int64_t>(bytes, 8));
  EXPECT_EQ(pathBytes, At<uint32_t>(bytes, 16));
  EXPECT_EQ(5 * kSecond, At<int64_t>(bytes, 24));
  // The date sits in the high half of the word and the time in the low half: 0x5A21 and 0x6B3C
  // make 0x5A216B3C.
  EXPECT_EQ(0x5A216B3Cu, At<uint32_t>(bytes, 40));
  EXPECT_EQ(9, At<int32_t>(bytes, 44));

  const int before = project->prerendered[0]->count;
  // The same bytes are loaded twice, and each load appends a segment to the project. With noStart
  // set the new segment gets id 0 instead of the stored one.
  for (BOOL noStart : {FALSE, TRUE}) {
    MemoryStream in(bytes);
    ASSERT_EQ(S_OK, PrerenderedFile_Load(in.get(), 0, project, 0, noStart));
    const PrerenderedSegment* added =
        *QzList_Item<PrerenderedSegment*>(project->prerendered[0], project->prerendered[0]->count - 1);
    EXPECT_EQ(noStart ? 0 : segment.id, added->id);
    // The record stores a start and a length; the end is worked out on loading, 5 s + 2 s.
    EXPECT_EQ(7 * kSecond, added->end);
    EXPECT_EQ(70, added->kind);
    EXPECT_STREQ(L"seg01.avi", added->fileName);
    EXPECT_EQ(segment.dosDate, added->dosDate);
    EXPECT_EQ(0u, added->flags & 0x8);
  }
  EXPECT_EQ(before + 2, project->prerendered[0]->count);
  std::vector<uint8_t> noPath(bytes.begin(), bytes.begin() + 48);
  std::memset(noPath.data() + 16, 0, 4);
  MemoryStream noPathStream(noPath);
  // All 48 fixed bytes are present, but a path length of 0 is still answered as a short record. A
  // length of 1, tried below, counts as malformed.
  EXPECT_EQ(QZ_E_SHORTRECORD, PrerenderedFile_Load(noPathStream.get(), 0, project, 0, FALSE));
  MemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
  EXPECT_EQ(QZ_E_SHORTRECORD, PrerenderedFile_Load(cut.get(), 0, project, 0, FALSE));
  std::vector<uint8_t> longPath = bytes;
  // 600 bytes would be 300 characters, while the stream has just 40 bytes of path. The answer is
  // malformed and not short, so the length has to be judged before the path is read.
  const uint32_t tooLong = 600;
  std::memcpy(longPath.data() + 16, &tooLong, 4);
  MemoryStream longStream(longPath);
  EXPECT_EQ(QZ_E_MALFORMED, PrerenderedFile_Load(longStream.get(), 0, project, 0, FALSE));
  // Segments the writer never stores: each would save as a record no read takes.
  struct Damage {
    const char* what;
    size_t at;
    int64_t value;
    size_t width;
  };
  // Each row patches one field of the good record. The last one adds a length of INT64_MAX to a
  // start of 5 s, so the range check must not rely on a sum that can overflow.
  const Damage kDamage[] = {
      {"a path of one byte, no character", 16, 1, 4},
      {"no render date", 40, 0, 4},
      {"no length", 32, 0, 8},
      {"a start before zero", 24, -kSecond, 8},
      {"a range past the last time", 32, INT64_MAX, 8},
  };
  for (const Damage& d : kDamage) {
    std::vector<uint8_t> damaged = bytes;
    // Copies the low bytes of the 8-byte value, which come first in memory, so one table serves
    // both 4-byte and 8-byte fields.
    std::memcpy(damaged.data() + d.at, &d.value, d.width);
    MemoryStream in(damaged);
    EXPECT_EQ(QZ_E_MALFORMED, PrerenderedFile_Load(in.get(), 0, project, 0, FALSE)) << d.what;
  }
  // The count still matches the two good loads: a refused record must not leave a segment behind
  // in the project.
  EXPECT_EQ(before + 2, project->prerendered[0]->count);
}

// The camera settings are a size word and four doubles, 36 bytes, and the eye is a separate record
// of a size word and three doubles, 28 bytes. The settings are read first because they give the
// eye a default place, which the eye's record then overrides.
TEST_F(SubRecordStreamTest, CameraAndMediaStreamForms) {
  QZCAMERASETTINGS camera;
  camera.Init(0.5, 1);
  camera.lensSeparation = 0.125, camera.depthAdjust = -0.25;
  camera.x = 0.25;
  MemoryStream stream;
  ASSERT_EQ(S_OK, CameraSettings_Persist(&camera, stream.get()));
  ASSERT_EQ(36u, stream.Bytes().size());
  EXPECT_EQ(0.5, At<double>(stream.Bytes(), 4));
  EXPECT_EQ(1.0, At<double>(stream.Bytes(), 12));
  EXPECT_EQ(0.125, At<double>(stream.Bytes(), 20)) << "the lens separation is the third value";
  EXPECT_EQ(-0.25, At<double>(stream.Bytes(), 28)) << "the depth adjustment the fourth";
  QZCAMERASETTINGS loaded{};
  stream.Rewind();
  ASSERT_EQ(S_OK, CameraSettings_Load(stream.get(), &loaded));
  EXPECT_EQ(0.5, loaded.fieldOfView);
  EXPECT_EQ(0.125, loaded.lensSeparation);
  EXPECT_EQ(-0.25, loaded.depthAdjust);
  EXPECT_EQ(0.0, loaded.x) << "the eye is not kept: it stands where the angle puts it";
  // The eye stands where a frame of height 1 just fills the angle: half the height over the
  // tangent of half the angle, about 1.958 for 0.5 radians.
  EXPECT_NEAR(0.5 / std::tan(0.25), loaded.z, 1e-12);
  // All 44 bytes are there, so the refusal comes from the size word and not from a short stream.
  MemoryStream big(Bytes().u32(44).zeros(40).data());
  EXPECT_EQ(QZ_E_UNKNOWNSIZE, CameraSettings_Load(big.get(), &loaded));
  // An angle that is none reads as the default camera, 50 degrees with the
  // frame filling it; a stereoscopic value that is no number as 0.
  const struct {
    const char* name;
    double fieldOfView, height, lens;
  } bad[] = {{"NaN", std::nan(""), 1, 0.1},           {"infinite", HUGE_VAL, 1, 0.1},
             {"zero", 0.0, 1, 0.1},                   {"negative", -0.5, 1, 0.1},
             {"beyond 160 degrees", 3.0, 1, 0.1},     {"a height of none", 0.5, std::nan(""), 0.1},
             {"a lens separation of none", 0.5, 1, std::nan("")}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    // Bad numbers are repaired, not refused, so each load succeeds. Angles are in radians: 3.0 is
    // about 172 degrees, beyond the limit of 160.
    MemoryStream damaged(Bytes().u32(36).f64(c.fieldOfView).f64(c.height).f64(c.lens).f64(0.0).data());
    ASSERT_EQ(S_OK, CameraSettings_Load(damaged.get(), &loaded));
    const double fov = Camera_IsUsableFieldOfView(c.fieldOfView) ? c.fieldOfView : kCameraDefaultFieldOfView;
    EXPECT_EQ(fov, loaded.fieldOfView);
    EXPECT_EQ(1.0, loaded.frameHeight);
    // The distance must follow from the repaired angle, not from the one in the stream.
    EXPECT_NEAR(0.5 / std::tan(0.5 * fov), loaded.z, 1e-12);
    EXPECT_EQ(std::isfinite(c.lens) ? c.lens : 0.0, loaded.lensSeparation);
  }

  // The eye's form, read after the settings: an eye of no number keeps the
  // place the settings gave.
  camera.y = -0.75;
  MemoryStream eye;
  ASSERT_EQ(S_OK, CameraEye_Persist(&camera, eye.get()));
  ASSERT_EQ(28u, eye.Bytes().size());
  eye.Rewind();
  ASSERT_EQ(S_OK, CameraEye_Load(eye.get(), &loaded));
  EXPECT_EQ(0.25, loaded.x);
  EXPECT_EQ(-0.75, loaded.y);
  EXPECT_EQ(camera.z, loaded.z);
  QZCAMERASETTINGS kept = loaded;
  // Just the middle coordinate is no number, yet x = 1 and z = 2 are not taken either: the eye is
  // accepted as a whole or not at all.
  MemoryStream none(Bytes().u32(28).f64(1).f64(std::nan("")).f64(2).data());
  ASSERT_EQ(S_OK, CameraEye_Load(none.get(), &loaded));
  EXPECT_EQ(kept.x, loaded.x);
  EXPECT_EQ(kept.z, loaded.z);

  QZMEDIA* media = Media(L"C:\\media\\v.avi", 3, 10 * kSecond);
  MediaStream* audio = media->AddStream(2, 10 * kSecond);
  audio->flags = 0x90;
  audio->channels = 2;
  MemoryStream audioStream;
  ASSERT_EQ(S_OK, MediaStream_Persist(audio, audioStream.get()));
  std::vector<uint8_t> bytes = audioStream.Bytes();
  ASSERT_EQ(80u, bytes.size());
  EXPECT_EQ(2, At<int32_t>(bytes, 4));
  EXPECT_EQ(1u, At<uint32_t>(bytes, 12));
  EXPECT_EQ(1u, At<uint32_t>(bytes, 16));
  // The picture values, such as width at 24 and frame rate at 56, live in this part of the record.
  // An audio stream leaves it zero, and its channel count does not appear there.
  for (size_t i = 24; i < 80; ++i) EXPECT_EQ(0, bytes[i]) << i;

  MediaStream* video = &media->streams[0];
  video->rotation = 90;
  video->stereoLayout = 3;
  MemoryStream videoStream;
  ASSERT_EQ(S_OK, MediaStream_Persist(video, videoStream.get()));
  bytes = videoStream.Bytes();
  EXPECT_EQ(720, At<int32_t>(bytes, 24));
  EXPECT_EQ(576, At<int32_t>(bytes, 28));
  EXPECT_EQ(0.0, At<double>(bytes, 48));
  EXPECT_EQ(25.0, At<double>(bytes, 56));
  MediaStream copy = *video;
  // Clears these fields in the copy, so the values found after loading must have come from the
  // stream.
  copy.width = copy.height = copy.rotation = 0;
  copy.frameRate = 0;
  videoStream.Rewind();
  ASSERT_EQ(S_OK, MediaStream_Load(videoStream.get(), &copy));
  EXPECT_EQ(720, copy.width);
  EXPECT_EQ(90, copy.rotation);
  EXPECT_EQ(3, copy.stereoLayout);
  EXPECT_EQ(25.0, copy.frameRate);
}

// The settings take 784 bytes. Effect sends start at 32 and bus sends at 288, 8 bytes each with
// the level in the second half; the automation levels start at 528 and 656, 4 bytes each. Filling
// the last entries, 31 and 25, shows that the arrays are stored to their ends and do not overlap.
TEST_F(SubRecordStreamTest, AudioTrackSettingsForm) {
  FakeFormats fakes;
  QZTRACK* track = AddTrack(2);
  QZAUDIOTRACKSETTINGS& s = track->audio;
  s.recordInput = -1;
  s.outputSelection = 3;
  s.volume = 0.5f;
  s.params[0] = -0.25f;
  s.params[1] = 0.75f;
  s.params[2] = 0.125f;
  s.inputAnnounce = 4;
  s.fxSends[31] = {0x4, 0.9f};
  s.busSends[25] = {0x1, 0.3f};
  s.recordChannelMode = 2;
  s.panType = 6;
  s.monitorPhase = 0x5;
  s.panMode = 1;
  s.recordInputKind = 8;
  track->flags |= QZTRACK_F_MUTE;
  // The automation values, which the mix combines with the track's own, are kept apart from them.
  ASSERT_NE(nullptr, track->automation);
  // Each automation value differs from the track's own, such as 0.6 against 0.9 for effect send
  // 31, so a mix-up between the two sets would show in the bytes.
  track->automation->StoreValue(kParamPan, 0, kTouchNone, 0.4f);
  track->automation->StoreValue(kParamFxSendLevel, 31, kTouchNone, 0.6f);
  track->automation->StoreValue(kParamBusSendLevel, 25, kTouchNone, 0.7f);
  s.fxChain = new FakeGraph(2, 0x77);
  MemoryStream stream;
  ASSERT_EQ(S_OK, Track_PersistAudioSettings(&s, stream.get(), TRUE, track));
  const std::vector<uint8_t> bytes = stream.Bytes();
  ASSERT_EQ(784u + 8, bytes.size());
  EXPECT_EQ(784u, At<uint32_t>(bytes, 0));
  EXPECT_EQ(-1, At<int32_t>(bytes, 4));
  EXPECT_EQ(0.5f, At<float>(bytes, 12));
  EXPECT_EQ(0x4u, At<uint32_t>(bytes, 32 + 31 * 8));
  EXPECT_EQ(0.3f, At<float>(bytes, 288 + 25 * 8 + 4));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 496));
  EXPECT_EQ(2, At<int32_t>(bytes, 500));
  EXPECT_EQ(0x5u, At<uint32_t>(bytes, 508));
  EXPECT_EQ(1, At<int32_t>(bytes, 512));
  EXPECT_EQ(0.4f, At<float>(bytes, 520));
  EXPECT_EQ(0.6f, At<float>(bytes, 528 + 31 * 4));
  EXPECT_EQ(0.7f, At<float>(bytes, 656 + 25 * 4));
  EXPECT_EQ(1u, At<uint32_t>(bytes, 768));
  EXPECT_EQ(2u, At<uint32_t>(bytes, 772));
  EXPECT_EQ(8, At<int32_t>(bytes, 776));
  // The effect graph writes its own 8 bytes straight after the settings, and its tag is the second
  // word: 784 + 4.
  EXPECT_EQ(0x77u, At<uint32_t>(bytes, 788));

  QZTRACK* other = AddTrack(2);
  stream.Rewind();
  ASSERT_EQ(S_OK, Track_LoadAudioSettings(stream.get(), TRUE, &other->audio, other));
  EXPECT_EQ(3, other->audio.outputSelection);
  EXPECT_EQ(0.125f, other->audio.params[2]);
  EXPECT_EQ(0.9f, other->audio.fxSends[31].value);
  EXPECT_EQ(-0.25f, other->audio.params[0]);
  EXPECT_EQ(0.4f, other->automation->GetAutomationValue(kParamPan, 0));
  EXPECT_EQ(0.6f, other->automation->GetAutomationValue(kParamFxSendLevel, 31));
  EXPECT_EQ(6, other->audio.panType);
  // Mute is a bit in the track's flags and not in the settings structure, which is why the load
  // takes the track as well.
  EXPECT_NE(0u, other->flags & QZTRACK_F_MUTE);
  ASSERT_NE(nullptr, other->audio.fxChain);
  EXPECT_EQ(0x77u, static_cast<FakeGraph*>(other->audio.fxChain)->tag);
  // Without the graph flag no graph follows.
  MemoryStream bare;
  // The settings still hold a graph here; the flag alone keeps it out of the stream.
  ASSERT_EQ(S_OK, Track_PersistAudioSettings(&s, bare.get(), FALSE, track));
  EXPECT_EQ(784u, bare.Bytes().size());
  // Byte 700 falls among the bus automation levels, which run from 656 to 760.
  MemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 700));
  EXPECT_EQ(QZ_E_SHORTRECORD, Track_LoadAudioSettings(cut.get(), TRUE, &other->audio, other));
  EXPECT_EQ(0.125f, other->audio.params[2]);
  for (QZTRACK* t : {track, other}) {
    AudioGraph_Release(t->audio.fxChain);
    // Clearing the pointer keeps later code that walks the tracks from reaching a released graph.
    t->audio.fxChain = nullptr;
  }
}

// An effect with no stored form of its own.
class NamelessInstance : public CVideoPluginInstance {
 public:
  // The caller owns the new object. The result code is optional, so hr may be null.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new NamelessInstance();
  }
};

// Loading first empties the chain it is given and then appends what it reads. One bad instance
// costs just itself, whereas a stream that runs out ends the load with an error.
TEST_F(SubRecordStreamTest, VideoFxChainLoading) {
  FakeFormats fakes;
  // Count 0 empties an existing chain and creates none.
  CVideoEffectChain* none = nullptr;
  MemoryStream empty;
  EXPECT_EQ(S_OK, VideoFxChain_LoadInstances(empty.get(), 0, 0, &none, nullptr, 1, -1, 0, L"x"));
  EXPECT_EQ(nullptr, none);
  auto* chain = new CVideoEffectChain();
  chain->InsertInstance(new FakeInstance(1));
  // A negative count acts like 0: the chain object stays and loses its one instance, and nothing
  // is read from the empty stream.
  EXPECT_EQ(S_OK, VideoFxChain_LoadInstances(empty.get(), -3, 0, &chain, nullptr, 1, -1, 0, L"x"));
  EXPECT_EQ(0, chain->Count());

  // A failing instance is reported with the owner name and skipped.
  MemoryStream stream(Bytes().u32(8).u32(5).u32(8).u32(0xBAD).u32(8).u32(6).data());
  int owner = 0;
  // Clears the collected error details, so the count checked below belongs to this load.
  QzErrorHandler_DetailsInit();
  EXPECT_EQ(S_OK, VideoFxChain_LoadInstances(stream.get(), 3, 0, &chain, &owner, 7, -1, 0, L"Transition"));
  ASSERT_EQ(2, chain->Count());
  // Three records were stored and the middle one, 0xBAD, failed. The third moves up to index 1,
  // which also shows that reading went on at the right byte after the failure.
  EXPECT_EQ(6u, static_cast<FakeInstance*>(chain->GetAt(1))->id);
  EXPECT_EQ(&owner, static_cast<FakeInstance*>(chain->GetAt(0))->owner);
  EXPECT_EQ(7, static_cast<FakeInstance*>(chain->GetAt(0))->ownerKind);
  EXPECT_EQ(1, QzErrorHandler_DetailsCount());
  // A count beyond the stream ends at the first short instance.
  MemoryStream shortStream(Bytes().u32(8).u32(5).u32(8).data());
  // The count comes from the file and may be nonsense. The loop has to stop at the first short
  // read, not run two billion times.
  EXPECT_EQ(QZ_E_SHORTRECORD,
            VideoFxChain_LoadInstances(shortStream.get(), 0x7FFFFFFF, 0, &chain, &owner, 7, -1, 0, L"Transition"));
  // The two earlier instances are gone and the one complete record stays, even though the call
  // failed. The detail count below stays at 1, since a short stream is returned and not reported.
  EXPECT_EQ(1, chain->Count());
  EXPECT_EQ(1, QzErrorHandler_DetailsCount());
  QzErrorHandler_DetailsInit();
  delete chain;

  // An instance that cannot store itself stops the chain's record, and
  // without the plug-in host nothing is read in its place.
  CVideoEffectChain full;
  full.InsertInstance(new NamelessInstance());
  full.InsertInstance(new FakeInstance(3));
  MemoryStream out;
  // The first instance cannot be stored, so the second, which could be, is not written either.
  EXPECT_EQ(E_NOTIMPL, VideoFxChain_PersistInstances(&full, out.get()));
  EXPECT_EQ(0u, out.Bytes().size());
  // Takes the plug-in host away for the rest of the scope.
  ScopedVideoEffects noHost(nullptr);
  CVideoEffectChain* unread = nullptr;
  MemoryStream stored(Bytes().u32(8).u32(5).data());
  EXPECT_EQ(E_NOTIMPL, VideoFxChain_LoadInstances(stored.get(), 1, 0, &unread, &owner, 7, -1, 0, L"Transition"));
  EXPECT_EQ(VideoEffectChain_Count(unread), 0);
  delete unread;
}

TEST_F(SubRecordStreamTest, SharedTextRoutines) {
  MemoryStream stream;
  // Sizes are in bytes: five characters and the terminator make 12.
  ASSERT_EQ(S_OK, Stream_WriteText(12, L"hello", stream.get()));
  DWORD position = 99;
  ASSERT_EQ(S_OK, Stream_GetPosition(stream.get(), &position));
  EXPECT_EQ(12u, position);
  stream.Rewind();
  wchar_t small[4];
  // The buffer has room for three characters and a terminator. The rest of the text is still
  // consumed, so a following field would be read from its proper place.
  ASSERT_EQ(S_OK, Stream_ReadText(12, stream.get(), small, 4));
  EXPECT_STREQ(L"hel", small);  // cut to the buffer, all bytes consumed
  EXPECT_EQ(12, stream.Position());
  stream.Rewind();
  wchar_t* heap = nullptr;
  ASSERT_EQ(S_OK, Stream_ReadHeapText(12, stream.get(), &heap, 260));
  EXPECT_STREQ(L"hello", heap);
  // The text comes from the C heap, so free releases it, not delete.
  std::free(heap);
  stream.Rewind();
  EXPECT_EQ(QZ_E_MALFORMED, Stream_ReadHeapText(0x7FFFFFF0u, stream.get(), &heap, 260));
  // The pointer still held the freed text before this call; a failed read must overwrite it with
  // null so that it cannot be freed again.
  EXPECT_EQ(nullptr, heap);
  // 40 bytes are 20 characters, well under the limit of 260, so this time the stream's 12 bytes
  // are what falls short.
  EXPECT_EQ(QZ_E_SHORTRECORD, Stream_ReadHeapText(40, stream.get(), &heap, 260));
  stream.Rewind();
  EXPECT_EQ(QZ_E_SHORTRECORD, Stream_ReadText(0xFFFFFFF0u, stream.get(), small, 4));  // no huge buffer
  EXPECT_STREQ(L"", small);
  // A value that is neither null nor a real stream, so the call has to write the pointer itself.
  IStream* created = reinterpret_cast<IStream*>(1);
  ASSERT_EQ(S_OK, Stream_CreateOnHGlobal(nullptr, TRUE, &created));
  ASSERT_NE(nullptr, created);
  Stream_Release(created);
  Stream_Release(nullptr);
  EXPECT_EQ(E_POINTER, Stream_GetPosition(nullptr, &position));
  // The position was 12 before; the failed call resets it to 0, so a stale value cannot pass for
  // an answer.
  EXPECT_EQ(0u, position);
}

// The stream is empty, so a load that read before checking its target would answer with a short
// record. E_POINTER shows that the arguments are checked first.
TEST_F(SubRecordStreamTest, NullArgumentsAreRefused) {
  MemoryStream stream;
  QZEVENTGROUP group{};
  EXPECT_EQ(E_POINTER, EventGroup_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, EventGroup_Load(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, EventGroup_Load(nullptr, &group));
  EXPECT_EQ(E_POINTER, RippleState_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, RippleState_Load(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, PrerenderedFile_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, PrerenderedFile_Load(stream.get(), 0, nullptr, 0, FALSE));
  EXPECT_EQ(E_POINTER, CameraSettings_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, CameraSettings_Load(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, CameraEye_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, CameraEye_Load(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, MediaStream_Persist(nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, MediaStream_Load(stream.get(), nullptr));
  EXPECT_EQ(E_POINTER, Track_PersistAudioSettings(nullptr, stream.get(), TRUE, nullptr));
  EXPECT_EQ(E_POINTER, Track_LoadAudioSettings(stream.get(), TRUE, nullptr, nullptr));
  EXPECT_EQ(E_POINTER, VideoFxChain_LoadInstances(stream.get(), 1, 0, nullptr, nullptr, 1, 0, 0, nullptr));
  EXPECT_EQ(E_POINTER, Stream_WriteText(4, nullptr, stream.get()));
  EXPECT_EQ(E_POINTER, Stream_ReadText(4, stream.get(), nullptr, 4));
}

}  // namespace
