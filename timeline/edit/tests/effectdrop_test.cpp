// Effect plug-ins dragged over and dropped on events and tracks of a real
// strip: the cursor codes, the chain each drop fills, one undo step each.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/eventfree.h"
#include "model/mixer/trackfx.h"
#include "model/services/fxwindows.h"
#include "model/tests/recordfakes.h"
#include "timeline/edit/effectdrop.h"
#include "timeline/edit/nonrealtimefxdrop.h"

#include "framework/appprefs.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"
#include "kernel/vocabulary/commandids.h"
#include "ui/plugindragformat.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/transitionlane.h"
#include "model/core/envelope.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/paint/eventbuttonpaint.h"
#include "video/edits/transitionsmodelservice.h"
#include "model/edit/takeedit.h"

namespace edit_test {
namespace {

const CLSID kEq = {0x5a0000e1, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kDelay = {0x5a0000e2, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

CVideoPluginInstance* MakeInstance(const FxDropPlugIn*) { return new FakeInstance(7); }

// A transition plug-in the host has installed: the transition module finds it
// by its id and makes its instances; instance records read back as the fake's.
const wchar_t kDissolveId[] = L"{5a0000e3-0003-0003-0102-030405060708}";
struct DissolveDescriptor {
  int unused;
} g_dissolve;
struct TransitionHost final : IModelVideoEffects {
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) override {
    return kind == kVideoPlugInKindTransition && !lstrcmpiW(id, kDissolveId)
               ? reinterpret_cast<const VideoPlugInDescriptor*>(&g_dissolve)
               : nullptr;
  }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor*, HRESULT* result) override {
    if (result) *result = S_OK;
    return new FakeInstance(9);
  }
  CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD flags, HRESULT* result,
                                     wchar_t* name, int nameSize, BOOL allowUplift) override {
    return g_fakePluginStream.LoadInstance(chain, stream, flags, result, name, nameSize, allowUplift);
  }
} g_transitionHost;

std::wstring g_boxText;
struct EffectDropErrorBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    g_boxText = text ? text : L"";
    return IDOK;
  }
} g_effectDropErrorBox;

FxDropPlugIn Video(int kind = 1) { return {kFxPlugInVideo, kind, MakeInstance, {}, L"Blur", 0}; }
FxDropPlugIn Dissolve() {
  FxDropPlugIn p = Video(kVideoPlugInKindTransition);
  p.name = L"Dissolve";
  p.idString = kDissolveId;
  return p;
}
FxDropPlugIn Audio(const CLSID& id, const wchar_t* name, bool trackInsert) {
  return {0, 0, nullptr, id, name, trackInsert ? kFxAudioTrackInsert : 0u};
}

class EffectDropTest : public MainTimelineTest {
 protected:
  // Row 0: audio event a [1 s, 3 s) with a take; row 1: video events v1 [1 s, 3 s)
  // and v2 [5 s, 7 s), both selected; row 2: an empty audio track.
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO});
    QzPlugIn_RegisterClass(kEq, L"Equalizer", 4);
    QzPlugIn_RegisterClass(kDelay, L"Delay", 2);
    savedOps_ = ModelServices_SetVideoEffects(&g_transitionHost);
    ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
    QzErrorHandler_InstallBox(&g_effectDropErrorBox);
    g_boxText.clear();
    g_appPrefs.editing.allowAnyFxAsTrackInsert = 0;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\fx\\take.avi", &media), S_OK);
    media->AddStream(kMediaStreamAudio, 20 * kSecond);
    media->AddStream(kMediaStreamVideo, 20 * kSecond)->SetFrameRate(25.0);
    a = AddEvent(0, 1 * kSecond, 2 * kSecond);
    v1 = AddEvent(1, 1 * kSecond, 2 * kSecond);
    v2 = AddEvent(1, 5 * kSecond, 2 * kSecond);
    for (QZEVENT* e : {a, v1, v2}) {
      QZTAKE pattern{};
      pattern.length = e->length;
      ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    }
    Project_UpdateLength(project, TRUE, FALSE);
    TrackView_AddToSelection(ctx, v1);
    TrackView_AddToSelection(ctx, v2);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    MainTimelineTest::TearDown();
    ModelServices_SetVideoEffects(savedOps_);
    ModelServices_SetVideoTransitions(nullptr);
    QzPlugIn_UnregisterClass(kEq);
    QzPlugIn_UnregisterClass(kDelay);
    g_appPrefs.editing.allowAnyFxAsTrackInsert = 0;
  }
  LRESULT Drop(const std::vector<FxDropPlugIn>& plugIns, int64_t at, int row, int mode) {
    return DropAt(plugIns, X(at), RowY(row), mode);
  }
  LRESULT DropAt(const std::vector<FxDropPlugIn>& plugIns, int x, int y, int mode) {
    std::vector<FxDropEntry> entries;
    for (const FxDropPlugIn& p : plugIns) entries.push_back({kFxEntryPlugIn, &p});
    return TrackView_DropTrackFx(ctx, entries.data(), static_cast<int>(entries.size()), x, y, mode);
  }
  static int ChainCount(const CVideoEffectChain* chain) { return chain ? chain->Count() : 0; }

  QZEVENT* a = nullptr;
  QZEVENT* v1 = nullptr;
  QZEVENT* v2 = nullptr;
  IModelVideoEffects* savedOps_ = nullptr;
};

