// Effect chain edits: the 32-effect limit, one undo step per edit whose undo
// and redo restore the chain byte for byte, the change marks, transition
// choices handed on, and saved chain data read back.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "framework/streampeek.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "media/medialist.h"
#include "model/media/mediafxchain.h"
#include "model/storage/mediafxchainstream.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/videoeffects.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "video/edits/videofxedits.h"

namespace {

// A plug-in of the test: its id text and a number the instances carry.
struct TestPlugIn {
  const wchar_t* id;
  uint32_t number;
};
const TestPlugIn kPlugIns[] = {{L"test.blur", 1}, {L"test.glow", 2}, {L"test.tint", 3}, {L"test.wipe", 4}};

// A descriptor here is just the address of a table entry under another type. FromDescriptor must
// turn it back before a field is read, as TestHost::CreateInstance does to get the number.
const VideoPlugInDescriptor* AsDescriptor(const TestPlugIn* p) { return reinterpret_cast<const VideoPlugInDescriptor*>(p); }
const TestPlugIn* FromDescriptor(const VideoPlugInDescriptor* d) { return reinterpret_cast<const TestPlugIn*>(d); }

// An instance stored as its number, its keyframe time and its flag word.
class TestInstance final : public CVideoPluginInstance {
 public:
  // The number tells effects apart in the checks: 1 to 4 come from the plug-in table, 100 and up
  // from ChainOf, and 7 and 9 from records written into chain data.
  TestInstance(uint32_t n, int64_t key) : number(n), keyTime(key) {}
  // Only remembers what it was given, so that a test can check which owner, kind and length an
  // edit attached the effect to. None of the three goes into the stored record, so byte
  // comparisons do not see them.
  HRESULT AttachToOwner(void* o, int kind, int64_t length) override {
    owner = o, ownerKind = kind, ownerLength = length;
    return S_OK;
  }
  HRESULT Persist(IStream* stream, DWORD) override {
    // The record is 16 bytes: the number at 0, the flags at 4 and the keyframe time at 8.
    // TestHost::LoadInstance, ChainData::Stored and the fixed 16 in ChainBytes rely on this
    // layout, so they must change together.
    uint8_t record[16];
    std::memcpy(record, &number, 4);
    std::memcpy(record + 4, &flags, 4);
    std::memcpy(record + 8, &keyTime, 8);
    return Stream_WriteAll(stream, record, sizeof(record));
  }
  // The copy takes the stored fields alone. Its owner stays null until it is attached itself, and
  // the name of a loaded preset is not carried over.
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    auto* copy = new TestInstance(number, keyTime);
    copy->flags = flags;
    return copy;
  }
  HRESULT ScaleKeyframeTimes(double factor) override {
    // The product is cut toward zero when it goes back to a whole number. The tests use factors
    // that come out exact, such as 1000 * 2 = 2000.
    keyTime = static_cast<int64_t>(keyTime * factor);
    return S_OK;
  }
  uint32_t FlagWord() const override { return flags; }
  void SetFlagWord(uint32_t word) override { flags = word; }
  // Two presets make 0 and 1 the valid indexes. The preset test asks for 2 as the first index past
  // the end.
  int GetPresetCount() override { return 2; }
  HRESULT GetPresetName(int index, wchar_t* buffer, int size) override {
    lstrcpynW(buffer, index ? L"Strong" : L"Default", size);
    return S_OK;
  }
  HRESULT LoadPreset(const wchar_t* name) override {
    loadedPreset = name;
    return S_OK;
  }
  uint32_t number;
  int64_t keyTime;
  uint32_t flags = 0;
  void* owner = nullptr;
  int ownerKind = 0;
  int64_t ownerLength = 0;
  // The last preset asked for, kept by name. Loading a preset changes no stored field, so
  // ChainBytes cannot show it and the tests read this instead.
  std::wstring loadedPreset;
};

struct TestHost final : IModelVideoEffects {
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) override {
    // Any kind but 2 finds nothing, and so does an id missing from the table, such as the empty id
    // in the chain data tests.
    if (kind != 2) return nullptr;
    for (const TestPlugIn& p : kPlugIns)
      if (!lstrcmpW(p.id, id)) return AsDescriptor(&p);
    return nullptr;
  }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor* d, HRESULT* result) override {
    if (result) *result = S_OK;
    // Every fresh instance starts with a keyframe time of 1000, so a load that scales by 2 shows
    // up as 2000.
    return new TestInstance(FromDescriptor(d)->number, 1000);
  }
  // Reads one 16-byte record and puts the new instance into the chain itself, so the caller gets a
  // pointer to an effect the chain already holds. The id is not looked at, which is why an entry
  // named "test.stored" loads though the table has no such plug-in.
  CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD, HRESULT* result, wchar_t*,
                                     int, BOOL) override {
    uint8_t record[16];
    HRESULT hr = Stream_ReadExact(stream, record, sizeof(record), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return *result = hr, nullptr;
    uint32_t number, flags;
    int64_t key;
    std::memcpy(&number, record, 4);
    std::memcpy(&flags, record + 4, 4);
    std::memcpy(&key, record + 8, 8);
    auto* instance = new TestInstance(number, key);
    instance->flags = flags;
    hr = chain->InsertInstance(instance);
    if (FAILED(hr)) {
      // The chain did not take the instance, so it is still owned here and has to be deleted
      // before the error goes back.
      delete instance;
      return *result = hr, nullptr;
    }
    *result = S_OK;
    return instance;
  }
};

