// The channel list as drivers use it: enumeration order, reads under the
// read lock from drivers' threads, writes queued from those threads and
// replayed on the program's thread, and the values a write leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/manager/controlsurfaceentry.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/scales/surfacescales.h"
#include "controlsurface/controlsurfacemodelservice.h"
#include "controlsurface/tests/surfacefixture.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "skins/surfacebankcolours.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/automation/automation.h"
#include "model/core/projectlock.h"
#include "model/edit/buses.h"
#include "model/services/undorecorder.h"
#include "model/edit/trackremoval.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/storage/trackstream.h"
#include "model/tests/mixer_fixture.h"
#include "model/tests/servicefakes.h"
#include "model/services/audioengine.h"

namespace {

class ChannelListTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project;
    ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
    list = surface->ChannelList();
  }
  void TearDown() override {
    surface->TearDown();
    surface->Release();
    App_CurrentProject = savedCurrent_;
    MixerTest::TearDown();
  }
  ChannelInfo Read(uint32_t handle, uint32_t request, uint32_t state = 0) {
    ChannelObjectId id{handle, 0, 0, 0};
    ChannelInfo info{};
    info.state = state;
    EXPECT_EQ(list->GetInfo(&id, kChannelObjectChannel, &info, 0, request), S_OK);
    return info;
  }
  float Gain(QZTRACK* track) {
    return track->automation ? track->automation->GetValue(kParamVolumeTrim, 0) : track->audio.volume;
  }
  int Changes(const void* object, uint32_t mask) {
    int n = 0;
    for (const auto& c : changes)
      n += c.type == kChangeKindObject && c.words[0] == ChannelList_HandleOf(object) && c.mask == mask;
    return n;
  }
  int32_t Steps() const { return project->undoBuffer ? project->undoBuffer->stepCount : 0; }
  // Writes from a thread of the test's own, as a driver does.
  void FromDriverThread(const std::function<void()>& work) { std::thread(work).join(); }
  // A volume write queued from a driver's thread.
  void QueueVolume(uint32_t handle, float position) {
    FromDriverThread([&] {
      ChannelObjectId id{handle, 0, 0, 0};
      ChannelInfo info{};
      info.volume = position;
      EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
    });
  }

  CControlSurface* surface = nullptr;
  CMPCtrlChannelList* list = nullptr;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
};

TEST_F(ChannelListTest, BussesOfASurroundProjectInOrder) {
  ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
  ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  Create(kMixerBus);
  Create(kMixerBus);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  CountingMallocSpy spy;  // every name is the driver's to free
  ASSERT_TRUE(spy.registered());
  std::vector<std::wstring> names;
  std::vector<uint32_t> classes;
  ChannelObjectId id{};
  ChannelInfo info{};
  uint32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterBuses, kChannelRequestName), S_OK);
  for (;;) {
    classes.push_back(info.channelClass);
    names.push_back(info.name ? info.name : L"");
    CoTaskMemFree(info.name);
    if (!cursor) break;
    ASSERT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterBuses, kChannelRequestName), S_OK);
  }
  ASSERT_GE(classes.size(), 8u);
  EXPECT_EQ(classes[0], kChannelClassSurroundMaster);
  const std::vector<std::wstring> pairs(names.begin() + 1, names.begin() + 5);
  EXPECT_EQ(pairs, (std::vector<std::wstring>{L"Front", L"Rear", L"Center", L"LFE"}));
  EXPECT_EQ(classes[5], kChannelClassBus);
  EXPECT_EQ(classes[6], kChannelClassBus);
  EXPECT_EQ(classes.back(), kChannelClassNoOutput);
  EXPECT_EQ(names.back(), L"Off");
  EXPECT_GT(spy.allocs(), 0);
  EXPECT_EQ(spy.Outstanding(), 0) << "every name handed out came back";
}

// A MIDI track that comes before every audio track is what GetFirst finds
// through either track filter; the walk goes on with the audio tracks and no
// step leads to it again. One that comes after an audio track is never found.
TEST_F(ChannelListTest, AMidiTrackIsFoundFirstOnlyAndNoStepFollowsIt) {
  QZTRACK* audio[] = {AddTrack(QZTRACK_AUDIO), AddTrack(QZTRACK_AUDIO)};
  QZTRACK* late = nullptr;
  ASSERT_EQ(Project_CreateTrack(&late, project, QZTRACK_MIDI, -1, nullptr, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  {
    // Behind an audio track a MIDI track is not found first.
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterMidiTracks, 0), S_OK);
    EXPECT_EQ(id.channel, ChannelList_HandleOf(audio[0]));
    EXPECT_EQ(info.channelClass, kChannelClassAudioTrack);
    EXPECT_EQ(cursor, ChannelList_HandleOf(audio[1]));
  }
  QZTRACK* midi = nullptr;
  ASSERT_EQ(Project_CreateTrack(&midi, project, QZTRACK_MIDI, 0, nullptr, nullptr, FALSE), S_OK);
  const uint32_t midiHandle = ChannelList_HandleOf(midi), lateHandle = ChannelList_HandleOf(late);
  for (uint32_t filter : {kChannelFilterMidiTracks, kChannelFilterAudioTracks,
                          kChannelFilterAudioTracks | kChannelFilterMidiTracks | kChannelFilterBuses}) {
    SCOPED_TRACE(filter);
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, filter, kChannelRequestName), S_OK);
    EXPECT_EQ(id.channel, midiHandle);
    EXPECT_EQ(info.channelClass, kChannelClassMidiTrack);
    EXPECT_EQ(info.outputClasses, 0x4810u);
    EXPECT_EQ(info.inputClasses, 0x4820u);
    EXPECT_STREQ(info.name, L"MIDI1");
    CoTaskMemFree(info.name);
    EXPECT_EQ(cursor, ChannelList_HandleOf(audio[0])) << "the audio tracks follow it";
    std::vector<uint32_t> walked;
    while (cursor) {
      ASSERT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, filter, 0), S_OK);
      walked.push_back(id.channel);
    }
    EXPECT_EQ(std::count(walked.begin(), walked.end(), midiHandle), 0);
    EXPECT_EQ(std::count(walked.begin(), walked.end(), lateHandle), 0);
    EXPECT_EQ(walked[0], ChannelList_HandleOf(audio[0]));
    EXPECT_EQ(walked[1], ChannelList_HandleOf(audio[1]));
    // A cursor naming the MIDI track leads nowhere.
    uint32_t at = midiHandle;
    EXPECT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &at, filter, 0), kSurfaceUnknownObject);
    EXPECT_EQ(at, 0u);
  }
}

