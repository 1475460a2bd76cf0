/*
 * Drives an audio track's effect chain through its public functions and checks adding, removing,
 * moving, bypassing, parameters, state records, legacy blobs and lookups. The fixture registers
 * two plug-in classes, leaves a third id unregistered, and installs a fake control surface manager
 * whose callback appends notifications to a list. Tests typically perform an edit and compare the
 * chain read back, the undo buffer's counters, the project's change word and that list. The change
 * word and the list accumulate, so a test clears them before the call it measures. Plug-ins,
 * graphs and streams come with a reference the receiver must release, because the teardown
 * compares the live plug-in count with the one taken at the start.
 */
#include "model/tests/model_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "audio/audioengine.h"
#include "audio/transportclient.h"
#include "model/mixer/fxautomationhook.h"
#include "controlsurface/controlsurface.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/trackfx.h"
#include "model/tests/fakecontrolsurface.h"

namespace {

const CLSID kEq = {0x5a000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kComp = {0x5a000002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
// SetUp never registers this id. Adding it to a chain still succeeds and gives an entry named
// "(Not registered)", while reading a legacy record of this class fails with QZ_E_FXNOTCREATED.
const CLSID kMissing = {0x5a000003, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};

class TrackFxTest : public ModelTest {
 protected:
  void SetUp() override {
    // Taken before the base fixture runs, so that plug-ins already alive are not held against this
    // test.
    instances_ = QzPlugIn_InstanceCount();
    ModelTest::SetUp();
    QzPlugIn_RegisterClass(kEq, L"Equalizer", 4);
    QzPlugIn_RegisterClass(kComp, L"Compressor", 2);
    ControlSurface_InstallManager(&manager);
    track = AddTrack(QZTRACK_AUDIO);
    // Drops whatever adding the track may have reported, so tests begin with an empty list.
    changes.clear();
  }
  void TearDown() override {
    // The manager is a member of this fixture and its callback captures this, so the global
    // pointer to it must be gone before the fixture is destroyed.
    ControlSurface_InstallManager(nullptr);
    // The play state outlives a test; the engine rebuild test switches it on, and the next test
    // must start stopped.
    TransportClient_SetPlayState(FALSE, FALSE);
    ModelTest::TearDown();
    QzPlugIn_UnregisterClass(kEq);
    QzPlugIn_UnregisterClass(kComp);
    EXPECT_EQ(QzPlugIn_InstanceCount(), instances_);  // every plug-in was released
  }
  // Reads and clears the word in one atomic exchange. A call returns only the bits set since the
  // previous call, which is why tests also use it with the result ignored, as a reset.
  uint32_t TakeChangeWord() { return static_cast<uint32_t>(InterlockedExchange(project->changeWordPtr, 0)); }

  // The chain as "name" or "name*" (bypassed), in order.
  std::vector<std::wstring> Chain() {
    std::vector<std::wstring> names;
    IQzAudioFilter* plugin = nullptr;
    // The loop compares with S_OK because a track without a chain answers S_FALSE with a null
    // plug-in; a SUCCEEDED test would go on and use that null.
    for (int n = 0; Track_GetAudioFx(track, &plugin, n) == S_OK; ++n) {
      names.push_back(std::wstring(plugin->GetName()) + (plugin->GetBypass() ? L"*" : L""));
      plugin->Release();
    }
    return names;
  }

  // One plug-in's state record.
  IStream* SaveState(int n) {
    IQzAudioFilter* plugin = nullptr;
    // n must name an existing plug-in: the EXPECT checks do not stop the function, and the plug-in
    // is used right after. The ASSERT macros cannot be used here, since they need a function that
    // returns void.
    EXPECT_EQ(Track_GetAudioFx(track, &plugin, n), S_OK);
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(AudioFx_SaveState(plugin, stream), S_OK);
    plugin->Release();
    LARGE_INTEGER zero{};
    // Rewinds the stream so that a later AudioFx_LoadState reads the record from its start. The
    // caller owns the returned stream.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
  }

  // The chain as the undo buffer keeps it: each plug-in's class, name and state record.
  struct SavedPlugIn {
    CLSID id;
    std::wstring name;
    // An owning reference that the struct does not manage itself. Copies share it, and
    // RestoreChain releases it, so a saved chain is good for one restore.
    IStream* state;
  };
  std::vector<SavedPlugIn> SaveChain() {
    std::vector<SavedPlugIn> saved;
    IQzAudioFilter* plugin = nullptr;
    for (int n = 0; Track_GetAudioFx(track, &plugin, n) == S_OK; ++n) {
      SavedPlugIn entry{};
      plugin->GetClassId(&entry.id);
      // Copied into the entry's own string before the plug-in is released.
      entry.name = plugin->GetName();
      plugin->Release();
      entry.state = SaveState(n);
      saved.push_back(entry);
    }
    return saved;
  }
  // Rebuilds the chain from saved records (undo and redo), releasing them.
  void RestoreChain(std::vector<SavedPlugIn>& saved) {
    // Drops the old chain object entirely. The next call then creates a new one, so restoring an
    // empty list leaves the track with an empty chain, not with none. A failing ASSERT in here
    // leaves only this method; the calling test continues.
    ASSERT_EQ(Track_SetAudioFxGraph(track, nullptr), S_OK);
    CQzAudioGraph* graph = Track_GetAudioFxChain(track);
    ASSERT_NE(graph, nullptr);
    for (size_t n = 0; n < saved.size(); ++n) {
      // Position -1 appends, so the entry just added is found at index n and gets its own record
      // loaded.
      ASSERT_EQ(graph->AddByClassId(saved[n].id, saved[n].name.c_str(), -1), S_OK);
      IQzAudioFilter* plugin = nullptr;
      ASSERT_EQ(Graph_GetPlugIn(graph, &plugin, static_cast<int>(n)), S_OK);
      EXPECT_EQ(AudioFx_LoadState(plugin, saved[n].state), S_OK);
      plugin->Release();
      saved[n].state->Release();
    }
    graph->Release();
    saved.clear();
  }
  // Names, bypass marks and the first parameter of every plug-in.
  std::vector<std::wstring> ChainWithParams() {
    std::vector<std::wstring> chain = Chain();
    for (size_t n = 0; n < chain.size(); ++n) {
      // Starts from a fixed value because the result of the read is not checked. An equalizer that
      // is bypassed with its first parameter at 0.0625 gives "Equalizer*=0.062500".
      float value = -1;
      Track_GetAudioFxParam(track, static_cast<int>(n), 0, &value);
      chain[n] += L"=" + std::to_wstring(value);
    }
    return chain;
  }

  // The track that the chain helpers read. A test that wants them to look at another track assigns
  // it here.
  QZTRACK* track = nullptr;
  std::vector<ControlSurfaceChangeEvent> changes;
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void*) { changes.push_back(change); }};
  LONG instances_ = 0;
};

// The steps run in order on one track, and each starts from the chain the previous one left.
// Inserting or reordering a step therefore changes what the later rows must expect.
TEST_F(TrackFxTest, ChainEditCases) {
  enum Op { Add, Remove, Move, Bypass };
  struct Step {
    const char* what;
    Op op;
    CLSID id;
    // Remove uses a as the index; Move goes from a to b; Bypass uses a as the index and b as the
    // new on/off value. Add reads neither.
    int a, b;
    BOOL undo;
    HRESULT result;
    std::vector<std::wstring> chain;
    int records;  // undo records of the step, -1 for no step
    // Compared after masking the change word with fxBits, so other bits in the word do not matter.
    uint32_t bits;
  };
  const uint32_t fxBits = QZCHANGE_AUDIO_FX_REMOVED | QZCHANGE_TRACK_FLAGS;
  // Adding and removing set both bits and bypassing sets only one, even for an index that does not
  // exist. Moving sets none, as it is done on the graph and not through a track function. Removing
  // at a bad index gives S_FALSE, which is not a failure code, and leaves chain, undo buffer and
  // change word alone.
  const Step steps[] = {
      {"add to an empty track", Add, kEq, 0, 0, TRUE, S_OK, {L"Equalizer"}, 2, fxBits},
      {"add without undo", Add, kComp, 0, 0, FALSE, S_OK, {L"Equalizer", L"Compressor"}, -1, fxBits},
      {"add an unregistered class", Add, kMissing, 0, 0, TRUE, S_OK,
       {L"Equalizer", L"Compressor", L"(Not registered)"}, 2, fxBits},
      {"move the first plug-in last", Move, {}, 0, 2, FALSE, S_OK,
       {L"Compressor", L"(Not registered)", L"Equalizer"}, -1, 0},
      {"move out of range", Move, {}, 0, 3, FALSE, E_INVALIDARG,
       {L"Compressor", L"(Not registered)", L"Equalizer"}, -1, 0},
      {"bypass the second", Bypass, {}, 1, TRUE, FALSE, S_OK,
       {L"Compressor", L"(Not registered)*", L"Equalizer"}, -1, QZCHANGE_AUDIO_FX_REMOVED},
      {"bypass out of range still flags", Bypass, {}, 3, TRUE, FALSE, E_NOINTERFACE,
       {L"Compressor", L"(Not registered)*", L"Equalizer"}, -1, QZCHANGE_AUDIO_FX_REMOVED},
      {"remove the bypassed one", Remove, {}, 1, 0, TRUE, S_OK, {L"Compressor", L"Equalizer"}, 2, fxBits},
      {"remove at the count", Remove, {}, 2, 0, TRUE, S_FALSE, {L"Compressor", L"Equalizer"}, -1, 0},
      {"remove negative", Remove, {}, -1, 0, TRUE, S_FALSE, {L"Compressor", L"Equalizer"}, -1, 0},
      {"remove the last", Remove, {}, 1, 0, FALSE, S_OK, {L"Compressor"}, -1, fxBits},
      {"remove the only", Remove, {}, 0, 0, TRUE, S_OK, {}, 2, fxBits},
  };
  float level = 0.0f;
  for (const Step& step : steps) {
    // Every plug-in gets a state of its own so that a restore shows.
    for (int n = 0; n < Track_GetAudioFxCount(track); ++n) Track_SetAudioFxParam(track, n, 0, level += 0.0625f);
    const std::vector<std::wstring> before = ChainWithParams();
    std::vector<SavedPlugIn> undoState = SaveChain();
    // Cleared only after the parameter writes and the saving above, so that the bits read later
    // stem from the edit alone.
    TakeChangeWord();
    changes.clear();
    // The step count grows over the whole table, so each row checks the difference and not the
    // total.
    const int stepsBefore = project->undoBuffer->stepCount;
    HRESULT hr = E_UNEXPECTED;
    if (step.op == Add) hr = Track_AddAudioFxByClassId(project, track, step.id, step.undo, TRUE);
    if (step.op == Remove) {
      AudioFxRemoveArgs args{project, track, step.a, step.undo};
      hr = Track_RemoveAudioFx(&args);
    }
    if (step.op == Move) {
      CQzAudioGraph* graph = Track_GetAudioFxChain(track);
      ASSERT_NE(graph, nullptr);
      hr = graph->MoveFilter(step.a, step.b);
      graph->Release();
    }
    if (step.op == Bypass) hr = Track_SetAudioFxBypass(track, step.a, step.b);
    EXPECT_EQ(hr, step.result) << step.what;
    EXPECT_EQ(Chain(), step.chain) << step.what;
    EXPECT_EQ(Track_GetAudioFxCount(track), static_cast<int>(step.chain.size())) << step.what;
    // The depth must be back at 0 after refused edits as well as after successful ones.
    EXPECT_EQ(project->undoBuffer->depth, 0) << step.what;
    EXPECT_EQ(project->undoBuffer->stepCount - stepsBefore, step.records >= 0 ? 1 : 0) << step.what;
    if (step.records >= 0) {
      EXPECT_EQ(project->undoBuffer->recordCount, step.records) << step.what;
    }
    EXPECT_EQ(TakeChangeWord() & fxBits, step.bits) << step.what;
    // Tests for S_OK exactly, because a removal that found nothing returns S_FALSE and must not
    // notify. A move also returns S_OK but is left out by the operation test.
    if (hr == S_OK && (step.op == Add || step.op == Remove)) {
      ASSERT_EQ(changes.size(), 1u) << step.what;
      EXPECT_EQ(changes[0].type, 5);
      EXPECT_EQ(changes[0].scope, step.op == Add ? 0x20000u : 0x40000u) << step.what;
      EXPECT_EQ(changes[0].mask, 2u);
    } else {
      EXPECT_TRUE(changes.empty()) << step.what;
    }
    // Undo brings back the saved chain; redo the edited one.
    const std::vector<std::wstring> after = ChainWithParams();
    // The edited chain has to be saved here, before the next call replaces it with the one from
    // before the edit. Undo and redo are imitated by rebuilding from records; the project's undo
    // buffer is not replayed.
    std::vector<SavedPlugIn> redoState = SaveChain();
    RestoreChain(undoState);
    EXPECT_EQ(ChainWithParams(), before) << step.what;
    // Also puts the edited chain back in place for the next step to build on.
    RestoreChain(redoState);
    EXPECT_EQ(ChainWithParams(), after) << step.what;
  }
  // Removing the last plug-in leaves an empty chain object behind, so having a chain and having
  // effects are separate questions.
  EXPECT_TRUE(Track_HasAudioFxChain(track));
  EXPECT_FALSE(Track_HasAudioFx(track));
}

// The default track effects ("Insert Effect 1" to "4"): a new audio track
// starts with the installed ones in their order; an empty place or a plug-in
// not installed adds nothing, and a video track takes none of them.
TEST_F(TrackFxTest, NewAudioTracksStartWithTheInstalledDefaultEffects) {
  // A GUID in text form takes 38 characters and a terminator, 39 in all, so 40 is enough.
  wchar_t comp[40], eq[40], missing[40];
  StringFromGUID2(kComp, comp, 40);
  StringFromGUID2(kEq, eq, 40);
  StringFromGUID2(kMissing, missing, 40);
  lstrcpyW(g_appPrefs.insertEffect[0], comp);
  lstrcpyW(g_appPrefs.insertEffect[1], L"{00000000-0000-0000-0000-000000000000}");
  lstrcpyW(g_appPrefs.insertEffect[2], missing);
  lstrcpyW(g_appPrefs.insertEffect[3], eq);
  // The places are read when a track is created. The track from SetUp was made before they were
  // set, so a new one replaces it for Chain() to read.
  track = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(Chain(), (std::vector<std::wstring>{L"Compressor", L"Equalizer"}));
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  EXPECT_LT(Track_GetAudioFxCount(video), 1);  // no chain (-1)
  // The preferences are global. Emptying the places serves the last check and also keeps these
  // effects off tracks created by later tests.
  for (wchar_t* place : g_appPrefs.insertEffect) lstrcpyW(place, L"");
  track = AddTrack(QZTRACK_AUDIO);
  EXPECT_TRUE(Chain().empty());
}

TEST_F(TrackFxTest, FailedAddLeavesTrackUnchanged) {
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK);
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  // The limit is set once one plug-in is in, so the next add is refused by the graph itself. The
  // track is far from its own limit of 32, hence the E_FAIL below and not QZ_E_FXCHAINFULL.
  graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, 1);  // the graph refuses more
  graph->Release();
  const std::vector<std::wstring> before = Chain();
  const int stepsBefore = project->undoBuffer->stepCount;
  TakeChangeWord();
  changes.clear();
  // Asks for undo and notification, so the checks below show that a failed add leaves neither
  // behind, nor any change bit.
  EXPECT_EQ(Track_AddAudioFxByClassId(project, track, kComp, TRUE, TRUE), E_FAIL);
  EXPECT_EQ(Chain(), before);
  EXPECT_EQ(project->undoBuffer->stepCount, stepsBefore);
  EXPECT_EQ(project->undoBuffer->depth, 0);
  EXPECT_EQ(TakeChangeWord(), 0u);
  EXPECT_TRUE(changes.empty());
}

