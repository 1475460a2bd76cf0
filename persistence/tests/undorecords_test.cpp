// The undo records of the mixer, the marker lists and the event groups: for
// every kind an edit recorded, undone and redone restores the stored form of
// what it changed byte for byte, and undoing again brings back the first.
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>

#include "audio/hostmixerengine.h"
#include "framework/memorystream.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/edit/trackremoval.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/enginesync.h"
#include "model/services/undorecordkinds.h"
#include "model/storage/audiopropsrecord.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/recordfakes.h"
#include "persistence/markerpersist.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "framework/tests/streambytes.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/mediaadd.h"
#include "model/edit/mediaops.h"
#include "model/core/projectaccessors.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kUndoRecordsFreeTextOp = 1111;
constexpr uint32_t kToMasterBus = kMixerRouteToBus;
constexpr uint32_t kMasterFrontPair = 0x3;

std::string BytesOf(IQzMemoryBufferStream* stream) { return StreamBytes(stream); }

// The fixture gives the project a working mixer and offers helpers of two sorts: some add markers,
// CD tracks and events, the others return part of the project as a string of bytes. The table test
// runs an edit from a Case and compares such strings before and after, so a helper must write out
// whatever its cases change.
class UndoRecordsTest : public UndoTest {
 protected:
  void SetUp() override {
    ProgramServices_InstallAudioServices();
    UndoTest::SetUp();
    if (!project->audioProps) ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    // The engine must exist before the host mixer is made from it, and both before the project's
    // audio is synchronised with them below.
    ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 3), S_OK);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    // As an opened project's: the engine and the channel lists follow the block.
    ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFullReset), S_OK);
    // This engine has no output port for the master: the block says what it plays to.
    project->audioProps->masterOutputs[0] = Project_GetMasterBus(project)->GetOutput(kMasterFrontPair);
  }
  void TearDown() override {
    // Taken down in the reverse order: the channel lists go while the engine is still there, then
    // the host mixer, then this test's own reference to the engine, and the audio services after
    // the project.
    Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    engine->Release();
    UndoTest::TearDown();
    ProgramServices_UninstallAudioServices();
  }


 public:
  // The cases' edits reach the project and the helpers.
  using UndoTest::project;
  using UndoTest::TrackAt;
  using UndoTest::Stored;

  IQzMemoryBufferStream* NewStream() {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    return stream;
  }

  // The mixer's stored form: the audio properties with every bus record.
  std::string Mixer() {
    IQzMemoryBufferStream* stream = NewStream();
    EXPECT_EQ(AudioProperties_Persist(project->audioProps, stream, TRUE, project), S_OK);
    return BytesOf(stream);
  }
  std::string Markers() {
    IQzMemoryBufferStream* stream = NewStream();
    // Each list is preceded by its count, so an empty list still writes four bytes and a marker
    // that turned up in the wrong list would show.
    for (tQZLIST* list : {project->markers, project->commandMarkers, project->keyframeMarkers, project->cdTracks}) {
      const uint32_t count = static_cast<uint32_t>(list->count);
      stream->Write(&count, sizeof(count), nullptr);
      for (int i = 0; i < list->count; ++i)
        EXPECT_EQ(Marker_PersistToStream(*QzList_Item<_qzmarker*>(list, i), stream, 0), S_OK);
    }
    return BytesOf(stream);
  }
  // The groups with the ids and flags they hold, and the project's stored form.
  std::string Groups() {
    IQzMemoryBufferStream* stream = NewStream();
    for (int i = 0; i < Project_CountEventGroups(project); ++i) {
      const QZEVENTGROUP* group = Project_GetEventGroup(project, i);
      EXPECT_EQ(EventGroup_Persist(group, stream), S_OK);
      // The flags are written next to the group's record, so a change to them shows whatever the
      // record itself holds.
      stream->Write(&group->flags, sizeof(group->flags), nullptr);
    }
    return BytesOf(stream) + Stored();
  }

  // The whole camera record (the eye and the stereoscopic values), then the project's stored form.
  std::string Camera() {
    // The camera is compared as raw memory, so a value added to it later is covered without a
    // change here.
    return std::string(reinterpret_cast<const char*>(&project->camera), sizeof(project->camera)) + Stored();
  }

  // The output FX chain's stored form (its count and records), then the project's.
  std::string OutputFx() {
    IQzMemoryBufferStream* stream = NewStream();
    const int32_t count = VideoEffectChain_Count(project->videoOutputFx);
    stream->Write(&count, sizeof(count), nullptr);
    // The chain writes its records only when it has some; a count of zero stands alone.
    if (count) EXPECT_EQ(project->videoOutputFx->PersistAll(stream, 0), S_OK);
    return BytesOf(stream) + Stored();
  }

  // Every channel's strip parameters, field by field.
  std::string Channels() {
    // The parameters are appended one by one because the struct may have padding bytes, whose
    // content is not defined and could make equal channels look different. Without a bus list the
    // result is an empty string.
    std::string bytes;
    auto put = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const tQZLIST* list = Project_GetBusList(project);
    for (int i = 0; list && i < list->count; ++i) {
      const QzMixerChannelParams p = (*QzList_Item<MixerChannel*>(list, i))->GetParams();
      put(p.level, sizeof(p.level));
      put(p.inputLevel, sizeof(p.inputLevel));
      for (float f : {p.pan.x, p.pan.y, p.pan.depth, p.pan.center, p.pan.w}) put(&f, sizeof(f));
      put(&p.pan.mode, sizeof(p.pan.mode));
      put(&p.sendCount, sizeof(p.sendCount));
      // Only the first sendCount entries are read; what the array holds beyond them does not count
      // as a difference.
      for (int k = 0; k < p.sendCount; ++k) {
        put(&p.sends[k].level, sizeof(double));
        put(&p.sends[k].value, sizeof(float));
      }
      put(&p.solo, sizeof(p.solo));
      put(&p.mute, sizeof(p.mute));
    }
    return bytes;
  }
  // For edits that touch both sides: the stored audio properties and the parameters of the live
  // channels.
  std::string MixerAndChannels() { return Mixer() + Channels(); }

  // Runs the edit as one undo step. The edit has to make its own records before it changes
  // anything. The step is marked as modified whatever the edit did, and an ASSERT that fails
  // inside the edit leaves just the edit, so the step is still closed.
  void Step(const std::function<void()>& edit) {
    ASSERT_EQ(UndoBegin(project, kUndoRecordsFreeTextOp, L"edit"), S_OK);
    edit();
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }

  _qzmarker* NewMarker(tQZLIST* list, int64_t position, const wchar_t* name) {
    _qzmarker* marker = nullptr;
    EXPECT_EQ(Marker_Create(&marker, position, 0, 0, name, nullptr), S_OK);
    // The list takes the pointer itself, so the marker returned here is the one in the list and
    // can be changed further by the caller.
    EXPECT_EQ(QzList_InsertList(list, -1, &marker, 1), S_OK);
    return marker;
  }

  // An audio-CD track with its data block (flags 0, the ISRC when given).
  _qzmarker* NewCdTrack(int64_t position, const wchar_t* name, const wchar_t* isrc) {
    _qzmarker* track = NewMarker(project->cdTracks, position, name);
    // The zeroed block gives flags of 0 and, without an ISRC, an empty one. The pointer, its size
    // and the tag are set together, since they describe the same block.
    auto* extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
    if (isrc) wcsncpy(extra->isrc, isrc, QZMARKER_ISRC_CHARS);
    track->extra = extra;
    track->extraSize = sizeof(QZCDTRACKEXTRA);
    track->tag = QZMARKER_TAG_CDTRACK;
    return track;
  }

  QZEVENT* AddEvent(int64_t start) {
    // The first call makes the audio track; later ones add to the track at index 0.
    if (project->tracks->count == 0) {
      QZTRACK* t = nullptr;
      EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    }
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, TrackAt(0), start, kSecond), S_OK);
    return event;
  }

  // Made in SetUp; the reference is given up in TearDown, after the host mixer is shut down.
  QzMixerEngine* engine = nullptr;
};

