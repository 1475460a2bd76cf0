#include "model/storage/trackstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "controlsurface/controlsurface.h"
#include "kernel/vocabulary/results.h"
#include "media/metadataitems.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/trackfx.h"
#include "model/storage/records/trackrecords.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/model_fixture.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

class TrackStreamTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    other = Project_Create(TRUE, 0);
    ASSERT_NE(other, nullptr);
  }
  void TearDown() override {
    Project_Destroy(other, TRUE, FALSE);
    ModelTest::TearDown();
  }

  static std::vector<uint8_t> Persist(const QZTRACK* track, BOOL deep, uint32_t placement = 0) {
    MemoryStream stream;
    EXPECT_EQ(S_OK, Track_PersistRecord(track, stream.get(), placement, deep));
    return stream.Bytes();
  }

  // An audio track with named events, takes, an envelope and settings.
  QZTRACK* RichAudioTrack() {
    QZTRACK* track = AddTrack(QZTRACK_AUDIO, L"Drums");
    EXPECT_EQ(S_OK, Track_SetGroupName(project, track, L"Rhythm"));
    QZMEDIA* media = Media(L"C:\\media\\drums.wav", 2, 60 * kSecond);
    for (int i = 0; i < 3; ++i) {
      QZEVENT* e = AddEvent(track, i * 2 * kSecond, kSecond, media, i * kSecond);
      Event_SetName(project, track, e, L"Hit");
    }
    tQZENVELOPE_PT points[2] = {};
    points[1].time = kSecond;
    points[0].value = 0.25f;
    points[1].value = 0.75f;
    EXPECT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 2, points));
    track->flags |= QZTRACK_F_ARMED | QZTRACK_F_LOCKED | QZTRACK_F_EVENT_EXTENTS | QZTRACK_F_MUTE;
    track->height = 91;
    track->colorIndex = 7;
    track->revision = 33;
    track->audio.volume = 0.5f;
    track->audio.params[0] = -0.25f;
    track->audio.fxSends[3].value = 0.125f;
    track->audio.busSends[25].value = 0.375f;
    track->audio.panMode = 8;
    track->audio.monitorPhase = 0x1;
    track->automationValues = {1, 1, 1, 0.5f, 1.0f, 0.0f};
    Track_SetAutomationModes(track, 1, 1, 1);  // the track's automation interface holds them
    return track;
  }

  QZPROJECT* other = nullptr;
  FakeFormats fakes;
};

TEST_F(TrackStreamTest, ShallowHeaderLayoutAndReadBack) {
  QZTRACK* track = RichAudioTrack();
  const std::vector<uint8_t> bytes = Persist(track, FALSE, 1);
  ASSERT_EQ(56u + 12 + 14, bytes.size());
  EXPECT_EQ(56u, At<uint32_t>(bytes, 0));
  // Armed and dirty are not stored: every read sets dirty anew.
  EXPECT_EQ(track->flags & ~(QZTRACK_F_ARMED | QZTRACK_F_DIRTY), At<uint32_t>(bytes, 4));
  EXPECT_EQ(91, At<int32_t>(bytes, 8));
  EXPECT_EQ(2, At<int32_t>(bytes, 12));
  EXPECT_EQ(12u, At<uint32_t>(bytes, 16));
  EXPECT_EQ(7, At<int32_t>(bytes, 20));
  EXPECT_EQ(1u, At<uint32_t>(bytes, 24));
  EXPECT_EQ(track->id, At<int32_t>(bytes, 28));
  EXPECT_EQ(33, At<int32_t>(bytes, 32));
  EXPECT_EQ(1, At<int32_t>(bytes, 36));
  EXPECT_EQ(0u, At<uint32_t>(bytes, 48));
  EXPECT_EQ(14u, At<uint32_t>(bytes, 52));

  MemoryStream stream(bytes);
  QZTRACK* loaded = nullptr;
  DWORD version = 0;
  ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), FALSE, other, &version, 0, nullptr, &loaded));
  EXPECT_EQ(56u, version);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
  EXPECT_EQ(other->tracks->count, 1);
  EXPECT_EQ(0u, loaded->flags & (QZTRACK_F_ARMED | QZTRACK_F_EVENT_EXTENTS | QZTRACK_F_UNNUMBERED));
  EXPECT_NE(0u, loaded->flags & (QZTRACK_F_DIRTY | QZTRACK_F_LOCKED | QZTRACK_F_MUTE));
  EXPECT_EQ(91, loaded->height);
  EXPECT_EQ(7, loaded->colorIndex);
  EXPECT_EQ(track->id, loaded->id);
  EXPECT_EQ(33, loaded->revision);
  EXPECT_STREQ(L"Drums", loaded->name);
  EXPECT_STREQ(L"Rhythm", loaded->groupName);
  EXPECT_EQ(0, loaded->events->count);
  int32_t modes[3];
  Track_GetAutomationModes(loaded, &modes[0], &modes[1], &modes[2]);
  EXPECT_EQ(1, modes[0] * modes[1] * modes[2]);

  // Read into the same project the stored id is taken: the track gets a new one.
  MemoryStream again(bytes);
  ASSERT_EQ(S_OK, Track_LoadRecord(again.get(), FALSE, project, nullptr, 0, nullptr, &loaded));
  EXPECT_NE(track->id, loaded->id);
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->tracks, project->tracks->count - 1), loaded);  // placement 1 appends
}