// The video bus placeholder ends the walk of every channel (filter 0x80):
// one fixed row, its values the same in every project, that takes no writes.
TEST_F(ChannelListTest, TheVideoBusPlaceholderEndsTheWalkAndTakesNoWrites) {
  AddTrack(QZTRACK_AUDIO);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  std::vector<uint32_t> classes;
  ChannelObjectId id{};
  ChannelInfo info{};
  uint32_t cursor = 0, last = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, 0xFF, 0), S_OK);
  for (;;) {
    classes.push_back(info.channelClass);
    last = id.channel;
    if (!cursor) break;
    ASSERT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, 0xFF, 0), S_OK);
  }
  ASSERT_GE(classes.size(), 3u);
  EXPECT_EQ(classes.front(), kChannelClassAudioTrack);
  EXPECT_EQ(classes.back(), kChannelClassVideoBusPlaceholder);

  // Alone in its filter; the whole record as a driver reads it.
  ChannelObjectId alone{};
  ASSERT_EQ(list->GetFirst(&alone, kChannelObjectChannel, &info, &cursor, kChannelFilterVideoBusPlaceholder, 0), S_OK);
  EXPECT_EQ(alone.channel, last);
  EXPECT_EQ(cursor, 0u);
  info = Read(last, kChannelRequestState | kChannelRequestAutomationMode | kChannelRequestPan | kChannelRequestTexts |
                        kChannelRequestName);
  EXPECT_EQ(info.channelClass, kChannelClassVideoBusPlaceholder);
  EXPECT_EQ(info.displayNumber, 1);
  EXPECT_EQ(info.state, 0u);
  EXPECT_EQ(info.automationMode, 0u);
  EXPECT_EQ(info.panChannels, 0);
  ASSERT_TRUE(info.name && info.valueText);
  EXPECT_STREQ(info.name, L"Vid Bus");
  EXPECT_STREQ(info.valueText, L"None");
  CoTaskMemFree(info.name);
  CoTaskMemFree(info.valueText);
  info = Read(last, kChannelRequestSend | kChannelRequestTexts);
  float send = 0;
  memcpy(&send, &info.channelMask, sizeof send);
  EXPECT_EQ(send, 1.0f);
  ASSERT_NE(info.valueText, nullptr);
  EXPECT_STREQ(info.valueText, L"1.000");
  CoTaskMemFree(info.valueText);
  info = Read(last, 0x40 | kChannelRequestTexts);
  EXPECT_EQ(info.monitorStates, 8);
  EXPECT_EQ(info.monitorState, 0);
  ASSERT_NE(info.monitorText, nullptr);
  EXPECT_STREQ(info.monitorText, L"1");
  CoTaskMemFree(info.monitorText);

  ChannelObjectId write{last, 0, 0, 0};
  ChannelInfo record{};
  record.volume = 0.5f;
  EXPECT_EQ(list->SetInfo(&write, kChannelObjectChannel, &record, kChannelRequestVolume | kChannelRequestName),
            kSurfaceNotApplicable);
}

// The MIDI rows: the no-output row before the output ports, Input Off and
// Auto Input before the input ports (no host mixer here: no ports), each
// named; Input Off found by the inputs' filter alone fills nothing.
TEST_F(ChannelListTest, TheMidiRowsBeginWithTheirPlaceholders) {
  struct Row {
    uint32_t channelClass;
    int32_t number;
    std::wstring name;
  };
  std::vector<Row> rows;
  ChannelObjectId id{};
  ChannelInfo info{};
  uint32_t cursor = 0;
  constexpr uint32_t kMidi = kChannelFilterMidiOutputs | kChannelFilterMidiInputs;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kMidi, kChannelRequestName), S_OK);
  for (;;) {
    rows.push_back({info.channelClass, info.displayNumber, info.name ? info.name : L""});
    CoTaskMemFree(info.name);
    if (!cursor) break;
    ASSERT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kMidi, kChannelRequestName), S_OK);
  }
  ASSERT_EQ(rows.size(), 3u);
  const Row expected[] = {{0x84010, -1, L"None"}, {0x84020, -1, L"Input Off"}, {0x84020, -1, L"Auto Input"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].channelClass, expected[i].channelClass) << i;
    EXPECT_EQ(rows[i].number, expected[i].number) << i;
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
  }

  ChannelInfo untouched{};
  untouched.channelClass = 0x1234;
  ChannelObjectId off{};
  ASSERT_EQ(list->GetFirst(&off, kChannelObjectChannel, &untouched, &cursor, kChannelFilterMidiInputs,
                           kChannelRequestName),
            S_OK);
  EXPECT_NE(off.channel, 0u);
  EXPECT_EQ(untouched.channelClass, 0x1234u);
  EXPECT_EQ(untouched.name, nullptr);
  ChannelInfo filled = Read(off.channel, kChannelRequestName);
  EXPECT_EQ(filled.channelClass, 0x84020u) << "read by its handle it is filled";
  CoTaskMemFree(filled.name);
  ChannelInfo record{};
  EXPECT_EQ(list->SetInfo(&off, kChannelObjectChannel, &record, kChannelRequestName), kSurfaceNotApplicable);
}

TEST_F(ChannelListTest, ADriversBurstOfWritesBecomesOneWriteOnTheProgramsThread) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  const uint32_t handle = ChannelList_HandleOf(track);
  FromDriverThread([&] {
    for (int i = 1; i <= 10; ++i) {
      ChannelObjectId id{handle, 0, 0, 0};
      ChannelInfo info{};
      info.volume = 0.05f * i;
      EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
    }
  });
  EXPECT_EQ(list->QueuedCount(), 10u);
  EXPECT_EQ(Gain(track), 1.0f);  // nothing written yet
  changes.clear();
  EXPECT_EQ(surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0), 0);
  EXPECT_EQ(list->QueuedCount(), 0u);
  EXPECT_EQ(Changes(track, kChangeMaskVolume), 1);
  EXPECT_NEAR(Gain(track), Fader_PositionToGain(0.5f, kFaderFloorDb, kFaderTrimTopDb), 1e-6);
  // A volume write and a pan write to the same track stay two.
  FromDriverThread([&] {
    ChannelObjectId id{handle, 0, 0, 0};
    ChannelInfo info{};
    info.volume = 7.0f / 9.0f;
    info.pan = 0.25f;
    list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume);
    list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestPan);
  });
  changes.clear();
  surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
  EXPECT_EQ(Changes(track, kChangeMaskVolume), 1);
  EXPECT_EQ(Changes(track, kChangeMaskPan), 1);
  EXPECT_EQ(Gain(track), 1.0f);
  EXPECT_NEAR(Read(handle, kChannelRequestPan).pan, 0.25f, 1e-6);
  EXPECT_EQ(surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0), 1);  // nothing waits
}

