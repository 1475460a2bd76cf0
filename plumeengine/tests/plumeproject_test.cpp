// A project with the host's own test plug-ins on a video event: their
// parameters and keys go through an undo step, undo and redo byte for byte,
// and through a project file saved, opened and saved again byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "model/media/mediafxchain.h"
#include "model/storage/mediafxchainstream.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/tests/fakevideoeffects.h"
#include "model/tests/mutation.h"
#include "model/tests/projectinvariants.h"
#include "model/tests/readlimits.h"
#include "model/tests/sizewords.h"
#include "persistence/projectchunks.h"
#include "persistence/projectsave.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "persistence/undostepfile.h"
#include "plumeengine/plumeofxparamsuite.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kEditOp = 1133;

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

class PlumeProjectTest : public UndoTest {
 protected:
  PlumeProjectTest() : effects_(VideoEffects_ModelService()) {}
  void SetUp() override {
    UndoTest::SetUp();
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(ExePath().c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, track_, 0, 4 * kSecond), S_OK);
  }
  void TearDown() override {
    UndoTest::TearDown();  // the project and its chains go first
    VideoPlugInList_Shutdown();
    delete manager_;
  }
  CVideoPluginInstancePlume* AddEffect(const wchar_t* id, int32_t kind) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, kind);
    EXPECT_NE(descriptor, nullptr);
    CVideoPluginInstance* made = nullptr;
    EXPECT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, descriptor, &made, event_, kVideoFxOwnerEvent,
                                                event_->length, -1, -1),
              S_OK);
    return static_cast<CVideoPluginInstancePlume*>(made);
  }
  CPlumePlugInParameter* Mix(QZEVENT* event) {
    CVideoPluginInstance* instance = event->video.fxChain ? event->video.fxChain->GetAt(0) : nullptr;
    return instance && instance->GetPlumePlugIn() ? instance->GetPlumePlugIn()->FindParameter(L"mix") : nullptr;
  }
  ScopedVideoEffects effects_;
  CPlumePlugInManager* manager_ = nullptr;
  QZTRACK* track_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(PlumeProjectTest, ParameterEditsUndoAndRedoByteForByte) {
  CVideoPluginInstancePlume* invert = AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  ASSERT_NE(invert, nullptr);
  ASSERT_GT(invert->GetPlumePlugIn()->frame_rate, 0.0);  // from the project's video format
  CPlumePlugInParameter* mix = Mix(event_);
  mix->SetDouble(0.75);
  mix->SetDoubleAt(kSecond, 0.25);
  UndoBuffer_ClearHistory(project);
  const std::string before = Stored();

  ASSERT_EQ(UndoBegin(project, kEditOp, L"Invert"), S_OK);
  ASSERT_EQ(UndoRecordEvent(project, event_, kUndoKindEvent, 0), S_OK);
  mix->SetDoubleAt(3 * kSecond, 1.0);
  mix->curve->SetKeyInterpolation(0, kPlumeKeySharp);
  mix->SetDouble(0.5);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  const std::string after = Stored();
  ASSERT_NE(after, before);

  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  QZEVENT* undone = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);
  EXPECT_EQ(Stored(), before);
  ASSERT_NE(Mix(undone), nullptr);
  EXPECT_EQ(Mix(undone)->curve->KeyCount(), 1);
  double value = 0;
  Mix(undone)->GetDouble(&value);
  EXPECT_EQ(value, 0.75);

  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
  EXPECT_EQ(Stored(), after);
  QZEVENT* redone = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);
  ASSERT_NE(Mix(redone), nullptr);
  EXPECT_EQ(Mix(redone)->curve->KeyCount(), 2);
  EXPECT_EQ(Mix(redone)->curve->GetKeyInterpolation(0), kPlumeKeySharp);
}