TEST_F(TrackStreamTest, DeepRoundTripIsByteExact) {
  for (int type : {QZTRACK_AUDIO, QZTRACK_VIDEO}) {
    QZTRACK* track = type == QZTRACK_AUDIO ? RichAudioTrack() : AddTrack(QZTRACK_VIDEO, L"Picture");
    if (type == QZTRACK_VIDEO) {
      QZMEDIA* media = Media(L"C:\\media\\clip.avi", 3, 60 * kSecond);
      AddEvent(track, kSecond, 3 * kSecond, media);
      track->video.blocks[0].mode = -1;
      track->video.blocks[0].level = 0.5f;
      track->video.blocks[1].compositor.Data1 = 0x1234;
      track->video.switches = 0x40;
      track->video.colors[2].c[1] = 0.5f;
      track->video.videoRevision = 9;
      track->video.compositingLevel = 2;
      track->video.fxChain->InsertInstance(new FakeInstance(0x51));
      track->video.blocks[1].chain->InsertInstance(new FakeInstance(0x52));
      track->automationValues.compositeLevel = 0.75f;
      track->automationValues.fadeToColor = 0.25f;
    }
    track->flags &= ~(QZTRACK_F_ARMED | QZTRACK_F_EVENT_EXTENTS);
    track->flags |= QZTRACK_F_DIRTY;
    const std::vector<uint8_t> bytes = Persist(track, TRUE);
    MemoryStream stream(bytes);
    QZTRACK* loaded = nullptr;
    ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), TRUE, other, nullptr, -1, nullptr, &loaded)) << type;
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
    ASSERT_EQ(track->events->count, loaded->events->count);
    EXPECT_EQ(EventAt(track, 0)->identity, EventAt(loaded, 0)->identity);
    EXPECT_EQ(loaded, EventAt(loaded, 0)->track);
    EXPECT_EQ(Persist(loaded, TRUE), bytes) << type;
  }
}

// A stored track read back keeps the chain it was saved with: the default
// track effects are for new tracks only.
TEST_F(TrackStreamTest, AReadTrackTakesNoDefaultEffects) {
  const CLSID effect = {0x5a000011, 0x11, 0x11, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzPlugIn_RegisterClass(effect, L"Default", 1);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO, L"Plain");
  ASSERT_LT(Track_GetAudioFxCount(track), 1);  // no chain (-1)
  const std::vector<uint8_t> bytes = Persist(track, TRUE);
  StringFromGUID2(effect, g_appPrefs.insertEffect[0], 40);
  MemoryStream stream(bytes);
  QZTRACK* loaded = nullptr;
  ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), TRUE, other, nullptr, -1, nullptr, &loaded));
  EXPECT_LT(Track_GetAudioFxCount(loaded), 1);
  QZTRACK* fresh = AddTrack(QZTRACK_AUDIO, L"New");
  EXPECT_EQ(Track_GetAudioFxCount(fresh), 1);
  QzPlugIn_UnregisterClass(effect);
}

