/*
 * Checks that parameter envelopes stay bound to the right plug-in while the effect chain of a
 * track or bus is edited. An envelope carries a key, a slot number and the plug-in's class id. The
 * tests edit the plug-in graph, renumber or commit, then look envelopes up by key and compare
 * slots. The fixture supplies a project with one audio track and registers small test plug-in
 * classes. It also compares the plug-in instance count before and after a test, so a reference
 * left unreleased shows up as a failure. Further tests cover visibility, lane cycling, value
 * transfer to plug-ins, class id mapping and null arguments.
 */
#include "model/tests/model_fixture.h"

#include <functional>
#include <map>
#include <vector>

#include "audio/mixerhold.h"
#include "audio/transportclient.h"
#include "controlsurface/controlsurface.h"
#include "kernel/audio/qzfxguidmap.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/fxwindows.h"
#include "model/tests/scopedvideoservice.h"
#include "model/automation/busautomation.h"
#include "timeline/timelineservices.h"
#include "model/automation/fxautomationrefresh.h"

namespace {

const CLSID kA = {0x6b000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kB = {0x6b000002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kC = {0x6b000003, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kD = {0x6b000004, 0x4, 0x4, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kE = {0x6b000005, 0x5, 0x5, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kNoParams = {0x6b000006, 0x6, 0x6, {1, 2, 3, 4, 5, 6, 7, 8}};

// The last chain-window request the model made.
struct ChainRequest {
  int32_t kind = 0;  // 1 track, 2 bus
  void* target = nullptr;
  // Stays 0 for a bus, since the bus request carries no size.
  int32_t size = 0;
  int32_t argument = 0;
};

// Records the model's requests in place of the plug-in chain window.
class RecordingFxWindows final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void*, QZTRACK* track, const RECT*, int32_t size, int32_t argument, int32_t, int32_t,
                      int32_t) override {
    last = ChainRequest{1, track, size, argument};
    return S_OK;
  }
  HRESULT ShowBusFx(MixerChannel* bus, const RECT*, int32_t argument, int32_t, int32_t, int32_t) override {
    last = ChainRequest{2, bus, 0, argument};
    return S_OK;
  }
  // The video calls have no part in these tests, so they return fixed answers and leave the
  // recorded request untouched.
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  ChainRequest last;
};

// Envelope key -> expected slot; -1 for an envelope that must be gone.
using Bindings = std::map<int32_t, int32_t>;

// Fixture for the envelope tests. Its helpers work on the one track made in SetUp; a test that
// needs a track with another chain, or none, adds its own.
class FxEnvelopeTest : public ModelTest {
 protected:
  void SetUp() override {
    // Read before the base fixture starts, so plug-ins created from here on must be gone again
    // when TearDown compares the count.
    instances_ = QzPlugIn_InstanceCount();
    ModelTest::SetUp();
    for (const CLSID* id : {&kA, &kB, &kC, &kD, &kE}) QzPlugIn_RegisterClass(*id, L"Effect", 4);
    QzPlugIn_RegisterClass(kNoParams, L"Plain", 0);
    track = AddTrack(QZTRACK_AUDIO);
  }
  // The globals are reset first because a test may have pointed them at its own project or at a
  // local variable that no longer exists. The classes stay registered until the base teardown is
  // done, and the instance count is compared last, after the deferred envelope work has been
  // flushed.
  void TearDown() override {
    TransportClient_SetState(0);
    App_CurrentProject = nullptr;
    TrackView_Current = nullptr;
    QzGraph_ClearFxGUIDMappings();
    ModelTest::TearDown();
    for (const CLSID* id : {&kA, &kB, &kC, &kD, &kE, &kNoParams}) QzPlugIn_UnregisterClass(*id);
    Envelope_FlushDeferred();
    EXPECT_EQ(QzPlugIn_InstanceCount(), instances_);
  }

  // Adds the plug-ins to the track in the order given, so the first id lands in slot 0 of an empty
  // chain. A failed ASSERT leaves this helper only; the calling test runs on.
  void Chain(std::initializer_list<const CLSID*> ids) {
    for (const CLSID* id : ids) ASSERT_EQ(Track_AddAudioFxByClassId(project, track, *id, FALSE, FALSE), S_OK);
  }
  // Adds an envelope with a single point, then finds it again by its key and writes the binding
  // (slot, class id, parameter index) straight into it. Nothing here checks that the slot exists
  // or holds that class, which lets tests build stale or mismatched bindings on purpose. Keys must
  // be unique within the list, or the lookup may return another envelope.
  static Envelope* AddFx(EnvelopeList* list, int32_t key, int32_t slot, const CLSID& id, int32_t param = 0,
                         float value = 0.25f) {
    tQZENVELOPE_PT point{};
    point.value = value;
    EXPECT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, key, 1, &point), S_OK);
    Envelope* e = EnvelopeList_Find(list, key);
    e->effectSlot = slot;
    e->classId = id;
    e->paramIndex = param;
    return e;
  }
  // One envelope on each plug-in of the chain: key 301 + slot.
  void EnvelopePerPlugin(std::initializer_list<const CLSID*> ids) {
    int32_t slot = 0;
    // The comma operator raises slot after the call has used it for both key and slot: the third
    // id gets key 303 and slot 2.
    for (const CLSID* id : ids) AddFx(&track->envelopes, 301 + slot, slot, *id), ++slot;
  }
  // Compares just the keys named in the map; an additional envelope in the list goes unnoticed.
  // The first envelope that is unexpectedly missing ends the comparison, so later keys are then
  // not reported.
  void Expect(const Bindings& bindings) {
    for (auto [key, slot] : bindings) {
      Envelope* e = EnvelopeList_Find(&track->envelopes, key);
      if (slot < 0) {
        EXPECT_EQ(e, nullptr) << "key " << key;
      } else {
        ASSERT_NE(e, nullptr) << "key " << key;
        EXPECT_EQ(e->effectSlot, slot) << "key " << key;
      }
    }
  }
  // Returns a borrowed pointer: the reference from Track_GetAudioFxChain is given back at once.
  // Callers must not release it, nor keep it past a change of the track's graph.
  CQzAudioGraph* Graph() {
    CQzAudioGraph* graph = Track_GetAudioFxChain(track);
    graph->Release();  // the chain keeps it
    return graph;
  }
  float Param(int n, DWORD index) {
    // Lies outside the 0 to 1 values used here, so a read that leaves it unset cannot pass for a
    // real parameter value.
    float value = -1;
    EXPECT_EQ(Track_GetAudioFxParam(track, n, index, &value), S_OK);
    return value;
  }

  QZTRACK* track = nullptr;

 private:
  LONG instances_ = 0;
};

// Each row edits the chain A B C D (an envelope per plug-in, key 301 + slot)
// the way the chain window does, then commits it.
TEST_F(FxEnvelopeTest, EnvelopesFollowChainEdits) {
  // An ASSERT inside an edit leaves that lambda only, so the commit and the comparison still run
  // after a failed edit.
  const struct {
    const char* name;
    std::function<void()> edit;
    Bindings expected;
  } rows[] = {
      {"remove slot 1",
       [this]() {
         AudioFxRemoveArgs args{project, track, 1, FALSE};
         ASSERT_EQ(Track_RemoveAudioFx(&args), S_OK);
       },
       {{301, 0}, {302, -1}, {303, 1}, {304, 2}}},
      {"insert at slot 0",
       [this]() {
         // The graph edit and the renumbering are two separate calls, both made before the commit.
         // A source of -1 means insertion. The last argument is the chain length before the edit,
         // 4 here, although the chain now holds five plug-ins.
         ASSERT_EQ(Graph()->AddByClassId(kE, L"E", 0), S_OK);
         ASSERT_EQ(Track_MoveFXEnvelopes(track, -1, 0, 4), S_OK);
       },
       {{301, 1}, {302, 2}, {303, 3}, {304, 4}}},
      {"move slot 0 to 2",
       [this]() {
         // A B C D becomes B C A D: 301 goes to slot 2, 302 and 303 each drop by one, and 304 lies
         // outside the moved range.
         ASSERT_EQ(Graph()->MoveFilter(0, 2), S_OK);
         ASSERT_EQ(Track_MoveFXEnvelopes(track, 0, 2, 4), S_OK);
       },
       {{301, 2}, {302, 0}, {303, 1}, {304, 3}}},
      {"move slot 2 to 0",
       [this]() {
         // The opposite direction gives C A B D, so 301 and 302 each rise by one to make room for
         // 303 at slot 0.
         ASSERT_EQ(Graph()->MoveFilter(2, 0), S_OK);
         ASSERT_EQ(Track_MoveFXEnvelopes(track, 2, 0, 4), S_OK);
       },
       {{301, 1}, {302, 2}, {303, 0}, {304, 3}}},
      {"replace slot 1",
       [this]() {
         // Graph_GetPlugIn hands out a reference, which is released once the graph has let go of
         // the filter. The chain then reads A E C D. The new plug-in takes over slot 1 but not B's
         // envelope, since the class ids differ; 302 is dropped while 303 and 304 keep their
         // slots.
         IQzAudioFilter* old = nullptr;
         ASSERT_EQ(Graph_GetPlugIn(Graph(), &old, 1), S_OK);
         ASSERT_EQ(Graph()->RemoveFilter(old), S_OK);
         old->Release();
         ASSERT_EQ(Graph()->AddByClassId(kE, L"E", 1), S_OK);
       },
       {{301, 0}, {302, -1}, {303, 2}, {304, 3}}},
      {"reorder without renumbering",  // the commit finds the plug-ins by class id
       [this]() { ASSERT_EQ(Graph()->MoveFilter(3, 0), S_OK); },
       {{301, 1}, {302, 2}, {303, 3}, {304, 0}}},
      {"remove the first without renumbering",  // later envelopes are not lost to it
       [this]() {
         // The chain becomes B C D with the envelopes still numbered 0 to 3. The commit has to
         // drop 301 and still match the other three by class id, one slot lower each.
         IQzAudioFilter* first = nullptr;
         ASSERT_EQ(Graph_GetPlugIn(Graph(), &first, 0), S_OK);
         ASSERT_EQ(Graph()->RemoveFilter(first), S_OK);
         first->Release();
       },
       {{301, -1}, {302, 0}, {303, 1}, {304, 2}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one track, so the graph and the envelopes of the previous row are cleared
    // first; otherwise its plug-ins and keys would mix with the new ones.
    Track_SetAudioFxGraph(track, nullptr);
    EnvelopeList_Clear(&track->envelopes);
    Chain({&kA, &kB, &kC, &kD});
    EnvelopePerPlugin({&kA, &kB, &kC, &kD});
    row.edit();
    ASSERT_EQ(Track_CommitAudioFxChain(track), S_OK);
    Expect(row.expected);
    // Every remaining envelope reaches a plug-in of its own class.
    for (int32_t i = 0; i < EnvelopeList_Count(&track->envelopes); ++i) {
      Envelope* e = EnvelopeList_At(&track->envelopes, i);
      IQzAudioFilter* plugin = nullptr;
      // The plug-in comes back with a reference that each pass must release, or the instance count
      // in TearDown would be off.
      ASSERT_EQ(FxEnvelope_GetPlugin(e, &plugin), S_OK);
      CLSID id{};
      plugin->GetClassId(&id);
      EXPECT_TRUE(IsEqualCLSID(id, e->classId));
      EXPECT_EQ(e->paramInfoValid, 1);
      plugin->Release();
    }
  }
}

// Guards against shifting an envelope twice. A loop going up slot by slot would move 301 and 302
// from 0 to 1, then catch them again with 303 and carry them on. The right result is 1, 1, 2, 3.
// The graph itself is not edited, because the renumbering works on the slot numbers alone.
TEST_F(FxEnvelopeTest, InsertionMovesEachEnvelopeOnce) {
  Chain({&kA, &kB, &kC});
  // Two envelopes on slot 0, one each on 1 and 2.
  AddFx(&track->envelopes, 301, 0, kA);
  AddFx(&track->envelopes, 302, 0, kA, 1);
  AddFx(&track->envelopes, 303, 1, kB);
  AddFx(&track->envelopes, 304, 2, kC);
  ASSERT_EQ(Track_MoveFXEnvelopes(track, -1, 0, 3), S_OK);
  Expect({{301, 1}, {302, 1}, {303, 2}, {304, 3}});
}

// Automation entries are renumbered by slot arithmetic, with no look at the chain or at class ids.
// Unlike envelopes they are not dropped on removal: taking out slot 1 turns 0 1 2 3 into 0 1 1 2,
// where the first 1 is the entry of the removed plug-in and the second was slot 2.
TEST_F(FxEnvelopeTest, AutomationEntriesRenumberArithmetically) {
  const struct {
    int32_t from, to;
    std::vector<int32_t> before, after;
  } rows[] = {
      {1, -1, {0, 1, 2, 3}, {0, 1, 1, 2}},   // removal: the removed plug-in's entry keeps its index
      {-1, 1, {0, 1, 2}, {0, 2, 3}},          // insertion
      {0, 2, {0, 1, 2, 3}, {2, 0, 1, 3}},     // move later
      {2, 0, {0, 1, 2, 3}, {1, 2, 0, 3}},     // move earlier
  };
  for (const auto& row : rows) {
    tQZLIST* entries = nullptr;
    ASSERT_EQ(QzList_CreateEx(&entries, sizeof(FxAutomationEntry), 4, 4, 0x40000000), S_OK);
    for (int32_t slot : row.before) {
      FxAutomationEntry entry{slot, 0, 0};
      // Position -1 appends, so the entries keep the order of the before column and can be
      // compared by index below.
      QzList_InsertList(entries, -1, &entry, 1);
    }
    FxAutomationEntries_OnPluginMoved(entries, row.from, row.to);
    std::vector<int32_t> after;
    for (int32_t i = 0; i < entries->count; ++i) after.push_back(QzList_Item<FxAutomationEntry>(entries, i)->slot);
    EXPECT_EQ(after, row.after) << row.from << " -> " << row.to;
    QzList_Destroy(entries);
  }
  // A null list must be accepted; the test passes here simply by returning.
  FxAutomationEntries_OnPluginMoved(nullptr, 0, 1);
}

// Leaving is a two-step affair: the remap marks an envelope, and a separate call deletes what is
// marked. Between the two the mark can still be taken back.
TEST_F(FxEnvelopeTest, RemapMarksLeavingEnvelopesForDeletion) {
  Chain({&kA, &kB, &kC});
  EnvelopePerPlugin({&kA, &kB, &kC});
  tQZLIST* pairs = nullptr;
  ASSERT_EQ(QzList_CreateEx(&pairs, sizeof(FxSlotPair), 4, 4, 0x40000000), S_OK);
  // Pairs of old slot and new slot, with -1 for a plug-in that leaves. Each envelope is mapped
  // once from its old number: 302 goes from 1 to 0 and is not then caught by the pair for slot 0.
  const FxSlotPair remap[] = {{0, -1}, {1, 0}, {2, 1}};
  QzList_InsertList(pairs, 0, remap, 3);
  ASSERT_EQ(FxEnvelopes_ApplySlotRemap(pairs, track, nullptr, nullptr), S_OK);
  Envelope* left = EnvelopeList_Find(&track->envelopes, 301);
  ASSERT_NE(left, nullptr);  // marked, not removed
  EXPECT_EQ(left->deletionMark, 1);
  Expect({{302, 0}, {303, 1}});
  // Unmarking does not restore or change slots. 301 stays at slot 0, which it now shares with 302,
  // and the delete call that follows finds nothing to remove.
  ASSERT_EQ(Track_UnmarkFxEnvelopes(track), S_OK);
  EXPECT_EQ(left->deletionMark, 0);
  ASSERT_EQ(Track_DeleteMarkedFxEnvelopes(track), S_OK);
  EXPECT_NE(EnvelopeList_Find(&track->envelopes, 301), nullptr);  // unmarked stays

  // Again: slot 0 now holds 301 and 302; both leave, 303 moves to slot 0.
  ASSERT_EQ(FxEnvelopes_ApplySlotRemap(pairs, track, nullptr, nullptr), S_OK);
  ASSERT_EQ(Track_DeleteMarkedFxEnvelopes(track), S_OK);
  Expect({{301, -1}, {302, -1}, {303, 0}});
  QzList_Destroy(pairs);

  // Owners without slot envelopes are left alone; a bad pair list is refused.
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  // The owner is looked at before the list: without slot envelopes there is nothing to do and the
  // null list does not matter. The first track still has 303, so there the same null list is an
  // error.
  EXPECT_EQ(FxEnvelopes_ApplySlotRemap(nullptr, other, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(FxEnvelopes_ApplySlotRemap(nullptr, track, nullptr, nullptr), E_INVALIDARG);
  ASSERT_EQ(Track_DeleteFXEnvelopes(track), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&track->envelopes), 0);
}

TEST_F(FxEnvelopeTest, QueriesOnSlotsAndShownState) {
  RecordingFxWindows windows;
  ScopedVideoService<IModelFxWindows> fxWindows(ModelServices_SetFxWindows, &windows);
  Chain({&kA, &kB});
  EXPECT_FALSE(EnvelopeList_HasFxEnvelope(&track->envelopes));
  EXPECT_FALSE(EnvelopeList_FirstFxEnvelopeIsInSlot(&track->envelopes, 0));
  // A volume envelope is in the list but is not bound to a plug-in slot, so it must not count as
  // one.
  EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 1, 1, kEnvVolume, 0, nullptr);
  EXPECT_FALSE(EnvelopeList_HasFxSlotEnvelope(&track->envelopes));
  // The higher key is added first, so the answer about the first envelope cannot come from the
  // order of adding.
  AddFx(&track->envelopes, 310, 1, kB);
  AddFx(&track->envelopes, 305, 0, kA);
  EXPECT_TRUE(EnvelopeList_HasFxEnvelope(&track->envelopes));
  EXPECT_TRUE(Track_FirstFxEnvelopeIsInSlot(track, 0));  // the lowest key decides
  EXPECT_FALSE(Track_FirstFxEnvelopeIsInSlot(track, 1));
  EXPECT_TRUE(EnvelopeList_HasFxSlotEnvelope(&track->envelopes));
  // Counts the plug-ins in the owner's chain, not the envelopes: further down, a track with one
  // plug-in and no envelopes gives 1.
  EXPECT_EQ(EnvelopeList_GetFxCount(&track->envelopes), 2);

  int32_t found = 0;
  EXPECT_TRUE(EnvelopeList_IsFxSlotShown(&track->envelopes, 1, &found));
  EXPECT_EQ(found, 1);
  // Reset by hand so the 0 expected below is not left over from the previous call. Slot 5 has no
  // envelope, hence FALSE with nothing found.
  found = 0;
  EXPECT_FALSE(EnvelopeList_IsFxSlotShown(&track->envelopes, 5, &found));
  EXPECT_EQ(found, 0);
  // The toggle returns the new state: the first call hides slot 1 and gives FALSE, the second
  // shows it again and gives TRUE. Slot 0 must stay shown in between.
  EXPECT_FALSE(EnvelopeList_ToggleFxSlotShown(&track->envelopes, 1, project));
  EXPECT_FALSE(EnvelopeList_IsFxSlotShown(&track->envelopes, 1, nullptr));
  EXPECT_TRUE(EnvelopeList_IsFxSlotShown(&track->envelopes, 0, nullptr));
  EXPECT_TRUE(EnvelopeList_ToggleFxSlotShown(&track->envelopes, 1, project));
  EXPECT_FALSE(EnvelopeList_ToggleFxSlotShown(&track->envelopes, 7, project));  // no such slot

  EXPECT_TRUE(Track_FXSupportsAutomation(track));
  QZTRACK* plain = AddTrack(QZTRACK_AUDIO);
  EXPECT_FALSE(Track_FXSupportsAutomation(plain));  // no plug-ins
  ASSERT_EQ(Track_AddAudioFxByClassId(project, plain, kNoParams, FALSE, FALSE), S_OK);
  EXPECT_FALSE(Track_FXSupportsAutomation(plain));  // a plug-in without parameter descriptions
  EXPECT_EQ(EnvelopeList_GetFxCount(&plain->envelopes), 1);
  EXPECT_EQ(EnvelopeList_GetFxCount(&project->envelopes), 0);  // neither a track nor a bus

  // The owner record leads the request to the track call of the window service, and the slot is
  // passed on as it is: 2 arrives although the chain ends at slot 1.
  ASSERT_EQ(FxEnvelope_ShowPluginChain(track->envelopes.ownerRecord, 2), S_OK);
  EXPECT_EQ(windows.last.kind, 1);
  EXPECT_EQ(windows.last.target, track);
  EXPECT_EQ(windows.last.argument, 2);
  EXPECT_EQ(windows.last.size, track->height);
}

// Going forward, the lanes form a ring: none, 301, 302, 305, 320, all, then none again. Two
// envelopes on slot 0 check that the step goes from envelope to envelope while the plug-in stays
// the same.
TEST_F(FxEnvelopeTest, CyclingTheShownLane) {
  Chain({&kA, &kB, &kC});
  AddFx(&track->envelopes, 301, 0, kA);
  AddFx(&track->envelopes, 302, 0, kA, 1);
  AddFx(&track->envelopes, 305, 1, kB);
  AddFx(&track->envelopes, 320, 2, kC);
  EnvelopeList* list = &track->envelopes;
  const struct {
    int32_t from;
    BOOL forward;
    int32_t to;
  } rows[] = {
      {kShownLaneAll, TRUE, kShownLaneNone}, {kShownLaneNone, FALSE, kShownLaneAll},
      {kShownLaneNone, TRUE, 301},           {kShownLaneAll, FALSE, 320},
      {301, TRUE, 302},                      {302, TRUE, 305},
      {305, TRUE, 320},                      {320, TRUE, kShownLaneAll},
      {320, FALSE, 305},                     {305, FALSE, 302},
      {301, FALSE, kShownLaneNone},          {399, TRUE, 305},  // a missing key stands on 301's slot; the wrap passes slot 0 by
  };
  for (const auto& row : rows) {
    // Each row sets its own starting lane, so the rows do not depend on their order.
    EnvelopeList_SetShownLane(list, row.from);
    EnvelopeList_CycleShownFxLane(list, row.forward);
    EXPECT_EQ(list->shownLane, row.to) << row.from << (row.forward ? " forwards" : " backwards");
  }
  // Without FX envelopes nothing changes.
  QZTRACK* other = AddTrack(QZTRACK_AUDIO);
  EnvelopeList_SetShownLane(&other->envelopes, 7);
  EnvelopeList_CycleShownFxLane(&other->envelopes, TRUE);
  EXPECT_EQ(other->envelopes.shownLane, 7);
}

// Envelope values are written to the plug-ins if the envelope is neither hidden nor inactive and
// its slot exists. The second half checks the conditions under which the idle refresh does the
// same.
TEST_F(FxEnvelopeTest, ValuesReachVisibleActivePluginsOnly) {
  Chain({&kA, &kB});
  Envelope* shown = AddFx(&track->envelopes, 301, 0, kA, 2, 0.75f);
  Envelope* hidden = AddFx(&track->envelopes, 302, 1, kB, 0, 0.1f);
  Envelope* inactive = AddFx(&track->envelopes, 303, 1, kB, 1, 0.9f);
  AddFx(&track->envelopes, 304, 5, kB, 0, 0.2f);  // no plug-in there: skipped silently
  hidden->flags |= kEnvelopeSlotHidden;
  inactive->flags |= kEnvelopeInactive;
  EnvelopeList_ApplyFxEnvelopesToPlugins(&track->envelopes, kSecond);
  EXPECT_FLOAT_EQ(Param(0, 2), 0.75f);
  // 0.5 is the value the parameter already had. Had the hidden or the inactive envelope been
  // applied, 0.1 or 0.9 would show here and in the next check.
  EXPECT_FLOAT_EQ(Param(1, 0), 0.5f);
  EXPECT_FLOAT_EQ(Param(1, 1), 0.5f);
  (void)shown;

  // The idle refresh pushes them for armed tracks in automation while the transport stands.
  CBusAutomationInterface automation(project, nullptr);
  automation.SetAutomationState(kAutomationRead, FALSE);
  track->automation = &automation;
  track->flags |= QZTRACK_F_ARMED;
  // With 302 visible again, parameter 0 of slot 1 becomes the probe: it stays at 0.5 while a
  // condition is missing and turns to 0.1 once the refresh goes through.
  hidden->flags &= ~kEnvelopeSlotHidden;
  // Just gives TrackView_Current a non-null address. It is a local, so the global must not outlive
  // the test; TearDown clears it.
  int view = 0;
  App_CurrentProject = project;
  TrackView_Current = &view;
  // The refresh reacts to bit 0x800000 in the second word. The array named other further down sets
  // the same bit in the remaining three words and must have no effect.
  const uint32_t words[4] = {0, 0x800000, 0, 0};
  Project_ApplyFxAutomationOnRefresh(words);
  EXPECT_FLOAT_EQ(Param(1, 0), 0.5f);  // the host mixer does not hold the engine
  HostMixer_SetEngineHold(1);
  TransportClient_SetState(kTransportPlaying);
  Project_ApplyFxAutomationOnRefresh(words);
  EXPECT_FLOAT_EQ(Param(1, 0), 0.5f);  // playing
  TransportClient_SetState(0);
  const uint32_t other[4] = {0x800000, 0, 0x800000, 0x800000};
  Project_ApplyFxAutomationOnRefresh(other);
  EXPECT_FLOAT_EQ(Param(1, 0), 0.5f);  // not the second word
  Project_ApplyFxAutomationOnRefresh(words);
  EXPECT_FLOAT_EQ(Param(1, 0), 0.1f);
  // The hold is global state that the fixture's own TearDown does not reset, so it is released
  // here.
  HostMixer_SetEngineHold(0);
  Project_ApplyFxAutomationOnRefresh(nullptr);
  // The automation object lives on this function's stack while the track lasts into TearDown, so
  // the pointer has to be cleared before returning.
  track->automation = nullptr;
}

// Rebinding goes by class id first and corrects the slot to match. Stored ids may be in an older
// form or be an effect's original id; both are translated and the envelope then carries the id of
// the plug-in in the chain.
TEST_F(FxEnvelopeTest, RebindMapsClassIdsAndDropsStrangers) {
  const CLSID legacy = {0x11112222, 0x3333, 0x11D0, {0x9F, 0x1C, 0x00, 0x60, 0x97, 0xB0, 0x2E, 0x5A}};
  CLSID current = legacy;
  // The conversion returns TRUE only if it changed the id, so a second call on the converted id
  // gives FALSE.
  ASSERT_TRUE(FxClassId_ToCurrentForm(&current));
  EXPECT_FALSE(FxClassId_IsLegacyForm(current));
  EXPECT_FALSE(FxClassId_ToCurrentForm(&current));
  QzPlugIn_RegisterClass(current, L"Family", 3);
  const CLSID original = {0x77770001, 0x1, 0x1, {9, 9, 9, 9, 9, 9, 9, 9}};
  ASSERT_EQ(QzGraph_RegisterFxGUIDPair(original, kC), S_OK);

  Chain({&kA, &current, &kC});
  AddFx(&track->envelopes, 301, 1, legacy);     // stored in the family's older form
  AddFx(&track->envelopes, 302, 2, original);   // stored under the effect's original id
  // Slot 0 does exist but holds kA. The matching slot number does not save the envelope, because
  // no plug-in of class kD is in the chain.
  AddFx(&track->envelopes, 303, 0, kD);         // a plug-in that is not in the chain
  AddFx(&track->envelopes, 304, 2, kA, 3);      // found again at slot 0
  EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 1, 1, kEnvVolume, 0, nullptr);
  EnvelopeList_RebindFxEnvelopes(&track->envelopes, Graph());
  Envelope* family = EnvelopeList_Find(&track->envelopes, 301);
  ASSERT_NE(family, nullptr);
  EXPECT_TRUE(IsEqualCLSID(family->classId, current));
  EXPECT_STREQ(family->pluginName, L"Family");
  EXPECT_STREQ(family->paramLabel, L"Parameter 1");
  EXPECT_TRUE(IsEqualCLSID(EnvelopeList_Find(&track->envelopes, 302)->classId, kC));
  Expect({{301, 1}, {302, 2}, {303, -1}, {304, 0}});
  // Parameter indexes start at 0 and the labels at 1, so index 3 reads "Parameter 4".
  EXPECT_STREQ(EnvelopeList_Find(&track->envelopes, 304)->paramLabel, L"Parameter 4");

  // A null chain drops every FX envelope; the others stay.
  EnvelopeList_RebindFxEnvelopes(&track->envelopes, nullptr);
  EXPECT_EQ(EnvelopeList_Count(&track->envelopes), 1);
  EnvelopeList_RebindFxEnvelopes(nullptr, nullptr);
  QzPlugIn_UnregisterClass(current);
}

// The lookups rewrite the id in place and return S_OK, or return S_FALSE and leave it as it was.
// With the pair a, b, going forward turns a into b and going back turns b into a; a second step
// back finds no pair that has a as its mapped side. The VST mapping is a separate lookup, from c
// to a.
TEST_F(FxEnvelopeTest, KernelClassIdMappings) {
  const GUID a = {1, 1, 1, {1}}, b = {2, 2, 2, {2}}, c = {3, 3, 3, {3}};
  ASSERT_EQ(QzGraph_RegisterFxGUIDPair(a, b), S_OK);
  ASSERT_EQ(QzGraph_RegisterVstMapping(c, a), S_OK);
  GUID id = a;
  EXPECT_EQ(QzGraph_MapFxGUID_OriginalToTavroVideo(&id), S_OK);
  EXPECT_TRUE(IsEqualGUID(id, b));
  EXPECT_EQ(QzGraph_MapFxGUID_TavroVideoToOriginal(&id), S_OK);
  EXPECT_TRUE(IsEqualGUID(id, a));
  EXPECT_EQ(QzGraph_MapFxGUID_TavroVideoToOriginal(&id), S_FALSE);
  EXPECT_TRUE(IsEqualGUID(id, a));
  id = c;
  EXPECT_EQ(QzGraph_MapFxGUID_FindVstMapping(&id), S_OK);
  EXPECT_TRUE(IsEqualGUID(id, a));
  ASSERT_EQ(QzGraph_RegisterFxGUIDPair(a, c), S_OK);  // replaces the pair
  id = a;
  QzGraph_MapFxGUID_OriginalToTavroVideo(&id);
  EXPECT_TRUE(IsEqualGUID(id, c));
  EXPECT_EQ(QzGraph_MapFxGUID_FindVstMapping(nullptr), E_POINTER);
}

// For a bus the envelopes belong to its bus track context in the project, not to the mixer
// channel. Until that context exists, moving and deleting report S_FALSE, meaning nothing to do.
TEST_F(FxEnvelopeTest, BusEnvelopesLiveInTheBusTrackContext) {
  RecordingFxWindows windows;
  ScopedVideoService<IModelFxWindows> fxWindows(ModelServices_SetFxWindows, &windows);
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  MixerChannel* bus = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  for (const CLSID* id : {&kA, &kB, &kC}) graph->AddByClassId(*id, L"x", -1);
  bus->SetFxChain(graph);

  EXPECT_EQ(Bus_MoveFXEnvelopes(bus, 0, 1, 3, project), S_FALSE);  // no bus track yet
  EXPECT_EQ(Bus_DeleteFxEnvelopes(project, bus), S_FALSE);
  auto* context = static_cast<STrackViewBusContext*>(Channel_CreateComponent(project, bus, kContextBusTrack));
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->automation, nullptr);
  EnvelopeList* list = &context->envelopes;
  for (int32_t slot = 0; slot < 3; ++slot) AddFx(list, 301 + slot, slot, slot == 0 ? kA : slot == 1 ? kB : kC);
  EXPECT_EQ(EnvelopeList_GetFxCount(list), 3);
  EXPECT_TRUE(Bus_FxSupportsAutomation(bus));
  EXPECT_TRUE(Bus_FirstFxEnvelopeIsInSlot(project, bus, 0));
  ASSERT_EQ(FxEnvelope_ShowPluginChain(list->ownerRecord, 4), S_OK);
  EXPECT_EQ(windows.last.kind, 2);
  EXPECT_EQ(windows.last.target, bus);

  // Despite its name, this call with -1 yields the list of FxAutomationEntry records, not
  // envelopes. The bus move below must renumber these as well.
  tQZLIST* entries = context->GetEnvelopeList(-1);
  ASSERT_NE(entries, nullptr);
  FxAutomationEntry entry{2, 0, 0};
  QzList_InsertList(entries, -1, &entry, 1);
  // A B C becomes C A B. The envelope of C and the automation entry both go from slot 2 to 0, and
  // the envelope of A goes from 0 to 1.
  ASSERT_EQ(graph->MoveFilter(2, 0), S_OK);
  ASSERT_EQ(Bus_MoveFXEnvelopes(bus, 2, 0, 3, project), S_OK);
  EXPECT_EQ(EnvelopeList_Find(list, 303)->effectSlot, 0);
  EXPECT_EQ(EnvelopeList_Find(list, 301)->effectSlot, 1);
  EXPECT_EQ(QzList_Item<FxAutomationEntry>(entries, 0)->slot, 0);

  IQzAudioFilter* plugin = nullptr;
  ASSERT_EQ(FxEnvelope_GetPlugin(EnvelopeList_Find(list, 303), &plugin), S_OK);
  CLSID id{};
  plugin->GetClassId(&id);
  EXPECT_TRUE(IsEqualCLSID(id, kC));
  plugin->Release();

  // The bus's automation reads and writes the parameter an envelope is bound to (key 303: index 2).
  CAutomationInterface* automation = context->automation;
  // The change word is cleared before each write so that a bit found afterwards comes from that
  // write.
  InterlockedExchange(project->changeWordPtr, 0);
  // StoreValue returns FALSE here as well as for the ignored write below, so the result says
  // nothing about success. The value read back and the change bit do.
  EXPECT_FALSE(automation->StoreValue(kParamFxParameter, 2, 0, 0.75f));
  EXPECT_FLOAT_EQ(automation->GetValue(kParamFxParameter, 2), 0.75f);
  EXPECT_NE(*project->changeWordPtr & 0x4000000, 0);
  // Index 50 would belong to key 351, which no envelope has; reading then gives 0.
  EXPECT_FLOAT_EQ(automation->GetValue(kParamFxParameter, 50), 0.0f) << "no envelope";
  InterlockedExchange(project->changeWordPtr, 0);
  EXPECT_FALSE(automation->StoreValue(kParamFxParameter, 50, 0, 0.5f));
  EXPECT_EQ(*project->changeWordPtr & 0x4000000, 0) << "a write without a parameter is ignored";

  InterlockedExchange(project->changeWordPtr, 0);
  ASSERT_EQ(Bus_DeleteFxEnvelopes(project, bus), S_OK);
  EXPECT_NE(*project->changeWordPtr & QZCHANGE_BUSES, 0);
  EXPECT_EQ(EnvelopeList_Count(list), 0);

  bus->SetFxChain(nullptr);
  EXPECT_EQ(Bus_GetFxCount(bus), 0);
  EXPECT_FALSE(Bus_FxSupportsAutomation(bus));
  Channel_DestroyComponents(bus);
  // Gives back the reference from creating the graph; the bus was detached from it above by
  // setting a null chain.
  graph->Release();
  bus->Release();
  QzMixer::Destroy(mixer);
}

// Runs without the fixture, so there is no project or track to fall back on. Queries answer FALSE
// or 0, calls on a track or bus mostly return E_POINTER, and the void functions pass by returning.
TEST(FxEnvelopeNulls, NullObjectsAreRefusedQuietly) {
  EXPECT_FALSE(EnvelopeList_HasFxEnvelope(nullptr));
  EXPECT_FALSE(EnvelopeList_FirstFxEnvelopeIsInSlot(nullptr, 0));
  EXPECT_FALSE(Track_FirstFxEnvelopeIsInSlot(nullptr, 0));
  EXPECT_FALSE(Bus_FirstFxEnvelopeIsInSlot(nullptr, nullptr, 0));
  EXPECT_FALSE(EnvelopeList_HasFxSlotEnvelope(nullptr));
  EXPECT_EQ(EnvelopeList_GetFxCount(nullptr), 0);
  EXPECT_FALSE(EnvelopeList_IsFxSlotShown(nullptr, 0, nullptr));
  // A non-null start value shows that the output is set to null even though the call fails. The
  // pointer is never followed.
  IQzAudioFilter* plugin = reinterpret_cast<IQzAudioFilter*>(1);
  EXPECT_EQ(FxEnvelope_GetPlugin(nullptr, &plugin), E_FAIL);
  EXPECT_EQ(plugin, nullptr);
  EXPECT_EQ(FxEnvelope_GetPlugin(nullptr, nullptr), E_POINTER);
  EXPECT_FALSE(FxGraph_SupportsParamAutomation(nullptr));
  EXPECT_FALSE(Track_FXSupportsAutomation(nullptr));
  EXPECT_FALSE(Bus_FxSupportsAutomation(nullptr));
  EXPECT_EQ(Envelope_RefreshFxParamInfo(nullptr), E_POINTER);
  FxEnvelopes_MoveSlot(nullptr, 0, 1, TRUE);
  FxEnvelopes_OnPluginMoved(nullptr, 0, 1, 2);
  EXPECT_EQ(Track_MoveFXEnvelopes(nullptr, 0, 1, 2), E_POINTER);
  EXPECT_EQ(Bus_MoveFXEnvelopes(nullptr, 0, 1, 2, nullptr), E_POINTER);
  // Without any owner there is nothing to remap, so the result is S_FALSE and the null pair list
  // is not reported.
  EXPECT_EQ(FxEnvelopes_ApplySlotRemap(nullptr, nullptr, nullptr, nullptr), S_FALSE);
  EnvelopeList_DeleteFxEnvelopes(nullptr);
  EnvelopeList_DeleteMarkedFxEnvelopes(nullptr);
  EnvelopeList_UnmarkFxEnvelopes(nullptr);
  EXPECT_EQ(Track_DeleteFXEnvelopes(nullptr), E_POINTER);
  EXPECT_EQ(Track_DeleteMarkedFxEnvelopes(nullptr), E_POINTER);
  EXPECT_EQ(Track_UnmarkFxEnvelopes(nullptr), E_POINTER);
  EXPECT_EQ(Bus_DeleteFxEnvelopes(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(Bus_DeleteMarkedFxEnvelopes(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(Bus_UnmarkFxEnvelopes(nullptr, nullptr), E_POINTER);
  EXPECT_FALSE(EnvelopeList_ToggleFxSlotShown(nullptr, 0, nullptr));
  EnvelopeList_SetShownLane(nullptr, 1);
  EnvelopeList_CycleShownFxLane(nullptr, TRUE);
  EnvelopeList_ApplyFxEnvelopesToPlugins(nullptr, 0);
  FxPluginInfo* info = nullptr;
  EXPECT_EQ(FxChainState_GetPluginInfo(nullptr, &info), E_POINTER);
  FxPluginInfo_Release(nullptr);
  EXPECT_FALSE(FxClassId_ToCurrentForm(nullptr));
  EXPECT_EQ(FxEnvelope_ShowPluginChain(nullptr, 0), E_POINTER);
  // The record starts with the kind of owner, and 3 is neither track nor bus. Since a bare int32_t
  // is passed, nothing beyond that first field may be read before the kind is refused.
  int32_t otherOwner = 3;
  EXPECT_EQ(FxEnvelope_ShowPluginChain(&otherOwner, 0), E_INVALIDARG);
  // Here the kind is valid but the bus pointer behind it is null, which gives a different error
  // from an unknown kind.
  BusEnvelopeOwner noBus{kEnvelopeOwnerBus, nullptr};
  EXPECT_EQ(FxEnvelope_ShowPluginChain(&noBus, 0), E_POINTER);
}

}  // namespace