TEST_F(TrackFxTest, PositionFiltersAreSkipped) {
  const CLSID marker = {0x5a000004, 0x4, 0x4, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The last argument makes this a position filter: it sits in the graph but is left out of the
  // track's count and indexes.
  QzPlugIn_RegisterClass(marker, L"Marker", 0, TRUE);
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  ASSERT_EQ(graph->AddByClassId(marker, nullptr, -1), S_OK);
  graph->Release();
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK);
  // The graph now holds two filters, the marker first, yet the equalizer is number 0 for the track
  // functions.
  EXPECT_EQ(Track_GetAudioFxCount(track), 1);
  EXPECT_EQ(Chain(), (std::vector<std::wstring>{L"Equalizer"}));
  IQzAudioFilter* plugin = nullptr;
  ASSERT_EQ(Track_GetFxPlugin(track, 0, &plugin), S_OK);
  EXPECT_STREQ(plugin->GetName(), L"Equalizer");
  plugin->Release();
  EXPECT_EQ(Track_GetFxPlugin(track, 1, &plugin), E_NOINTERFACE);
  // Index 0 has to remove the equalizer and not the marker that precedes it. The count then is 0
  // and not -1, since the chain itself remains.
  AudioFxRemoveArgs args{project, track, 0, FALSE};
  EXPECT_EQ(Track_RemoveAudioFx(&args), S_OK);
  EXPECT_EQ(Track_GetAudioFxCount(track), 0);
  // TearDown unregisters only the fixture's two classes, so this one is handled here.
  QzPlugIn_UnregisterClass(marker);
}