// The chain's stored bytes (empty for no chain).
std::string ChainBytes(CVideoEffectChain* chain) {
  // No chain and a chain without effects both give an empty string. Undoing the first add
  // therefore compares equal whether undo empties the chain or takes it away.
  if (!chain) return {};
  std::string bytes;
  for (int i = 0; i < chain->Count(); ++i) {
    // The cast holds because TestHost and ChainOf put nothing but TestInstance objects into the
    // chains.
    auto* t = static_cast<TestInstance*>(chain->GetAt(i));
    IStream* stream = CreateStreamOnHGlobal(nullptr, TRUE, &stream) == S_OK ? stream : nullptr;
    EXPECT_EQ(t->Persist(stream, 0), S_OK);
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    // The stream was made to free its memory on its last release, so the bytes are copied out
    // before Release. Each effect adds 16 bytes, the size of the record Persist writes.
    bytes.append(static_cast<const char*>(GlobalLock(memory)), 16);
    GlobalUnlock(memory);
    stream->Release();
  }
  return bytes;
}

// The first argument is an index into the table, not the number an instance carries: Choice(2)
// yields an effect whose number is 3. The descriptor points into the static table, so it stays
// valid for the whole run.
VideoFxChoice Choice(int plugIn, int kind = kVideoFxKindEffect, uint32_t flags = kVideoFxChoiceUsable) {
  VideoFxChoice c{};
  c.flags = flags;
  c.descriptor = AsDescriptor(&kPlugIns[plugIn]);
  c.presetIndex = -1;
  c.descriptorKind = kind;
  return c;
}

struct HandedOn {
  int calls = 0;
  void* holder = nullptr;
  const VideoFxChoice* choice = nullptr;
};
// The handler object is static and outlives each test, so its record is global too. SetUp clears
// it, or the call count would carry over from an earlier test.
HandedOn g_handed;
struct RecordTransition final : IVideoFxTransitionHandler {
  HRESULT OnChoice(QZPROJECT*, void* holder, int, const VideoFxChoice* choice, int64_t) override {
    ++g_handed.calls;
    g_handed.holder = holder;
    g_handed.choice = choice;
    return S_OK;
  }
} g_recordTransition;