TEST_F(EffectDropTest, CursorCodesWhileDragging) {
  FxDropPlugIn unusable = Video();
  unusable.flags |= kFxPlugInUnusable;
  const FxDropPlugIn generator = Video(kVideoPlugInKindGenerator);
  FxDropPlugIn unusableGenerator = generator;
  unusableGenerator.flags |= kFxPlugInUnusable;
  struct Case {
    const char* name;
    std::vector<FxDropPlugIn> plugIns;
    int64_t at;
    int row;
    bool allowAny;
    LRESULT code;
  };
  const Case cases[] = {
      {"video FX on a selected video event: to the selection", {Video()}, 2 * kSecond, 1, false, kFxDropAcceptSelected},
      {"video FX on the video track's empty area", {Video()}, 4 * kSecond, 1, false, kFxDropAccept},
      {"video FX on an audio event", {Video()}, 2 * kSecond, 0, false, kFxDropRefuse},
      {"a generator is no effect", {generator}, 2 * kSecond, 1, false, kFxDropRefuse},
      {"generators only, on the track", {generator, generator}, 4 * kSecond, 1, false, kFxDropRefuse},
      {"a generator before an effect: the effect decides", {generator, Video()}, 2 * kSecond, 1, false,
       kFxDropAcceptSelected},
      {"a generator before a compositor", {generator, Video(kVideoPlugInKindCompositor)}, 2 * kSecond, 1, false,
       kFxDropRefuse},
      {"a generator before a transition, on the track", {generator, Dissolve()}, 4 * kSecond, 1, false, kFxDropRefuse},
      {"an unusable plug-in", {unusable}, 2 * kSecond, 1, false, kFxDropRefuse},
      {"an unusable generator before an effect", {unusableGenerator, Video()}, 2 * kSecond, 1, false, kFxDropRefuse},
      {"audio FX on an audio event with a take", {Audio(kEq, L"Equalizer", false)}, 2 * kSecond, 0, false, kFxDropAccept},
      {"audio FX on a video event", {Audio(kEq, L"Equalizer", true)}, 2 * kSecond, 1, false, kFxDropRefuse},
      {"track-fit audio FX on an audio track", {Audio(kEq, L"Equalizer", true)}, 2 * kSecond, 2, false, kFxDropAccept},
      {"unfit audio FX on an audio track", {Audio(kEq, L"Equalizer", false)}, 2 * kSecond, 2, false, kFxDropRefuse},
      {"unfit audio FX with any FX allowed", {Audio(kEq, L"Equalizer", false)}, 2 * kSecond, 2, true, kFxDropAccept},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.allowAnyFxAsTrackInsert = k.allowAny ? 1 : 0;
    const std::string before = Stored();
    EXPECT_EQ(Drop(k.plugIns, k.at, k.row, kFxDropOver), k.code);
    EXPECT_TRUE(Stored() == before);
  }
}