TEST_F(TrackFxTest, ChainHoldsAtMost32PlugIns) {
  for (int i = 0; i < QZTRACK_MAX_AUDIO_FX; ++i)
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK) << i;
  EXPECT_FALSE(Track_CanAddAudioFx(track));
  const int stepsBefore = project->undoBuffer->stepCount;
  EXPECT_EQ(Track_AddAudioFxByClassId(project, track, kComp, TRUE, TRUE), QZ_E_FXCHAINFULL);
  // The loop uses the named limit, while the literals here and in the count below pin the actual
  // values, so changing either constant fails the test.
  EXPECT_EQ(static_cast<uint32_t>(QZ_E_FXCHAINFULL), 0x8004E02Eu);
  EXPECT_EQ(project->undoBuffer->stepCount, stepsBefore);
  EXPECT_EQ(project->undoBuffer->recordCount, 0);
  EXPECT_EQ(Track_GetAudioFxCount(track), 32);
  // The list was not cleared in this test: the 32 adds passed FALSE as their last argument and
  // reported nothing, and the refused one, which passed TRUE, must not report either.
  EXPECT_TRUE(changes.empty());
}

TEST_F(TrackFxTest, StateSavedForUndoRestoresTheChain) {
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kComp, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_SetAudioFxParam(track, 0, 2, 0.125f), S_OK);
  ASSERT_EQ(Track_SetAudioFxBypass(track, 0, TRUE), S_OK);
  IQzAudioFilter* eq = nullptr;
  ASSERT_EQ(Track_GetAudioFx(track, &eq, 0), S_OK);
  // Together with the parameter and the bypass set above, this gives the record four separate
  // things to carry: parameter, bypass, state word and user data.
  eq->SetStateWord(0x55);
  eq->SetUserData("eq-preset", 9);
  eq->Release();

  // Saved before the edit, as the undo step records it.
  IStream* saved = SaveState(0);
  // The stream holds the state independently of the plug-in, so it stays usable after the removal.
  AudioFxRemoveArgs args{project, track, 0, TRUE};
  ASSERT_EQ(Track_RemoveAudioFx(&args), S_OK);
  ASSERT_EQ(Chain(), (std::vector<std::wstring>{L"Compressor"}));

  // Undo: a plug-in of the stored class, its state loaded, back at its place.
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  // Position 0 inserts ahead of the compressor, where -1 would append behind it. The new plug-in
  // must be of the saved class, or the load below refuses its state.
  ASSERT_EQ(graph->AddByClassId(kEq, L"Equalizer", 0), S_OK);
  graph->Release();
  IQzAudioFilter* restored = nullptr;
  ASSERT_EQ(Track_GetAudioFx(track, &restored, 0), S_OK);
  EXPECT_EQ(AudioFx_LoadState(restored, saved), S_OK);
  EXPECT_TRUE(restored->GetBypass());
  EXPECT_EQ(restored->GetStateWord(), 0x55u);
  // The stored data is the 9 characters of "eq-preset" without a terminator; the zeroed buffer
  // supplies the one that the string comparison needs.
  char user[16] = {};
  EXPECT_EQ(restored->GetUserData(user, sizeof user), 9u);
  EXPECT_STREQ(user, "eq-preset");
  restored->Release();
  float value = 0;
  EXPECT_EQ(Track_GetAudioFxParam(track, 0, 2, &value), S_OK);
  EXPECT_EQ(value, 0.125f);
  EXPECT_EQ(Chain(), (std::vector<std::wstring>{L"Equalizer*", L"Compressor"}));
  EXPECT_TRUE(Track_HasBypassedAudioFx(track));
  saved->Release();
}