// A write a driver queued for a track that the user deletes before the queue
// is replayed changes no other track, also one that the program makes in the
// deleted one's memory (the handle is the same word): the replay answers
// "unknown object". The allocator decides where a new track lands, so the
// second case gives a track the same memory by hand: a track list entry that
// now holds another track id is another track.
TEST_F(ChannelListTest, AQueuedWriteToADeletedTrackLandsOnNoOtherTrack) {
  struct Case {
    const char* what;
    std::function<QZTRACK*(QZTRACK* named)> replace;  // the track at the handle's address afterwards, or null
  };
  const Case cases[] = {
      {"deleted, tracks made after it", [&](QZTRACK* named) -> QZTRACK* {
         EXPECT_EQ(Project_RemoveTrack(project, named, 0), S_OK);
         for (int i = 0; i < 32; ++i)
           if (QZTRACK* made = AddTrack(QZTRACK_AUDIO); made == named) return made;
         return nullptr;
       }},
      {"a new track in its memory", [&](QZTRACK* named) -> QZTRACK* {
         EXPECT_EQ(Track_AssignUniqueId(named, project), S_OK);
         return named;
       }},
  };
  for (const Case& c : cases) {
    QZTRACK* named = AddTrack(QZTRACK_AUDIO);
    const uint32_t handle = ChannelList_HandleOf(named);
    FromDriverThread([&] {
      ChannelObjectId id{handle, 0, 0, 0};
      ChannelInfo info{};
      info.volume = 0.25f;
      EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK) << c.what;
      info.state = kChannelStateMute;
      EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestState), S_OK) << c.what;
    });
    QZTRACK* successor = c.replace(named);
    changes.clear();
    EXPECT_EQ(surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0), 0) << c.what;
    for (int i = 0; i < Project_GetTrackCount(project); ++i) {
      QZTRACK* track = Project_GetTrackAt(project, i);
      EXPECT_EQ(Gain(track), 1.0f) << c.what << ": track " << i;
      EXPECT_EQ(Read(ChannelList_HandleOf(track), kChannelRequestState).state & kChannelStateMute, 0u) << c.what;
    }
    if (successor) {
      EXPECT_EQ(Changes(successor, kChangeMaskVolume), 0) << c.what;
    }
    while (Project_GetTrackCount(project) > 0) Project_RemoveTrack(project, Project_GetTrackAt(project, 0), 0);
  }
}

// A write a driver queued for a bus that the user removes before the replay
// reaches neither the bus made after it nor any other; the queued call keeps
// the removed bus's memory its own until then.
TEST_F(ChannelListTest, AQueuedWriteToARemovedBusLandsOnNoOtherBus) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* named = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(named, nullptr);
  const uint32_t handle = ChannelList_HandleOf(named);
  QueueVolume(handle, 0.25f);
  ASSERT_EQ(Project_RemoveBus(project, 1, kMixerBus, FALSE), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* made = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(ChannelList_HandleOf(made), handle) << "the removed bus's memory is still held";
  surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
  EXPECT_EQ(made->GetLevel(0), 1.0);
  EXPECT_EQ(Project_GetMasterBus(project)->GetLevel(0), 1.0);
  // A queued call to a bus that stays is replayed.
  QueueVolume(ChannelList_HandleOf(made), 0.25f);
  surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
  EXPECT_NEAR(made->GetLevel(0), Fader_PositionToGain(0.25f, kFaderFloorDb, kFaderTrimTopDb), 1e-6);
}

// What a driver's write does to each class of bus, on the program's thread:
// the values the mixer plays, each an undo step, read back as written; what a
// class does not take answers "does not apply" (output ports) or 1 (a pan of
// a bus that feeds no bus).
TEST_F(ChannelListTest, DriversWriteBussesAndMasterPairs) {
  ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_AddFxSendChannel(project, nullptr, FALSE), S_OK);
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* fx = Project_GetFxSendBus(project, 0);
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_TRUE(bus && fx && master);
  const double quarter = Fader_PositionToGain(0.25f, kFaderFloorDb, kFaderTrimTopDb);
  struct Case {
    const char* what;
    MixerChannel* channel;
    uint32_t request;
    ChannelInfo info;
    HRESULT answer;
    std::function<bool()> holds;
  };
  ChannelInfo volume{};
  volume.volume = 0.25f;
  ChannelInfo rawVolume{};
  rawVolume.state = kChannelStateRaw;
  rawVolume.volume = 0.5f;
  ChannelInfo mute{};
  mute.state = kChannelStateMute;
  ChannelInfo solo{};
  solo.state = kChannelStateSolo;
  ChannelInfo pan{};
  pan.pan = 0.75f;  // half right
  ChannelInfo nothing{};
  const Case cases[] = {
      {"bus volume", bus, kChannelRequestVolume, volume, S_OK, [&] { return std::fabs(bus->GetLevel(0) - quarter) < 1e-6 && std::fabs(bus->GetLevel(1) - quarter) < 1e-6; }},
      {"raw master volume", master, kChannelRequestVolume, rawVolume, S_OK, [&] { return master->GetLevel(0) == 0.5; }},
      {"FX send volume", fx, kChannelRequestVolume, volume, S_OK, [&] { return std::fabs(fx->GetLevel(0) - quarter) < 1e-6; }},
      {"bus mute", bus, kChannelRequestState, mute, S_OK, [&] { return bus->GetMute() && !bus->GetSolo(); }},
      {"bus solo", bus, kChannelRequestState, solo, S_OK, [&] { return bus->GetSolo() && !bus->GetMute(); }},
      {"bus pan", bus, kChannelRequestPan, pan, S_OK, [&] { return std::fabs(bus->GetPan().x - 0.5f) < 1e-6; }},
      {"master pan", master, kChannelRequestPan, pan, S_FALSE, [&] { return master->GetPan().x == 0.0f; }},
      {"bus: nothing it takes", bus, kChannelRequestMeters, nothing, kSurfaceNotApplicable, [] { return true; }},
  };
  for (const Case& c : cases) {
    ChannelObjectId id{ChannelList_HandleOf(c.channel), 0, 0, 0};
    const int steps = Steps();
    EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &c.info, c.request), c.answer) << c.what;
    EXPECT_TRUE(c.holds()) << c.what;
    if (c.answer == S_OK) {
      EXPECT_GT(Steps(), steps) << c.what << ": an undo step";
    }
  }
  // Read back as written.
  EXPECT_NEAR(Read(ChannelList_HandleOf(bus), kChannelRequestVolume).volume, 0.25f, 1e-6);
  EXPECT_NEAR(Read(ChannelList_HandleOf(bus), kChannelRequestPan).pan, 0.75f, 1e-6);
  EXPECT_EQ(Read(ChannelList_HandleOf(bus), kChannelRequestState).state, kChannelStateSolo);
  // A rename.
  ChannelObjectId id{ChannelList_HandleOf(bus), 0, 0, 0};
  ChannelInfo named{};
  named.name = const_cast<wchar_t*>(L"Drums");
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &named, kChannelRequestName), S_OK);
  EXPECT_STREQ(bus->GetName(), L"Drums");
  // Output ports take nothing.
  if (MixerChannel* port = Project_GetOutputPort(project, 0)) {
    ChannelObjectId portId{ChannelList_HandleOf(port), 0, 0, 0};
    EXPECT_EQ(list->SetInfo(&portId, kChannelObjectChannel, &volume, kChannelRequestVolume), kSurfaceNotApplicable);
  }
}

