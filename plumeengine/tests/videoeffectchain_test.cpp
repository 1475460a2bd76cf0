// The effect chain as the host uses it: ids, the limit of 32, pinned order,
// copies, broadcasts and storing.
#include "model/core/videoeffectchain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/tests/memorystream.h"
#include "plumeengine/tests/flaginstance.h"

namespace {

using plume_test::FlagInstance;

// The names of the chain's instances, front to back.
std::wstring Order(const CVideoEffectChain& chain) {
  std::wstring out;
  for (int i = 0; i < chain.Count(); ++i) out += static_cast<FlagInstance*>(chain.GetAt(i))->name;
  return out;
}

std::vector<int32_t> ChainIds(const CVideoEffectChain& chain) {
  std::vector<int32_t> ids;
  for (int i = 0; i < chain.Count(); ++i) ids.push_back(chain.GetAt(i)->chainId);
  return ids;
}

TEST(VideoEffectChain, IdsStartAt17AndTheGlobalIdKeepsGrowing) {
  CVideoEffectChain chain;
  auto* first = new FlagInstance(L"a");
  ASSERT_EQ(chain.InsertInstance(first), S_OK);
  EXPECT_EQ(first->chainId, 17);
  const int32_t global = first->globalId;
  EXPECT_EQ(global, VideoPluginInstance_LastGlobalId());
  chain.RemoveAt(0);
  auto* again = new FlagInstance(L"b");
  ASSERT_EQ(chain.InsertInstance(again), S_OK);
  EXPECT_EQ(again->chainId, 17);
  EXPECT_EQ(again->globalId, global + 1);
  ASSERT_EQ(chain.InsertInstance(new FlagInstance(L"c"), 0), S_OK);
  ASSERT_EQ(chain.InsertInstance(new FlagInstance(L"d")), S_OK);
  EXPECT_EQ(Order(chain), L"cbd");
  EXPECT_EQ(ChainIds(chain), (std::vector<int32_t>{18, 17, 19}));
  chain.RemoveAt(0);  // leaves a gap: the largest id still counts
  ASSERT_EQ(chain.InsertInstance(new FlagInstance(L"e")), S_OK);
  EXPECT_EQ(ChainIds(chain), (std::vector<int32_t>{17, 19, 20}));
  int index = -1;
  EXPECT_EQ(chain.FindById(19, &index), chain.GetAt(1));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(chain.FindById(18, &index), nullptr);
  EXPECT_EQ(index, -1);
  chain.RemoveAt(7);  // outside: nothing
  EXPECT_EQ(chain.Count(), 3);
}

TEST(VideoEffectChain, TheThirtyThirdEffectIsRefusedAndNothingChanges) {
  CVideoEffectChain chain;
  for (int i = 0; i < kVideoFxChainMaxEffects; ++i) ASSERT_EQ(chain.InsertInstance(new FlagInstance(L"x")), S_OK);
  const std::vector<int32_t> ids = ChainIds(chain);
  const int32_t lastGlobal = VideoPluginInstance_LastGlobalId();
  auto* extra = new FlagInstance(L"y");
  EXPECT_EQ(chain.InsertInstance(extra, 0), QZ_E_VIDEOFXCHAINFULL);
  EXPECT_EQ(extra->chainId, 0);
  EXPECT_EQ(chain.Count(), kVideoFxChainMaxEffects);
  EXPECT_EQ(ChainIds(chain), ids);
  EXPECT_EQ(VideoPluginInstance_LastGlobalId(), lastGlobal);
  delete extra;  // refused: still the caller's
  // Copies that would pass the limit are refused whole.
  CVideoEffectChain two;
  two.InsertInstance(new FlagInstance(L"p"));
  CVideoEffectChain almost;
  for (int i = 0; i < kVideoFxChainMaxEffects - 1; ++i) almost.InsertInstance(new FlagInstance(L"x"));
  EXPECT_EQ(almost.AppendCopies(&two, -1, nullptr), S_OK);
  EXPECT_EQ(almost.Count(), kVideoFxChainMaxEffects);
  EXPECT_EQ(almost.AppendCopies(&two, -1, nullptr), QZ_E_VIDEOFXCHAINFULL);
  EXPECT_EQ(almost.Count(), kVideoFxChainMaxEffects);
}

TEST(VideoEffectChain, PinnedEffectsGoToTheirEndsKeepingTheirOrder) {
  const struct {
    const char* name;
    std::vector<uint32_t> flags;  // of a, b, c, d, e
    int tracked;
    std::wstring order;
    int newIndex;
  } cases[] = {
      {"no pins", {0, 0, 0, 0, 0}, 2, L"abcde", 2},
      {"two first", {0, kVideoFxFlagPinnedFirst, 0, kVideoFxFlagPinnedFirst, 0}, 3, L"bdace", 1},
      {"two last", {kVideoFxFlagPinnedLast, 0, kVideoFxFlagPinnedLast, 0, 0}, 0, L"bdeac", 3},
      {"both pins end last", {0, kVideoFxFlagPinnedFirst | kVideoFxFlagPinnedLast, kVideoFxFlagPinnedFirst, 0, 0}, 1,
       L"cadeb", 4},
      {"an index outside", {kVideoFxFlagPinnedLast, 0, 0, 0, 0}, 9, L"bcdea", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoEffectChain chain;
    const wchar_t* names[] = {L"a", L"b", L"c", L"d", L"e"};
    for (int i = 0; i < 5; ++i) chain.InsertInstance(new FlagInstance(names[i], c.flags[static_cast<size_t>(i)]));
    EXPECT_EQ(chain.ReorderPinned(c.tracked), c.newIndex);
    EXPECT_EQ(Order(chain), c.order);
  }
}

TEST(VideoEffectChain, TogglingAPinMovesTheEffectAndTogglingBackLeavesItThere) {
  CVideoEffectChain chain;
  for (const wchar_t* n : {L"a", L"b", L"c"}) chain.InsertInstance(new FlagInstance(n));
  EXPECT_EQ(chain.TogglePin(2, kVideoFxPinFirst), 0);
  EXPECT_EQ(Order(chain), L"cab");
  EXPECT_EQ(chain.TogglePin(1, kVideoFxPinLast), 2);
  EXPECT_EQ(Order(chain), L"cba");
  EXPECT_EQ(chain.TogglePin(0, kVideoFxPinFirst), 0);  // unpinned, stays in place
  EXPECT_FALSE(chain.GetAt(0)->IsPinnedFirst());
  EXPECT_EQ(chain.TogglePin(0, 3), 0);                  // no such pin
  EXPECT_EQ(chain.TogglePin(5, kVideoFxPinFirst), 5);   // no such instance
  EXPECT_EQ(Order(chain), L"cba");
}

TEST(VideoEffectChain, CopiesAreNewInstancesWithNewIdsAndTheGivenPin) {
  CVideoEffectChain source;
  auto* a = new FlagInstance(L"a", kVideoFxFlagBypass);
  a->keys = {0, 10};
  source.InsertInstance(a);
  source.InsertInstance(new FlagInstance(L"b"));
  CVideoEffectChain* target = nullptr;
  const BOOL pin = TRUE;
  ASSERT_EQ(CVideoEffectChain::CopyInto(&target, &source, -1, &pin), S_OK);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(target->Count(), 2);
  auto* copy = static_cast<FlagInstance*>(target->GetAt(0));
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->keys, a->keys);
  EXPECT_TRUE(copy->IsBypassed());
  EXPECT_TRUE(copy->IsPinnedFirst());
  EXPECT_FALSE(a->IsPinnedFirst());
  EXPECT_NE(copy->globalId, a->globalId);
  // Into the middle of a chain that has effects.
  ASSERT_EQ(target->AppendCopies(&source, 1, nullptr), S_OK);
  EXPECT_EQ(Order(*target), L"abab");  // the pinned pair stays in front
  // A copy that cannot be built: its error, the copies before it stay.
  static_cast<FlagInstance*>(source.GetAt(1))->failCopy = true;
  CVideoEffectChain partial;
  EXPECT_EQ(partial.AppendCopies(&source, -1, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(Order(partial), L"a");
  // No source: the target chain goes.
  const int before = FlagInstance::alive;
  ASSERT_EQ(CVideoEffectChain::CopyInto(&target, nullptr, -1, nullptr), S_OK);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(FlagInstance::alive, before - 4);
}

TEST(VideoEffectChain, BroadcastsReachEveryEffectWithTheirOwnRules) {
  CVideoEffectChain chain;
  auto* a = new FlagInstance(L"a");
  auto* b = new FlagInstance(L"b");
  a->keys = {0, 10, 20};
  b->keys = {5};
  chain.InsertInstance(a);
  chain.InsertInstance(b);
  EXPECT_EQ(chain.ScaleKeyframeTimes(2.0), S_OK);
  EXPECT_EQ(a->keys, (std::vector<int64_t>{0, 20, 40}));
  EXPECT_EQ(chain.ScaleKeyframeTimes(0.0), E_INVALIDARG);
  EXPECT_EQ(a->keys, (std::vector<int64_t>{0, 20, 40}));
  EXPECT_EQ(chain.ShiftKeyframeTimes(0), S_OK);
  EXPECT_EQ(chain.ShiftKeyframeTimes(-5), S_OK);
  EXPECT_EQ(b->keys, (std::vector<int64_t>{5}));  // 10 scaled, then shifted back
  chain.SetBypassAll(TRUE);
  EXPECT_TRUE(a->IsBypassed() && b->IsBypassed());
  int owner = 0;
  EXPECT_EQ(chain.AttachAll(&owner, kVideoFxOwnerTrack, 100), S_OK);
  EXPECT_EQ(b->ownerRef.owner, &owner);
  EXPECT_EQ(b->ownerRef.kind, kVideoFxOwnerTrack);
  EXPECT_EQ(b->ownerRef.chainId, b->chainId);
  CVideoEffectChain empty;
  EXPECT_EQ(empty.ScaleKeyframeTimes(3.0), S_OK);
  EXPECT_EQ(empty.PersistAll(nullptr, 0), S_OK);
}

TEST(VideoEffectChain, PersistingStopsAtTheFirstFailure) {
  CVideoEffectChain chain;
  chain.InsertInstance(new FlagInstance(L"ab", 3));
  auto* broken = new FlagInstance(L"c");
  broken->failPersist = true;
  chain.InsertInstance(broken);
  chain.InsertInstance(new FlagInstance(L"d"));
  IStream* stream = test_streams::StreamOf(nullptr, 0);
  EXPECT_EQ(chain.PersistAll(stream, 0), E_ACCESSDENIED);
  const std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
  stream->Release();
  const std::vector<uint8_t> expected = {2, 0, 0, 0, 'a', 0, 'b', 0, 3, 0, 0, 0};
  EXPECT_EQ(bytes, expected);  // the first effect only
}

}  // namespace
