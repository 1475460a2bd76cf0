// Transitions at event edges: the placement around a cut, the hit test over a
// track's segments, a transition dropped on a cut making the overlap in one
// undo step, the recent list, an edge emptied by id, the video FX window
// told of each edge whose transition changed, the preview's outputs held
// around a locked change.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/edit/eventedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/videoeffects.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "video/edits/eventtransitions.h"
#include "video/edits/transitionoutputhold.h"

namespace {

// Exercises transition placement, the hit test and edge edits on a project with one video track,
// where events a and b of 5 s each meet in a cut at 5 s. The fixture installs an undo recorder and
// a fake effects host, so a dropped transition runs through the real edit code and ends as a Wipes
// instance in an event's fade chain. Preferences, services and the undo folder are process-wide
// state, which SetUp() sets and TearDown() puts back. After changing event times or fades
// directly, a test must rebuild the track's playback segments before it hit-tests.
constexpr int64_t kSecond = 10000000;
const wchar_t kWipeId[] = L"{11111111-2222-3333-4444-555555555555}";
struct WipeDescriptor {
  int unused;
} g_wipe;
// The address alone serves as the descriptor's identity. The memory behind it is a WipeDescriptor,
// so the pointer may be compared and passed on but not read through.
const VideoPlugInDescriptor* Wipe() { return reinterpret_cast<const VideoPlugInDescriptor*>(&g_wipe); }

class Wipes final : public CVideoPluginInstance {
 public:
  // Keeps what the edit passes, so a test can check which edge the instance was attached to and
  // for how long. The owner is a plain pointer and is not freed here.
  HRESULT AttachToOwner(void* o, int kind, int64_t length) override {
    owner = o, ownerKind = kind, ownerLength = length;
    return S_OK;
  }
  // Writes the four bytes that WipeHost::LoadInstance reads back; the two must agree on the size
  // for an instance to be restored from a stream.
  HRESULT Persist(IStream* stream, DWORD) override {
    const uint32_t word = 0x57495045;
    ULONG written = 0;
    return stream->Write(&word, 4, &written);
  }
  // The copy starts without an owner, because attaching is a separate step. The caller gets the
  // new object.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new Wipes();
  }
  void* owner = nullptr;
  int ownerKind = 0;
  int64_t ownerLength = 0;
};

// The preview's hold as a locked transition change takes it.
struct RecordingHold final : ITransitionOutputHold {
  // The depth is 1 between a hold and its release, so a value sampled in the middle of an edit
  // tells whether the outputs were held at that moment.
  void Hold() override { ++holds, ++depth; }
  void Release() override { ++releases, --depth; }
  int holds = 0, releases = 0, depth = 0;
  int depthAtCreation = -1;  // the hold depth when the transition's instance was made
};
// The edit code calls CreateInstance itself and knows nothing of the test's hold, so the hold is
// reached through this pointer. It is null except during the test that records holds.
RecordingHold* g_recordingHold = nullptr;

struct WipeHost final : IModelVideoEffects {
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) override {
    // Finds one id, whatever the case of its letters, and just under kind 5; anything else is an
    // unknown plug-in.
    return kind == 5 && !lstrcmpiW(id, kWipeId) ? Wipe() : nullptr;
  }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor*, HRESULT* result) override {
    // Samples the depth at the moment of creation. Checking the counters after the edit could not
    // tell whether the hold came before the instance or after it.
    if (g_recordingHold) g_recordingHold->depthAtCreation = g_recordingHold->depth;
    if (result) *result = S_OK;
    return new Wipes();
  }
  // Restores an instance from a saved chain and inserts it into that chain itself, whereas
  // CreateInstance leaves the insertion to its caller.
  CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD, HRESULT* result, wchar_t*, int,
                                     BOOL) override {
    uint32_t word = 0;
    ULONG read = 0;
    // The comma expression stores E_FAIL and then returns null. A stream with fewer than four
    // bytes left ends here, before the chain is touched.
    if (FAILED(stream->Read(&word, 4, &read)) || read != 4) return *result = E_FAIL, nullptr;
    auto* instance = new Wipes();
    chain->InsertInstance(instance);
    *result = S_OK;
    return instance;
  }
};

class EventTransitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test processes that run side by side out of each other's
    // undo files.
    folder_ = std::wstring(temp) + L"tavro-transitions-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    UndoFiles_SetFolder(folder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    // The previous host is kept, so TearDown() can put it back instead of leaving a pointer to
    // this fixture's member.
    savedHost_ = ModelServices_SetVideoEffects(&host_);
    // The tests change the alignment and the recent list, which outlive a single test, so each
    // starts from the defaults.
    Transition_ResetPrefs();
    project = Project_Create(FALSE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&a, project, track, 0, 5 * kSecond), S_OK);
    ASSERT_EQ(Track_AddEvent(&b, project, track, 5 * kSecond, 5 * kSecond), S_OK);
    // With the fades at 0 an edge counts as having no fade, and the lengths checked later come
    // from the transition alone.
    a->fade.fadeIn = a->fade.fadeOut = b->fade.fadeIn = b->fade.fadeOut = 0;
    ASSERT_EQ(Track_RebuildPlaybackSegments(track, FALSE, FALSE), S_OK);
  }
  void TearDown() override {
    // The project goes first, while the host and the undo recorder it was edited with are still
    // installed.
    Project_Destroy(project, TRUE, TRUE);
    ModelServices_SetVideoEffects(savedHost_);
    ModelServices_SetUndoRecorder(nullptr);
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    // FindFirstFile already delivers an entry, hence the do loop. The files have to go first
    // because RemoveDirectory takes only an empty folder; "." and ".." are directories and are
    // skipped.
    if (walk != INVALID_HANDLE_VALUE) {
      do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
    Transition_ResetPrefs();
  }

  // 10 s over 1,000 pixels: 4 pixels are 40 ms; 30 frames a second.
  TransitionView view{10 * kSecond, 1000, 30.0};
  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
  // Events as first added. The undo test fetches them from the track again after undoing instead
  // of relying on these pointers.
  QZEVENT* a = nullptr;
  QZEVENT* b = nullptr;

 private:
  WipeHost host_;
  IModelVideoEffects* savedHost_ = nullptr;
  std::wstring folder_;
};

TEST_F(EventTransitionsTest, ACentredSecondAtACutNearTheStartIsMovedToStartAtZero) {
  // 10 s over 1,000 pixels is 100,000 units a pixel, so 4 pixels make 400,000.
  EXPECT_EQ(Transition_SnapDistance(&view), 400000);
  view.framesPerSecond = 25.0;
  // The cut lies at 0.2 s. A centred second would run from -0.3 s to 0.7 s; it is moved as a whole
  // to 0 to 1 s, so its length survives.
  int64_t start = 2000000, end = 0;
  Transition_PlaceAroundCut(&start, &end, &view, kSecond);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, kSecond);
  Transition_Prefs()->alignment = -1;
  // The start goes in as the cut and comes out as the transition's start, so it is set again
  // before each call. Alignment -1 ends the transition at the cut, 1 begins it there.
  start = 3 * kSecond;
  Transition_PlaceAroundCut(&start, &end, &view, kSecond);
  EXPECT_EQ(start, 2 * kSecond);
  EXPECT_EQ(end, 3 * kSecond);
  Transition_Prefs()->alignment = 1;
  start = 3 * kSecond;
  Transition_PlaceAroundCut(&start, &end, &view, kSecond);
  EXPECT_EQ(start, 3 * kSecond);
  EXPECT_EQ(end, 4 * kSecond);
}

TEST_F(EventTransitionsTest, TheMiddleOfAnEventFarFromItsFadesHitsNothing) {
  // The outputs begin with values a miss must not leave behind: the hit has to go from a to null
  // and the kind from -1 to 0.
  BOOL has = TRUE;
  QZEVENT* hit = a;
  CrossfadeRecord record{};
  int kind = -1;
  EXPECT_EQ(Transition_HitTest(&view, track, 2 * kSecond, FALSE, &has, &hit, &record, &kind, TRUE), 0);
  EXPECT_EQ(hit, nullptr);
  EXPECT_EQ(kind, 0);
  // Near the start of the first event, whose fade is 0: its fade-in edge without a fade.
  EXPECT_EQ(Transition_HitTest(&view, track, 100000, FALSE, &has, &hit, &record, &kind, TRUE), kTransitionFadeIn);
  EXPECT_EQ(hit, a);
  EXPECT_EQ(kind, kEdgeNoFade);
}