class VideoFxEditsTest : public ::testing::Test {
 protected:
  // Builds a project with one video track and one event of length 10,000,000. The undo folder, the
  // undo recorder and the effect host are in place before the project is made, and the previous
  // host and transition handler are kept for TearDown to put back.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's undo files.
    folder_ = std::wstring(temp) + L"tavro-fxedits-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    UndoFiles_SetFolder(folder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    savedHost_ = ModelServices_SetVideoEffects(&host_);
    project = Project_Create(FALSE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
    g_handed = {};
    savedHandler_ = VideoFx_InstallTransitionHandler(&g_recordTransition);
    // Cleared last, after the set-up edits, so that a bit found set later in a test comes from the
    // edit under test.
    RefreshFlags[REFRESH_WORD_UI] = 0;
  }
  void TearDown() override {
    VideoFx_InstallTransitionHandler(savedHandler_);
    // The project goes while the host, the undo recorder and the undo folder are still set, since
    // destroying it may still need them. They are taken away afterwards.
    Project_Destroy(project, TRUE, TRUE);
    ModelServices_SetVideoEffects(savedHost_);
    ModelServices_SetUndoRecorder(nullptr);
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      // FindFirstFileW has already delivered one entry, so the body runs before the next is asked
      // for. The directory test passes over "." and "..", and the files have to go because
      // RemoveDirectoryW takes only an empty folder.
      do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  // A chain of n effects made outside any undo step.
  static CVideoEffectChain* ChainOf(int n) {
    auto* chain = new CVideoEffectChain();
    // Numbers start at 100, clear of the table's 1 to 4, so an effect that was there before can be
    // told from an added one. The keyframe time of 0 stays 0 under any scaling.
    for (int i = 0; i < n; ++i) chain->InsertInstance(new TestInstance(100 + i, 0));
    return chain;
  }
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // Takes the address of the chain pointer and reads it again after each command, because undo may
  // put another chain object in its place. It ends with the edit redone, so callers go on with the
  // chain as it was after the edit. A failed ASSERT here leaves this helper, not the calling test.
  void UndoRedoRestores(CVideoEffectChain** holder, const std::string& before, const std::string& after) {
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(ChainBytes(*holder), before);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_EQ(ChainBytes(*holder), after);
  }

  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
  QZEVENT* event = nullptr;

 private:
  TestHost host_;
  IModelVideoEffects* savedHost_ = nullptr;
  IVideoFxTransitionHandler* savedHandler_ = nullptr;
  std::wstring folder_;
};

TEST_F(VideoFxEditsTest, FiveOfferedToAnOutputChainOfThirtyAddTwoInOneStepThatUndoesByteForByte) {
  project->videoOutputFx = ChainOf(30);
  const std::string before = ChainBytes(project->videoOutputFx);
  // With 30 effects in place and room for 32, the first two of these five fit: numbers 1 and 2, at
  // positions 30 and 31.
  VideoFxChoice c[5] = {Choice(0), Choice(1), Choice(2), Choice(3), Choice(0)};
  const VideoFxChoice* list[5] = {&c[0], &c[1], &c[2], &c[3], &c[4]};
  const int steps = UndoSteps();
  // Cleared so that the bit checked after the add can only have been set since. The pointer may be
  // null, in which case both the clearing and the check are passed over.
  if (project->changeWordPtr) *project->changeWordPtr = 0;
  // The control surfaces hear of the output's chain with the channel list's anchor as its owner.
  struct AnchorFeed final : IModelControlSurfaceFeed {
    HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void* object) override {
      heard.push_back(change);
      owners.push_back(object);
      return S_OK;
    }
    int IsActive() override { return -1; }
    void RefreshChannelList() override {}
    void* ChannelListAnchor() override { return &anchor; }
    // Its value does not matter; only its address is used, to recognise the owner handed to
    // NotifyChange.
    int anchor = 0;
    std::vector<ControlSurfaceChangeEvent> heard;
    std::vector<void*> owners;
  } feed;
  IModelControlSurfaceFeed* previous = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(&feed);
  const HRESULT added = VideoFx_AddToOutputChain(project, list, 5, 30);
  // The feed is a local object, so the previous one goes back before the first ASSERT. A failed
  // ASSERT returns from the test at once and would leave the service pointing at a dead object.
  ModelServices_SetControlSurfaceFeed(previous);
  ASSERT_EQ(added, S_OK);
  ASSERT_EQ(feed.heard.size(), 1u);
  EXPECT_EQ(feed.heard[0].type, kChangeKindObject);
  EXPECT_EQ(feed.heard[0].scope, kChangeScopeFxChain);
  EXPECT_EQ(feed.heard[0].mask, kChangeObjectVideoOutput);
  EXPECT_EQ(feed.owners[0], &feed.anchor);
  ASSERT_EQ(project->videoOutputFx->Count(), 32);
  EXPECT_EQ(static_cast<TestInstance*>(project->videoOutputFx->GetAt(30))->number, 1u);
  EXPECT_EQ(static_cast<TestInstance*>(project->videoOutputFx->GetAt(31))->number, 2u);
  EXPECT_EQ(static_cast<TestInstance*>(project->videoOutputFx->GetAt(31))->ownerKind, kVideoFxOwnerProject);
  EXPECT_EQ(static_cast<TestInstance*>(project->videoOutputFx->GetAt(31))->ownerLength, kVideoFxNoLength);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_UI] & 0x10000);
  if (project->changeWordPtr) {
    EXPECT_TRUE(*project->changeWordPtr & 0x800000);
  }
  const std::string after = ChainBytes(project->videoOutputFx);
  UndoRedoRestores(&project->videoOutputFx, before, after);
}