// The rear pair of a 5.1 master: its two channels take the two sides
// (-60..+12 dB), the others keep theirs, and a read gives both back.
TEST_F(ChannelListTest, AMasterPairsVolumeMovesItsOwnChannels) {
  ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
  ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  MixerChannel* master = Project_GetMasterBus(project);
  ChannelObjectId rear{ChannelList_HandleOf(list->PairEntry(1)), 0, 0, 0};
  ChannelInfo info{};
  info.volume = 0.5f;
  info.secondVolume = 0.25f;
  ASSERT_EQ(list->SetInfo(&rear, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
  EXPECT_NEAR(master->GetLevel(4), Fader_PositionToGain(0.5f, kFaderFloorDb, kFaderAutomationTopDb), 1e-6);
  EXPECT_NEAR(master->GetLevel(5), Fader_PositionToGain(0.25f, kFaderFloorDb, kFaderAutomationTopDb), 1e-6);
  for (int channel : {0, 1, 2, 3}) EXPECT_EQ(master->GetLevel(channel), 1.0) << "channel " << channel;
  const ChannelInfo back = Read(rear.channel, kChannelRequestVolume);
  EXPECT_NEAR(back.volume, 0.5f, 1e-6);
  EXPECT_NEAR(back.secondVolume, 0.25f, 1e-6);
}

// The mix's meter reading of every bus: the left side at half scale, the
// right side clipped at a quarter.
class MeteredEngine final : public QuietAudioEngine {
 public:
  HRESULT GetBusLevels(int32_t, int, int64_t, float levels[2], int32_t values[2]) override {
    levels[0] = 0.5f, levels[1] = 0.25f;
    values[0] = 0, values[1] = 1;
    return S_OK;
  }
};

// A driver reads the master's meter for the channels it names at 32: one
// side as it is (a position over the meter floor, or raw), a pair as its
// louder side, a clipped side at full scale with the clip flag.
TEST_F(ChannelListTest, MetersReadTheSideTheMaskNames) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  MeteredEngine metered;
  IModelAudioEngine* before = ModelServices_GetAudioEngine();
  ModelServices_SetAudioEngine(&metered);
  const double floorDb = -20.0 * std::log10(static_cast<double>(g_appPrefs.general.defaultMeterFloor));
  struct Case {
    uint32_t mask;
    uint32_t state;
    float meter;
    uint32_t clip;
  };
  const Case cases[] = {
      {0x1, 0, Meter_LevelToPosition(0.5, floorDb), 0},
      {0x1, kChannelStateRaw, 0.5f, 0},
      {0x2, 0, 1.0f, 1},
      {0x3, kChannelStateRaw, 1.00001f, 1},
  };
  const uint32_t master = ChannelList_HandleOf(Project_GetMasterBus(project));
  for (const Case& c : cases) {
    ChannelObjectId id{master, 0, 0, 0};
    ChannelInfo info{};
    info.state = c.state;
    info.channelMask = c.mask;
    EXPECT_EQ(list->GetInfo(&id, kChannelObjectChannel, &info, 0, kChannelRequestMeters), S_OK);
    EXPECT_NEAR(info.meter, c.meter, 1e-6) << "mask " << c.mask << " state " << c.state;
    EXPECT_EQ(info.clip, c.clip) << "mask " << c.mask;
  }
  ModelServices_SetAudioEngine(before);
}

// A driver's meter subscription is the track's meter client: counted, never below none.
TEST_F(ChannelListTest, AMeterWriteSubscribesToTheTracksMeter) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ChannelObjectId id{ChannelList_HandleOf(track), 0, 0, 0};
  ChannelInfo info{};
  info.meter = 1.0f;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestMeters), S_OK);
  EXPECT_EQ(track->audio.meterClients[0], 1);
  info.meter = 0.0f;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestMeters), S_OK);
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestMeters), S_OK);
  EXPECT_EQ(track->audio.meterClients[0], 0);
}

// Where each channel's sound goes, as a driver reads it (request 0x100): a
// track to its bus or the master, a bus to another bus or an output port.
TEST_F(ChannelListTest, OutputsNameTheChannelsTheyFeed) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* one = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* two = Project_GetBusByKind(project, kMixerBus, 2);
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_TRUE(one && two && master);
  QZTRACK* toMaster = AddTrack(QZTRACK_AUDIO);
  QZTRACK* toTwo = AddTrack(QZTRACK_AUDIO);
  toTwo->audio.outputSelection = 2;  // bus 2 of a stereo master
  ASSERT_EQ(Project_SetBusOutput(project, 2, kMixerRouteToBus | 1, kMixerBus, 0, FALSE), S_OK);
  MixerChannel* port = Project_GetOutputPort(project, 0);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(Project_SetBusOutput(project, 1, 0, kMixerBus, 0, FALSE), S_OK);  // the first port
  const struct {
    const void* channel;
    const void* feeds;
  } cases[] = {{toMaster, master}, {toTwo, two}, {two, one}, {one, port}};
  for (const auto& c : cases)
    EXPECT_EQ(Read(ChannelList_HandleOf(c.channel), kChannelRequestOutput).output, ChannelList_HandleOf(c.feeds));
}

// A track's sends as a driver reaches them by their target: to a bus and to
// an FX send, each level an undo step, read back with the target's name; a
// target that is not a send's answers S_FALSE and changes nothing.
TEST_F(ChannelListTest, ATracksSendsByTheirTargets) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_AddFxSendChannel(project, nullptr, FALSE), S_OK);
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* fx = Project_GetFxSendBus(project, 0);
  ASSERT_TRUE(bus && fx);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  const uint32_t handle = ChannelList_HandleOf(track);
  const struct {
    MixerChannel* target;
    const float* stored;
    uint32_t kind;
  } cases[] = {{bus, &track->audio.busSends[0].value, kChannelSendKind | kChannelSendToBus},
               {fx, &track->audio.fxSends[0].value, kChannelSendKind | kChannelSendToFxSend}};
  for (const auto& c : cases) {
    ChannelObjectId id{handle, 0, 0, 0};
    ChannelInfo info{};
    info.send.target = ChannelList_HandleOf(c.target);
    info.send.level = 0.5f;
    const int32_t steps = Steps();
    ASSERT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestSend), S_OK);
    EXPECT_NEAR(*c.stored, Fader_PositionToGain(0.5f, kFaderFloorDb, kFaderTrimTopDb), 1e-6);
    if (project->undoBuffer) {
      EXPECT_EQ(Steps(), steps + 1);
    }
    ChannelInfo read{};
    read.send.target = ChannelList_HandleOf(c.target);
    ASSERT_EQ(list->GetInfo(&id, kChannelObjectChannel, &read, 0, kChannelRequestSend), S_OK);
    EXPECT_EQ(read.send.kind, c.kind);
    EXPECT_NEAR(read.send.level, 0.5f, 1e-6);
    ASSERT_NE(read.send.targetName, nullptr);
    EXPECT_STREQ(read.send.targetName, c.target->GetName());
    CoTaskMemFree(read.send.targetName);
  }
  ChannelObjectId id{handle, 0, 0, 0};
  ChannelInfo toMaster{};
  toMaster.send.target = ChannelList_HandleOf(Project_GetMasterBus(project));
  toMaster.send.level = 0.1f;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &toMaster, kChannelRequestSend), S_FALSE);
}