// One row of the table. The edit must leave exactly one undo step, and form must be a helper that
// shows the change, as the test fails when the forms before and after are equal. A null setUp
// means that nothing has to be prepared.
struct Case {
  const char* name;
  std::function<void(UndoRecordsTest*)> setUp;  // outside any step
  std::function<void(UndoRecordsTest*)> edit;   // one step, or the model's own
  std::string (UndoRecordsTest::*form)();
};

// Each case is prepared, its history cleared and its form taken; then the edit runs and the form
// is taken again. Undo has to give the first form, redo the second, and another undo the first
// again. The project is then stripped for the next case.
TEST_F(UndoRecordsTest, AnUndoneAndRedoneEditRestoresTheStoredFormByteForByte) {
  const Case cases[] = {
      {"bus added", nullptr,
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, TRUE), S_OK); },
       &UndoRecordsTest::Mixer},
      {"input bus added", nullptr,
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_AddBus(t->project, kMixerInputBus, nullptr, TRUE), S_OK); },
       &UndoRecordsTest::Mixer},
      {"FX send added", nullptr,
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_AddBus(t->project, kMixerFxSend, nullptr, TRUE), S_OK); },
       &UndoRecordsTest::Mixer},
      {"bus removed",
       [](UndoRecordsTest* t) {
         // The last argument is FALSE in preparations and TRUE where the call itself is the tested
         // edit and has to make its own undo step.
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
       },
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_RemoveBus(t->project, 1, kMixerBus, TRUE), S_OK); },
       &UndoRecordsTest::Mixer},
      {"bus routed",
       [](UndoRecordsTest* t) {
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
       },
       [](UndoRecordsTest* t) {
         // Both buses were made beforehand, so the routing alone is undone and the buses must
         // stay.
         ASSERT_EQ(Project_SetBusOutput(t->project, 2, kToMasterBus | 1, kMixerBus, 0x3, TRUE), S_OK);
       },
       &UndoRecordsTest::Mixer},
      {"mixer part",
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK); },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           // Here the caller makes the record, so the removal is asked with FALSE to make none of
           // its own.
           ASSERT_EQ(UndoRecordProjectPart(t->project, kUndoKindMixerPart, FALSE), S_OK);
           ASSERT_EQ(Project_RemoveBus(t->project, 1, kMixerBus, FALSE), S_OK);
         });
       },
       &UndoRecordsTest::Mixer},
      {"channel level and pan",
       [](UndoRecordsTest* t) { ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK); },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           MixerChannel* bus = Project_GetBus(t->project, 0);
           MixerChannel* master = Project_GetMasterBus(t->project);
           // Two channels with two kinds of record in one step: the bus has its level and pan
           // changed, the master its surround pan. A single undo must bring back both.
           ASSERT_EQ(UndoRecordMixerChannel(t->project, bus, kUndoChannelLevelPan), S_OK);
           ASSERT_EQ(UndoRecordMixerChannel(t->project, master, kUndoChannelSurroundPan), S_OK);
           bus->SetLevel(0.25, 0);
           bus->SetPan(-0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 0, 0);
           master->SetPan(0.75f, 0.0f, 1.0f, 0.5f, 0.0f, 0, 0);
         });
       },
       &UndoRecordsTest::Channels},
      // The part is applied once the whole mixer has brought the bus back.
      {"channel level, then its bus removed",
       [](UndoRecordsTest* t) {
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
         ASSERT_EQ(Project_AddBus(t->project, kMixerBus, nullptr, FALSE), S_OK);
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           // The same bus as the one removed below: Project_GetBus counts from 0 and
           // Project_RemoveBus from 1, so 1 here and 2 there both mean the second bus.
           MixerChannel* bus = Project_GetBus(t->project, 1);
           ASSERT_EQ(UndoRecordMixerChannel(t->project, bus, kUndoChannelLevelPan), S_OK);
           bus->SetLevel(0.25, 0);
           // The removal makes its record inside the step that is already open, so the test still
           // finds one step to undo. The undo has to restore a level on a channel that does not
           // exist until the bus is back.
           ASSERT_EQ(Project_RemoveBus(t->project, 2, kMixerBus, TRUE), S_OK);
         });
       },
       &UndoRecordsTest::MixerAndChannels},
      {"marker list",
       [](UndoRecordsTest* t) { t->NewMarker(t->project->markers, kSecond, L"first"); },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           // A null marker with a list's kind records that whole list, which is needed here
           // because the new marker does not exist yet.
           ASSERT_EQ(UndoRecordMarker(t->project, nullptr, kUndoKindMarkers), S_OK);
           t->NewMarker(t->project->markers, 2 * kSecond, L"second");
         });
       },
       &UndoRecordsTest::Markers},
      {"one command marker",
       [](UndoRecordsTest* t) {
         t->NewMarker(t->project->commandMarkers, kSecond, L"a");
         t->NewMarker(t->project->commandMarkers, 3 * kSecond, L"b");
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           _qzmarker* marker = *QzList_Item<_qzmarker*>(t->project->commandMarkers, 1);
           // One marker with the singular kind records that marker; the list keeps its length and
           // order, and only the position changes.
           ASSERT_EQ(UndoRecordMarker(t->project, marker, kUndoKindCommandMarker), S_OK);
           marker->position = 5 * kSecond;
         });
       },
       &UndoRecordsTest::Markers},
      {"audio-CD layout list",
       [](UndoRecordsTest* t) { t->NewCdTrack(0, L"01", L"USABC0000001"); },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           ASSERT_EQ(UndoRecordMarker(t->project, nullptr, kUndoKindCdMarkers), S_OK);
           t->NewCdTrack(4 * kSecond, L"02", L"USABC0000002");
         });
       },
       &UndoRecordsTest::Markers},
      {"one audio-CD track",
       [](UndoRecordsTest* t) {
         t->NewCdTrack(0, L"01", L"USABC0000001");
         t->NewCdTrack(4 * kSecond, L"02", nullptr);
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           _qzmarker* track = *QzList_Item<_qzmarker*>(t->project->cdTracks, 1);
           ASSERT_EQ(UndoRecordMarker(t->project, track, kUndoKindCdMarker), S_OK);
           track->position = 6 * kSecond;
           // The data block is changed along with the position, so the record of a single track
           // must carry both.
           static_cast<QZCDTRACKEXTRA*>(track->extra)->flags ^= 1;
         });
       },
       &UndoRecordsTest::Markers},
      {"keyframe markers emptied",
       [](UndoRecordsTest* t) {
         t->NewMarker(t->project->keyframeMarkers, kSecond, L"k1");
         t->NewMarker(t->project->keyframeMarkers, 2 * kSecond, L"k2");
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           ASSERT_EQ(UndoRecordMarker(t->project, nullptr, kUndoKindKeyframeMarkers), S_OK);
           // The whole list goes at once: its count falls from 2 to 0, and undo has to make both
           // markers anew from the record.
           _qzmarker::MarkerListDeleteAll(t->project->keyframeMarkers);
         });
       },
       &UndoRecordsTest::Markers},
      {"events grouped",
       [](UndoRecordsTest* t) {
         t->AddEvent(0);
         t->AddEvent(2 * kSecond);
         // The group list is made outside the step, so the edit adds a group to an existing empty
         // list.
         Project_CreateEventGroupList(t->project);
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           // Two records, because two things take part: the groups, and the track whose events
           // join one. The form covers both as well, with the groups followed by the project's
           // stored form.
           ASSERT_EQ(UndoRecordEventGroups(t->project), S_OK);
           ASSERT_EQ(UndoRecordTrack(t->project, t->TrackAt(0), kUndoKindEventList, 0), S_OK);
           QZEVENTGROUP* group = nullptr;
           int index = -1;
           ASSERT_EQ(Project_CreateEventGroup(t->project, 0, &group, &index), S_OK);
           for (int i = 0; i < 2; ++i)
             ASSERT_EQ(EventGroup_AddEvent(t->project, group, *QzList_Item<QZEVENT*>(t->TrackAt(0)->events, i)), S_OK);
         });
       },
       &UndoRecordsTest::Groups},
      {"event video FX",
       [](UndoRecordsTest* t) {
         QZTRACK* track = nullptr;
         ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, t->project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
         QZEVENT* event = nullptr;
         ASSERT_EQ(Track_AddEvent(&event, t->project, track, 0, kSecond), S_OK);
         event->video.fxChain = new CVideoEffectChain();
         event->video.fxChain->InsertInstance(new FakeInstance(1));
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           QZEVENT* event = *QzList_Item<QZEVENT*>(t->TrackAt(0)->events, 0);
           // The chain has one effect when it is recorded and two after the edit, so undo must
           // bring back the shorter chain and redo the longer one.
           ASSERT_EQ(UndoRecordEvent(t->project, event, kUndoKindEventVideoFx, 0), S_OK);
           event->video.fxChain->InsertInstance(new FakeInstance(2));
         });
       },
       &UndoRecordsTest::Stored},
      {"video output FX",
       [](UndoRecordsTest* t) {
         t->project->videoOutputFx = new CVideoEffectChain();
         t->project->videoOutputFx->InsertInstance(new FakeInstance(7));
         t->project->videoOutputFx->InsertInstance(new FakeInstance(8));
       },
       [](UndoRecordsTest* t) {
         t->Step([t] {
           ASSERT_EQ(UndoRecordProjectPart(t->project, kUndoKindVideoOutputFx, FALSE), S_OK);
           // From two effects, 7 and 8, the first is removed, 9 takes its place at index 0 and 10
           // is added, which makes three. The content, the order and the count of the chain all
           // have to come back.
           t->project->videoOutputFx->RemoveAt(0);
           t->project->videoOutputFx->InsertInstance(new FakeInstance(9), 0);
           t->project->videoOutputFx->InsertInstance(new FakeInstance(10));
         });
       },
       &UndoRecordsTest::OutputFx},
      // The mode and the track's change counter go back together.
      {"video track's compositing mode",
       [](UndoRecordsTest* t) {
         QZTRACK* video = nullptr;
         ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, t->project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
       },
       [](UndoRecordsTest* t) {
         // Not wrapped in Step: this call makes its own undo step, and the test checks that there
         // is exactly one.
         ASSERT_EQ(Track_SetCompositingModeByIndex(t->TrackAt(0), QZCOMPOSITE_OWN, 3, FALSE), S_OK);
       },
       &UndoRecordsTest::Stored},
      {"3-D camera", nullptr,
       [](UndoRecordsTest* t) {
         t->Step([t] {
           ASSERT_EQ(UndoRecordProjectPart(t->project, kUndoKindCamera, FALSE), S_OK);
           t->project->camera.lensSeparation = 0.25;
           t->project->camera.depthAdjust = -0.125;
           t->project->camera.x = 0.5;
           // A second record of the step keeps the camera as it was first.
           ASSERT_EQ(UndoRecordProjectPart(t->project, kUndoKindCamera, FALSE), S_OK);
           // Changed after the second record and the other values before it. If that record
           // replaced the first, undo would return to a lens separation of 0.25 and not to the
           // camera from before the step.
           t->project->camera.z *= 2;
         });
       },
       &UndoRecordsTest::Camera},
  };
  // Declared outside the loop so that it lasts through the undo, redo and clearing of all the
  // cases.
  FakeFormats formats;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setUp) c.setUp(this);
    // Whatever the preparation left in the history is dropped, so that the count of 1 checked
    // below is the edit's alone.
    UndoBuffer_ClearHistory(project);
    const std::string before = (this->*c.form)();
    c.edit(this);
    ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 1);
    const std::string after = (this->*c.form)();
    // Guards the checks that follow: with equal forms they would pass even if undo and redo did
    // nothing.
    ASSERT_NE(before, after) << "the edit changed nothing";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_TRUE((this->*c.form)() == before) << "undo";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_TRUE((this->*c.form)() == after) << "redo";
    // Shows that redo left a record behind from which the edit can be undone a second time.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_TRUE((this->*c.form)() == before) << "undo again";
    // The next case starts from an empty project.
    while (project->audioProps->busCount > 0) Project_RemoveBus(project, 1, kMixerBus, FALSE);
    while (project->audioProps->inputBusCount > 0) Project_RemoveBus(project, 0, kMixerInputBus, FALSE);
    while (project->audioProps->fxSendCount > 0) Project_RemoveBus(project, 0, kMixerFxSend, FALSE);
    for (tQZLIST* list : {project->markers, project->commandMarkers, project->keyframeMarkers})
      _qzmarker::MarkerListDeleteAll(list);
    Project_FreeEventGroups(project);
    // The chain belongs to the project only as long as a case needs it. In the cases without one
    // the pointer is null and the delete does nothing; resetting it keeps the next case from
    // deleting the same chain again.
    delete project->videoOutputFx;
    project->videoOutputFx = nullptr;
    while (project->tracks->count) Project_RemoveTrack(project, TrackAt(0), 0);
    UndoBuffer_ClearHistory(project);
  }
}

}  // namespace