TEST_F(VideoFxEditsTest, AFullChainRefusesTheThirtyThirdAndNothingChanges) {
  event->video.fxChain = ChainOf(32);
  const std::string before = ChainBytes(event->video.fxChain);
  const int steps = UndoSteps();
  const VideoFxChoice c = Choice(1);
  // The result of 0 has the same value as S_OK, so it does not prove a refusal by itself. The
  // unchanged bytes and step count below do.
  EXPECT_EQ(VideoFx_AddOneToEventChain(project, event, &c, -1, FALSE, TRUE), 0);
  EXPECT_EQ(ChainBytes(event->video.fxChain), before);
  EXPECT_EQ(UndoSteps(), steps);
  CVideoPluginInstance* made = nullptr;
  EXPECT_EQ(CVideoEffectChain::InsertCreating(&event->video.fxChain, c.descriptor, &made, event, 1, 0, -1, -1),
            QZ_E_VIDEOFXCHAINFULL);
  EXPECT_EQ(made, nullptr);
  track->video.fxChain = ChainOf(31);
  const std::string trackBefore = ChainBytes(track->video.fxChain);
  // This call reports a full chain at 31 effects, while VideoFx_AddToTrackChain in the next test
  // still takes one at 31. The two entry points have different limits for a track.
  EXPECT_EQ(VideoFx_AddOneToTrackChain(project, track, c.descriptor, &made), QZ_E_VIDEOFXCHAINFULL);
  EXPECT_EQ(ChainBytes(track->video.fxChain), trackBefore);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(VideoFxEditsTest, TheUserInterfaceAddOnAChainOfThirtyOneAddsOnePinnedLast) {
  track->video.fxChain = ChainOf(31);
  const std::string before = ChainBytes(track->video.fxChain);
  const int revision = track->revision;
  VideoFxChoice c[2] = {Choice(2), Choice(3)};
  const VideoFxChoice* list[2] = {&c[0], &c[1]};
  // Two are offered for one free place. The first, Choice(2) with number 3, goes in at index 31
  // and the second is left out without an error.
  ASSERT_EQ(VideoFx_AddToTrackChain(project, track, list, 2, 0, TRUE, kVideoFxOwnerTrack, 31, TRUE), S_OK);
  ASSERT_EQ(track->video.fxChain->Count(), 32);
  CVideoPluginInstance* added = track->video.fxChain->GetAt(31);
  EXPECT_EQ(static_cast<TestInstance*>(added)->number, 3u);
  EXPECT_TRUE(added->IsPinnedLast());
  // The count goes up by one but does not drop below 1: a revision of 4 becomes 5, and one of -1
  // becomes 1 rather than 0.
  EXPECT_EQ(track->revision, std::max(1, revision + 1));
  UndoRedoRestores(&track->video.fxChain, before, ChainBytes(track->video.fxChain));
}

TEST_F(VideoFxEditsTest, ATransitionAmongPlugInsDroppedOnAnEventIsHandedOnOnceAndTheRestGoIntoTheChain) {
  VideoFxChoice c[5] = {Choice(0), Choice(3, kVideoFxKindTransition), Choice(1),
                        Choice(3, kVideoFxKindTransition), Choice(2, kVideoFxKindEffect, kVideoFxChoiceSkip)};
  const VideoFxChoice* list[5] = {&c[0], &c[1], &c[2], &c[3], &c[4]};
  const int steps = UndoSteps();
  // Of the five, c[0] and c[1 + 1] become effects 1 and 2, c[1] goes to the transition handler,
  // c[3] is a second transition and is not handed on, and c[4] carries the skip flag.
  ASSERT_EQ(VideoFx_AddToEventChain(project, event, list, 5, TRUE, 0, 0), S_OK);
  EXPECT_EQ(g_handed.calls, 1);
  EXPECT_EQ(g_handed.holder, event);
  EXPECT_EQ(g_handed.choice, &c[1]);
  ASSERT_EQ(VideoEffectChain_Count(event->video.fxChain), 2);
  EXPECT_EQ(static_cast<TestInstance*>(event->video.fxChain->GetAt(0))->number, 1u);
  EXPECT_EQ(static_cast<TestInstance*>(event->video.fxChain->GetAt(1))->number, 2u);
  EXPECT_EQ(static_cast<TestInstance*>(event->video.fxChain->GetAt(1))->ownerLength, event->length);
  EXPECT_EQ(UndoSteps(), steps + 2);  // one step per effect
  const std::string after = ChainBytes(event->video.fxChain);
  // Each effect took its own step, so two steps go back at once to reach the event's state before
  // the drop, which had no effects.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 2)));
  EXPECT_EQ(ChainBytes(event->video.fxChain), "");
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 2)));
  EXPECT_EQ(ChainBytes(event->video.fxChain), after);
}

TEST_F(VideoFxEditsTest, TheScriptingAddAppendsWithTheDefaultPresetAndAPresetLoadsByIndex) {
  CVideoPluginInstance* made = nullptr;
  ASSERT_EQ(VideoFx_AddOneToOutputChain(project, AsDescriptor(&kPlugIns[1]), &made), S_OK);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(VideoEffectChain_Count(project->videoOutputFx), 1);
  EXPECT_EQ(static_cast<TestInstance*>(made)->loadedPreset, L"Default");
  EXPECT_EQ(VideoFx_ApplyPresetByIndex(project, made, 1), S_OK);
  EXPECT_EQ(static_cast<TestInstance*>(made)->loadedPreset, L"Strong");
  // Index 2 is past the last preset, yet the result equals S_OK. What shows that nothing was
  // loaded is the name, still "Strong" from the call before.
  EXPECT_EQ(VideoFx_ApplyPresetByIndex(project, made, 2), 0);
  EXPECT_EQ(static_cast<TestInstance*>(made)->loadedPreset, L"Strong");
  EXPECT_EQ(VideoFx_AddToGeneratorChain(nullptr, nullptr, 0, FALSE), E_INVALIDARG);
}