TEST_F(TrackFxTest, LoadStateRejectsShortRecordsAndOtherClasses) {
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kComp, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_SetAudioFxParam(track, 1, 0, 0.75f), S_OK);
  IStream* eqState = SaveState(0);  // active, word 0
  IQzAudioFilter* comp = nullptr;
  ASSERT_EQ(Track_GetAudioFx(track, &comp, 1), S_OK);
  // Bypass and word are set to differ from those in the equalizer's record, so that it shows
  // whether they were applied.
  comp->SetBypass(TRUE);
  comp->SetStateWord(9);

  // Another class: the two words are applied, the state is left alone.
  EXPECT_EQ(AudioFx_LoadState(comp, eqState), QZ_E_SHORTRECORD);
  // The error does not mean that nothing changed: bypass and state word were already overwritten
  // before the class was found to differ. A caller that needs the old values must keep them
  // itself.
  EXPECT_FALSE(comp->GetBypass());
  EXPECT_EQ(comp->GetStateWord(), 0u);
  float value = 0;
  EXPECT_EQ(Track_GetAudioFxParam(track, 1, 0, &value), S_OK);
  EXPECT_EQ(value, 0.75f);

  // Fewer than 8 bytes.
  IStream* shortStream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &shortStream), S_OK);
  // Three bytes do not even fill the record's two leading 4-byte words.
  shortStream->Write("abc", 3, nullptr);
  LARGE_INTEGER zero{};
  shortStream->Seek(zero, STREAM_SEEK_SET, nullptr);
  // The previous load cleared the bypass. Set again, it shows that a record this short changes
  // nothing.
  comp->SetBypass(TRUE);
  EXPECT_EQ(AudioFx_LoadState(comp, shortStream), QZ_E_SHORTRECORD);
  EXPECT_TRUE(comp->GetBypass());
  EXPECT_EQ(AudioFx_LoadState(nullptr, shortStream), E_POINTER);
  EXPECT_EQ(AudioFx_SaveState(comp, nullptr), E_POINTER);
  shortStream->Release();
  eqState->Release();
  comp->Release();
}