TEST_F(TrackStreamTest, OlderHeaderForms) {
  QZTRACK* track = RichAudioTrack();
  std::vector<uint8_t> full = Persist(track, FALSE);
  const std::vector<uint8_t> name(full.begin() + 56, full.begin() + 68);
  struct Case {
    uint32_t size;
    bool hasId;
    bool hasRevision;
  } const cases[] = {{52, true, true}, {48, true, true}, {40, true, true}, {36, true, true},
                     {32, true, false}, {28, false, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(full.begin(), full.begin() + c.size);
    Put<uint32_t>(bytes, 0, c.size);
    bytes.insert(bytes.end(), name.begin(), name.end());
    QZPROJECT* target = Project_Create(TRUE, 0);
    MemoryStream stream(bytes);
    QZTRACK* loaded = nullptr;
    ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), FALSE, target, nullptr, 0, nullptr, &loaded)) << c.size;
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position()) << c.size;
    EXPECT_STREQ(L"Drums", loaded->name);
    EXPECT_EQ(nullptr, loaded->groupName);
    EXPECT_EQ(91, loaded->height);
    EXPECT_EQ(c.hasId, loaded->id == track->id) << c.size;
    EXPECT_EQ(c.hasRevision ? 33 : 1, loaded->revision) << c.size;
    int32_t state = -1, write = -1, adjust = -1;
    Track_GetAutomationModes(loaded, &state, &write, &adjust);
    EXPECT_EQ(c.size >= 40 ? 1 : g_appPrefs.audioAutomationState, state) << c.size;
    Project_Destroy(target, TRUE, FALSE);
  }
}

TEST_F(TrackStreamTest, BadInputLeavesTheProjectUnchanged) {
  QZTRACK* track = RichAudioTrack();
  const std::vector<uint8_t> good = Persist(track, TRUE);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    size_t cut;  // 0: whole
    HRESULT expected;
    HRESULT inPlace;  // over the track of the record
  } const cases[] = {
      {"unknown header size", 0, 44, 0, QZ_E_UNKNOWNSIZE, QZ_E_UNKNOWNSIZE},
      {"newer header size", 0, 60, 0, QZ_E_UNKNOWNSIZE, QZ_E_UNKNOWNSIZE},
      {"placement word", 24, 2, 0, E_UNEXPECTED, S_OK},
      // A new track of a type without room (none is made of it); over a track of another type.
      {"track type", 12, 7, 0, QZ_E_TRACKLIMIT, QZ_E_MALFORMED},
      {"short header", 0, 56, 40, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD},
      {"short event list", 0, 56, 56 + 26 + 2, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD},
      {"cut inside the events", 0, 56, 300, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD},
      {"cut inside the settings", 0, 56, good.size() - 100, QZ_E_SHORTRECORD, QZ_E_SHORTRECORD},
  };
  const int tracksBefore = project->tracks->count;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    Put<uint32_t>(bytes, c.offset, c.value);
    if (c.cut) bytes.resize(c.cut);
    MemoryStream stream(bytes);
    QZTRACK* loaded = reinterpret_cast<QZTRACK*>(1);
    EXPECT_EQ(c.expected, Track_LoadRecord(stream.get(), TRUE, project, nullptr, 0, nullptr, &loaded)) << c.what;
    EXPECT_EQ(nullptr, loaded) << c.what;
    EXPECT_EQ(tracksBefore, project->tracks->count) << c.what;

    // In place: the target keeps its events, name and settings.
    MemoryStream again(bytes);
    EXPECT_EQ(c.inPlace,
              Track_LoadRecord(again.get(), TRUE, project, nullptr, project->tracks->count - 1, project->tracks,
                               nullptr))
        << c.what;
    EXPECT_EQ(3, track->events->count) << c.what;
    EXPECT_STREQ(L"Drums", track->name) << c.what;
    EXPECT_EQ(0.5f, track->audio.volume) << c.what;
  }
}

TEST_F(TrackStreamTest, InPlaceUpdateReplacesContent) {
  QZTRACK* track = RichAudioTrack();
  const std::vector<uint8_t> saved = Persist(track, TRUE);
  const int32_t height = track->height;
  // Change it, then restore the saved state.
  Event_SetName(project, track, EventAt(track, 0), L"Changed");
  AddEvent(track, 20 * kSecond, kSecond);
  track->audio.volume = 0.9f;
  ASSERT_EQ(S_OK, Track_SetName(project, track, L"Renamed"));
  track->flags |= QZTRACK_F_GROUP_MEMBER;
  track->height = 200;
  EnvelopeList_Clear(&track->envelopes);
  MemoryStream stream(saved);
  ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), TRUE, project, nullptr, 0, project->tracks, nullptr));
  EXPECT_EQ(*QzList_Item<QZTRACK*>(project->tracks, 0), track);
  EXPECT_EQ(3, track->events->count);
  EXPECT_STREQ(L"Hit", EventAt(track, 0)->name);
  EXPECT_EQ(track, EventAt(track, 2)->track);
  EXPECT_EQ(0.5f, track->audio.volume);
  EXPECT_STREQ(L"Drums", track->name);
  EXPECT_EQ(0u, track->flags & QZTRACK_F_GROUP_MEMBER);  // group bits come from the record
  EXPECT_EQ(200, track->height);                         // the height stays in place
  EXPECT_NE(height, track->height);
  ASSERT_EQ(1, EnvelopeList_Count(&track->envelopes));
  EXPECT_EQ(&track->envelopes, EnvelopeList_At(&track->envelopes, 0)->owner);
  track->height = height;
  track->flags |= QZTRACK_F_DIRTY;
  std::vector<uint8_t> now = Persist(track, TRUE);
  Put<uint32_t>(now, 4, At<uint32_t>(saved, 4));
  EXPECT_EQ(saved, now);
}