TEST_F(EventTransitionsTest, ATransitionDroppedNearACutOverlapsTheEventsInOneStepThatUndoes) {
  BOOL has = TRUE;
  QZEVENT* hit = nullptr;
  CrossfadeRecord record{};
  int kind = 0;
  const int64_t nearCut = 5 * kSecond + 300000;  // 30 ms, within 4 pixels
  ASSERT_EQ(Transition_HitTest(&view, track, nearCut, FALSE, &has, &hit, &record, &kind, TRUE), kTransitionFadeIn);
  EXPECT_EQ(hit, b);
  EXPECT_EQ(kind, kEdgeCut);
  EXPECT_FALSE(has);
  EXPECT_EQ(record.left, a);
  // The record describes the overlap a drop would make: half of the one-second default on each
  // side of the cut, from 4.5 s to 5.5 s. Nothing has been edited yet.
  EXPECT_EQ(record.leftEnd, 5 * kSecond + kSecond / 2);
  EXPECT_EQ(record.right, b);
  EXPECT_EQ(record.rightStart, 5 * kSecond - kSecond / 2);
  EXPECT_EQ(record.overlap, kSecond);
  // Without cuts allowed the right event's edge without a fade is hit, no record made.
  EXPECT_EQ(Transition_HitTest(&view, track, nearCut, FALSE, &has, &hit, &record, &kind, FALSE), kTransitionFadeIn);
  EXPECT_EQ(hit, b);
  EXPECT_EQ(kind, kEdgeNoFade);
  // The same record was filled by the call before, so this shows that the hit test clears it.
  EXPECT_EQ(record.left, nullptr);

  VideoFxChoice choice{};
  choice.flags = kVideoFxChoiceUsable;
  choice.descriptor = Wipe();
  choice.presetIndex = -1;
  choice.descriptorKind = kVideoFxKindTransition;
  lstrcpynW(choice.name, kWipeId, 260);
  // Transition_OnChoice takes no view of its own; the one set here tells it how far four pixels
  // reach. It is taken back right after the call, because it belongs to the fixture.
  Transition_SetHandlerView(&view);
  // Cleared first, so the bit checked below can only have been set by this edit.
  RefreshFlags[REFRESH_WORD_UI] = 0;
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  ASSERT_EQ(Transition_OnChoice(project, b, kVideoFxOwnerEvent, &choice, nearCut), S_OK);
  Transition_SetHandlerView(nullptr);
  // Two events and a chain change, but the user gets a single step to undo.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_UI] & 0x10000);
  EXPECT_EQ(a->length, 5 * kSecond + kSecond / 2);
  EXPECT_EQ(a->fade.fadeOut, kSecond);
  // The right event grows at its front: it starts at 4.5 s and lasts 5.5 s, so its end stays at 10
  // s.
  EXPECT_EQ(b->start, 5 * kSecond - kSecond / 2);
  EXPECT_EQ(b->length, 5 * kSecond + kSecond / 2);
  EXPECT_EQ(b->fade.fadeIn, kSecond);
  // One instance serves the whole overlap, and it sits on the fade-in of the right event.
  ASSERT_EQ(VideoEffectChain_Count(b->video.fadeInChain), 1);
  auto* instance = static_cast<Wipes*>(b->video.fadeInChain->GetAt(0));
  EXPECT_EQ(instance->owner, b);
  EXPECT_EQ(instance->ownerKind, kVideoFxOwnerFadeIn);
  EXPECT_EQ(instance->ownerLength, kSecond);
  EXPECT_STREQ(Transition_Prefs()->recent[0], kWipeId);

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // Read from the track again, so the checks see the events as the undo left them.
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  QZEVENT* second = *QzList_Item<QZEVENT*>(track->events, 1);
  EXPECT_EQ(first->length, 5 * kSecond);
  EXPECT_EQ(second->start, 5 * kSecond);
  EXPECT_EQ(second->length, 5 * kSecond);
  EXPECT_EQ(VideoEffectChain_Count(second->video.fadeInChain), 0);
}