TEST_F(TrackFxTest, QueriesAnswerWithoutChainAndOutOfRange) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  // Kept for the byte comparison after the calls that a video track refuses.
  QZVIDEOTRACKSETTINGS videoBefore = video->video;
  // A non-null junk value, never dereferenced, so that the null check below proves the function
  // cleared it. The id starts as kEq for the same reason.
  IQzAudioFilter* plugin = reinterpret_cast<IQzAudioFilter*>(1);
  CLSID id = kEq;
  float value = 0;
  void* out = nullptr;

  // These checks need a track that has no chain yet. Track_GetAudioFxChain must not be called on
  // it before them, since it creates a chain on an audio track.
  EXPECT_EQ(Track_GetAudioFxCount(track), -1);
  EXPECT_EQ(Track_GetFxChainPluginCount(track), 0);
  EXPECT_FALSE(Track_HasAudioFxChain(track));
  EXPECT_TRUE(Track_CanAddAudioFx(track));
  // The lookups report a missing plug-in differently: S_FALSE here, E_NOINTERFACE or E_FAIL from
  // those below. Callers of this one must compare with S_OK.
  EXPECT_EQ(Track_GetAudioFx(track, &plugin, 0), S_FALSE);
  EXPECT_EQ(plugin, nullptr);
  EXPECT_EQ(Track_GetFxPlugin(track, 0, &plugin), E_NOINTERFACE);
  EXPECT_EQ(Track_QueryAudioFx(track, 0, IID_IPersistStream, &out), E_NOINTERFACE);
  EXPECT_EQ(Track_GetAudioFxClassId(track, 0, &id), E_FAIL);
  EXPECT_TRUE(IsEqualCLSID(id, CLSID{}));
  EXPECT_EQ(Track_GetAudioFxClassId(nullptr, 0, &id), E_POINTER);
  EXPECT_EQ(Track_GetAudioFxParam(track, 0, 0, &value), E_NOINTERFACE);
  // Without a chain this is S_FALSE; with a chain but no such index it is E_NOINTERFACE, as the
  // edit table shows.
  EXPECT_EQ(Track_SetAudioFxBypass(track, 0, TRUE), S_FALSE);
  EXPECT_FALSE(Track_HasBypassedAudioFx(track));
  EXPECT_EQ(Track_GetAudioFxChainState(track), S_FALSE);
  EXPECT_EQ(Track_CommitAudioFxChain(track), S_FALSE);
  EXPECT_EQ(Track_CommitAudioFxChain(nullptr), E_POINTER);

  // Tracks that are not audio have no chain and their settings stay untouched.
  EXPECT_EQ(Track_AddAudioFxByClassId(project, video, kEq, TRUE, TRUE), E_FAIL);
  // On an audio track this call would create the chain; a video track gets null.
  EXPECT_EQ(Track_GetAudioFxChain(video), nullptr);
  EXPECT_EQ(Track_GetAudioFxCount(video), -1);
  EXPECT_FALSE(Track_CanAddAudioFx(video));
  EXPECT_EQ(Track_SetAudioFxGraph(video, nullptr), E_FAIL);
  EXPECT_EQ(Track_CommitAudioFxChain(video), S_FALSE);
  AudioFxRemoveArgs args{project, video, 0, TRUE};
  EXPECT_EQ(Track_RemoveAudioFx(&args), S_FALSE);
  EXPECT_EQ(Track_RemoveAudioFx(nullptr), E_POINTER);
  EXPECT_EQ(Track_AddAudioFxByClassId(project, nullptr, kEq, TRUE, TRUE), E_POINTER);
  EXPECT_EQ(std::memcmp(&videoBefore, &video->video, sizeof videoBefore), 0);

  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kComp, FALSE, FALSE), S_OK);
  EXPECT_EQ(Track_GetAudioFxClassId(track, 0, &id), S_OK);
  EXPECT_TRUE(IsEqualCLSID(id, kComp));
  EXPECT_EQ(Track_GetAudioFxClassId(track, 1, &id), E_FAIL);
  EXPECT_EQ(Track_QueryAudioFx(track, 1, IID_IPersistStream, &out), E_NOINTERFACE);
  // An interface the plug-in does not offer gives the same code as a plug-in that does not exist,
  // so the result alone does not tell the two apart.
  EXPECT_EQ(Track_QueryAudioFx(track, 0, IID_IStream, &out), E_NOINTERFACE);
  EXPECT_EQ(Track_SetAudioFxParam(track, 0, 5, 0.5f), E_INVALIDARG);
  // A parameter index out of range is refused, but a value out of range is accepted and clamped:
  // 3.0 is stored as 1.0.
  EXPECT_EQ(Track_SetAudioFxParam(track, 0, 1, 3.0f), S_OK);
  EXPECT_EQ(Track_GetAudioFxParam(track, 0, 1, &value), S_OK);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(Track_GetAudioFxParam(track, 0, 1, nullptr), E_POINTER);
  EXPECT_EQ(Track_GetFxPlugin(track, -1, &plugin), E_NOINTERFACE);
  EXPECT_EQ(Graph_GetPlugIn(nullptr, &plugin, 0), E_POINTER);

  // With null the chain object goes and the track has none again.
  EXPECT_EQ(Track_SetAudioFxGraph(track, nullptr), S_OK);
  EXPECT_EQ(track->audio.fxChain, nullptr);
  EXPECT_EQ(Track_GetAudioFxCount(track), -1);
}