// A bus's send and output as a driver writes them: the send to another bus
// read back at its level, the output moved to a port and back to the master;
// a send to itself or the master is none it has (S_FALSE).
TEST_F(ChannelListTest, ABussSendAndOutput) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* one = Project_GetBusByKind(project, kMixerBus, 1);
  MixerChannel* two = Project_GetBusByKind(project, kMixerBus, 2);
  MixerChannel* master = Project_GetMasterBus(project);
  MixerChannel* port = Project_GetOutputPort(project, 0);
  ASSERT_TRUE(one && two && master && port);
  ChannelObjectId id{ChannelList_HandleOf(two), 0, 0, 0};
  ChannelInfo info{};
  info.send.target = ChannelList_HandleOf(one);
  info.send.level = 0.5f;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestSend), S_OK);
  QzMixerSend send{};
  ASSERT_TRUE(two->GetSend(kMixerBus, 1, &send));
  EXPECT_NEAR(send.level, Fader_PositionToGain(0.5f, kFaderFloorDb, kFaderTrimTopDb), 1e-6);
  ChannelInfo read{};
  read.send.target = ChannelList_HandleOf(one);
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectChannel, &read, 0, kChannelRequestSend), S_OK);
  EXPECT_EQ(read.send.kind, kChannelSendKind | kChannelSendToBus);
  EXPECT_NEAR(read.send.level, 0.5f, 1e-6);
  CoTaskMemFree(read.send.targetName);
  for (const MixerChannel* none : {two, master}) {
    info.send.target = ChannelList_HandleOf(none);
    EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestSend), S_FALSE);
  }
  for (const MixerChannel* to : {port, master}) {
    ChannelInfo output{};
    output.output = ChannelList_HandleOf(to);
    EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &output, kChannelRequestOutput), S_OK);
    EXPECT_EQ(Read(id.channel, kChannelRequestOutput).output, ChannelList_HandleOf(to));
  }
}

TEST_F(ChannelListTest, RawAndScaledVolumesOnTheProgramsThread) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  ChannelObjectId id{ChannelList_HandleOf(track), 0, 0, 0};
  ChannelInfo info{};
  info.volume = 0.3f;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
  info.volume = 7.0f / 9.0f;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
  EXPECT_EQ(Gain(track), 1.0f);
  info.state = kChannelStateRaw;
  ASSERT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), S_OK);
  EXPECT_EQ(Gain(track), 7.0f / 9.0f);
  const ChannelInfo raw = Read(id.channel, kChannelRequestVolume | kChannelRequestTexts, kChannelStateRaw);
  EXPECT_EQ(raw.volume, 7.0f / 9.0f);
  EXPECT_EQ(raw.state, kChannelStateRaw);
  EXPECT_STREQ(raw.valueText, L"-2.1");
  CoTaskMemFree(raw.valueText);
  info.volume = -1.0f;
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume), E_INVALIDARG);
  // A video track takes no meter subscription.
  ChannelObjectId video{ChannelList_HandleOf(AddTrack(QZTRACK_VIDEO)), 0, 0, 0};
  EXPECT_EQ(list->SetInfo(&video, kChannelObjectChannel, &info, kChannelRequestMeters), kSurfaceNotApplicable);
  ChannelObjectId nobody{12345, 0, 0, 0};
  EXPECT_EQ(list->SetInfo(&nobody, kChannelObjectChannel, &info, kChannelRequestVolume), kSurfaceUnknownObject);
  EXPECT_EQ(list->GetInfo(&id, 7, &info, 0, 0), E_FAIL);
  EXPECT_EQ(list->GetInfo(nullptr, 1, &info, 0, 0), E_POINTER);
}

TEST_F(ChannelListTest, ACursorNamingADeletedTrackIsUnknown) {
  QZTRACK* first = AddTrack(QZTRACK_AUDIO, L"One");
  QZTRACK* second = AddTrack(QZTRACK_AUDIO, L"Two");
  AddTrack(QZTRACK_VIDEO);
  ChannelObjectId id{};
  ChannelInfo info{};
  uint32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, kChannelRequestName),
            S_OK);
  EXPECT_EQ(id.channel, ChannelList_HandleOf(first));
  EXPECT_STREQ(info.name, L"One");
  CoTaskMemFree(info.name);
  EXPECT_EQ(cursor, ChannelList_HandleOf(second));
  ASSERT_EQ(Project_RemoveTrack(project, second, 0), S_OK);
  EXPECT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, 0),
            kSurfaceUnknownObject);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, 0),
            kSurfaceUnknownObject);
  // A filter without any class finds nothing.
  EXPECT_EQ(list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, 0, 0), S_OK);
  EXPECT_EQ(cursor, 0u);
}

