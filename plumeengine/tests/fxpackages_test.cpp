/*
 * Checks a package manager by what its listeners hear, what its calls return and what its folder
 * then holds. The fixture gives each test its own manager with one listener, whose callback
 * appends to a Heard record that is compared with the expected events. Chains go out and back
 * through a CVideoFxChainPackage, and two chains count as equal when they store the same bytes.
 * The last test uses the program's global manager, so it does its own startup and shutdown.
 */
#include "plumeengine/fxpackages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/tests/memorystream.h"
#include "kernel/videofx/tests/packagefolder.h"
#include "model/tests/keyframedeffect.h"
#include "plumeengine/fxchainpackage.h"

namespace {

// What a listener heard: (event, package name or "-").
struct Heard {
  // Deletes arrive as 1, data saves as 2, renames as 4, chain saves as 5, and a listener's own end
  // as 7 with no package.
  std::vector<std::pair<int, std::wstring>> events;
  // self is the Heard registered together with the callback. It has to outlive the sink's last
  // reference, because the end event is written to it too.
  static int Callback(void* self, int event, const QZFXPACKAGE* package) {
    static_cast<Heard*>(self)->events.emplace_back(event, package ? package->name : L"-");
    return 0;
  }
};

using Events = std::vector<std::pair<int, std::wstring>>;

// A manager of the test's own with one listener, over a fresh package folder.
class FxPackageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FXPackageManager_Startup(&manager), S_OK);
    sink = new CFXPackageNotifySink(manager, &Heard::Callback, &heard);
    ASSERT_EQ(manager->AddSink(sink), S_OK);
  }
  void TearDown() override {
    // Our reference goes first, so the manager's is the last one and the end event falls within
    // the shutdown, while heard still exists. The null check covers a SetUp that stopped before
    // making the sink, since TearDown runs even then.
    if (sink) sink->Release();
    FXPackageManager_Shutdown(&manager);
  }
  // A chain of keyframed effects with the given keyframe times, one effect per row.
  static CVideoEffectChain* ChainOf(const std::vector<std::vector<int64_t>>& rows) {
    auto* chain = new CVideoEffectChain();
    for (const auto& row : rows) {
      auto* effect = new KeyframedEffect;
      for (int64_t t : row) effect->keys.push_back({t, 0, 0, 0});
      EXPECT_EQ(chain->InsertInstance(effect), S_OK);
    }
    return chain;
  }
  static std::vector<uint8_t> Stored(CVideoEffectChain* chain) {
    // The whole chain goes into an empty stream, so comparing two results compares what the
    // effects hold and not their addresses.
    IStream* stream = test_streams::StreamOf(nullptr, 0);
    EXPECT_EQ(chain->PersistAll(stream, 0), S_OK);
    std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
    stream->Release();
    return bytes;
  }
  PackageFolder folder;
  ScopedVideoEffects effects{&g_keyframedEffectStream};
  CFXPackageManager* manager = nullptr;
  CFXPackageNotifySink* sink = nullptr;
  Heard heard;
};

TEST_F(FxPackageManagerTest, EachChangeIsAnnouncedAsItsEventAndFailedSavesAreNot) {
  const QZFXPACKAGE a = PackageFolder::Package(L"A", L"B"), bad = PackageFolder::Package(L"bad?");
  const uint8_t data[3] = {1, 2, 3};
  const struct {
    const char* name;
    HRESULT (*run)(CFXPackageManager*, const QZFXPACKAGE*, const uint8_t*);
    const QZFXPACKAGE* package;
    bool succeeds;
    Events heard;
  } cases[] = {
      {"data saved", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t* d) {
         return m->SavePackageData(d, 3, p, 2); }, &a, true, {{2, L"A"}}},
      {"failed data save", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t* d) {
         return m->SavePackageData(d, 3, p, 2); }, &bad, false, {}},
      {"renamed", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t*) {
         return m->RenamePackage(p); }, &a, true, {{4, L"A"}}},
      {"failed rename", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t*) {
         return m->RenamePackage(p); }, &a, false, {{4, L"A"}}},
      {"failed delete", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t*) {
         return m->DeletePackage(p); }, &a, false, {{1, L"A"}}},
      {"failed chain save", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t*) {
         return m->SavePackage(nullptr, p); }, &a, false, {}},
      {"load", [](CFXPackageManager* m, const QZFXPACKAGE* p, const uint8_t*) {
         IStream* s = test_streams::StreamOf(nullptr, 0);
         const HRESULT hr = m->LoadPackageData(s, p);
         s->Release();
         return hr; }, &a, false, {}},
  };
  // The rows share one manager and folder and depend on their order: the first stores A, the
  // rename then takes it away, and so the same rename, the delete and the load of A fail
  // afterwards. A failed rename or delete is still announced, a failed save is not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.events.clear();
    const HRESULT hr = c.run(manager, c.package, data);
    EXPECT_EQ(SUCCEEDED(hr), c.succeeds) << std::hex << hr;
    EXPECT_EQ(heard.events, c.heard);
  }
}

