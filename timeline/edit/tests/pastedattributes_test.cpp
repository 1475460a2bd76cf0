// What pasted events take from the events they were copied from: a video
// event the copied event's whole video record (switches, undersampling,
// colours, pan/crop and copies of its FX and transition chains, attached to
// the pasted event), an audio event a plug-in graph of its own; and a
// track's effect-parameter envelope points, which go back only onto the
// track they came from. Through the program's own list and through the
// Windows clipboard; each paste one undo step that undo takes back exactly.
#include "model/mixer/fxenvelopes.h"
#include "model/core/eventsubrecords.h"
#include "model/core/motiondata.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventsettings.h"
#include "model/services/motiondata.h"
#include "model/tests/recordfakes.h"
#include "model/tests/scopedchangeword.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "timeline/edit/tests/rangeeditfixture.h"
#include "timeline/edit/tests/videochaincopies.h"

namespace strip_test {
namespace {

// Gives the event's pan/crop (initialised from its media, a keyframe at 0)
// a second keyframe at half a second showing a 320 x 240 part of the picture.
void PastedAttributesGivePanCrop(QZEVENT* event) {
  PanCropData* data = &event->video.panCrop;
  ASSERT_EQ(PanCropData_Init(data, event, FALSE), S_OK);
  PanCropPositionKeyframe k;
  PanCropKeyframe_Init(&k, data->sourceWidth, data->sourceHeight, kSecond / 2);
  k.width = 320, k.height = 240, k.centreX = k.pivotX = 160, k.centreY = k.pivotY = 120;
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, k.header.time, &k, nullptr), S_OK);
}

// The width of the event's last pan/crop keyframe, 0 with none.
double PastedAttributesLastPanCropWidth(const QZEVENT* event) {
  const tQZLIST* list = PanCropData_GetRow(&event->video.panCrop, kRowPosition);
  return list && list->count ? QzList_Item<PanCropPositionKeyframe>(list, list->count - 1)->width : 0.0;
}

class PastedAttributesTest : public RangeEditTest {
 protected:
  void SetUp() override {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    RangeEditTest::SetUp();
  }
  void TearDown() override {
    RangeEditTest::TearDown();
    ModelServices_SetMotionData(nullptr);
  }
  void Fresh() {
    EventClipboard_ReleaseAll();
    ASSERT_TRUE(FreshProject());
    ctx->focusTrack = 0;
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
  }
  void ExpectOneStepThatUndoes(int stepsBefore, const std::string& before) {
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), stepsBefore + 1);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Differ(Stored(project), before), "") << "undo did not restore the project";
  }
};

TEST_F(PastedAttributesTest, PastedEventsCarryTheVideoRecordAndAGraphOfTheirOwn) {
  FakeFormats formats;
  const struct {
    const char* name;
    int windowsClipboard;
  } cases[] = {{"from the program's own list", 0}, {"through the Windows clipboard", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QZTRACK* audio = Track();
    QZTRACK* video = Track(QZTRACK_VIDEO);
    QZEVENT* sound = Event(audio, 1, 2, true);
    sound->audio.fxGraph = new FakeGraph(2, 0xABC);
    QZEVENT* picture = Event(video, 1, 2, true);
    QZVIDEOEVENTREC& from = picture->video;
    GiveChainsOneEffectEach(from, 21);
    ASSERT_NO_FATAL_FAILURE(PastedAttributesGivePanCrop(picture));
    from.switches = QZVIDEOSW_REDUCE_FLICKER;
    from.colors[3] = 77;
    from.undersample = 0.5;
    TrackView_SyncSelectedEvents(ctx);
    g_appPrefs.editing.alwaysUseWindowsClipboard = c.windowsClipboard;
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);

    const int graphs = FakeGraph::live;
    const std::string before = Stored(project);
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    Cursor(10);
    ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
    ASSERT_EQ(Events(), (std::vector<Ev>{{0, S(1), S(2), false},
                                         {0, S(10), S(2), true},
                                         {1, S(1), S(2), false},
                                         {1, S(10), S(2), true}}));
    const QZEVENT* pastedSound = EventOf(0, 1);
    const auto* graph = static_cast<const FakeGraph*>(pastedSound->audio.fxGraph);
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(pastedSound->audio.fxGraph, sound->audio.fxGraph) << "the pasted event has a graph of its own";
    EXPECT_EQ(graph->tag, 0xABCu);
    EXPECT_EQ(graph->plugins, 2u);
    EXPECT_EQ(FakeGraph::live, graphs + 1);

    QZEVENT* pastedPicture = EventOf(1, 1);
    const QZVIDEOEVENTREC& to = pastedPicture->video;
    ASSERT_NO_FATAL_FAILURE(ExpectChainCopies(to, from, pastedPicture, 21));
    EXPECT_EQ(PanCropData_GetKeyframeCount(&to.panCrop, kRowPosition), 2) << "the pan/crop came with the event";
    EXPECT_EQ(PastedAttributesLastPanCropWidth(pastedPicture), 320.0);
    EXPECT_EQ(to.panCrop.owner, pastedPicture);
    EXPECT_EQ(to.switches, QZVIDEOSW_REDUCE_FLICKER);
    EXPECT_EQ(to.undersample, 0.5);
    // The stored form of the video settings keeps no colours: only a paste
    // from the program's own list brings them.
    if (!c.windowsClipboard) EXPECT_EQ(to.colors[3], 77);

    ExpectOneStepThatUndoes(steps, before);
    EXPECT_EQ(FakeGraph::live, graphs) << "undo released the pasted event's graph";
    // The graphs go while their operations are installed.
    AudioGraph_Release(sound->audio.fxGraph);
    sound->audio.fxGraph = nullptr;
    EventClipboard_ReleaseAll();
  }
}