// The plug-in's own edit bracket (the parameter suite's edit begin and end,
// as its window calls them): the outermost pair is one undo step over the
// event's chain, named for the effect, whatever the plug-in changes or
// brackets inside it; Undo puts the value back.
TEST_F(PlumeProjectTest, APlugInsNestedEditBracketsAreOneUndoStep) {
  CVideoPluginInstancePlume* invert = AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  ASSERT_NE(invert, nullptr);
  CPlumePlugInParameter* mix = Mix(event_);
  ASSERT_NE(mix, nullptr);
  UndoBuffer_ClearHistory(project);
  const std::string before = Stored();
  const int32_t steps = project->undoBuffer->stepCount;

  const OfxParameterSuiteV1* suite = PlumeOfx_ParameterSuite();
  auto* set = reinterpret_cast<OfxParamSetHandle>(invert->GetPlumePlugIn());
  auto* handle = reinterpret_cast<OfxParamHandle>(mix);
  ASSERT_EQ(suite->paramEditBegin(set, "outer"), kOfxStatOK);
  ASSERT_EQ(suite->paramEditBegin(set, "inner"), kOfxStatOK);
  EXPECT_EQ(suite->paramSetValue(handle, 0.25), kOfxStatOK);
  ASSERT_EQ(suite->paramEditEnd(set), kOfxStatOK);
  EXPECT_EQ(project->undoBuffer->stepCount, steps) << "the inner end closed the step";
  EXPECT_EQ(suite->paramSetValue(handle, 0.125), kOfxStatOK);
  ASSERT_EQ(suite->paramEditEnd(set), kOfxStatOK);
  EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  EXPECT_EQ(project->undoBuffer->depth, 0);
  EXPECT_EQ(suite->paramEditEnd(set), kOfxStatOK) << "an end without a begin";
  EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
  ASSERT_NE(Stored(), before);

  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  EXPECT_EQ(Stored(), before);
  QZEVENT* undone = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);
  ASSERT_NE(Mix(undone), nullptr);
  double value = 0;
  Mix(undone)->GetDouble(&value);
  EXPECT_EQ(value, 1.0);
}

// A bracket left open when its instance goes is closed with what it changed.
TEST_F(PlumeProjectTest, AnEditBracketOpenWhenItsInstanceGoesIsClosed) {
  CVideoPluginInstancePlume* invert = AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  ASSERT_NE(invert, nullptr);
  UndoBuffer_ClearHistory(project);
  const int32_t steps = project->undoBuffer->stepCount;
  const OfxParameterSuiteV1* suite = PlumeOfx_ParameterSuite();
  ASSERT_EQ(suite->paramEditBegin(reinterpret_cast<OfxParamSetHandle>(invert->GetPlumePlugIn()), "open"), kOfxStatOK);
  EXPECT_EQ(project->undoBuffer->depth, 1);
  event_->video.fxChain->RemoveAt(0);
  EXPECT_EQ(project->undoBuffer->depth, 0);
  EXPECT_EQ(project->undoBuffer->stepCount, steps + 1);
}

TEST_F(PlumeProjectTest, AProjectFileSavesOpensAndSavesAgainByteForByte) {
  AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  CPlumePlugInParameter* mix = Mix(event_);
  mix->SetDouble(0.125);
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(2 * kSecond, 0.5);
  mix->curve->SetKeyInterpolation(1, kPlumeKeySplit);
  const std::wstring path = folder_.Path() + L"\\plume.tav";
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> first = ReadAll(path);
  QZPROJECT* loaded = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE)));
  ASSERT_NE(loaded, nullptr);
  QZTRACK* track = *QzList_Item<QZTRACK*>(loaded->tracks, 0);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  CPlumePlugInParameter* back = Mix(event);
  ASSERT_NE(back, nullptr);
  double value = 0;
  back->GetDouble(&value);
  EXPECT_EQ(value, 0.125);
  ASSERT_NE(back->curve, nullptr);
  EXPECT_EQ(back->curve->KeyCount(), 2);
  EXPECT_EQ(back->curve->GetKeyInterpolation(1), kPlumeKeySplit);
  // Saved again over its own file: the same bytes.
  ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(ReadAll(path), first);
  Project_Destroy(loaded, TRUE, TRUE);
  DeleteFileW(path.c_str());
}