TEST_F(EffectDropTest, AVideoEffectOnASelectedEventGoesToEverySelectedEvent) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  EXPECT_EQ(Drop({Video()}, 2 * kSecond, 1, kFxDropDrop), 1);
  EXPECT_EQ(ChainCount(v1->video.fxChain), 1);
  EXPECT_EQ(ChainCount(v2->video.fxChain), 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
  // On the track's empty area it goes to the track's chain.
  EXPECT_EQ(Drop({Video()}, 4 * kSecond, 1, kFxDropDrop), 1);
  EXPECT_EQ(ChainCount(Track(1)->video.fxChain), 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// Several video plug-ins dropped at once: the chain takes the effects, in
// order and as many as it has room for (32 at most, the rest left out
// without a box); a transition among them never goes into a chain (the
// first goes to the edge at the drop time when there is one, a later one is
// left out; on a track it ends the list), nor do a generator or a
// compositor. One undo step, or none when nothing went in.
TEST_F(EffectDropTest, AMixedDropFillsTheChainWithItsEffectsOnlyAndOnlyAsFarAsItHoldsThem) {
  QZEVENT* v3 = AddEvent(1, 6 * kSecond, 3 * kSecond);  // overlaps v2 in [6 s, 7 s)
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  const FxDropPlugIn effect = Video(), transition = Dissolve(), generator = Video(kVideoPlugInKindGenerator),
                     compositor = Video(kVideoPlugInKindCompositor);
  auto fill = [](CVideoEffectChain** chain, int count) {
    if (!*chain) *chain = new CVideoEffectChain();
    while ((*chain)->Count() < count) ASSERT_EQ((*chain)->InsertInstance(new FakeInstance(7)), S_OK);
  };
  struct Case {
    const char* name;
    std::vector<FxDropPlugIn> plugIns;
    int64_t at;
    int v1Before, v2Before, trackBefore;  // effects in the chains before the drop
    int v1After, v2After, trackAfter;
    int edges;  // transitions put on v2's end or v3's start
  };
  const Case cases[] = {
      {"inside v1: the two effects on both selected events, the rest nowhere",
       {effect, transition, effect, generator, compositor}, 18 * kSecond / 10, 0, 0, 0, 2, 2, 0, 0},
      {"five effects on chains of 30 and 32: two and none", {effect, effect, effect, effect, effect},
       18 * kSecond / 10, 30, 32, 0, 32, 32, 0, 0},
      {"only a generator and a compositor: nothing", {generator, compositor}, 18 * kSecond / 10, 0, 0, 0, 0, 0, 0, 0},
      {"generators first: the effects after them on both selected events", {generator, generator, effect, effect},
       18 * kSecond / 10, 0, 0, 0, 2, 2, 0, 0},
      {"a generator before a transition over the overlap: the transition on the edge", {generator, transition},
       6 * kSecond + kSecond / 2, 0, 0, 0, 0, 0, 0, 1},
      {"a generator before an effect on the track's empty area", {generator, effect}, 43 * kSecond / 10, 0, 0, 0, 0,
       0, 1, 0},
      {"over the overlap of v2 and v3: the effect on v2, the first transition on the edge",
       {effect, transition, transition}, 6 * kSecond + kSecond / 2, 0, 0, 0, 0, 1, 0, 1},
      {"the track's empty area: the effect before the transition", {effect, transition, effect}, 43 * kSecond / 10,
       0, 0, 0, 0, 0, 1, 0},
      {"a full track's chain", {effect}, 43 * kSecond / 10, 0, 0, 32, 0, 0, 32, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (CVideoEffectChain** chain : {&v1->video.fxChain, &v2->video.fxChain, &Track(1)->video.fxChain}) {
      delete *chain;
      *chain = nullptr;
    }
    if (k.v1Before) fill(&v1->video.fxChain, k.v1Before);
    if (k.v2Before) fill(&v2->video.fxChain, k.v2Before);
    if (k.trackBefore) fill(&Track(1)->video.fxChain, k.trackBefore);
    // Over the overlap the hit event is the one drawn on top; only it takes the effect.
    TrackView_DeselectEvent(ctx, v1);
    if (k.at < 5 * kSecond) TrackView_AddToSelection(ctx, v1);
    const std::string before = Stored();
    const int steps = UndoSteps();
    g_boxText.clear();
    EXPECT_EQ(Drop(k.plugIns, k.at, 1, kFxDropDrop), 1);
    EXPECT_EQ(ChainCount(v1->video.fxChain), k.v1After);
    EXPECT_EQ(ChainCount(v2->video.fxChain) + ChainCount(v3->video.fxChain), k.v2After);
    EXPECT_EQ(ChainCount(Track(1)->video.fxChain), k.trackAfter);
    EXPECT_EQ(ChainCount(v2->video.fadeOutChain) + ChainCount(v3->video.fadeInChain), k.edges);
    EXPECT_EQ(g_boxText, L"") << "the plug-ins left out are left out without a box";
    const bool changed = k.v1After != k.v1Before || k.v2After != k.v2Before || k.trackAfter != k.trackBefore;
    EXPECT_EQ(UndoSteps(), steps + (changed ? 1 : 0) + k.edges);
    for (int i = 0; i < (changed ? 1 : 0) + k.edges; ++i) Undo();
    EXPECT_TRUE(Stored() == before);
  }
}

// A transition plug-in goes where two video events overlap or touch: over
// the overlap it becomes the transition at the overlap's edge (v3's start or
// v2's end) and, that event being selected, at the same edge of every
// selected event with an overlap there, in one undo step; in the middle of
// an event, on the track's empty area or on an audio event it is refused and
// changes nothing.
TEST_F(EffectDropTest, ATransitionGoesOnAnOverlapAndOnlyThere) {
  QZEVENT* v3 = AddEvent(1, 6 * kSecond, 3 * kSecond);  // overlaps v2 in [6 s, 7 s)
  QZEVENT* v4 = AddEvent(1, 24 * kSecond / 10, 12 * kSecond / 10);  // overlaps v1 in [2.4 s, 3 s)
  TrackView_AddToSelection(ctx, v3);
  TrackView_AddToSelection(ctx, v4);
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  const FxDropPlugIn transition = Dissolve();
  struct Case {
    const char* name;
    int64_t at;
    int row;
    bool overlap;
  };
  const Case cases[] = {
      {"the overlap of v2 and v3", 6 * kSecond + kSecond / 2, 1, true},
      {"inside v1, no overlap", 18 * kSecond / 10, 1, false},
      {"the track's empty area", 43 * kSecond / 10, 1, false},
      {"an audio event", 2 * kSecond, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const LRESULT code = Drop({transition}, k.at, k.row, kFxDropOver);
    EXPECT_EQ(code != kFxDropRefuse, k.overlap);
    EXPECT_EQ(Drop({transition}, k.at, k.row, kFxDropDrop), 1);
    const int atV3 = ChainCount(v3->video.fadeInChain), atV2 = ChainCount(v2->video.fadeOutChain);
    EXPECT_EQ(atV3 + atV2, k.overlap ? 1 : 0) << "one edge of the overlap takes it";
    EXPECT_EQ(ChainCount(v4->video.fadeInChain), atV3) << "the selected v4 has an overlap at its start too";
    EXPECT_EQ(ChainCount(v1->video.fadeOutChain), atV2) << "the selected v1 has an overlap at its end too";
    EXPECT_EQ(ChainCount(v3->video.fxChain) + ChainCount(v2->video.fxChain), 0) << "a transition is no event effect";
    EXPECT_EQ(UndoSteps(), steps + (k.overlap ? 1 : 0));
    if (k.overlap) Undo();
    EXPECT_TRUE(Stored() == before);
  }
  TransitionHit hit{};
  EXPECT_NE(TrackView_FindTransitionAt(ctx, Track(1), 6 * kSecond + kSecond / 2, &hit), 0);
  EXPECT_TRUE(hit.event == v2 || hit.event == v3);
  EXPECT_EQ(TrackView_FindTransitionAt(ctx, Track(1), 8 * kSecond, &hit), 0);
  EXPECT_EQ(TrackView_FindTransitionAt(ctx, Track(1), 18 * kSecond / 10, &hit), 0);
}

// The inside of an overlap whose transition shows: in a row not expanded
// the band across the middle of the events (where the later event's fade-in
// has progress points), in an expanded row the transition lane's piece. A
// transition dragged there is taken and, let go there, replaces the
// overlap's transition in one undo step, as on the overlap's edges.
TEST_F(EffectDropTest, ATransitionDroppedInsideAnOverlapsTransitionReplacesIt) {
  QZEVENT* v3 = AddEvent(1, 6 * kSecond, 3 * kSecond);  // overlaps v2 in [6 s, 7 s)
  const tQZENVELOPE_PT progress[] = {{0, 0.0f, 1, {}, 0}, {1000000, 1.0f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&v3->video.transitionEnvelopes[0], 0, 1000000, 0.0f, 1.0f, 0.0f, kEnvTransition, 2,
                             progress),
            S_OK);
  v3->fade.fadeIn = kSecond;
  const FxDropPlugIn transition = Dissolve();
  struct Case {
    const char* name;
    bool expanded;
    uint32_t part;  // what lies under the pointer there
  };
  const Case cases[] = {
      {"the band of a row not expanded", false, kPartTransition},
      {"the transition lane of an expanded row", true, kPartTransition},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.expanded) Track(1)->flags |= kTrackFlagLayersExpanded;
    else Track(1)->flags &= ~kTrackFlagLayersExpanded;
    Track(1)->flags |= QZTRACK_F_DIRTY;
    Project_UpdateLength(project, TRUE, FALSE);
    ctx->interaction |= kInteractHitStale;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    TrackRowLayout row{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &row));
    RECT lane = row.eventArea;
    if (k.expanded) {
      ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 1, kLaneTransition, &lane));
    }
    const int x = X(6 * kSecond + kSecond / 2), y = (lane.top + lane.bottom) / 2;
    ASSERT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x, y), k.part);
    const std::string before = Stored();
    const int steps = UndoSteps();
    EXPECT_NE(DropAt({transition}, x, y, kFxDropOver), kFxDropRefuse);
    EXPECT_EQ(DropAt({transition}, x, y, kFxDropDrop), 1);
    EXPECT_EQ(ChainCount(v3->video.fadeInChain) + ChainCount(v2->video.fadeOutChain), 1)
        << "one edge of the overlap takes it";
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
  Track(1)->flags &= ~kTrackFlagLayersExpanded;
}