// Four driver threads read and write at random while the program's thread
// removes and adds tracks and replays what they queued: every call answers
// S_OK or "unknown", and every track left holds a gain of the fader's range.
TEST_F(ChannelListTest, DriverThreadsAgainstTrackRemovalsHoldUp) {
  constexpr int kThreads = 4, kCallsPerThread = 1000, kTracks = 12;
  const double top = Fader_PositionToGain(1.0f, kFaderFloorDb, kFaderTrimTopDb);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::vector<uint32_t> handles;
    for (int i = 0; i < kTracks; ++i) handles.push_back(ChannelList_HandleOf(AddTrack(QZTRACK_AUDIO)));
    std::atomic<int> bad{0}, running{kThreads};
    std::vector<std::thread> drivers;
    for (int t = 0; t < kThreads; ++t) {
      drivers.emplace_back([&, t] {
        std::mt19937 random(seed * 31 + t);
        for (int i = 0; i < kCallsPerThread; ++i) {
          ChannelObjectId id{handles[random() % handles.size()], 0, 0, 0};
          ChannelInfo info{};
          info.volume = static_cast<float>(random() % 1001) / 1000.0f;
          info.pan = static_cast<float>(random() % 1001) / 1000.0f;
          const int op = static_cast<int>(random() % 3);
          const HRESULT hr = op == 0   ? list->GetInfo(&id, 1, &info, 0, kChannelRequestVolume | kChannelRequestName)
                             : op == 1 ? list->SetInfo(&id, 1, &info, kChannelRequestVolume)
                                       : list->SetInfo(&id, 1, &info, kChannelRequestPan);
          if (op == 0) CoTaskMemFree(info.name);
          if (hr != S_OK && hr != kSurfaceUnknownObject) ++bad;
        }
        --running;
      });
    }
    std::mt19937 gui(seed);
    while (running > 0) {
      const int count = Project_GetTrackCount(project);
      if (count > 2 && gui() % 2) {
        QZTRACK* victim = Project_GetTrackAt(project, static_cast<int>(gui() % count));
        EXPECT_TRUE(SUCCEEDED(Project_Lock(project, QZLOCK_MODIFY))) << "seed " << seed;
        Project_RemoveTrack(project, victim, 0);
        Project_Unlock(project, QZLOCK_MODIFY);
      } else if (count < kTracks) {
        EXPECT_TRUE(SUCCEEDED(Project_Lock(project, QZLOCK_MODIFY))) << "seed " << seed;
        AddTrack(QZTRACK_AUDIO);
        Project_Unlock(project, QZLOCK_MODIFY);
      }
      surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
      Sleep(2);  // the user's pace: readers get the project between edits
    }
    for (std::thread& d : drivers) d.join();
    surface->OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0);
    EXPECT_EQ(bad.load(), 0) << "seed " << seed;
    for (int i = 0; i < Project_GetTrackCount(project); ++i) {
      const float gain = Gain(Project_GetTrackAt(project, i));
      EXPECT_TRUE(gain >= 0.0f && gain <= top + 1e-6) << "seed " << seed << " gain " << gain;
    }
    while (Project_GetTrackCount(project) > 0) Project_RemoveTrack(project, Project_GetTrackAt(project, 0), 0);
  }
}

}  // namespace

namespace {

// The program's own wiring: the manager made by the start-up call (beside the
// host mixer's MIDI engine) hears the model's reports through the installed
// seams; a change of some of the surround master's channels reaches the
// master pairs they belong to, and nothing else is queued for it.
TEST_F(ChannelListTest, TheSurroundMastersChannelsReportThroughTheirPairs) {
  ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
  ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  ControlSurface_InstallManager(ControlSurface_ManagerService());
  ASSERT_EQ(ControlSurface_StartViews(nullptr, L"C:\\no such folder"), S_OK);
  CControlSurface* global = ControlSurface_Manager();
  ASSERT_NE(global, nullptr);
  MixerChannel* master = Project_GetMasterBus(project);
  ControlSurface_NotifyChannelChange(master, 48, kChangeScopeValues, kChangeMaskVolume);  // the rear pair
  EXPECT_EQ(global->PendingCount(), 1u);
  ControlSurface_NotifyChannelChange(master, -1, kChangeScopeValues, kChangeMaskPan);  // all four
  EXPECT_EQ(global->PendingCount(), 5u);
  int other = 0;
  ControlSurface_NotifyChannelChange(&other, -1, kChangeScopeValues, kChangeMaskPan);
  EXPECT_EQ(global->PendingCount(), 5u);
  EXPECT_EQ(ControlSurface_Shutdown(), 0);
  EXPECT_EQ(ControlSurface_Manager(), nullptr);
  ControlSurface_InstallManager(&manager);  // the fixture's again
}

// The program's calls into the control surfaces answer as without surfaces
// while no manager exists: before it is made and after its shutdown.
TEST_F(ChannelListTest, EveryEntryPointAnswersAsWithoutSurfacesBeforeTheManagerAndAfterItsShutdown) {
  ControlSurface_InstallManager(ControlSurface_ManagerService());
  IModelControlSurfaceFeed* savedFeed = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());  // as the program's start-up does
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  int object = 0;
  const uint32_t words[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  struct Entry {
    const char* name;
    std::function<bool()> answersWithoutSurfaces;
  } const entries[] = {
      {"NotifyChange", [&] { return ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, &object) == S_OK; }},
      {"NotifyChannelChange", [&] { ControlSurface_NotifyChannelChange(&object, -1, kChangeScopeValues, kChangeMaskPan); return true; }},
      {"OnRefreshFlags", [&] { ControlSurface_OnRefreshFlags(words, false); return true; }},
      {"SendRefresh", [] { ControlSurface_SendRefresh(); return true; }},
      {"Suspend", [] { ControlSurface_Suspend(true); ControlSurface_Suspend(false); return true; }},
      {"SetModalDialog", [] { ControlSurface_SetModalDialog(1, 0); ControlSurface_SetModalDialog(0, 0); return true; }},
      {"Activate", [] { return ControlSurface_Activate(true) == 1 && ControlSurface_Activate(false) == 1; }},
      {"IsActive", [] { return ControlSurface_IsActive() == 0; }},
      {"OwnsDevices", [] { return ControlSurface_OwnsDevices() == 0; }},
      {"GetDeviceCount", [] { return ControlSurface_GetDeviceCount() == 0; }},
      {"OnCommand", [] { return ControlSurface_OnCommand(CMD_EXTERNAL_CONTROL_FIRST) == S_FALSE; }},
      {"ToggleMixingConsole", [] { return ControlSurface_ToggleMixingConsole() == S_FALSE; }},
      {"UpdateViewMenu", [] {
         // The mixing console's item leaves the menu; nothing else changes.
         HMENU menu = CreatePopupMenu();
         AppendMenuW(menu, MF_STRING, CMD_VIEW_MIX_CONSOLE, L"Mixing Console");
         AppendMenuW(menu, MF_STRING, 1, L"Other");
         ControlSurface_UpdateViewMenu(menu, 1);
         const bool answered = GetMenuItemCount(menu) == 1 && GetMenuItemID(menu, 0) == 1;
         DestroyMenu(menu);
         return answered;
       }},
      {"Manager", [] { return ControlSurface_Manager() == nullptr; }},
      {"GetChannelListAnchor", [] { return ControlSurface_GetChannelListAnchor() == nullptr; }},
      {"GetTrackChannelGroup", [&] { return ControlSurface_GetTrackChannelGroup(track) == 0; }},
      {"GetBankColor", [] { return ControlSurface_GetBankColor(7) == ControlSurface_GetBankColor(1); }},
      {"RebuildInputChannels", [] { ControlSurface_RebuildInputChannels(); return true; }},
      {"OnFrameMessage", [] { return ControlSurface_OnFrameMessage(kSurfaceFrameDrainChannelCalls, 0) == 0; }},
      {"UpdateMenu", [] {
         // No "External Control" item goes into the Options menu.
         HMENU menu = CreatePopupMenu();
         AppendMenuW(menu, MF_STRING, CMD_OPTIONS_CUSTOMIZE_TOOLBAR, L"Customize Toolbar");
         AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
         AppendMenuW(menu, MF_STRING, CMD_OPTIONS_PREFERENCES, L"Preferences");
         ControlSurface_UpdateMenu(menu);
         const bool answered = GetMenuItemCount(menu) == 3 &&
                               GetMenuState(menu, CMD_EXTERNAL_CONTROL_FIRST, MF_BYCOMMAND) == static_cast<UINT>(-1);
         DestroyMenu(menu);
         return answered;
       }},
  };
  for (const char* phase : {"before the manager", "after its shutdown"}) {
    if (std::string(phase) == "after its shutdown") {
      ASSERT_EQ(ControlSurface_StartViews(nullptr, L"C:\\no such folder"), S_OK);
      ASSERT_NE(ControlSurface_Manager(), nullptr);
      // With the manager: its channel list's anchor, the same bank colours.
      EXPECT_EQ(ControlSurface_GetChannelListAnchor(), ControlSurface_Manager()->ChannelList()->Anchor());
      EXPECT_NE(ControlSurface_GetChannelListAnchor(), nullptr);
      EXPECT_EQ(ControlSurface_GetBankColor(7), ControlSurface_GetBankColor(1));
      EXPECT_EQ(ControlSurface_GetTrackChannelGroup(track), 0u) << "no devices";
      EXPECT_EQ(ControlSurface_Shutdown(), 0);
    }
    for (const Entry& e : entries) EXPECT_TRUE(e.answersWithoutSurfaces()) << e.name << ", " << phase;
  }
  EXPECT_EQ(ControlSurface_Shutdown(), 0);  // a second shutdown is no fault
  ModelServices_SetControlSurfaceFeed(savedFeed);
  ControlSurface_InstallManager(&manager);  // the fixture's again
}