TEST_F(EventTransitionsTest, RememberingTheThirdRecentTransitionMakesItFirst) {
  AppTransitionPrefs* p = Transition_Prefs();
  // Copied into strings, because the list is rearranged in place and pointers into it would show
  // the new order.
  const std::wstring first = p->recent[0], second = p->recent[1], third = p->recent[2];
  const std::wstring fourth = L"{44444444-0000-0000-0000-000000000000}";
  // A known fourth entry shows where the shift stops: moving the third to the front turns 1, 2, 3,
  // 4 into 3, 1, 2, 4, and what lies behind the old place stays put.
  lstrcpynW(p->recent[3], fourth.c_str(), kTransitionIdChars);
  Transition_RememberRecent(third.c_str(), kVideoFxKindTransition);
  EXPECT_EQ(std::wstring(p->recent[0]), third);
  EXPECT_EQ(std::wstring(p->recent[1]), first);
  EXPECT_EQ(std::wstring(p->recent[2]), second);
  EXPECT_EQ(std::wstring(p->recent[3]), fourth);
  // The plain crossfade, a standard one, the null GUID and an effect never enter.
  Transition_RememberRecent(L"{DA6F7C17-CD66-11D1-9AA7-00A0C99B12C5}", kVideoFxKindTransition);
  Transition_RememberRecent(p->standard[1], kVideoFxKindTransition);
  Transition_RememberRecent(L"{00000000-0000-0000-0000-000000000000}", kVideoFxKindTransition);
  Transition_RememberRecent(kWipeId, kVideoFxKindEffect);
  EXPECT_EQ(std::wstring(p->recent[0]), third);
  // A new one pushes the fifth out.
  Transition_RememberRecent(kWipeId, kVideoFxKindTransition);
  EXPECT_EQ(std::wstring(p->recent[0]), kWipeId);
  // The order 3, 1, 2, 4 has become wipe, 3, 1, 2, 4, so the former fourth is now the last of
  // five.
  EXPECT_EQ(std::wstring(p->recent[4]), fourth);
}

TEST_F(EventTransitionsTest, TheNullGuidEmptiesTheEdgeAndLeavesTheFade) {
  // TRUE picks the fade-out edge and FALSE the fade-in. No view is needed here, since the edge is
  // named and not found from a position.
  ASSERT_EQ(Transition_SetById(project, nullptr, a, TRUE, kWipeId), S_OK);
  ASSERT_EQ(VideoEffectChain_Count(a->video.fadeOutChain), 1);
  EXPECT_EQ(a->fade.fadeOut, kSecond);  // the default size, the fade was 0
  // Emptying the edge is not the reverse of setting it: the fade of one second that came with the
  // wipe remains.
  ASSERT_EQ(Transition_SetById(project, nullptr, a, TRUE, L"{00000000-0000-0000-0000-000000000000}"), S_OK);
  EXPECT_EQ(VideoEffectChain_Count(a->video.fadeOutChain), 0);
  EXPECT_EQ(a->fade.fadeOut, kSecond);
}

TEST_F(EventTransitionsTest, AnOverlapAnswersItsEdgeAndWhetherItHasATransition) {
  // Event b now runs from 4 s to 10 s and covers the last second of a; both fades are set to that
  // second.
  int64_t start = 4 * kSecond, length = 6 * kSecond;
  Event_SetStartAndLength(b, &start, &length, 3, nullptr, FALSE, FALSE);
  b->fade.fadeIn = a->fade.fadeOut = kSecond;
  ASSERT_EQ(Track_RebuildPlaybackSegments(track, FALSE, FALSE), S_OK);
  BOOL has = TRUE;
  QZEVENT* hit = nullptr;
  int kind = 0;
  // 4.5 s is the middle of the overlap, half a second from either end and so far outside the snap
  // distance. The hit comes from lying inside it. The record is optional and left out.
  const int edge = Transition_HitTest(&view, track, 4 * kSecond + kSecond / 2, FALSE, &has, &hit, nullptr, &kind, TRUE);
  ASSERT_NE(edge, 0);
  EXPECT_EQ(kind, kEdgeOverlapWithout);
  EXPECT_FALSE(has);
}

}  // namespace