TEST_F(TrackStreamTest, VideoSettingsForms) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  track->video.switches = 0x20;
  track->video.compositingLevel = 3;
  track->video.blocks[0].mode = 13;
  MemoryStream stream;
  ASSERT_EQ(S_OK, VideoTrack_PersistSettings(&track->video, stream.get(), FALSE, track));
  std::vector<uint8_t> bytes = stream.Bytes();
  ASSERT_EQ(180u, bytes.size());
  EXPECT_EQ(13, At<int32_t>(bytes, 100));
  EXPECT_EQ(3, At<int32_t>(bytes, 172));
  EXPECT_EQ(1.0f, At<float>(bytes, 164));

  QZTRACK* target = AddTrack(QZTRACK_VIDEO);
  Put<float>(bytes, 168, 0.5f);
  Put<uint32_t>(bytes, 176, 1);
  MemoryStream current(bytes);
  ASSERT_EQ(S_OK, VideoTrack_LoadSettings(current.get(), FALSE, &target->video, target));
  EXPECT_EQ(12, target->video.blocks[0].mode);
  EXPECT_EQ(3, target->video.compositingLevel);
  EXPECT_EQ(0.5f, Track_GetAutomationValue(target, 23, 0));
  EXPECT_NE(0u, target->flags & QZTRACK_F_MUTE);

  // A 172-byte record derives the compositing level from switch bit 0x20.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 172);
  Put<uint32_t>(cut, 0, 172);
  MemoryStream older(cut);
  ASSERT_EQ(S_OK, VideoTrack_LoadSettings(older.get(), FALSE, &target->video, target));
  EXPECT_EQ(1, target->video.compositingLevel);

  // Unknown sizes are short records and change nothing.
  for (uint32_t size : {96u, 130u, 144u}) {
    std::vector<uint8_t> odd = bytes;
    Put<uint32_t>(odd, 0, size);
    MemoryStream s(odd);
    target->video.compositingLevel = 5;
    EXPECT_EQ(QZ_E_SHORTRECORD, VideoTrack_LoadSettings(s.get(), FALSE, &target->video, target)) << size;
    EXPECT_EQ(5, target->video.compositingLevel);
  }
  // The oldest form: mode 4 and level 1.0, chain counts after the record.
  Bytes oldest;
  oldest.u32(100).zeros(8).u32(0x20).zeros(80).i32(-1).u32(0).u32(0);
  MemoryStream s(oldest.data());
  ASSERT_EQ(S_OK, VideoTrack_LoadSettings(s.get(), FALSE, &target->video, target));
  EXPECT_EQ(4, target->video.blocks[0].mode);
  EXPECT_EQ(1.0f, target->video.blocks[0].level);
  EXPECT_EQ(1, target->video.compositingLevel);
  EXPECT_EQ(static_cast<int64_t>(oldest.data().size()), s.Position());
}