// A media record's own chain of a test plug-in: its keys are placed in the
// media's time at the project's rate, and a project file keeps them.
TEST_F(PlumeProjectTest, AMediaChainKeepsItsKeysThroughAProjectFile) {
  struct PersistScope {
    // The destroyer stays: the fixture's records outlive the scope.
    PersistScope() {
      MediaFxChain_InstallDestroyer(TRUE);
      MediaFxChain_InstallPersist(TRUE);
    }
    ~PersistScope() { MediaFxChain_InstallPersist(FALSE); }
  } persist;
  QZMEDIA* media = nullptr;
  const wchar_t kPath[] = L"C:\\missing\\plume-media.avi";
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(kPath, &media), S_OK);
  media->AddStream(kMediaStreamVideo, 8 * kSecond);
  QZTAKE pattern{};
  pattern.length = event_->length;
  ASSERT_EQ(Event_AddTake(project, event_, media, &pattern, TRUE, TRUE), S_OK);
  const VideoPlugInDescriptor* descriptor =
      VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  ASSERT_NE(descriptor, nullptr);
  CVideoPluginInstance* made = nullptr;
  ASSERT_EQ(CVideoEffectChain::InsertCreating(Media_GetFxChainSlot(media), descriptor, &made, media,
                                              kVideoFxOwnerMedia, Media_FxOwnerLength(media), -1, -1),
            S_OK);
  ASSERT_GT(made->GetPlumePlugIn()->frame_rate, 0.0) << "the effect is timed at the project's rate";
  CPlumePlugInParameter* mix = made->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(4 * kSecond, 0.5);
  double want = 0;
  ASSERT_EQ(mix->GetDoubleAt(2 * kSecond, &want), S_OK);
  ASSERT_GT(want, 0.0);
  ASSERT_LT(want, 0.5);
  const std::wstring path = folder_.Path() + L"\\plume-media.tav";
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> first = ReadAll(path);
  // The record is shared by every project that lists it; it reads back from the file.
  Media_GetFxChain(media)->RemoveAll();
  QZPROJECT* loaded = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE)));
  ASSERT_NE(loaded, nullptr);
  QZMEDIA* back = nullptr;
  ASSERT_EQ(loaded->mediaList.FindByPath(kPath, &back), S_OK);
  ASSERT_EQ(Media_FxChainCount(back), 1);
  CPlumePlugInParameter* loadedMix = back->fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(loadedMix, nullptr);
  ASSERT_NE(loadedMix->curve, nullptr);
  EXPECT_EQ(loadedMix->curve->KeyCount(), 2);
  double value = -1;
  ASSERT_EQ(loadedMix->GetDoubleAt(2 * kSecond, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, want);
  ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(ReadAll(path), first);
  Project_Destroy(loaded, TRUE, TRUE);
  DeleteFileW(path.c_str());
}

// A key of the chain whose stored time is no number, and one standing before
// the key ahead of it: each is left out of the curve, the others open, and the
// open tells of the repair (the user gets the warning naming the file).
TEST_F(PlumeProjectTest, AKeyOfNoTimeOrOutOfOrderIsLeftOutWithTheWarning) {
  AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  CPlumePlugInParameter* mix = Mix(event_);
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(kSecond, 0.25);
  mix->SetDoubleAt(3 * kSecond, 1.0);
  ASSERT_EQ(mix->curve->KeyCount(), 3);
  const double middle = mix->curve->GetKeyTime(1);
  const double last = mix->curve->GetKeyTime(2);
  const std::wstring path = folder_.Path() + L"\\keys.tav";
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> good = ReadAll(path);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double from, to;
  };
  const Case cases[] = {{"the middle key's time no number", middle, nan},
                        {"the last key's time before the middle one", last, middle / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    // The key's time where the chain lies (the same number may stand elsewhere).
    const auto* type = reinterpret_cast<const uint8_t*>(&kListEventFxChain);
    const auto chain = std::search(bytes.begin(), bytes.end(), type, type + sizeof(GUID));
    ASSERT_NE(chain, bytes.end());
    const auto* from = reinterpret_cast<const uint8_t*>(&c.from);
    const auto at = std::search(chain, bytes.end(), from, from + sizeof(double));
    ASSERT_NE(at, bytes.end());
    std::memcpy(&*at, &c.to, sizeof(double));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    QZPROJECT* loaded = nullptr;
    int repaired = -1;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE, &repaired)));
    EXPECT_GT(repaired, 0);
    QZEVENT* event = *QzList_Item<QZEVENT*>((*QzList_Item<QZTRACK*>(loaded->tracks, 0))->events, 0);
    ASSERT_NE(Mix(event), nullptr);
    ASSERT_NE(Mix(event)->curve, nullptr);
    EXPECT_EQ(Mix(event)->curve->KeyCount(), 2);
    Project_Destroy(loaded, TRUE, TRUE);
  }
  DeleteFileW(path.c_str());
}