TEST_F(TrackFxTest, CommitArmedWordIndicatorsAndEngineRebuild) {
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kEq, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kComp, FALSE, FALSE), S_OK);
  EXPECT_EQ(Track_GetAudioFxChainState(track), S_OK);
  CQzMixerTrackGraph* chain = Track_GetFxChainObject(track);
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(chain->IsInitialised());

  QZPROJECT* savedCurrent = App_CurrentProject;
  // The commit and indicator functions take a track but no project, so the global current project
  // is pointed at the test's own and put back afterwards.
  App_CurrentProject = project;
  changes.clear();
  TakeChangeWord();
  // The largest signed 32-bit value. The next commit must wrap to 1, neither overflowing nor
  // passing through 0, and the one after it gives 2.
  track->audio.fxChainRevision = 0x7FFFFFFF;
  EXPECT_EQ(Track_CommitAudioFxChain(track), S_OK);
  EXPECT_EQ(track->audio.fxChainRevision, 1);
  EXPECT_EQ(track->audio.fxChainChanged, 1);
  EXPECT_EQ(track->audio.engineStream->fxGraphChanges, 1);
  EXPECT_NE(TakeChangeWord() & QZCHANGE_TRACK_FLAGS, 0u);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].scope, 0x200000u);
  EXPECT_EQ(Track_CommitAudioFxChain(track), S_OK);
  EXPECT_EQ(track->audio.fxChainRevision, 2);
  EXPECT_EQ(TakeChangeWord() & QZCHANGE_TRACK_FLAGS, 0u);  // only the first commit after a clear
  EXPECT_EQ(FxChain_CommitChange(track, nullptr, FALSE), S_FALSE);

  Track_SetEngineIndicators(track, 1, 0);
  EXPECT_NE(TakeChangeWord() & QZCHANGE_TRACK_FLAGS, 0u);
  // Repeating the same values must leave the whole change word at 0, as only a difference counts
  // as a change.
  Track_SetEngineIndicators(track, 1, 0);
  EXPECT_EQ(TakeChangeWord(), 0u);
  EXPECT_EQ(track->audio.engineIndicators[0], 1);
  App_CurrentProject = savedCurrent;

  EXPECT_EQ(Track_UpdateArmedFxWord(track), 0u);  // not armed
  track->flags |= QZTRACK_F_ARMED;
  // Two active plug-ins give 2, where a bit mask would give 3; bypassing the second gives 1. A
  // track that is not armed gives 0 whatever its chain holds.
  EXPECT_EQ(Track_UpdateArmedFxWord(track), 2u);
  Track_SetAudioFxBypass(track, 1, TRUE);
  EXPECT_EQ(Track_UpdateArmedFxWord(track), 1u);
  EXPECT_EQ(track->audio.armedFxWord, 1u);

  // The call returns S_OK whether or not it rebuilds, so only the engine stream's counter shows
  // the difference.
  EXPECT_EQ(Track_RebuildAudioGraph(project, track), S_OK);
  EXPECT_EQ(track->audio.engineStream->rebuilds, 0);  // nothing plays
  TransportClient_SetPlayState(FALSE, TRUE);
  EXPECT_EQ(Track_RebuildAudioGraph(project, track), S_OK);
  EXPECT_EQ(track->audio.engineStream->rebuilds, 1);
  EXPECT_EQ(Track_RebuildAudioGraph(project, nullptr), E_POINTER);
}