TEST_F(TrackStreamTest, AudioSettingsForms) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  track->audio.monitorPhase = 0x2;  // monitoring on, no mode
  track->audio.volume = 0.5f;
  track->audio.panType = 3;
  MemoryStream stream;
  ASSERT_EQ(S_OK, Track_PersistAudioSettings(&track->audio, stream.get(), FALSE, track));
  const std::vector<uint8_t> bytes = stream.Bytes();

  QZTRACK* target = AddTrack(QZTRACK_AUDIO);
  MemoryStream full(bytes);
  ASSERT_EQ(S_OK, AudioTrack_LoadSettings(full.get(), FALSE, &target->audio, target));
  EXPECT_EQ(0x6u, target->audio.monitorPhase);  // mode 1
  EXPECT_EQ(0.5f, target->audio.volume);
  EXPECT_EQ(3, target->audio.panType);

  // Bit 1 clear drops the mode bits; 512-byte records take the pan values from the preferences.
  std::vector<uint8_t> short512(bytes.begin(), bytes.begin() + 512);
  Put<uint32_t>(short512, 0, 512);
  Put<uint32_t>(short512, 508, 0x1Du);
  MemoryStream s512(short512);
  ASSERT_EQ(S_OK, AudioTrack_LoadSettings(s512.get(), FALSE, &target->audio, target));
  EXPECT_EQ(0x1u, target->audio.monitorPhase);
  EXPECT_EQ(g_appPrefs.defaultTrackPanType, target->audio.panType);
  EXPECT_EQ(0.5f, target->audio.volume);  // from the values at offset 12
  EXPECT_EQ(8, target->audio.recordInputKind);

  for (uint32_t size : {520u, 800u, 0u}) {
    std::vector<uint8_t> odd = bytes;
    Put<uint32_t>(odd, 0, size);
    MemoryStream s(odd);
    EXPECT_EQ(QZ_E_UNKNOWNSIZE, AudioTrack_LoadSettings(s.get(), FALSE, &target->audio, target)) << size;
  }
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 600);
  MemoryStream s(cut);
  target->audio.volume = 0.25f;
  EXPECT_EQ(QZ_E_SHORTRECORD, AudioTrack_LoadSettings(s.get(), FALSE, &target->audio, target));
  EXPECT_EQ(0.25f, target->audio.volume);
}

TEST_F(TrackStreamTest, RevisionZeroReadsAsOne) {
  QZTRACK* track = AddTrack(QZTRACK_VIDEO);
  std::vector<uint8_t> bytes = Persist(track, FALSE);
  Put<int32_t>(bytes, 32, 0);
  MemoryStream stream(bytes);
  QZTRACK* loaded = nullptr;
  ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), FALSE, other, nullptr, 0, nullptr, &loaded));
  EXPECT_EQ(1, loaded->revision);
}

}  // namespace

namespace {

// Every cut of a deep record fails without touching the project; bounded
// byte mutations load or fail cleanly.
TEST_F(TrackStreamTest, TruncationsAndMutationsAreSafe) {
  QZTRACK* track = RichAudioTrack();
  const std::vector<uint8_t> good = Persist(track, TRUE);
  const int before = other->tracks->count;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    MemoryStream stream(std::vector<uint8_t>(good.begin(), good.begin() + cut));
    ASSERT_TRUE(FAILED(Track_LoadRecord(stream.get(), TRUE, other, nullptr, -1, nullptr))) << cut;
    ASSERT_EQ(before, other->tracks->count) << cut;
  }
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good;
    for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 24);
    MemoryStream stream(bytes);
    QZTRACK* loaded = nullptr;
    const int count = other->tracks->count;
    const HRESULT hr = Track_LoadRecord(stream.get(), TRUE, other, nullptr, -1, nullptr, &loaded);
    EXPECT_EQ(count + (SUCCEEDED(hr) ? 1 : 0), other->tracks->count) << round;
    EXPECT_EQ(SUCCEEDED(hr), loaded != nullptr) << round;
  }
}

}  // namespace

namespace {

// Control surfaces hear of the loaded settings for the placed track only.
TEST_F(TrackStreamTest, SettingsReportsNameThePlacedTrack) {
  QZTRACK* track = RichAudioTrack();
  const std::vector<uint8_t> saved = Persist(track, TRUE);
  struct Report {
    uint32_t scope, mask;
    void* object;
  };
  std::vector<Report> changes;
  FakeControlSurfaceManager manager{[&](const ControlSurfaceChangeEvent& change, void* object) { changes.push_back({change.scope, change.mask, object}); }};
  ControlSurface_InstallManager(&manager);
  MemoryStream stream(saved);
  ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), TRUE, project, nullptr, 0, project->tracks, nullptr));
  int settingsReports = 0;
  for (const Report& change : changes) {
    if (change.scope != 0x10000 || (change.mask != 2056 && change.mask != 2064 && change.mask != 2080)) continue;
    ++settingsReports;
    EXPECT_EQ(static_cast<void*>(track), change.object);
  }
  EXPECT_EQ(3, settingsReports);
  ControlSurface_InstallManager(nullptr);
}

}  // namespace