namespace {

// Media placed one after the other at a rate slightly off the project's can
// leave a gap shorter than a frame between two events: the hit test takes it
// for the cut the user sees (from either side and from inside the gap), and
// the overlap it makes closes it; a gap of a frame or more is no cut.
TEST_F(EventTransitionsTest, AGapShorterThanAFrameCountsAsTheCut) {
  struct Case {
    const char* name;
    int64_t gap;
    int64_t at;  // relative to a's end
    bool cut;
  };
  const Case cases[] = {
      {"20 units, left of the cut", 20, -100000, true},
      {"20 units, inside the gap", 20, 10, true},
      {"20 units, right of the cut", 20, 100000, true},
      {"a whole frame", kSecond / 30 + 1, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int64_t start = 5 * kSecond + k.gap;
    int64_t length = 5 * kSecond;
    // The start is absolute, so each case places b afresh, whatever gap the case before left.
    ASSERT_TRUE(SUCCEEDED(Event_SetStartAndLength(b, &start, &length, 0, nullptr, FALSE, FALSE)));
    ASSERT_EQ(Track_RebuildPlaybackSegments(track, FALSE, FALSE), S_OK);
    BOOL has = TRUE;
    QZEVENT* hit = nullptr;
    CrossfadeRecord record{};
    int kind = 0;
    const int edge = Transition_HitTest(&view, track, 5 * kSecond + k.at, FALSE, &has, &hit, &record, &kind, TRUE);
    if (!k.cut) {
      // Which edge is hit here, if any, is left open; it just must not be taken for a cut. At 30
      // frames a second a frame is 333,333.3 units, and the gap of 333,334 is the first whole
      // number above it.
      EXPECT_NE(kind, kEdgeCut);
      continue;
    }
    EXPECT_EQ(edge, kTransitionFadeIn);
    EXPECT_EQ(hit, b);
    EXPECT_EQ(kind, kEdgeCut);
    EXPECT_EQ(record.left, a);
    EXPECT_EQ(record.right, b);
    // The overlap is measured between the two new edges, so the gap is swallowed by it and not
    // added to it.
    EXPECT_LT(record.rightStart, record.leftEnd) << "the overlap closes the gap";
    EXPECT_EQ(record.overlap, record.leftEnd - record.rightStart);
  }
}

// The FX windows as the engine sees them: each edge it is told of.
struct EdgeWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_FALSE; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  // Adds an entry for each call, repeats included, so an edge announced twice would show up as two
  // entries.
  HRESULT ShowTransitionEdgeAgain(int32_t kind, QZEVENT* event) override {
    told.push_back({kind, event});
    return S_OK;
  }
  std::vector<std::pair<int32_t, QZEVENT*>> told;
};

TEST_F(EventTransitionsTest, TheVideoFxWindowIsToldOfEachEdgeWhoseTransitionChanged) {
  VideoFxChoice wipe{};
  wipe.flags = kVideoFxChoiceUsable;
  wipe.descriptor = Wipe();
  wipe.descriptorKind = kVideoFxKindTransition;
  lstrcpynW(wipe.name, kWipeId, 260);
  // Differs from the wipe in its kind alone, so a refusal can have no other cause.
  VideoFxChoice effect = wipe;
  effect.descriptorKind = kVideoFxKindEffect;
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas convert to because they capture nothing; what
    // they need comes in as arguments.
    HRESULT (*change)(QZPROJECT* project, QZEVENT* a, QZEVENT* b, const VideoFxChoice* wipe, const VideoFxChoice* effect);
    int32_t kind;  // 0: nothing told
    bool onA;
  };
  const Case cases[] = {
      {"a wipe set on the fade-out by id",
       [](QZPROJECT* p, QZEVENT* a, QZEVENT*, const VideoFxChoice*, const VideoFxChoice*) {
         return Transition_SetById(p, nullptr, a, TRUE, kWipeId);
       },
       kVideoFxOwnerFadeOut, true},
      {"the fade-in made a plain crossfade by id",
       [](QZPROJECT* p, QZEVENT*, QZEVENT* b, const VideoFxChoice*, const VideoFxChoice*) {
         // The same id as in the recent list test, but in small letters. Even a plain crossfade
         // counts as a change of the edge, so the window must be told.
         return Transition_SetById(p, nullptr, b, FALSE, L"{da6f7c17-cd66-11d1-9aa7-00a0c99b12c5}");
       },
       kVideoFxOwnerFadeIn, false},
      {"a wipe chosen for the fade-in",
       [](QZPROJECT* p, QZEVENT*, QZEVENT* b, const VideoFxChoice* w, const VideoFxChoice*) {
         return Transition_AddFromChoice(p, b, kTransitionFadeIn, w, TRUE, nullptr);
       },
       kVideoFxOwnerFadeIn, false},
      {"an effect offered as a transition changes nothing",
       [](QZPROJECT* p, QZEVENT* a, QZEVENT*, const VideoFxChoice*, const VideoFxChoice* e) {
         return Transition_AddFromChoice(p, a, kTransitionFadeOut, e, TRUE, nullptr);
       },
       0, true},
  };
  // The cases build on one another: the wipe chosen for the fade-in lands on the edge that the
  // case before made a plain crossfade.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeWindows windows;
    IModelFxWindows* saved = ModelServices_GetFxWindows();
    ModelServices_SetFxWindows(&windows);
    const HRESULT hr = c.change(project, a, b, &wipe, &effect);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the service pointing at a local object.
    ModelServices_SetFxWindows(saved);
    // The refused effect succeeds as well, so the result does not tell the cases apart; the list
    // of told edges does.
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    if (!c.kind) {
      EXPECT_TRUE(windows.told.empty());
      continue;
    }
    ASSERT_EQ(windows.told.size(), 1u);
    EXPECT_EQ(windows.told[0].first, c.kind);
    EXPECT_EQ(windows.told[0].second, c.onA ? a : b);
  }
}