// A legacy plug-in blob: counted (first word 0) or with a 260-character name.
std::vector<uint8_t> LegacyRecord(bool counted, const CLSID& id, uint32_t flags, const wchar_t* name,
                                  const std::vector<uint8_t>& state) {
  // The payload is flags, class id, name, one word and the plug-in's state. For a counted "Comp"
  // without state that is 4 + 16 + 4 + 10 + 4 = 38 bytes; the blob around it has 46 and the whole
  // record 54.
  std::vector<uint8_t> payload;
  auto put32 = [&payload](uint32_t v) { payload.insert(payload.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  put32(flags);
  payload.insert(payload.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 16);
  std::wstring text(name);
  if (counted) {
    // The count is written before the resize, so it leaves out the terminator that follows the
    // characters.
    put32(static_cast<uint32_t>(text.size()));
    text.resize(text.size() + 1);
  } else {
    // Pads with zeros to the fixed 520 bytes; a name must be shorter than 260 characters to stay
    // terminated.
    text.resize(260);
  }
  payload.insert(payload.end(), reinterpret_cast<const uint8_t*>(text.data()),
                 reinterpret_cast<const uint8_t*>(text.data()) + text.size() * 2);
  put32(0x77);
  payload.insert(payload.end(), state.begin(), state.end());

  std::vector<uint8_t> blob;
  auto blob32 = [&blob](uint32_t v) { blob.insert(blob.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  // The zero tells the two forms apart. Without it the blob starts with the payload size, which in
  // the fixed form is at least 544 and so never 0.
  if (counted) blob32(0);
  blob32(static_cast<uint32_t>(payload.size()));
  blob.insert(blob.end(), payload.begin(), payload.end());

  std::vector<uint8_t> record;
  auto rec32 = [&record](uint32_t v) { record.insert(record.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  rec32(1);
  rec32(static_cast<uint32_t>(blob.size()));
  record.insert(record.end(), blob.begin(), blob.end());
  return record;
}

IStream* StreamOf(const std::vector<uint8_t>& bytes) {
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  // With no bytes the stream stays empty and can be written to, which is how the case test below
  // collects a plug-in's state. The caller releases the stream.
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// The record's blob size is held against the bytes that remain before the
// blob is allocated: 0, 1, the remaining bytes plus one and 0xFFFFFFFF.
TEST_F(TrackFxTest, LegacyRecordBlobSizesAreHeldAgainstTheStream) {
  const std::vector<uint8_t> real = LegacyRecord(true, kComp, 0, L"Comp", {});
  // Leaves out the two header words in front of the blob. Here 46 bytes remain, so the sizes tried
  // are 0, 1, 47 and 0xFFFFFFFF. Adding the 8 header bytes to the last one in 32 bits would wrap
  // to 7 and seem to fit.
  const uint32_t remaining = static_cast<uint32_t>(real.size() - 8);
  for (uint32_t size : {0u, 1u, remaining + 1, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bytes = real;
    std::memcpy(bytes.data() + 4, &size, 4);
    IStream* stream = StreamOf(bytes);
    AudioFxLegacyRecord record{};
    wchar_t name[64] = L"x";
    AudioFxLegacyReadArgs args{stream, 0, &record, name, 64};
    const HRESULT hr = AudioFx_ReadLegacyRecord(&args);
    // Sizes 0 and 1 do fit the stream but cannot hold a record, so for them any failure code will
    // do.
    if (size > 1) EXPECT_EQ(hr, QZ_E_SHORTRECORD) << size;
    else EXPECT_TRUE(FAILED(hr)) << size;
    EXPECT_EQ(record.filter, nullptr) << size;
    stream->Release();
  }
}

TEST_F(TrackFxTest, LegacyRecordCases) {
  // The persisted state of a compressor with parameter 0 at 0.25.
  std::vector<uint8_t> compState;
  {
    ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kComp, FALSE, FALSE), S_OK);
    ASSERT_EQ(Track_SetAudioFxParam(track, 0, 0, 0.25f), S_OK);
    IPersistStream* persist = nullptr;
    ASSERT_EQ(Track_QueryAudioFx(track, 0, IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    IStream* stream = StreamOf({});
    persist->Save(stream, TRUE);
    persist->Release();
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat{};
    // The stream's own size is used because the memory block behind it may be larger than what was
    // written.
    stream->Stat(&stat, STATFLAG_NONAME);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
    compState.assign(bytes, bytes + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    stream->Release();
    // Empties the chain again, since the indexes below count from 0.
    AudioFxRemoveArgs args{project, track, 0, FALSE};
    ASSERT_EQ(Track_RemoveAudioFx(&args), S_OK);
  }
  std::vector<uint8_t> cut = LegacyRecord(true, kComp, 0, L"Comp", compState);
  // The header still announces the full blob, so the stream ends 3 bytes before it does.
  cut.resize(cut.size() - 3);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    HRESULT result;
    const wchar_t* name;
    uint32_t flags;
    bool bypassed;
  };
  // Stored flags 0x1 read back as 0 and 0x3 as 2: the lowest bit is not passed on, and the next
  // one goes with the bypass. A class that is not installed fails but still delivers its name,
  // while a damaged record delivers an empty one. The last row announces a payload of 0xFFFF bytes
  // in a blob of 4.
  const Case cases[] = {
      {"counted name", LegacyRecord(true, kComp, 0x1, L"Comp", compState), S_OK, L"Comp", 0, false},
      {"260-character name, bypassed", LegacyRecord(false, kComp, 0x3, L"Old Comp", compState), S_OK, L"Old Comp", 2,
       true},
      {"state the plug-in cannot load", LegacyRecord(true, kComp, 0, L"Comp", {1, 2, 3}), QZ_S_NOUSERPRESET, L"Comp",
       0, false},
      {"class not installed", LegacyRecord(true, kMissing, 0, L"Gone", {}), QZ_E_FXNOTCREATED, L"Gone", 0, false},
      {"blob cut short", cut, QZ_E_SHORTRECORD, L"", 0, false},
      {"header cut short", {1, 0, 0, 0, 9}, QZ_E_SHORTRECORD, L"", 0, false},
      {"payload longer than the blob", {1, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0}, QZ_E_SHORTRECORD, L"", 0, false},
  };
  int expectedCount = 0;
  for (const Case& c : cases) {
    IStream* stream = StreamOf(c.bytes);
    AudioFxLegacyRecord record{};
    // Starts non-empty, so that an empty result shows the reader cleared it.
    wchar_t name[64] = L"x";
    AudioFxLegacyReadArgs args{stream, 0, &record, name, 64};
    HRESULT hr = AudioFx_ReadLegacyRecord(&args);
    EXPECT_EQ(hr, c.result) << c.what;
    EXPECT_STREQ(name, c.name) << c.what;
    // QZ_S_NOUSERPRESET is a success code: the plug-in exists and can be added, only without its
    // saved state.
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(record.flags, c.flags) << c.what;
      EXPECT_EQ(record.word, 0x77u) << c.what;
      EXPECT_TRUE(IsEqualCLSID(record.id, kComp)) << c.what;
      ASSERT_NE(record.filter, nullptr) << c.what;
      EXPECT_EQ(Track_AddLegacyAudioFx(track, &record), S_OK) << c.what;
      // Adding takes the filter over and clears the field, so the record has nothing left to
      // release.
      EXPECT_EQ(record.filter, nullptr);
      ++expectedCount;
      IQzAudioFilter* added = nullptr;
      ASSERT_EQ(Track_GetAudioFx(track, &added, expectedCount - 1), S_OK);
      EXPECT_EQ(added->GetBypass() != FALSE, c.bypassed) << c.what;
      added->Release();
      float value = 0;
      Track_GetAudioFxParam(track, expectedCount - 1, 0, &value);
      // 0.25 comes from the saved state; 0.5 is what the compressor holds when that state could
      // not be loaded.
      EXPECT_EQ(value, hr == S_OK ? 0.25f : 0.5f) << c.what;
    } else {
      EXPECT_EQ(record.filter, nullptr) << c.what;
    }
    stream->Release();
  }
  EXPECT_EQ(Track_GetAudioFxCount(track), expectedCount);

  IStream* stream = StreamOf(LegacyRecord(true, kEq, 0, L"Eq", {}));
  // A record without any state also counts as a missing preset, and the plug-in is added all the
  // same.
  EXPECT_EQ(Track_LoadLegacyAudioFx(track, nullptr, stream, 0), QZ_S_NOUSERPRESET);
  EXPECT_EQ(Track_GetAudioFxCount(track), expectedCount + 1);
  stream->Release();
  EXPECT_EQ(AudioFx_ReadLegacyRecord(nullptr), E_POINTER);
  AudioFxLegacyRecord empty{};
  EXPECT_EQ(Track_AddLegacyAudioFx(track, &empty), E_POINTER);
}

}  // namespace

namespace {

TEST_F(TrackFxTest, ChainStartsFromTheProjectMixFormat) {
  // Without audio properties there is no mix format: no chain is kept.
  QZAUDIOPROPS* props = project->audioProps;
  project->audioProps = nullptr;
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  ASSERT_EQ(graph->Init(), S_OK);
  // The refusal leaves the graph usable: the same object is accepted once the properties are back.
  EXPECT_EQ(Track_SetAudioFxGraph(track, graph), E_POINTER);
  EXPECT_EQ(Track_GetFxChainObject(track), nullptr);
  project->audioProps = props;
  EXPECT_EQ(Track_SetAudioFxGraph(track, graph), S_OK);
  ASSERT_NE(Track_GetFxChainObject(track), nullptr);
  EXPECT_TRUE(Track_GetFxChainObject(track)->IsInitialised());
  // Gives up the test's own reference, which it still holds after the track has accepted the
  // graph.
  graph->Release();
}

}  // namespace