// Saved chain data.
struct ChainData {
  // Chain data as the tests build it: a word of 1, the number of effects, the entries, then a
  // 64-bit length that keyframes are scaled from. An entry is a GUID, for a named plug-in its id,
  // and a word that is 1 when a stored record follows and 0 when none does.
  std::string bytes;
  void Word(int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void Long(int64_t v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
  void Guid(const GUID& g) { bytes.append(reinterpret_cast<const char*>(&g), 16); }
  void Plume(const wchar_t* id) {
    Guid(kVideoFxPlumeInstanceGuid);
    // The length counts bytes and includes the closing null: "test.glow" has 9 characters, so (9 +
    // 1) * 2 = 20. An empty id still takes 2 bytes.
    const int32_t length = static_cast<int32_t>((lstrlenW(id) + 1) * sizeof(wchar_t));
    Word(length);
    bytes.append(reinterpret_cast<const char*>(id), length);
  }
  void Stored(uint32_t number, uint32_t flags, int64_t key) {
    // The leading 1 announces the record; the 16 bytes after it are what TestHost::LoadInstance
    // reads back. Entries that write Word(0) in its place are created fresh from their id.
    Word(1);
    Word(static_cast<int32_t>(number));
    Word(static_cast<int32_t>(flags));
    Long(key);
  }
};

TEST_F(VideoFxEditsTest, EmptyChainDataGivesAnEmptyChain) {
  ChainData d;
  d.Word(1), d.Word(0), d.Long(5000000);
  CVideoEffectChain* chain = nullptr;
  ASSERT_EQ(VideoFx_LoadChainBytes(&chain, d.bytes.data(), d.bytes.size(), event, kVideoFxOwnerEvent, 10000000, FALSE,
                                   TRUE),
            S_OK);
  // The pointer went in null, so the load makes a chain even when there is no effect to put in it,
  // and the test has to delete it.
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->Count(), 0);
  delete chain;
}

TEST_F(VideoFxEditsTest, ChainDataLoadsFreshAndStoredEntriesSkipsAMissingOneAndScalesKeyframes) {
  ChainData d;
  d.Word(1), d.Word(4);
  d.Plume(L"test.glow"), d.Word(0);  // made fresh by its id
  const GUID missing = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  d.Guid(missing), d.Word(0);         // a transform filter that is not installed
  d.Plume(L"test.stored"), d.Stored(9, 0, 2500000);
  d.Plume(L""), d.Word(0);            // no id: not found
  // Saved over 5,000,000 and loaded for a length of 10,000,000, the keyframes are doubled:
  // 2,500,000 becomes 5,000,000.
  d.Long(5000000);
  event->video.fxChain = ChainOf(1);
  const int revision = event->revision;
  ASSERT_EQ(VideoFx_LoadChainBytes(&event->video.fxChain, d.bytes.data(), d.bytes.size(), event, kVideoFxOwnerEvent,
                                   10000000, FALSE, TRUE),
            S_OK);
  // One effect was there, and two of the four entries load. The two that cannot be found are
  // skipped and the load still succeeds.
  ASSERT_EQ(event->video.fxChain->Count(), 3);
  auto* fresh = static_cast<TestInstance*>(event->video.fxChain->GetAt(1));
  auto* stored = static_cast<TestInstance*>(event->video.fxChain->GetAt(2));
  EXPECT_EQ(fresh->number, 2u);
  EXPECT_EQ(fresh->keyTime, 2000);  // 1000 doubled
  EXPECT_EQ(stored->number, 9u);
  EXPECT_EQ(stored->keyTime, 5000000);
  EXPECT_EQ(stored->owner, event);
  EXPECT_EQ(stored->ownerLength, 10000000);
  // The revision rises by 2, as many as the effects that went in; the two skipped entries add
  // nothing to it.
  EXPECT_EQ(event->revision, revision + 2);
  // Replace, no scale.
  ASSERT_EQ(VideoFx_LoadChainBytes(&event->video.fxChain, d.bytes.data(), d.bytes.size(), event, kVideoFxOwnerEvent,
                                   10000000, TRUE, FALSE),
            S_OK);
  // Replacing drops the three effects of the first load, so the two loadable entries stand alone,
  // and without scaling the stored keyframe time stays as it was written.
  ASSERT_EQ(event->video.fxChain->Count(), 2);
  EXPECT_EQ(static_cast<TestInstance*>(event->video.fxChain->GetAt(1))->keyTime, 2500000);
}

TEST_F(VideoFxEditsTest, ChainDataCutShortIsRefusedWithTheEffectsBeforeTheCutKept) {
  ChainData d;
  d.Word(1), d.Word(3);
  d.Plume(L"test.blur"), d.Word(0);
  d.Plume(L"test.tint"), d.Word(0);
  d.Plume(L"test.wipe");  // cut before its stored flag
  CVideoEffectChain* chain = nullptr;
  EXPECT_EQ(VideoFx_LoadChainBytes(&chain, d.bytes.data(), d.bytes.size(), track, kVideoFxOwnerTrack, kVideoFxNoLength,
                                   FALSE, FALSE),
            static_cast<HRESULT>(0x8004E008));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->Count(), 2);
  delete chain;
  CVideoEffectChain* none = nullptr;
  // Six bytes hold the first word and half of the count, so the data ends before any entry. The
  // delete below is right whether or not a chain was made, since deleting null does nothing.
  EXPECT_EQ(VideoFx_LoadChainBytes(&none, d.bytes.data(), 6, track, kVideoFxOwnerTrack, 0, FALSE, FALSE),
            static_cast<HRESULT>(0x8004E008));
  delete none;
}