// Dropped within 4 pixels of the cut between two touching video events, a
// transition makes them overlap by the default transition size (centred on
// the cut, on frames of the strip's rate) and becomes the later event's
// fade-in transition; one undo step that restores the cut.
TEST_F(EffectDropTest, ATransitionDroppedOnACutMakesTheOverlapInOneStep) {
  QZEVENT* v3 = AddEvent(1, 3 * kSecond, 2 * kSecond);  // touches v1's end at 3 s
  QZTAKE pattern{};
  pattern.length = v3->length;
  pattern.offset = 2 * kSecond;  // starts two seconds into its media: it may move earlier
  ASSERT_EQ(Event_AddTake(project, v3, v1->activeTake->media, &pattern, TRUE, TRUE), S_OK);
  g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;  // 20 frames at 25 fps
  g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
  Project_UpdateLength(project, TRUE, FALSE);
  Pump();
  ctx->frameQuantum = 25.0;
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int64_t cut = 3 * kSecond;
  const FxDropPlugIn transition = Dissolve();
  EXPECT_NE(Drop({transition}, cut, 1, kFxDropOver), kFxDropRefuse);
  EXPECT_TRUE(Stored() == before) << "dragging over changes nothing";
  const int64_t nearCut = TrackView_XToTime(ctx, X(cut) + 3);
  EXPECT_EQ(Drop({transition}, nearCut, 1, kFxDropDrop), 1);
  EXPECT_EQ(v1->start + v1->length, cut + 4 * kSecond / 10) << "the earlier event runs on half the length";
  EXPECT_EQ(v3->start, cut - 4 * kSecond / 10) << "the later event starts half the length before the cut";
  EXPECT_EQ(v3->start + v3->length, 5 * kSecond) << "its end stays";
  EXPECT_EQ(v3->fade.fadeIn, 8 * kSecond / 10);
  EXPECT_EQ(v1->fade.fadeOut, 8 * kSecond / 10);
  EXPECT_EQ(ChainCount(v3->video.fadeInChain), 1);
  EXPECT_EQ(ChainCount(v1->video.fadeOutChain), 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_STREQ(g_appPrefs.transitions.recent[0], kDissolveId) << "the transition is the most recent one";
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo brings the cut back";
}

// A transition whose plug-in is not installed changes nothing and says why.
TEST_F(EffectDropTest, ATransitionThatIsNotInstalledChangesNothing) {
  AddEvent(1, 3 * kSecond, 2 * kSecond);
  Project_UpdateLength(project, TRUE, FALSE);
  Pump();
  FxDropPlugIn missing = Dissolve();
  missing.idString = L"{5a0000e4-0004-0004-0102-030405060708}";
  const std::string before = Stored();
  const int steps = UndoSteps();
  g_boxText.clear();
  EXPECT_EQ(Drop({missing}, 3 * kSecond, 1, kFxDropDrop), 1);
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_FALSE(g_boxText.empty()) << "the error box tells the user";
}

TEST_F(EffectDropTest, AudioEffectsOnATrackAddTheFitOnesAndListTheRest) {
  const int none = Track_GetAudioFxCount(Track(2));  // no chain yet
  const std::string before = Stored();
  const int steps = UndoSteps();
  const std::vector<FxDropPlugIn> five = {Audio(kEq, L"Equalizer", true), Audio(kDelay, L"Delay", true),
                                          Audio(kEq, L"Wide Equalizer", false), Audio(kDelay, L"Echo", true),
                                          Audio(kEq, L"Equalizer 2", true)};
  EXPECT_EQ(Drop(five, 2 * kSecond, 2, kFxDropDrop), 1);
  EXPECT_EQ(Track_GetAudioFxCount(Track(2)), 4);
  EXPECT_NE(g_boxText.find(L"Wide Equalizer"), std::wstring::npos);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Track_GetAudioFxCount(Track(2)), none);
  // Nothing fit: the step is rolled back and the box says why.
  g_boxText.clear();
  EXPECT_EQ(Drop({Audio(kEq, L"Wide Equalizer", false)}, 2 * kSecond, 2, kFxDropDrop), 1);
  EXPECT_EQ(Track_GetAudioFxCount(Track(2)), none);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_NE(g_boxText.find(L"Wide Equalizer"), std::wstring::npos);
  EXPECT_TRUE(Stored() == before);
}

