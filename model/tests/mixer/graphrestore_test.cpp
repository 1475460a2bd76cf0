/*
 * Tests how stored plug-in graphs become live effect chains again, after a project is opened and
 * after an undo. Tracks and events carry a graph as a stream with its size; Stored builds such
 * streams from class ids, and the restore functions turn them into graphs and drop the streams
 * they used. The fixture compares the number of plug-in instances at both ends, so each reference
 * taken in a test must be given back by then. The last test leaves streams aside and checks that
 * an option reaches the chain of a bus in the host mixer.
 */
#include "model/storage/graphrestore.h"

#include <gtest/gtest.h>

#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzerrortext.h"
#include "model/mixer/audiographstream.h"
#include "model/core/eventsubrecords.h"
#include "model/mixer/trackfx.h"
#include "model/tests/model_fixture.h"
#include "model/mixer/channeledits.h"

namespace {

const CLSID kGraphRestoreEq = {0x6c000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kGraphRestoreComp = {0x6c000002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class GraphRestoreTest : public ModelTest {
 protected:
  void SetUp() override {
    // Taken before the project exists, so that TearDown can demand the same number once the
    // project is gone.
    instances_ = QzPlugIn_InstanceCount();
    QzPlugIn_RegisterClass(kGraphRestoreEq, L"Equalizer", 4);
    QzPlugIn_RegisterClass(kGraphRestoreComp, L"Compressor", 2);
    ModelTest::SetUp();
    QzErrorHandler_DetailsInit();
  }
  void TearDown() override {
    // The error details are global; emptying them here keeps reports about missing plug-ins out of
    // the next test.
    QzErrorHandler_DetailsInit();
    ModelTest::TearDown();
    QzPlugIn_UnregisterClass(kGraphRestoreEq);
    QzPlugIn_UnregisterClass(kGraphRestoreComp);
    EXPECT_EQ(QzPlugIn_InstanceCount(), instances_);  // every plug-in and stored stream was released
  }

  // A stored graph of the classes, left at its end as a reader leaves it.
  static IStream* Stored(std::initializer_list<CLSID> ids, uint64_t* size) {
    // The graph lives only long enough to be saved. After its release the plug-ins exist as bytes
    // in the stream alone, and the caller gets the stream with its one reference.
    CQzAudioGraph* graph = nullptr;
    EXPECT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    for (const CLSID& id : ids) EXPECT_EQ(graph->AddByClassId(id, nullptr, -1), S_OK);
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(AudioGraphStream_Save(graph, stream), S_OK);
    graph->Release();
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // A move of 0 bytes from the current place reports the position, which right after the save
    // equals the number of bytes written.
    stream->Seek(zero, STREAM_SEEK_CUR, &end);
    *size = end.QuadPart;
    return stream;
  }
  static int EventPlugins(QZEVENT* event) { return AudioGraph_PluginCount(event->audio.fxGraph); }

  LONG instances_ = 0;
};

TEST_F(GraphRestoreTest, AfterOpenBuildsTrackAndEventGraphs) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  QZTRACK* plain = AddTrack(QZTRACK_AUDIO);
  QZEVENT* event = AddEvent(track, 0, kSecond);
  QZEVENT* bare = AddEvent(track, 2 * kSecond, kSecond);
  track->savedGraphStream = Stored({kGraphRestoreEq, kGraphRestoreComp}, &track->savedGraphSize);
  // For a track the chunk kind must match when a project is opened, or its stream is dropped
  // without building anything. The event below is given no kind.
  track->savedGraphChunk = QZCHUNK_PLUGIN_GRAPH;
  event->savedGraphStream = Stored({kGraphRestoreComp}, &event->savedGraphSize);
  // A stored graph of size 0 is no graph.
  bare->savedGraphStream = Stored({kGraphRestoreEq}, &bare->savedGraphSize);
  bare->savedGraphSize = 0;
  // A graph of another chunk kind is not this reader's.
  plain->savedGraphStream = Stored({kGraphRestoreEq}, &plain->savedGraphSize);

  EXPECT_EQ(Project_RestoreGraphsAfterOpen(project), S_OK);
  EXPECT_EQ(Track_GetAudioFxCount(track), 2);
  EXPECT_EQ(EventPlugins(event), 1);
  EXPECT_EQ(EventPlugins(bare), 0);
  EXPECT_FALSE(Track_HasAudioFx(plain));
  // The stored fields are cleared on both tracks, including the one whose chunk kind did not
  // match, so a later restore cannot use the stream again.
  for (QZTRACK* t : {track, plain}) {
    EXPECT_EQ(t->savedGraphStream, nullptr);
    EXPECT_EQ(t->savedGraphSize, 0u);
    EXPECT_TRUE(IsEqualGUID(t->savedGraphChunk, GUID_NULL));
  }
  EXPECT_EQ(event->savedGraphStream, nullptr);
  EXPECT_NE(bare->savedGraphStream, nullptr);  // kept; it goes with the event
}

TEST_F(GraphRestoreTest, AfterOpenReportsMissingPlugInsAndGoesOn) {
  QZTRACK* first = AddTrack(QZTRACK_AUDIO);
  QZTRACK* second = AddTrack(QZTRACK_AUDIO);
  first->savedGraphStream = Stored({kGraphRestoreEq, kGraphRestoreComp}, &first->savedGraphSize);
  first->savedGraphChunk = QZCHUNK_PLUGIN_GRAPH;
  second->savedGraphStream = Stored({kGraphRestoreComp}, &second->savedGraphSize);
  second->savedGraphChunk = QZCHUNK_PLUGIN_GRAPH;
  // A cut graph on the first event: its error comes back, the rest is built.
  QZEVENT* event = AddEvent(first, 0, kSecond);
  event->savedGraphStream = Stored({kGraphRestoreEq}, &event->savedGraphSize);
  ULARGE_INTEGER cut{};
  // Cuts the stream to 20 bytes while the event still states the full size, so the reader runs out
  // of data in the middle of the graph.
  cut.QuadPart = 20;
  event->savedGraphStream->SetSize(cut);
  // Has to come after the Stored calls, which create real plug-ins and need the class. From here
  // on the equalizer counts as missing.
  QzPlugIn_UnregisterClass(kGraphRestoreEq);

  EXPECT_EQ(Project_RestoreGraphsAfterOpen(project), S_OK);  // the last track's result
  // Of the two stored plug-ins only the compressor can be made. The missing one is left out and
  // does not spoil the rest of the chain.
  EXPECT_EQ(Track_GetAudioFxCount(first), 1);
  EXPECT_EQ(Track_GetAudioFxCount(second), 1);
  EXPECT_EQ(EventPlugins(event), 0);
  EXPECT_EQ(event->savedGraphStream, nullptr);
  // The cut event graph adds no entry, so the count covers the missing plug-in only.
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);  // the equalizer of the first track
}

TEST_F(GraphRestoreTest, AfterUndoReplacesCurrentGraphs) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  // The track starts with one equalizer and the event with three, so the counts afterwards can
  // tell replacing from appending.
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kGraphRestoreEq, FALSE, FALSE), S_OK);
  QZEVENT* event = AddEvent(track, 0, kSecond);
  uint64_t ignored = 0;
  event->audio.fxGraph = nullptr;
  {
    IStream* stream = Stored({kGraphRestoreEq, kGraphRestoreEq, kGraphRestoreEq}, &ignored);
    CQzAudioGraph* graph = nullptr;
    LARGE_INTEGER zero{};
    // Stored leaves the stream at its end, and this loader reads from the current position. The
    // restore functions get their streams without such a rewind.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(AudioGraphStream_Load(stream, &graph), S_OK);
    stream->Release();
    // The reference from the load passes to the event, so it is not released here.
    event->audio.fxGraph = graph;
  }
  track->savedGraphStream = Stored({kGraphRestoreComp, kGraphRestoreEq}, &track->savedGraphSize);
  event->savedGraphStream = Stored({kGraphRestoreComp}, &event->savedGraphSize);
  // No chunk kind was set on the track this time, and its graph is restored all the same: undo
  // does not ask for one, unlike opening.
  EXPECT_EQ(Project_RestoreGraphsAfterUndo(project), S_OK);
  EXPECT_EQ(Track_GetAudioFxCount(track), 2);
  CLSID id{};
  EXPECT_EQ(Track_GetAudioFxClassId(track, 0, &id), S_OK);
  // The compressor in the first slot shows that the old equalizer is gone. Appending would have
  // given three plug-ins with the equalizer in front.
  EXPECT_TRUE(IsEqualGUID(id, kGraphRestoreComp));
  EXPECT_EQ(EventPlugins(event), 1);
  EXPECT_EQ(track->savedGraphStream, nullptr);
  // Nothing stored: nothing changes.
  EXPECT_EQ(Project_RestoreGraphsAfterUndo(project), S_OK);
  EXPECT_EQ(Track_GetAudioFxCount(track), 2);
  EXPECT_EQ(Project_RestoreGraphsAfterUndo(nullptr), E_POINTER);
}

TEST_F(GraphRestoreTest, BusEffectsOptionReachesEveryBusChain) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
  // The option is set through the project, which is given no mixer here; the buses are reached
  // through the host mixer, so that has to exist first.
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  QzMixer* mixer = engine->GetChannelSet();
  MixerChannel* bus = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 0, &bus), S_OK);
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS, 0x10);
  bus->SetFxChain(graph);
  EXPECT_EQ(Project_SetBusEffectsOption(project, FALSE), S_OK);
  // Switching the effects off sets the lowest bit, 0x10 to 0x11, and switching them on clears it
  // again. The other bits must survive both.
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS), 0x11u);
  EXPECT_EQ(Project_SetBusEffectsOption(project, TRUE), S_OK);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS), 0x10u);
  // The chain is detached and both references are given back while the mixer still stands; the
  // host mixer is then shut down before the engine is released.
  bus->SetFxChain(nullptr);
  bus->Release();
  graph->Release();
  HostMixer_Shutdown();
  engine->Release();
}

}  // namespace