// The caller owns the returned memory. The drop calls leave it allocated, so one package can be
// dropped several times and each test frees its own at the end.
HGLOBAL PackageMemory(const ChainData& d) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, d.bytes.size());
  std::memcpy(GlobalLock(memory), d.bytes.data(), d.bytes.size());
  GlobalUnlock(memory);
  return memory;
}

// Packages dropped on the video output: their effects after the chain's own
// in one step, only as many as the chain has room for; a damaged package
// gives what it holds before the damage and its error; a full chain takes no
// step.
TEST_F(VideoFxEditsTest, PackagesOnTheOutputFillItsRoomInOneStepWithADamagedOnesFirstEffects) {
  project->videoOutputFx = ChainOf(29);
  ChainData whole, cut;
  whole.Word(1), whole.Word(2), whole.Plume(L"test.stored"), whole.Stored(7, 0, 1'000'000), whole.Plume(L"test.glow"),
      whole.Word(0), whole.Long(40'000'000);
  // The count promises three effects, but the data stops after the third id. The two before it are
  // complete and load.
  cut.Word(1), cut.Word(3), cut.Plume(L"test.tint"), cut.Word(0), cut.Plume(L"test.blur"), cut.Word(0),
      cut.Plume(L"test.wipe");
  HGLOBAL packages[2] = {PackageMemory(cut), PackageMemory(whole)};
  const std::string before = ChainBytes(project->videoOutputFx);
  const int steps = UndoSteps();
  // The damaged package comes first, yet the whole one after it is still read. The call adds three
  // effects and returns the error of the damaged one, so a failure code here does not mean an
  // unchanged chain.
  EXPECT_EQ(VideoFx_DropPackageOnVideoOutput(project, packages, 2, TRUE), static_cast<HRESULT>(0x8004E008));
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_EQ(project->videoOutputFx->Count(), 32);
  const uint32_t want[3] = {3, 1, 7};  // tint and blur of the damaged one, then the stored one; the glow has no room
  for (int i = 0; i < 3; ++i) {
    auto* t = static_cast<TestInstance*>(project->videoOutputFx->GetAt(29 + i));
    EXPECT_EQ(t->number, want[i]) << "at " << 29 + i;
    EXPECT_EQ(t->owner, project);
    EXPECT_EQ(t->ownerKind, kVideoFxOwnerProject);
  }
  EXPECT_EQ(static_cast<TestInstance*>(project->videoOutputFx->GetAt(31))->keyTime, 1'000'000)
      << "the output has no length to scale keyframes to";
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_UI] & 0x10000);
  UndoRedoRestores(&project->videoOutputFx, before, ChainBytes(project->videoOutputFx));

  EXPECT_EQ(VideoFx_DropPackageOnVideoOutput(project, &packages[1], 1, TRUE), S_FALSE) << "a full chain";
  ChainData empty;
  empty.Word(1), empty.Word(0), empty.Long(0);
  HGLOBAL nothing = PackageMemory(empty);
  // Makes room first, so that S_FALSE below comes from the package being empty and not from the
  // chain being full.
  project->videoOutputFx->RemoveAt(0);
  EXPECT_EQ(VideoFx_DropPackageOnVideoOutput(project, &nothing, 1, TRUE), S_FALSE) << "a package of no effects";
  EXPECT_EQ(UndoSteps(), steps + 1) << "drops that add nothing take no step";
  EXPECT_EQ(VideoFx_DropPackageOnVideoOutput(nullptr, &nothing, 1, TRUE), E_POINTER);
  for (HGLOBAL m : packages) GlobalFree(m);
  GlobalFree(nothing);
}