// Records the FX window a drop opens.
struct TrackFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK* track, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    shown.push_back(track);
    return S_OK;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_FALSE; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  HRESULT ShowEventFx(void*, QZEVENT* event, const RECT* screen, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    shownEvents.push_back(event);
    anchored = screen != nullptr;
    return S_OK;
  }
  std::vector<QZTRACK*> shown;
  std::vector<QZEVENT*> shownEvents;
  bool anchored = false;  // the last event window's, at a rectangle of the screen
};

// When every dropped plug-in went on the track, the track's FX window opens
// on it; when one could not go there, the box says why and no window opens.
TEST_F(EffectDropTest, ATrackDropOfFitEffectsOpensTheTracksFxWindow) {
  TrackFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  EXPECT_EQ(Drop({Audio(kEq, L"Equalizer", true), Audio(kDelay, L"Delay", true)}, 2 * kSecond, 2, kFxDropDrop), 1);
  ASSERT_EQ(windows.shown.size(), 1u);
  EXPECT_EQ(windows.shown[0], Track(2));
  EXPECT_TRUE(g_boxText.empty());
  windows.shown.clear();
  EXPECT_EQ(Drop({Audio(kEq, L"Equalizer", true), Audio(kEq, L"Wide Equalizer", false)}, 2 * kSecond, 2, kFxDropDrop),
            1);
  ModelServices_SetFxWindows(nullptr);
  EXPECT_TRUE(windows.shown.empty());
  EXPECT_NE(g_boxText.find(L"Wide Equalizer"), std::wstring::npos);
}