namespace {

// Tracks are keyed by index: a second track added at the top in the same
// step moves the first one down, and both must go with one undo (and come
// back with the redo). Opening several media in one step does this.
TEST_F(UndoTest, TracksAddedAtTheSameIndexInOneStepAllGoWithOneUndo) {
  ASSERT_EQ(UndoBegin(project, kUndoOpAddMediaFile, L"a.wav"), S_OK);
  // Each track is added at index 0 and pushes the earlier ones down: after three rounds the first
  // track is at index 2, although it was recorded at 0. Taken back newest first, the track at
  // index 0 is each time the one the record means.
  for (int type : {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO}) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, 0, nullptr, FALSE)));
    // Recorded straight after its own add, while the track is still at the index it was given.
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindTrackAdded, 0), S_OK);
  }
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  ASSERT_EQ(Project_GetTrackCount(project), 3);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Project_GetTrackCount(project), 0);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_EQ(Project_GetTrackCount(project), 3);
}

}  // namespace

namespace {

// A sub-clip holds one use of its source. Undoing the sub-clip's making gives
// that use back and redoing takes it again, round after round, so that the
// source's count is always what the edits left; an unlisted source made for
// the sub-clip is held the same way.
TEST_F(UndoTest, UndoAndRedoOfASubclipKeepItsHoldOnTheSourceExact) {
  // One situation of the source before the sub-clip is made; the numbers of uses expected later
  // all follow from it.
  struct Case {
    const char* name;
    int sourceUsesBefore;  // -1: the source is not listed before the sub-clip
  };
  const Case cases[] = {{"source used twice", 2}, {"source listed without uses", 0}, {"source not listed", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wchar_t* const sourcePath = L"C:\\held\\interview.wav";
    if (c.sourceUsesBefore >= 0) {
      QZMEDIA* listed = nullptr;
      ASSERT_EQ(project->mediaList.FindOrCreateByPath(sourcePath, &listed), S_OK);
      // With 0 this adds no use, so the second case has a source that is listed with a count of
      // zero.
      ASSERT_EQ(project->mediaList.AddRef(listed, c.sourceUsesBefore), S_OK);
    }
    // An unlisted source counts as having no uses, so after the sub-clip is made it must be listed
    // with exactly one.
    const int before = c.sourceUsesBefore < 0 ? 0 : c.sourceUsesBefore;
    // Looks the source up by its path at each call and keeps no pointer across an undo or redo.
    // The answer is null when the path is not listed.
    auto source = [&]() {
      QZMEDIA* found = nullptr;
      return SUCCEEDED(project->mediaList.FindByPath(sourcePath, &found)) ? found : nullptr;
    };
    ASSERT_EQ(UndoBegin(project, kUndoOpAddMediaFile, L"sub-clip"), S_OK);
    // A start and a length, not a start and an end: the sub-clip begins at 1 s and lasts 2 s, and
    // the checks after the redo read the two values in that sense.
    const int64_t range[2] = {kSecond, 2 * kSecond};
    const int32_t values[3] = {0, 0, 0};
    QZMEDIA* clip = nullptr;
    ASSERT_EQ(Project_AddSubclip(project, sourcePath, range, values, L"answer", &clip, TRUE, nullptr), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    // Copied because the undo takes the clip out of the list; after that the clip is looked up by
    // this path and the old pointer is not used.
    const std::wstring clipPath = clip->path;
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(project->mediaList.GetRefCount(source()), before + 1);

    // The second round would show a count that drifts, for example when a redo takes a use that
    // the next undo does not give back.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
      EXPECT_EQ(Media_FindInList(project, clipPath.c_str()), nullptr);
      // The source has to stay listed after the undo even when it was made for the sub-clip; it is
      // then there with a count of 0.
      ASSERT_NE(source(), nullptr);
      EXPECT_EQ(project->mediaList.GetRefCount(source()), before) << "undo gives the source's use back";

      ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
      QZMEDIA* back = Media_FindInList(project, clipPath.c_str());
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(project->mediaList.GetRefCount(source()), before + 1) << "redo holds the source again";
      QZMEDIA* parent = nullptr;
      int64_t start = 0, length = 0;
      ASSERT_EQ(back->GetSourceMedia(&parent, &start, &length, nullptr), S_OK);
      // A count that is right is not enough: the restored clip must also point at the entry now in
      // the list and have its old range.
      EXPECT_EQ(parent, source());
      EXPECT_EQ(start, range[0]);
      EXPECT_EQ(length, range[1]);
    }
    // The project as each case found it: the next begins without the records.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    // The rounds end with a redo, so one more undo comes first and leaves the source with the uses
    // it began with; then the records are dropped.
    UndoBuffer_ClearHistory(project);
    QZMEDIA* left = source();
    if (left) {
      while (project->mediaList.GetRefCount(left) > 0) project->mediaList.Release(left);
      // The entry is taken out once its uses are down to zero. The source used twice needs two
      // releases before this, the other two cases none. The last case depends on it, as it must
      // find the path unlisted.
      ASSERT_EQ(project->mediaList.ReleaseEntry(left), S_OK);
    }
    ASSERT_EQ(source(), nullptr);
  }
}

}  // namespace