// Media chains: a drop is one undo step of the media record, whose undo and
// redo bring the chain's bytes back.
// Packages dropped on an event's or a track's chain: after
// the chain's own effects, only as many as it has room for, in one step of
// the holder that undoes byte for byte; the event's keyframes are scaled to
// its length, the track's are not; a damaged package gives what it holds
// before the damage and its error.
TEST_F(VideoFxEditsTest, PackagesOnAnEventOrATrackChainFillItsRoomInOneStepThatUndoes) {
  struct Case {
    const char* name;
    int kind;
    int64_t keyTime;  // of the stored effect saved at 1 s in a 4 s chain
  };
  // The event is 10,000,000 long and the package was saved over 40,000,000, so the stored time
  // shrinks to a quarter: 1,000,000 * 10 / 40 = 250,000. On the track it stays at 1,000,000.
  const Case cases[] = {{"event", kVideoFxOwnerEvent, 250'000},
                        {"track", kVideoFxOwnerTrack, 1'000'000}};
  ChainData whole, cut;
  whole.Word(1), whole.Word(2), whole.Plume(L"test.stored"), whole.Stored(7, 0, 1'000'000), whole.Plume(L"test.glow"),
      whole.Word(0), whole.Long(40'000'000);
  cut.Word(1), cut.Word(2), cut.Plume(L"test.tint"), cut.Word(0), cut.Plume(L"test.wipe");
  HGLOBAL packages[2] = {PackageMemory(cut), PackageMemory(whole)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The address of the holder's chain pointer is kept, not the chain, because the drop, undo and
    // redo may each change which chain it points to.
    CVideoEffectChain** slot = c.kind == kVideoFxOwnerEvent ? &event->video.fxChain : &track->video.fxChain;
    void* owner = c.kind == kVideoFxOwnerEvent ? static_cast<void*>(event) : static_cast<void*>(track);
    auto drop = [&](const HGLOBAL* p, int n) {
      return c.kind == kVideoFxOwnerEvent ? VideoFx_DropPackageOnEvent(project, event, p, n, TRUE)
                                          : VideoFx_DropPackageOnTrack(project, track, p, n, TRUE);
    };
    // The starting chain is put in place by hand, outside the undo history. The holder may have no
    // chain yet, and deleting null is harmless.
    delete *slot;
    *slot = ChainOf(29);
    const std::string before = ChainBytes(*slot);
    const int steps = UndoSteps();
    EXPECT_EQ(drop(packages, 2), static_cast<HRESULT>(0x8004E008));
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_EQ((*slot)->Count(), 32);
    // The 29 effects plus one from the damaged package and two from the whole one make exactly 32,
    // so here the glow still finds a place.
    const uint32_t want[3] = {3, 7, 2};  // the tint of the damaged one, then the whole one's
    for (int i = 0; i < 3; ++i) {
      auto* t = static_cast<TestInstance*>((*slot)->GetAt(29 + i));
      EXPECT_EQ(t->number, want[i]) << "at " << 29 + i;
      EXPECT_EQ(t->owner, owner);
      EXPECT_EQ(t->ownerKind, c.kind);
    }
    EXPECT_EQ(static_cast<TestInstance*>((*slot)->GetAt(30))->keyTime, c.keyTime);
    UndoRedoRestores(slot, before, ChainBytes(*slot));
    // UndoRedoRestores ended on a redo, so the chain holds 32 effects again and this drop meets a
    // full one.
    EXPECT_EQ(drop(&packages[1], 1), S_FALSE) << "a full chain";
    EXPECT_EQ(UndoSteps(), steps + 1) << "a drop that adds nothing takes no step";
  }
  EXPECT_EQ(VideoFx_DropPackageOnEvent(project, nullptr, packages, 2, TRUE), E_POINTER);
  for (HGLOBAL m : packages) GlobalFree(m);
}

class MediaFxEditsTest : public VideoFxEditsTest {
 protected:
  // Adds a media record with one video stream to the base fixture. The file named does not need to
  // exist, as the stream and its length are supplied by hand.
  void SetUp() override {
    VideoFxEditsTest::SetUp();
    MediaFxChain_InstallDestroyer(TRUE);
    MediaFxChain_InstallPersist(TRUE);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\missing\\fx-media.avi", &media), S_OK);
    ASSERT_EQ(project->mediaList.AddRef(media), S_OK);
    media->AddStream(kMediaStreamVideo, kMediaLength);
    // Empties the history, so a test's undo reaches its own drop and nothing done while setting
    // up.
    UndoBuffer_ClearHistory(project);
  }
  void TearDown() override {
    // Comes off before the base TearDown destroys the project, while the destroyer stays on until
    // the media records that hold chains are gone.
    MediaFxChain_InstallPersist(FALSE);
    VideoFxEditsTest::TearDown();
    MediaFxChain_InstallDestroyer(FALSE);  // after the project and its records
  }
  static constexpr int64_t kMediaLength = 80'000'000;
  QZMEDIA* media = nullptr;
};

TEST_F(MediaFxEditsTest, DroppedPlugInsGoInBeforeTheIndexWithoutTransitionsAndUndoByteForByte) {
  *Media_GetFxChainSlot(media) = ChainOf(2);
  const std::string before = ChainBytes(media->fxChain);
  VideoFxChoice c[4] = {Choice(0), Choice(3, kVideoFxKindTransition), Choice(2), Choice(1, kVideoFxKindEffect, kVideoFxChoiceSkip)};
  const VideoFxChoice* list[4] = {&c[0], &c[1], &c[2], &c[3]};
  const int steps = UndoSteps();
  ASSERT_EQ(VideoFx_DropOnMedia(project, media, list, 4, TRUE, 1), S_OK);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(g_handed.calls, 0) << "a media chain takes no transition";
  ASSERT_EQ(Media_FxChainCount(media), 4);
  // Index 1 lies between the two old effects, 100 and 101. The blur (1) and the tint (3) go in
  // there in the order offered; the transition and the skipped choice are left out.
  const uint32_t want[4] = {100, 1, 3, 101};
  for (int i = 0; i < 4; ++i) {
    auto* t = static_cast<TestInstance*>(media->fxChain->GetAt(i));
    EXPECT_EQ(t->number, want[i]) << "at " << i;
  }
  auto* added = static_cast<TestInstance*>(media->fxChain->GetAt(1));
  EXPECT_EQ(added->owner, media);
  EXPECT_EQ(added->ownerKind, kVideoFxOwnerMedia);
  EXPECT_EQ(added->ownerLength, kMediaLength);
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_UI] & 0x10000);
  EXPECT_TRUE(media->flags & QZMEDIA_F_REFRESH);
  const std::string after = ChainBytes(media->fxChain);
  UndoRedoRestores(&media->fxChain, before, after);
  // Undoes a second time, after the redo, to show that redoing leaves a step that can still bring
  // the old bytes back.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(ChainBytes(media->fxChain), before) << "undo again";
}