TEST_F(EffectDropTest, AudioEffectsOnAnAudioEventBecomeItsFxGraph) {
  TrackFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  const int steps = UndoSteps();
  EXPECT_EQ(Drop({Audio(kEq, L"Equalizer", false), Audio(kDelay, L"Delay", false)}, 2 * kSecond, 0, kFxDropDrop), 1);
  ModelServices_SetFxWindows(nullptr);
  ASSERT_NE(a->audio.fxGraph, nullptr);
  EXPECT_EQ(static_cast<CQzAudioGraph*>(a->audio.fxGraph)->Count(), 2);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The event's FX window opens on the effects, at the event's FX button.
  ASSERT_EQ(windows.shownEvents.size(), 1u);
  EXPECT_EQ(windows.shownEvents[0], a);
  EXPECT_TRUE(windows.anchored);
}

// A drag of the plug-in explorer's format taken by the strip's OLE drop
// target: a track-fit plug-in over the empty audio track goes to its chain,
// and an FX package's plug-ins over the audio event go to its graph with
// their saved states; each drop one undo step.
TEST_F(EffectDropTest, ThePlugInExplorersDragIsTakenByTheStripsDropTarget) {
  // The package's plug-in carries a state of its own.
  IQzAudioFilter* configured = nullptr;
  ASSERT_EQ(QzPlugIn_CoCreateInstance(kDelay, nullptr, CLSCTX_INPROC_SERVER, IID_IQzAudioFilter,
                                      reinterpret_cast<void**>(&configured)),
            S_OK);
  configured->SetUserData("xyz", 3);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(AudioFx_SaveState(configured, stream), S_OK);
  configured->Release();
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> state(static_cast<size_t>(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(state.data(), static_cast<ULONG>(state.size()), &read);
  stream->Release();

  auto record = [](uint32_t kind, const CLSID& id, const wchar_t* name, int32_t memberOf, uint32_t flags) {
    PlugInDragItem item{};
    item.record.kind = kind;
    item.record.classId = id;
    item.record.memberOf = memberOf;
    item.record.flags = flags;
    lstrcpynW(item.record.name, name, kPlugInDragTextChars);
    return item;
  };
  PlugInDrag single;
  single.items.push_back(record(kPlugInDragPlugIn, kEq, L"Equalizer", -1, kPlugInDragTrackOptimized));
  PlugInDrag package;
  package.items.push_back(record(kPlugInDragPackage, CLSID{}, L"Pack", -1, 0));
  package.items.push_back(record(kPlugInDragPlugIn, kDelay, L"Delay", 0, 0));
  package.items.back().state = state;

  IDropTarget* target = TimelineDrop_GetTarget(timeline);
  ASSERT_NE(target, nullptr);
  auto drop = [&](const PlugInDrag& drag, int64_t at, int row) {
    IDataObject* data = PlugInDrag_CreateDataObject(drag);
    POINT p{X(at), RowY(row)};
    ClientToScreen(ctx->window, &p);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{p.x, p.y}, &effect);
    const DWORD over = effect;
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, POINTL{p.x, p.y}, &effect);
    data->Release();
    return over;
  };
  const int steps = UndoSteps();
  EXPECT_EQ(drop(single, 2 * kSecond, 2), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(Track_GetAudioFxCount(Track(2)), 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(drop(package, 2 * kSecond, 0), static_cast<DWORD>(DROPEFFECT_COPY));
  auto* graph = static_cast<CQzAudioGraph*>(a->audio.fxGraph);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->Count(), 1);
  IQzAudioFilter* dropped = nullptr;
  ASSERT_EQ(Graph_GetPlugIn(graph, &dropped, 0), S_OK);
  char bytes[3] = {};
  EXPECT_EQ(dropped->GetUserData(bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "xyz");
  dropped->Release();
  EXPECT_EQ(UndoSteps(), steps + 2);
  // A package record alone (no plug-ins) is refused.
  PlugInDrag empty;
  empty.items.push_back(record(kPlugInDragPackage, CLSID{}, L"Empty", -1, 0));
  EXPECT_EQ(drop(empty, 2 * kSecond, 2), static_cast<DWORD>(DROPEFFECT_NONE));
  target->Release();
}

// A right-button drag of an audio plug-in onto the audio event: the looks
// hold the right button, the drop comes as it goes up (no button in the
// drop's key state), and the drop asks through its menu. Add as Event FX
// makes the event's graph in one undo step; the menu closed unanswered
// leaves the event and the history as they were.
TEST_F(EffectDropTest, ARightButtonDropAsksThroughItsMenuThoughTheButtonIsUpAtTheDrop) {
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPlugIn;
  item.record.classId = kEq;
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, L"Equalizer", kPlugInDragTextChars);
  drag.items.push_back(item);
  IDropTarget* target = TimelineDrop_GetTarget(timeline);
  ASSERT_NE(target, nullptr);
  const struct {
    const char* name;
    UINT command;  // 0: the menu closed unanswered
    int plugIns;
    int steps;
  } cases[] = {
      {"menu closed", 0, 0, 0},
      {"Add as Event FX", CMD_EVENT_DROP_AS_EVENT_FX, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int steps = UndoSteps();
    IDataObject* data = PlugInDrag_CreateDataObject(drag);
    POINT p{X(2 * kSecond), RowY(0)};
    ClientToScreen(ctx->window, &p);
    bool shown = false;
    {
      busrows_test::MenuPicker picker(c.command);
      DWORD effect = DROPEFFECT_COPY;
      target->DragEnter(data, MK_RBUTTON, POINTL{p.x - 10, p.y}, &effect);
      effect = DROPEFFECT_COPY;
      target->DragOver(MK_RBUTTON, POINTL{p.x, p.y}, &effect);
      EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
      effect = DROPEFFECT_COPY;
      target->Drop(data, 0, POINTL{p.x, p.y}, &effect);
      shown = picker.Shown();
      for (const std::string& clash : picker.Clashes()) ADD_FAILURE() << "effect drop " << clash;
    }
    data->Release();
    EXPECT_TRUE(shown) << "the drop showed no menu";
    auto* graph = static_cast<CQzAudioGraph*>(a->audio.fxGraph);
    EXPECT_EQ(graph ? graph->Count() : 0, c.plugIns);
    EXPECT_EQ(UndoSteps(), steps + c.steps);
  }
  target->Release();
}

constexpr DWORD kQueuedRequestMs = 200, kQueuedRequestLookMs = 10;

// Take render as the drop's non-real-time item meets it: what it was asked for.
struct TakeRendererSpy final : ITrackViewTakeRenderer {
  HRESULT Run(TrackViewContext*, UINT, QZEVENT*) override { return S_FALSE; }
  HRESULT RunThrough(TrackViewContext*, QZEVENT* event, CQzAudioGraph* graph) override {
    ++calls;
    asked = event;
    plugIns = graph ? graph->Count() : -1;
    return S_OK;
  }
  int calls = 0;
  QZEVENT* asked = nullptr;
  int plugIns = -1;
};

// Add as Non-Real-Time Event FX on the right-button drop's menu: take
// render's dialog is asked for the event with the dropped plug-ins once the
// drop has returned (not inside it), and the event keeps no real-time graph;
// an event removed before then is not asked for.
TEST_F(EffectDropTest, TheNonRealTimeItemHandsTheDroppedPlugInsToTakeRenderAfterTheDrop) {
  TakeRendererSpy spy;
  ITrackViewTakeRenderer* saved = TrackView_InstallTakeRenderer(&spy);
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPlugIn;
  item.record.classId = kEq;
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, L"Equalizer", kPlugInDragTextChars);
  drag.items.push_back(item);
  drag.items.push_back(item);
  IDropTarget* target = TimelineDrop_GetTarget(timeline);
  ASSERT_NE(target, nullptr);
  auto rightDrop = [&] {
    IDataObject* data = PlugInDrag_CreateDataObject(drag);
    POINT p{X(2 * kSecond), RowY(0)};
    ClientToScreen(ctx->window, &p);
    busrows_test::MenuPicker picker(CMD_EVENT_DROP_AS_NONREALTIME_EVENT_FX);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_RBUTTON, POINTL{p.x, p.y}, &effect);
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, POINTL{p.x, p.y}, &effect);
    data->Release();
    return picker.Found();
  };
  // The strip's messages for a while: the request waits for the loop's next turn, then for a timer.
  auto pumpAWhile = [] {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kQueuedRequestMs) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(kQueuedRequestLookMs);
    }
  };
  const int steps = UndoSteps();
  ASSERT_TRUE(rightDrop()) << "the menu has no non-real-time item";
  EXPECT_EQ(spy.calls, 0) << "take render ran inside the drop";
  pumpAWhile();
  EXPECT_EQ(spy.calls, 1);
  EXPECT_EQ(spy.asked, a);
  EXPECT_EQ(spy.plugIns, 2);
  EXPECT_EQ(a->audio.fxGraph, nullptr) << "the effects stayed on the event";
  EXPECT_EQ(UndoSteps(), steps);
  // The event goes before the queued request runs.
  ASSERT_TRUE(rightDrop());
  ASSERT_EQ(Track_DeleteEvent(project, a, 0), S_OK);
  a = nullptr;
  pumpAWhile();
  EXPECT_EQ(spy.calls, 1) << "take render was asked for a removed event";
  target->Release();
  TrackView_InstallTakeRenderer(saved);
}