// Every device class of the test makes the fixture's recording device driver.
HRESULT __stdcall AnyDeviceClass(REFCLSID, REFIID iid, void** out) {
  return SurfaceFixture_GetClassObject(kDeviceSinkClass, iid, out);
}

// Devices show tracks: a device's driver sets (or with option 0x10 clears)
// its own bit of a track's assignment, one change report per change; a read
// gives the bits and the device count, and with option 0x1000 the bank
// colour of the highest bit the driver names. The bits follow the devices'
// indexes when one leaves, and stay with the track's id.
TEST_F(ChannelListTest, ADevicesDriverShowsATrackOnItsDeviceAndTheBitsFollowTheDevices) {
  const CLSID kFirst = {0x6A1F0C21, 0x4D2B, 0x4E7A, {0x91, 0x5C, 0x20, 0x31, 0x42, 0x53, 0x64, 0x01}};
  const CLSID kSecond = {0x6A1F0C21, 0x4D2B, 0x4E7A, {0x91, 0x5C, 0x20, 0x31, 0x42, 0x53, 0x64, 0x02}};
  const CLSID kAbsent = {0x6A1F0C21, 0x4D2B, 0x4E7A, {0x91, 0x5C, 0x20, 0x31, 0x42, 0x53, 0x64, 0x03}};
  ASSERT_EQ(surface->CreateDeviceHost(L"C:\\no such folder"), S_OK);
  surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kFirst, L"First", 0), &AnyDeviceClass);
  surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kSecond, L"Second", 0), &AnyDeviceClass);
  ASSERT_EQ(surface->AddDevice(kFirst), S_OK);
  ASSERT_EQ(surface->AddDevice(kSecond), S_OK);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  const uint32_t handle = ChannelList_HandleOf(track);
  auto assign = [&](const CLSID& device, uint32_t options) {
    ChannelObjectId id{handle, 0, 0, 0};
    ChannelInfo info{};
    info.device = device;
    info.options = options;
    return list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestSurfaceAssignment);
  };
  const struct {
    const char* step;
    const CLSID* device;
    uint32_t options;
    HRESULT answer;
    uint32_t bits;
    int reports;  // change reports of the assignment so far
  } steps[] = {
      {"the second device shows it", &kSecond, 0, S_OK, 0x2, 1},
      {"again: no change", &kSecond, 0, S_OK, 0x2, 1},
      {"a class with no device", &kAbsent, 0, E_INVALIDARG, 0x2, 1},
      {"the first device too", &kFirst, 0, S_OK, 0x3, 2},
      {"the first clears its bit", &kFirst, kChannelOptionUnassign, S_OK, 0x2, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    EXPECT_EQ(assign(*s.device, s.options), s.answer);
    EXPECT_EQ(list->AssignmentOf(track), s.bits);
    const ChannelInfo read = Read(handle, kChannelRequestSurfaceAssignment);
    EXPECT_EQ(read.assignment, s.bits);
    EXPECT_EQ(read.deviceCount, 2u);
    EXPECT_EQ(Changes(track, kChangeMaskSurfaceAssignment), s.reports);
  }
  // The colour of the highest device the driver names.
  ChannelObjectId id{handle, 0, 0, 0};
  ChannelInfo colour{};
  colour.options = kChannelOptionBankColour;
  colour.assignment = 0x6;
  ASSERT_EQ(list->GetInfo(&id, kChannelObjectChannel, &colour, 0, kChannelRequestSurfaceAssignment), S_OK);
  EXPECT_EQ(colour.colour, ControlSurface_GetBankColor(2));
  EXPECT_EQ(colour.assignment, 0x6u) << "the bits asked about, not the track's";
  // A bus takes no assignment; the query answers without a change.
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  ChannelObjectId master{ChannelList_HandleOf(Project_GetMasterBus(project)), 0, 0, 0};
  ChannelInfo info{};
  info.device = kSecond;
  EXPECT_EQ(list->SetInfo(&master, kChannelObjectChannel, &info, kChannelRequestSurfaceAssignment), kSurfaceNotApplicable);
  // From a driver's thread the write waits for the program's thread.
  FromDriverThread([&] { EXPECT_EQ(assign(kFirst, 0), S_OK); });
  EXPECT_EQ(list->AssignmentOf(track), 0x2u) << "queued";
  list->DrainQueue();
  EXPECT_EQ(list->AssignmentOf(track), 0x3u);
  // The first device leaves: the second is device 0 now, and keeps showing the track.
  ASSERT_EQ(surface->RemoveDevice(0), S_OK);
  EXPECT_EQ(list->AssignmentOf(track), 0x1u);
  // A track made in the removed one's place shows on no device.
  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  QZTRACK* made = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(list->AssignmentOf(made), 0u);
  EXPECT_EQ(list->AssignmentOf(nullptr), 0u);
}