// Where a record lies in a saved project file: the bytes of a list's body
// (the list GUID, its 8-byte size and the type GUID before it) or of a
// chunk's (its GUID and 8-byte size before it); empty when it is not there.
struct Span {
  size_t body = 0, end = 0;
};
Span BodyOf(const std::vector<uint8_t>& file, const GUID& id, bool list) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&id);
  const auto found = std::search(file.begin(), file.end(), bytes, bytes + sizeof(GUID));
  if (found == file.end()) return {};
  const size_t at = static_cast<size_t>(found - file.begin());
  const size_t start = list ? at - 24 : at;  // where the item's header begins
  if (at < 24 && list) return {};
  uint64_t size = 0;
  std::memcpy(&size, file.data() + start + 16, 8);
  const size_t body = start + (list ? 40 : 24);
  if (size < body - start || start + size > file.size()) return {};
  return {body, start + static_cast<size_t>(size)};
}

// The values and keys of every test plug-in's mix in a chain are numbers, in time order.
std::string ChainFault(const CVideoEffectChain* fx) {
  for (int i = 0; fx && i < fx->Count(); ++i) {
    CPlumePlugIn* plugIn = fx->GetAt(i) ? fx->GetAt(i)->GetPlumePlugIn() : nullptr;
    CPlumePlugInParameter* mix = plugIn ? plugIn->FindParameter(L"mix") : nullptr;
    if (!mix) continue;
    double value = 0;
    if (SUCCEEDED(mix->GetDouble(&value)) && !std::isfinite(value)) return "a mix value of no number";
    const PlumeParamCurve* curve = mix->curve;
    for (int k = 0; curve && k < curve->KeyCount(); ++k) {
      if (!std::isfinite(curve->GetKeyTime(k))) return "a key time of no number";
      if (k > 0 && curve->GetKeyTime(k) < curve->GetKeyTime(k - 1)) return "keys out of time order";
    }
  }
  return "";
}