namespace {

constexpr GUID kNotesKey = {0x5a3e0001, 0x1, 0x1, {9, 8, 7, 6, 5, 4, 3, 2}};
constexpr GUID kTakeKey = {0x5a3e0002, 0x2, 0x2, {2, 3, 4, 5, 6, 7, 8, 9}};

std::vector<std::string> Items(const GenericMetadataContainer* container) {
  std::vector<std::string> items;
  for (int i = 0; container && i < container->count; ++i) {
    const MetadataItem* item = container->ItemAt(i);
    items.push_back(std::string(reinterpret_cast<const char*>(&item->key), sizeof item->key) +
                    std::string(reinterpret_cast<const char*>(item->data), item->size));
  }
  return items;
}

// The metadata items of a track and of its events end their records (the
// header word their count) and come back in order with their bytes, shallow
// and deep; the record of a track without items is as before (the word 0).
// A count the items do not fill, or a damaged item header, refuses the record.
TEST_F(TrackStreamTest, TheMetadataItemsOfTracksAndEventsEndTheirRecordsAndComeBack) {
  QZTRACK* track = RichAudioTrack();
  // What a read always sets or clears, as the track was read.
  track->flags &= ~(QZTRACK_F_ARMED | QZTRACK_F_EVENT_EXTENTS);
  track->flags |= QZTRACK_F_DIRTY;
  const std::vector<uint8_t> plain = Persist(track, FALSE);
  EXPECT_EQ(At<uint32_t>(plain, 48), 0u);
  ASSERT_TRUE(SUCCEEDED(track->metadata->SetItem(kNotesKey, 5, "notes", nullptr)));
  ASSERT_TRUE(SUCCEEDED(track->metadata->SetItem(kTakeKey, 3, "one", nullptr)));
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 1);
  ASSERT_TRUE(SUCCEEDED(event->metadata->SetItem(kTakeKey, 7, "circled", nullptr)));
  for (BOOL deep : {FALSE, TRUE}) {
    SCOPED_TRACE(deep ? "deep" : "shallow");
    const std::vector<uint8_t> bytes = Persist(track, deep);
    EXPECT_EQ(At<uint32_t>(bytes, 48), 2u) << "the header counts the items";
    EXPECT_EQ(bytes.size(), Persist(track, deep).size());
    MemoryStream stream(bytes);
    // Each form into a project of its own: the track keeps its id.
    std::unique_ptr<QZPROJECT, void (*)(QZPROJECT*)> into(Project_Create(TRUE, 0),
                                                          [](QZPROJECT* p) { Project_Destroy(p, TRUE, FALSE); });
    ASSERT_NE(into, nullptr);
    QZTRACK* loaded = nullptr;
    ASSERT_EQ(S_OK, Track_LoadRecord(stream.get(), deep, into.get(), nullptr, -1, nullptr, &loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position()) << "the items read to the record's end";
    EXPECT_EQ(Items(loaded->metadata), Items(track->metadata));
    if (deep) {
      ASSERT_EQ(loaded->events->count, track->events->count);
      for (int i = 0; i < track->events->count; ++i)
        EXPECT_EQ(Items((*QzList_Item<QZEVENT*>(loaded->events, i))->metadata),
                  Items((*QzList_Item<QZEVENT*>(track->events, i))->metadata))
            << "event " << i;
    }
    EXPECT_TRUE(Persist(loaded, deep) == bytes) << "written again the same";
  }
  // Damaged: the count one higher than the items, an item's version changed.
  std::vector<uint8_t> bytes = Persist(track, FALSE);
  std::vector<uint8_t> counted = bytes;
  Put<uint32_t>(counted, 48, 3);
  std::vector<uint8_t> versioned = bytes;
  const size_t firstItem = bytes.size() - (28 + 5) - (28 + 3);
  ASSERT_EQ(At<uint32_t>(versioned, firstItem), 28u);
  Put<uint32_t>(versioned, firstItem + 4, 99);
  std::vector<uint8_t> huge = bytes;
  Put<uint32_t>(huge, 48, 0x7FFFFFFF);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } const cases[] = {
      {"one item missing", counted, QZ_E_SHORTREAD},
      {"item version", versioned, QZ_E_BADITEMHEADER},
      {"count past any owner", huge, QZ_E_MALFORMED},
  };
  const int tracks = other->tracks->count;
  for (const Case& c : cases) {
    MemoryStream stream(c.bytes);
    QZTRACK* loaded = nullptr;
    EXPECT_EQ(c.expected, Track_LoadRecord(stream.get(), FALSE, other, nullptr, -1, nullptr, &loaded)) << c.what;
    EXPECT_EQ(other->tracks->count, tracks) << c.what;
  }
}

}  // namespace