// A transition chosen for an edge under the edit's own lock holds the
// preview's outputs while the edge changes, and lets them go whatever the
// outcome; a caller that holds the lock itself holds nothing here.
TEST_F(EventTransitionsTest, ALockedTransitionChangeHoldsThePreviewOutputsAroundIt) {
  VideoFxChoice wipe{};
  wipe.flags = kVideoFxChoiceUsable;
  wipe.descriptor = Wipe();
  wipe.descriptorKind = kVideoFxKindTransition;
  lstrcpynW(wipe.name, kWipeId, 260);
  VideoFxChoice effect = wipe;
  effect.descriptorKind = kVideoFxKindEffect;
  struct Case {
    const char* name;
    const VideoFxChoice* choice;
    BOOL lock;
    int holds;
    // 1 means the instance was made inside the hold, 0 that it was made with nothing held. The
    // refused effect takes and releases the hold, but never gets as far as an instance.
    int depthAtCreation;  // -1: no instance made
  };
  const Case cases[] = {
      {"a wipe under the edit's lock", &wipe, TRUE, 1, 1},
      {"a wipe under the caller's lock", &wipe, FALSE, 0, 0},
      {"an effect offered as a transition", &effect, TRUE, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHold hold;
    g_recordingHold = &hold;
    TransitionOutputHold_Install(&hold);
    const HRESULT hr = Transition_AddFromChoice(project, b, kTransitionFadeIn, c.choice, c.lock, nullptr);
    // Both pointers to the local hold are taken back before any check runs or the object goes out
    // of scope.
    TransitionOutputHold_Install(nullptr);
    g_recordingHold = nullptr;
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    EXPECT_EQ(hold.holds, c.holds);
    // Compared with the expected holds, so the refused effect also proves that the release happens
    // when no transition is set.
    EXPECT_EQ(hold.releases, c.holds) << "every hold let go";
    EXPECT_EQ(hold.depthAtCreation, c.depthAtCreation);
  }
  // Without a hold installed the change goes on as before.
  EXPECT_TRUE(SUCCEEDED(Transition_AddFromChoice(project, a, kTransitionFadeOut, &wipe, TRUE, nullptr)));
}

}  // namespace