// A project closed before the queued request runs takes the strip down: the
// request goes with it, take render is not asked and the graph is freed.
TEST_F(EffectDropTest, AQueuedNonRealTimeRequestGoesWithItsStripAndFreesItsGraph) {
  TakeRendererSpy spy;
  ITrackViewTakeRenderer* saved = TrackView_InstallTakeRenderer(&spy);
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph->Init()));
  ASSERT_EQ(NonRealTimeFxDrop_Post(ctx, a, graph), S_OK);
  MainTimeline_Destroy(timeline);
  timeline = nullptr;
  ctx = nullptr;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kQueuedRequestMs) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(kQueuedRequestLookMs);
  }
  EXPECT_EQ(spy.calls, 0) << "take render was asked after its strip went";
  EXPECT_EQ(graph->AddRef(), 2u) << "the request still holds the graph";
  graph->Release();
  graph->Release();
  TrackView_InstallTakeRenderer(saved);
}

// Over an overlap that has its transition, the pointer may be on the events'
// bodies, the transition's band or its progress envelope's line, the
// transition's button or the crossfade's end: wherever it is in the overlap,
// a transition dropped there takes the edge's place in one undo step.
TEST_F(EffectDropTest, ATransitionIsTakenOnEveryPartOfAnOverlap) {
  QZEVENT* v3 = AddEvent(1, 6 * kSecond, 3 * kSecond);  // overlaps v2 in [6 s, 7 s)
  v3->fade.fadeIn = kSecond;
  const tQZENVELOPE_PT progress[] = {{0, 0.0f, 1, {}, 0}, {1000000, 1.0f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&v3->video.transitionEnvelopes[0], 0, 1000000, 0.0f, 1.0f, 0.0f, kEnvTransition, 2,
                             progress),
            S_OK);
  Project_UpdateLength(project, TRUE, FALSE);
  const FxDropPlugIn transition = Dissolve();
  ASSERT_EQ(Drop({transition}, 6 * kSecond + kSecond / 2, 1, kFxDropDrop), 1);
  ASSERT_EQ(ChainCount(v3->video.fadeInChain), 1);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  // One point of each part the overlap's pixels hit.
  TrackRowLayout layout{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &layout));
  std::map<uint32_t, POINT> parts;
  for (int x = X(6 * kSecond); x < X(7 * kSecond); ++x)
    for (int y = layout.row.top; y < layout.row.bottom; ++y) parts.emplace(TrackView_HitTest(ctx, x, y), POINT{x, y});
  for (const uint32_t wanted : {uint32_t{kPartEventBody}, uint32_t{kPartTransition}, uint32_t{kPartTransitionInButton},
                                uint32_t{kPartTransitionCrossfadeEnd}})
    EXPECT_EQ(parts.count(wanted), 1u) << "the overlap shows no part " << wanted;
  EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                          [](const auto& p) { return (p.first & kPartClassMask) == kPartTransitionInEnvelope; }))
      << "the overlap shows no progress envelope";
  std::vector<FxDropEntry> entries{{kFxEntryPlugIn, &transition}};
  for (const auto& [part, at] : parts) {
    SCOPED_TRACE(testing::Message() << "part 0x" << std::hex << part);
    const std::string before = Stored();
    const int steps = UndoSteps();
    EXPECT_NE(TrackView_DropTrackFx(ctx, entries.data(), 1, at.x, at.y, kFxDropOver), kFxDropRefuse);
    EXPECT_EQ(TrackView_DropTrackFx(ctx, entries.data(), 1, at.x, at.y, kFxDropDrop), 1);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(ChainCount(v3->video.fadeInChain), 1) << "the overlap's edge keeps one transition";
    EXPECT_EQ(ChainCount(v2->video.fadeOutChain), 0) << "the other side of the overlap takes none";
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
}

}  // namespace
}  // namespace edit_test