// Pasting attributes gives the selected event the copied event's graph (a
// copy) in place of its own, and its FX chain.
TEST_F(PastedAttributesTest, PastedAttributesReplaceTheGraphAndTheChains) {
  FakeFormats formats;
  Fresh();
  QZTRACK* audio = Track();
  QZTRACK* video = Track(QZTRACK_VIDEO);
  QZEVENT* sound = Event(audio, 0, 2, true);
  sound->audio.fxGraph = new FakeGraph(1, 0x11);
  QZEVENT* picture = Event(video, 0, 2, true);
  picture->video.fxChain = new CVideoEffectChain();
  picture->video.fxChain->InsertInstance(new FakeInstance(31));
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  sound->flags &= ~QZEVENT_F_SELECTED;
  picture->flags &= ~QZEVENT_F_SELECTED;
  QZEVENT* soundTarget = Event(audio, 4, 2, true);
  soundTarget->audio.fxGraph = new FakeGraph(3, 0x22);
  QZEVENT* pictureTarget = Event(video, 4, 2, true);
  TrackView_SyncSelectedEvents(ctx);

  const int graphs = FakeGraph::live;
  const std::string before = Stored(project);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  LONG changes = 0;
  {
    ScopedChangeWord word(project);
    ASSERT_EQ(TrackView_PasteEventAttributes(ctx), S_OK);
    changes = word.Seen();
  }
  EXPECT_TRUE(changes & QZCHANGE_EVENT_PLAYBACK) << "the preview shows the pasted picture";
  const auto* graph = static_cast<const FakeGraph*>(soundTarget->audio.fxGraph);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->tag, 0x11u);
  EXPECT_NE(soundTarget->audio.fxGraph, sound->audio.fxGraph);
  EXPECT_EQ(FakeGraph::live, graphs) << "the target's own graph was released for the copy";
  ASSERT_NE(OnlyEffect(pictureTarget->video.fxChain), nullptr);
  EXPECT_EQ(OnlyEffect(pictureTarget->video.fxChain)->id, 31u);
  EXPECT_EQ(OnlyEffect(pictureTarget->video.fxChain)->owner, pictureTarget);
  ExpectOneStepThatUndoes(steps, before);
  for (int i = 0; i < project->tracks->count; ++i)
    for (int k = 0; k < TrackAt(i)->events->count; ++k) {
      QZEVENT* e = EventOf(i, k);
      if (e->type != QZTRACK_AUDIO) continue;
      AudioGraph_Release(e->audio.fxGraph);
      e->audio.fxGraph = nullptr;
    }
  EventClipboard_ReleaseAll();
}

// A track's effect-parameter envelope travels with copied events only back
// onto the track it came from, merging into that track's envelope; a paste
// onto another track carries the volume points alone.
TEST_F(PastedAttributesTest, EffectEnvelopePointsGoBackOnlyToTheirOwnTrack) {
  constexpr int kEffectKey = kEnvFxFirst + 4;
  const struct {
    const char* name;
    int focusTrack;
    int landsOn;
  } cases[] = {{"back onto its own track", 0, 0}, {"onto another track", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QZTRACK* a = Track();
    Track();
    Event(a, 1, 2, true);
    TrackEnvelope(a);
    tQZENVELOPE_PT points[3] = {};
    points[0].value = 0.1f;
    points[1].time = S(2);
    points[1].value = 0.9f;
    points[2].time = S(6);
    points[2].value = 0.3f;
    for (tQZENVELOPE_PT& p : points) p.curve = 1;
    ASSERT_EQ(EnvelopeList_Add(&a->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, kEffectKey, 3, points), S_OK);
    TrackView_SyncSelectedEvents(ctx);
    ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);

    const std::string before = Stored(project);
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    ctx->focusTrack = c.focusTrack;
    Cursor(10);
    ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
    QZTRACK* target = TrackAt(c.landsOn);
    ASSERT_EQ(target->events->count, c.landsOn == 0 ? 2 : 1);
    const Envelope* volume = EnvelopeList_Find(&target->envelopes, kEnvVolume);
    ASSERT_NE(volume, nullptr);
    EXPECT_NEAR(Envelope_ValueAtTime(volume, S(11)), 0.8f, 1e-4);  // the point at 2 s, now at 11 s
    const Envelope* effect = EnvelopeList_Find(&target->envelopes, kEffectKey);
    if (c.landsOn == 0) {
      ASSERT_NE(effect, nullptr);
      EXPECT_NEAR(Envelope_ValueAtTime(effect, S(11)), 0.9f, 1e-4);
      EXPECT_NEAR(Envelope_ValueAtTime(effect, S(2)), 0.9f, 1e-4) << "the points outside the paste stay";
    } else {
      EXPECT_EQ(effect, nullptr) << "another track has no such effect";
    }
    ExpectOneStepThatUndoes(steps, before);
  }
}

}  // namespace
}  // namespace strip_test