TEST_F(MediaFxEditsTest, AChainOfThirtyOneTakesOneMoreAndNothingMakesNoChange) {
  *Media_GetFxChainSlot(media) = ChainOf(31);
  VideoFxChoice c[3] = {Choice(0), Choice(1), Choice(2)};
  const VideoFxChoice* list[3] = {&c[0], &c[1], &c[2]};
  ASSERT_EQ(VideoFx_DropOnMedia(project, media, list, 3, FALSE, -1), S_OK);
  ASSERT_EQ(Media_FxChainCount(media), 32);
  EXPECT_EQ(static_cast<TestInstance*>(media->fxChain->GetAt(31))->number, 1u);
  const int steps = UndoSteps();
  EXPECT_EQ(VideoFx_DropOnMedia(project, media, list, 3, FALSE, -1), S_FALSE);
  EXPECT_EQ(Media_FxChainCount(media), 32);
  const VideoFxChoice transition = Choice(3, kVideoFxKindTransition);
  const VideoFxChoice* only[1] = {&transition};
  // Takes one effect out so the chain has room. The S_FALSE that follows is then due to the list
  // holding nothing but a transition.
  media->fxChain->RemoveAt(0);
  EXPECT_EQ(VideoFx_DropOnMedia(project, media, only, 1, FALSE, -1), S_FALSE);
  EXPECT_EQ(Media_FxChainCount(media), 31);
  EXPECT_EQ(UndoSteps(), steps) << "a drop that changes nothing leaves no step";
  EXPECT_EQ(VideoFx_DropOnMedia(project, nullptr, list, 3, FALSE, -1), E_POINTER);
}

TEST_F(MediaFxEditsTest, PackagesAppendWithScaledKeyframesInOneStepThatUndoes) {
  auto memoryOf = PackageMemory;
  ChainData first, second;
  first.Word(1), first.Word(1), first.Plume(L"test.stored"), first.Stored(7, 0, 1'000'000), first.Long(40'000'000);
  // Saved over the media's own length, so its factor is 1, while the first package is stretched by
  // 80,000,000 / 40,000,000 = 2.
  second.Word(1), second.Word(1), second.Plume(L"test.glow"), second.Word(0), second.Long(kMediaLength);
  HGLOBAL packages[2] = {memoryOf(first), memoryOf(second)};
  const std::string before = ChainBytes(media->fxChain);
  const int steps = UndoSteps();
  ASSERT_EQ(VideoFx_DropPackageOnMedia(project, media, packages, 2, TRUE), S_OK);
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_EQ(Media_FxChainCount(media), 2);
  auto* stored = static_cast<TestInstance*>(media->fxChain->GetAt(0));
  EXPECT_EQ(stored->number, 7u);
  EXPECT_EQ(stored->keyTime, 2'000'000) << "a package saved over half the media's length is stretched to it";
  EXPECT_EQ(stored->owner, media);
  EXPECT_EQ(static_cast<TestInstance*>(media->fxChain->GetAt(1))->number, 2u);
  const std::string after = ChainBytes(media->fxChain);
  UndoRedoRestores(&media->fxChain, before, after);

  // A damaged package: the error, with what was read before it kept in the step.
  ChainData cut;
  cut.Word(1), cut.Word(2), cut.Plume(L"test.tint"), cut.Word(0), cut.Plume(L"test.wipe");
  // The whole package adds its glow and the cut one its tint, taking the chain from 2 to 4. The
  // single undo below removes both, so they share one step in spite of the error.
  HGLOBAL damaged[2] = {packages[1], memoryOf(cut)};
  const std::string whole = ChainBytes(media->fxChain);
  EXPECT_EQ(VideoFx_DropPackageOnMedia(project, media, damaged, 2, TRUE), static_cast<HRESULT>(0x8004E008));
  EXPECT_EQ(Media_FxChainCount(media), 4);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(ChainBytes(media->fxChain), whole);
  for (HGLOBAL m : packages) GlobalFree(m);
  // The other entry of this array is the same handle as packages[1], which the loop has already
  // freed, so only the cut package is left to free.
  GlobalFree(damaged[1]);
}

}  // namespace