class PlumeProjectMutationTest : public PlumeProjectTest {
 protected:
  // Opens the bytes as a project file within the read limits; a project that
  // opens holds only what the model can hold, passes `fault`, and saves to a
  // file that opens and saves again to the same bytes. Gives whether it opened.
  bool ExpectSoundOpen(const std::vector<uint8_t>& bytes, const std::function<std::string(QZPROJECT*)>& fault) {
    const std::wstring input = folder_.Path() + L"\\mutated.tav";
    const std::wstring again = folder_.Path() + L"\\again.tav";
    HANDLE h = CreateFileW(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot write " << input.size() << " characters' path";
      return false;
    }
    DWORD put = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    QZPROJECT* loaded = nullptr;
    HRESULT hr = E_FAIL;
    auto open = [&] { return test_mutation::MeasureRead([&] { hr = Project_OpenFromPath(input.c_str(), &loaded, FALSE); }); };
    test_mutation::ReadCost cost = open();
    QzErrorHandler_DetailsTake();  // what the open told of, handed to this thread
    if (!test_mutation::WithinReadLimits(cost, bytes.size())) {
      // The plug-ins' instances come from heaps that grow now and then by
      // more than a step after thousands of opens: a read that takes by a
      // damaged size takes it again, a growth it met once does not come back.
      if (loaded) Project_Destroy(loaded, TRUE, TRUE);
      loaded = nullptr;
      cost = open();
      QzErrorHandler_DetailsTake();
    }
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    if (FAILED(hr)) {
      EXPECT_EQ(loaded, nullptr);
      return false;
    }
    if (!loaded) {
      ADD_FAILURE() << "an open of 0x" << std::hex << hr << " gave no project";
      return false;
    }
    EXPECT_EQ(Project_FindBrokenInvariant(loaded, InvariantChecks{}), "");
    EXPECT_EQ(fault(loaded), "");
    EXPECT_EQ(Project_SaveToPath(loaded, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(loaded, TRUE, TRUE);
    const std::vector<uint8_t> first = ReadAll(again);
    QZPROJECT* reopened = nullptr;
    const HRESULT back = Project_OpenFromPath(again.c_str(), &reopened, FALSE);
    EXPECT_TRUE(SUCCEEDED(back)) << "what was saved does not open: 0x" << std::hex << back;
    if (reopened) {
      EXPECT_EQ(Project_SaveToPath(reopened, again.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
      Project_Destroy(reopened, TRUE, TRUE);
      const std::vector<uint8_t> second = ReadAll(again);
      size_t at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      EXPECT_TRUE(second == first) << "the second save differs from the first at byte " << at << " of "
                                   << first.size() << " and " << second.size();
    }
    DeleteFileW(input.c_str());
    DeleteFileW(again.c_str());
    return true;
  }
  // Seeded mutations of the span of the saved file (the outer sizes kept):
  // each open is sound as above. A failure names its seed.
  void MutateWhereItLies(const std::vector<uint8_t>& good, Span span,
                         const std::function<std::string(QZPROJECT*)>& fault) {
    ASSERT_LT(span.body, span.end);
    const std::vector<uint8_t> record(good.begin() + static_cast<long>(span.body),
                                      good.begin() + static_cast<long>(span.end));
#ifdef TAVRO_LONG_SEED_TABLES
    const unsigned seeds = 5000;
#else
    const unsigned seeds = 150;
#endif
    int opened = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      std::vector<uint8_t> mutated = test_mutation::Mutate(record, seed);
      mutated.resize(record.size());  // a cut run leaves zeros at the end, the outer sizes as they were
      std::vector<uint8_t> bytes = good;
      std::copy(mutated.begin(), mutated.end(), bytes.begin() + static_cast<long>(span.body));
      opened += ExpectSoundOpen(bytes, fault);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(opened, 0);
  }
  void KeyMix(CVideoPluginInstance* instance) {
    CPlumePlugInParameter* mix = instance->GetPlumePlugIn()->FindParameter(L"mix");
    ASSERT_NE(mix, nullptr);
    mix->SetDouble(0.125);
    mix->SetDoubleAt(0, 0.0);
    mix->SetDoubleAt(2 * kSecond, 0.5);
    mix->SetDoubleAt(3 * kSecond, 1.0);
    mix->curve->SetKeyInterpolation(1, kPlumeKeySplit);
  }
  // The project with the event's chain of two keyframed effects, as saved.
  std::vector<uint8_t> SavedKeyedChain() {
    AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
    AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
    for (int i = 0; i < 2; ++i) {
      KeyMix(event_->video.fxChain->GetAt(i));
      if (::testing::Test::HasFatalFailure()) return {};
    }
    const std::wstring path = folder_.Path() + L"\\chain.tav";
    if (Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) != S_OK) return {};
    const std::vector<uint8_t> good = ReadAll(path);
    DeleteFileW(path.c_str());
    return good;
  }
};

// The fault of the first event chain of the project that has one.
std::string EventChainsFault(QZPROJECT* p) {
  for (int t = 0; t < p->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(p->tracks, t);
    for (int e = 0; e < track->events->count; ++e) {
      const std::string fault = ChainFault((*QzList_Item<QZEVENT*>(track->events, e))->video.fxChain);
      if (!fault.empty()) return fault;
    }
  }
  return "";
}

// The event's chain of two keyframed effects, mutated where it lies in the file.
TEST_F(PlumeProjectMutationTest, MutatedPlugInChainsOpenSoundOrAreRefusedAndSaveStably) {
  const std::vector<uint8_t> good = SavedKeyedChain();
  ASSERT_FALSE(good.empty());
  MutateWhereItLies(good, BodyOf(good, kListEventFxChain, true), &EventChainsFault);
}

// The same chain with each of its size words, and the leading words of each
// of its records, set to 0, 1, the bytes that remain plus one and 0xFFFFFFFF:
// each open is sound as the mutations' are.
TEST_F(PlumeProjectMutationTest, SizeWordsOfPlugInChainsAreHeldAgainstTheBytesThatRemain) {
  const std::vector<uint8_t> good = SavedKeyedChain();
  ASSERT_FALSE(good.empty());
  const Span span = BodyOf(good, kListEventFxChain, true);
  ASSERT_LT(span.body, span.end);
  constexpr size_t kListHeader = 40;  // the list's GUID and size and its type
  constexpr size_t kLeafWords = 12;   // where the records keep their sizes and counts
  std::vector<test_mutation::SizeWord> words;
  test_mutation::CollectSizeWords(good, span.body - kListHeader, span.end, good.size(), kLeafWords, &words);
  ASSERT_GT(words.size(), 1u);
  for (const test_mutation::SizeWord& word : words) {
    for (uint64_t value : {uint64_t{0}, uint64_t{1}, word.room + 1, uint64_t{0xFFFFFFFFu}}) {
      SCOPED_TRACE(testing::Message() << "the word at " << word.at << " = " << value);
      std::vector<uint8_t> bytes = good;
      std::memcpy(bytes.data() + word.at, &value, static_cast<size_t>(word.width));
      ExpectSoundOpen(bytes, &EventChainsFault);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The media records' chains are stored while this lives. The destroyer
// stays: the fixture's records outlive the scope.
struct MediaChainPersistScope {
  MediaChainPersistScope() {
    MediaFxChain_InstallDestroyer(TRUE);
    MediaFxChain_InstallPersist(TRUE);
  }
  ~MediaChainPersistScope() { MediaFxChain_InstallPersist(FALSE); }
};

// The fault of the first media record's chain that has effects.
std::string MediaChainsFault(QZPROJECT* p) {
  std::string fault;
  p->mediaList.ForEach(
      [](QZMEDIA* m, void* context) {
        auto* seen = static_cast<std::string*>(context);
        if (seen->empty() && Media_FxChainCount(m) > 0) *seen = ChainFault(m->fxChain);
      },
      &fault);
  return fault;
}

class PlumeMediaChainMutationTest : public PlumeProjectMutationTest {
 protected:
  // The project with a media record holding its own keyframed chain, as saved.
  std::vector<uint8_t> SavedMediaChain() {
    QZMEDIA* media = nullptr;
    if (project->mediaList.FindOrCreateByPath(L"C:\\missing\\plume-mutated.avi", &media) != S_OK) return {};
    media->AddStream(kMediaStreamVideo, 8 * kSecond);
    QZTAKE pattern{};
    pattern.length = event_->length;
    if (Event_AddTake(project, event_, media, &pattern, TRUE, TRUE) != S_OK) return {};
    const VideoPlugInDescriptor* descriptor =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
    CVideoPluginInstance* made = nullptr;
    if (!descriptor || CVideoEffectChain::InsertCreating(Media_GetFxChainSlot(media), descriptor, &made, media,
                                                         kVideoFxOwnerMedia, Media_FxOwnerLength(media), -1, -1) != S_OK)
      return {};
    KeyMix(made);
    if (::testing::Test::HasFatalFailure()) return {};
    const std::wstring path = folder_.Path() + L"\\media.tav";
    if (Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) != S_OK) return {};
    const std::vector<uint8_t> good = ReadAll(path);
    DeleteFileW(path.c_str());
    return good;
  }
  MediaChainPersistScope persist_;
};

// A media record with its own keyframed chain, the whole record mutated where it lies.
TEST_F(PlumeMediaChainMutationTest, MutatedMediaRecordsWithAChainOpenSoundOrAreRefusedAndSaveStably) {
  const std::vector<uint8_t> good = SavedMediaChain();
  ASSERT_FALSE(good.empty());
  MutateWhereItLies(good, BodyOf(good, kChunkMedia, false), &MediaChainsFault);
}

// The chain's effects lie inside the media record's plain block, where their
// records keep their sizes and counts among the other words: from the word
// before the chain's first plug-in id to the record's end, each word is set
// to 0, 1, the bytes that remain plus one and 0xFFFFFFFF, and each open is
// sound as the mutations' are.
TEST_F(PlumeMediaChainMutationTest, WordsOfAMediaRecordsChainAreHeldAgainstTheBytesThatRemain) {
  const std::vector<uint8_t> good = SavedMediaChain();
  ASSERT_FALSE(good.empty());
  const Span span = BodyOf(good, kChunkMedia, false);
  ASSERT_LT(span.body, span.end);
  const std::wstring id = L"{Plume:net.tavro.test.invert}";
  const auto* idBytes = reinterpret_cast<const uint8_t*>(id.data());
  const auto found = std::search(good.begin() + static_cast<long>(span.body), good.begin() + static_cast<long>(span.end),
                                 idBytes, idBytes + id.size() * sizeof(wchar_t));
  ASSERT_NE(found, good.begin() + static_cast<long>(span.end)) << "the chain is not in the media record";
  constexpr size_t kWordsBeforeId = 16;  // the chain's count and the instance record's own header
  const size_t idAt = static_cast<size_t>(found - good.begin());
  size_t from = idAt >= span.body + 4 * kWordsBeforeId ? idAt - 4 * kWordsBeforeId : span.body;
  from = span.body + (from - span.body) / 4 * 4;
  int tried = 0, opened = 0;
  for (size_t at = from; at + 4 <= span.end; at += 4) {
    const uint64_t room = span.end - at - 4;
    for (uint32_t value : {0u, 1u, static_cast<uint32_t>(room + 1), 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "the word at " << at << " = " << value);
      std::vector<uint8_t> bytes = good;
      std::memcpy(bytes.data() + at, &value, sizeof(value));
      opened += ExpectSoundOpen(bytes, &MediaChainsFault);
      if (::testing::Test::HasFailure()) return;
      ++tried;
    }
  }
  // Some words are repaired or left out, some refuse the record: both are reached.
  EXPECT_GT(opened, 0);
  EXPECT_LT(opened, tried);
}

// Seeded mutations of an undo step that recorded the event with its keyframed
// chain, where it lies in the undo file: each Undo answers within the read
// limits; it fails and leaves the project as the edit left it, or it restores
// a chain of numbers in time order whose Redo and Undo give the same project,
// and which saves to a file that opens and saves again to the same bytes.
TEST_F(PlumeProjectMutationTest, MutatedUndoStepsOfAKeyframedChainFailCleanlyOrRestoreSoundly) {
  std::string after;
  auto makeEdit = [&] {
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, track_, 0, 4 * kSecond), S_OK);
    ASSERT_NE(AddEffect(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect), nullptr);
    ASSERT_NO_FATAL_FAILURE(KeyMix(event_->video.fxChain->GetAt(0)));
    UndoBuffer_ClearHistory(project);
    ASSERT_EQ(UndoBegin(project, kEditOp, L"Mix"), S_OK);
    ASSERT_EQ(UndoRecordEvent(project, event_, kUndoKindEvent, 0), S_OK);
    Mix(event_)->SetDoubleAt(kSecond, 0.75);
    Mix(event_)->SetDouble(0.5);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    after = Stored();
  };
  auto fileBytes = [&] {
    UndoStepFile* file = &Store()->undo;
    std::vector<uint8_t> bytes(file->riffSize + 8);
    if (FAILED(UndoStepFile_Seek(file, 0)) || FAILED(UndoStepFile_Read(file, bytes.data(), static_cast<uint32_t>(bytes.size()))))
      bytes.clear();
    return bytes;
  };
  ASSERT_NO_FATAL_FAILURE(makeEdit());
  const std::vector<uint8_t> good = fileBytes();
  ASSERT_GT(good.size(), 200u);
  const std::wstring path = folder_.Path() + L"\\undone.tav";
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 4000;
#else
  const unsigned seeds = 120;
#endif
  int restored = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ASSERT_NO_FATAL_FAILURE(makeEdit());
    const std::vector<uint8_t> bytes = test_mutation::Mutate(good, seed);
    UndoStepFile* file = &Store()->undo;
    ASSERT_EQ(UndoStepFile_Seek(file, 0), S_OK);
    ASSERT_EQ(UndoStepFile_Write(file, bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    ASSERT_TRUE(SetEndOfFile(file->file));
    // The newest step's header is taken from the bytes as a step below the newest is.
    if (bytes.size() >= file->newestStart + sizeof(UndoStepHeader))
      std::memcpy(&file->header, bytes.data() + file->newestStart, sizeof(UndoStepHeader));
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = Undo_OnCommand(project, kCmdEditUndo, 0); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    QZEVENT* event = *QzList_Item<QZEVENT*>(TrackAt(0)->events, 0);
    if (hr != S_OK) {
      EXPECT_TRUE(FAILED(hr)) << "0x" << std::hex << hr;
      EXPECT_TRUE(Stored() == after) << "a failed Undo 0x" << std::hex << hr << " changed the project";
      if (::testing::Test::HasFailure()) return;
      continue;
    }
    ++restored;
    EXPECT_EQ(Project_FindBrokenInvariant(project, InvariantChecks{}), "");
    EXPECT_EQ(ChainFault(event->video.fxChain), "");
    const std::string undone = Stored();
    EXPECT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
    EXPECT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
    EXPECT_TRUE(Stored() == undone) << "Redo and Undo again gave another project";
    ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    const std::vector<uint8_t> first = ReadAll(path);
    QZPROJECT* again = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &again, FALSE)));
    const HRESULT saved = Project_SaveToPath(again, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(again, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    EXPECT_TRUE(ReadAll(path) == first) << "the second save differs from the first";
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(restored, 0);
  DeleteFileW(path.c_str());
}

}  // namespace