// The program's manager made while another instance owns the surfaces (the
// fixture's manager, made first): its Options > External Control item is
// grey and does nothing, and stays so after the owner went.
TEST_F(ChannelListTest, ASecondInstancesExternalControlItemIsGreyForItsWholeLife) {
  ControlSurface_InstallManager(ControlSurface_ManagerService());
  ASSERT_EQ(ControlSurface_StartViews(nullptr, L"C:\\no such folder"), S_OK);
  ASSERT_NE(ControlSurface_Manager(), nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_OPTIONS_PREFERENCES, L"Preferences");
  for (const char* phase : {"while the owner runs", "after the owner went"}) {
    SCOPED_TRACE(phase);
    if (std::string(phase) == "after the owner went") {
      surface->TearDown();
      surface->Release();
      surface = nullptr;
    }
    ControlSurface_UpdateMenu(menu);
    const UINT state = GetMenuState(menu, CMD_EXTERNAL_CONTROL_FIRST, MF_BYCOMMAND);
    ASSERT_NE(state, static_cast<UINT>(-1)) << "the item is there";
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_FALSE(state & MF_CHECKED);
    EXPECT_EQ(ControlSurface_OnCommand(CMD_EXTERNAL_CONTROL_FIRST), S_FALSE) << "the command does nothing";
    EXPECT_EQ(ControlSurface_OwnsDevices(), 0);
    EXPECT_EQ(ControlSurface_Manager()->IsOwnedElsewhere(), 1);
    EXPECT_EQ(GetMenuItemCount(menu), 3) << "put in once";
  }
  DestroyMenu(menu);
  EXPECT_EQ(ControlSurface_Shutdown(), 0);
  ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);  // the fixture's again
  list = surface->ChannelList();
  ControlSurface_InstallManager(&manager);
}

// The audio-input channels (filter 0x04, after the busses and before the MIDI
// rows): the "Off" entry, then each input port's stereo pair, its left and its
// right side. They take no writes. A rebuild reports the old ones removed and
// the new ones added, and the old handles name nothing after it; the program's
// manager rebuilds them when the master bus mode changes.
TEST_F(ChannelListTest, AudioInputChannelsFollowTheProjectsInputPorts) {
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  const int32_t ports = Project_GetInputPortCount(project);
  ASSERT_GT(ports, 0) << "the fixture's engine has inputs";
  struct Row {
    uint32_t channelClass;
    int32_t number;
    uint32_t kind;
    int32_t sides;
    std::wstring name;
    bool operator==(const Row&) const = default;
  };
  auto walk = [&](uint32_t filter, std::vector<uint32_t>* handles) {
    std::vector<Row> rows;
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    HRESULT hr = list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, filter, kChannelRequestName);
    while (hr == S_OK && id.channel) {
      rows.push_back({info.channelClass, info.displayNumber, info.channelMask, info.panChannels, info.name ? info.name : L""});
      if (handles) handles->push_back(id.channel);
      CoTaskMemFree(info.name);
      if (!cursor) break;
      hr = list->GetNext(&id, kChannelObjectChannel, &info, &cursor, filter, kChannelRequestName);
    }
    return rows;
  };
  std::vector<uint32_t> before;
  const std::vector<Row> inputs = walk(kChannelFilterInputs, &before);
  std::vector<Row> expected{{kChannelClassInputChannel, -1, 3, 2, L"Off"}};
  for (int32_t n = 0; n < ports; ++n) {
    const std::wstring name = Project_GetInputPort(project, n)->GetName();
    expected.push_back({kChannelClassInputChannel, n, 3, 2, name});
    expected.push_back({kChannelClassInputChannel, n, 1, 1, name + L" Left"});
    expected.push_back({kChannelClassInputChannel, n, 2, 1, name + L" Right"});
  }
  EXPECT_TRUE(inputs == expected) << inputs.size() << " rows, " << expected.size() << " expected";
  // Between the no-output row and the no-MIDI-output row.
  const std::vector<Row> around = walk(kChannelFilterBuses | kChannelFilterInputs | kChannelFilterMidiOutputs, nullptr);
  const auto first = std::find(around.begin(), around.end(), expected.front());
  ASSERT_NE(first, around.begin());
  EXPECT_EQ((first - 1)->channelClass, kChannelClassNoOutput);
  ASSERT_LE(first + static_cast<std::ptrdiff_t>(expected.size()), around.end());
  EXPECT_EQ(std::vector<Row>(first, first + static_cast<std::ptrdiff_t>(expected.size())), expected);
  // No writes: S_OK and nothing reported.
  ChannelObjectId id{before[1], 0, 0, 0};
  ChannelInfo info{};
  info.volume = 0.25f;
  changes.clear();
  EXPECT_EQ(list->SetInfo(&id, kChannelObjectChannel, &info, kChannelRequestVolume | kChannelRequestName), S_OK);
  EXPECT_TRUE(changes.empty());
  // A rebuild: each old one removed (its handle first), each new one added (its handle second).
  list->RebuildInputChannels(true);
  std::vector<uint32_t> after;
  EXPECT_TRUE(walk(kChannelFilterInputs, &after) == expected);
  std::vector<uint32_t> removed, added;
  for (const auto& c : changes) {
    if (c.type != kChangeKindObject || c.mask != kChangeObjectInputChannel) continue;
    if (c.scope == kChangeScopeRemoved) removed.push_back(c.words[0]);
    if (c.scope == kChangeScopeAdded) added.push_back(c.words[1]);
  }
  EXPECT_EQ(removed, before);
  EXPECT_EQ(added, after);
  for (uint32_t old : before) EXPECT_FALSE(list->Recognises(old)) << "an old handle names nothing";
  for (uint32_t made : after) EXPECT_TRUE(list->Recognises(made));
  // The program's manager hears of the master bus mode.
  ControlSurface_InstallManager(ControlSurface_ManagerService());
  IModelControlSurfaceFeed* savedFeed = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());
  ASSERT_EQ(ControlSurface_StartViews(nullptr, L"C:\\no such folder"), S_OK);
  CControlSurface* global = ControlSurface_Manager();
  ASSERT_NE(global, nullptr);
  const size_t pending = global->PendingCount();
  ASSERT_EQ(engine->AddDriver(0, L""), S_OK);
  ASSERT_EQ(engine->AddDriver(12, L""), S_OK);
  ASSERT_EQ(Project_SetMasterBusMode(project, kMasterModeSurround, 6), S_OK);
  EXPECT_GE(global->PendingCount(), pending + expected.size()) << "the new input channels are reported added";
  EXPECT_EQ(ControlSurface_Shutdown(), 0);
  ModelServices_SetControlSurfaceFeed(savedFeed);
  ControlSurface_InstallManager(&manager);
}

}  // namespace