TEST_F(FxPackageManagerTest, ListenersRegisterOnceAndHearTheirOwnEnd) {
  EXPECT_EQ(manager->AddSink(sink), S_OK);  // already there
  EXPECT_EQ(manager->SinkCount(), 1);
  Heard second;
  auto* other = new CFXPackageNotifySink(manager, &Heard::Callback, &second);
  EXPECT_EQ(manager->AddSink(other), S_OK);
  EXPECT_EQ(manager->SinkCount(), 2);
  const uint8_t data[1] = {7};
  const QZFXPACKAGE p = PackageFolder::Package(L"P");
  ASSERT_EQ(manager->SavePackageData(data, 1, &p, 2), S_OK);
  EXPECT_EQ(heard.events, (Events{{2, L"P"}}));
  EXPECT_EQ(second.events, (Events{{2, L"P"}}));
  // The manager's reference keeps the listener after ours goes; it ends when removed.
  other->Release();
  EXPECT_EQ(second.events.size(), 1u);
  EXPECT_EQ(manager->RemoveSink(other), S_OK);
  EXPECT_EQ(second.events, (Events{{2, L"P"}, {7, L"-"}}));
  // Removing a listener that is no longer registered returns 1, S_FALSE, which the SUCCEEDED macro
  // still counts as success.
  EXPECT_EQ(manager->RemoveSink(other), static_cast<HRESULT>(1));
  EXPECT_EQ(manager->SinkCount(), 1);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(manager->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  // After the Release, unknown still holds the old address, so the null check below proves that a
  // refused query clears the out pointer.
  EXPECT_EQ(manager->QueryInterface(IID_IStream, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
}

TEST_F(FxPackageManagerTest, AChainSavedAsAPackageIsListedLoadedAndDeleted) {
  CVideoEffectChain* source = ChainOf({{0, 500}, {}, {10, 20, 30}});
  CVideoFxChainPackage* saver = new CVideoFxChainPackage(&source);
  const QZFXPACKAGE package = PackageFolder::Package(L"Three effects");
  ASSERT_EQ(manager->SavePackage(saver, &package), S_OK);
  saver->Release();
  EXPECT_EQ(heard.events, (Events{{5, L"Three effects"}}));
  EXPECT_EQ(manager->GetPackageCount(nullptr), 1);
  tQZLIST* list = nullptr;
  ASSERT_EQ(manager->CreateEnumerator(nullptr, &list), S_OK);
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(QzList_Item<QZFXPACKAGEINFO>(list, 0)->name, L"Three effects");
  QzList_Destroy(list);

  CVideoEffectChain* target = nullptr;
  // The package object is given the address of the chain pointer: saving read source through it,
  // and loading puts a new chain into target, which starts out null. The test then owns that chain
  // and deletes it at the end.
  CVideoFxChainPackage* loader = new CVideoFxChainPackage(&target);
  ASSERT_EQ(manager->LoadPackage(loader, &package, 0, nullptr), S_OK);
  loader->Release();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Count(), 3);
  EXPECT_EQ(Stored(target), Stored(source));
  // The loaded instances are the chain's own, with ids of their own.
  EXPECT_NE(target->GetAt(0), source->GetAt(0));
  EXPECT_EQ(target->GetAt(0)->chainId, 17);

  heard.events.clear();
  EXPECT_EQ(manager->DeletePackage(&package), S_OK);
  EXPECT_EQ(heard.events, (Events{{1, L"Three effects"}}));
  EXPECT_EQ(manager->GetPackageCount(nullptr), 0);
  delete source;
  delete target;
}

TEST_F(FxPackageManagerTest, ADamagedPackageIsRefusedAndTheTargetChainIsUnchanged) {
  CVideoEffectChain* source = ChainOf({{0, 5}, {7}});
  CVideoFxChainPackage* saver = new CVideoFxChainPackage(&source);
  const QZFXPACKAGE package = PackageFolder::Package(L"Two");
  ASSERT_EQ(manager->SavePackage(saver, &package), S_OK);
  saver->Release();
  std::vector<uint8_t> bytes = folder.Bytes(L"Two");
  // Flipping one bit always changes the byte and leaves the length as it was, so the refusal
  // cannot come from a short file.
  bytes.back() ^= 0x40;  // a keyframe byte
  folder.SetBytes(L"Two", bytes);

  CVideoEffectChain* target = ChainOf({{1, 2, 3}});
  const std::vector<uint8_t> before = Stored(target);
  // The old pointer shows that the chain was not replaced, and the stored bytes show that it was
  // not altered in place; either check alone would miss the other case.
  CVideoEffectChain* const kept = target;
  CVideoFxChainPackage* loader = new CVideoFxChainPackage(&target);
  EXPECT_EQ(manager->LoadPackage(loader, &package, 0, nullptr), QZ_E_MALFORMED);
  loader->Release();
  EXPECT_EQ(target, kept);
  EXPECT_EQ(Stored(target), before);
  EXPECT_EQ(manager->GetPackageCount(nullptr), 0);  // not offered
  delete source;
  delete target;
}

TEST(FxPackageManagerGlobal, StartupShutdownAndListenersOnTheProgramsManager) {
  Heard heard;
  CFXPackageNotifySink* sink = nullptr;
  // Before the startup there is no manager to register with: the call returns 1 and leaves sink
  // null.
  EXPECT_EQ(FXPackageManager_AddListener(&Heard::Callback, &heard, &sink), static_cast<HRESULT>(1));
  EXPECT_EQ(sink, nullptr);
  EXPECT_EQ(FXPackageManager_Startup(nullptr), E_UNEXPECTED);
  ASSERT_EQ(FXPackageManager_Startup(FXPackageManager_Global()), S_OK);
  ASSERT_EQ(FXPackageManager_AddListener(&Heard::Callback, &heard, &sink), S_OK);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ((*FXPackageManager_Global())->SinkCount(), 1);
  EXPECT_EQ(FXPackageManager_Shutdown(FXPackageManager_Global()), S_OK);
  EXPECT_EQ(*FXPackageManager_Global(), nullptr);
  EXPECT_TRUE(heard.events.empty());  // our reference keeps it
  sink->Release();
  EXPECT_EQ(heard.events, (Events{{7, L"-"}}));
  // A second shutdown finds the global pointer already null and returns 1 instead of an error.
  EXPECT_EQ(FXPackageManager_Shutdown(FXPackageManager_Global()), static_cast<HRESULT>(1));
}

}  // namespace
