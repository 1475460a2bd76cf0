// The chain-id block: a chain's ids read back give every effect its id
// wherever it stands, a chain of another count keeps its own, and damaged
// blocks are refused by their code (seeded mutations).
#include "model/storage/chainids.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/results.h"
#include "model/tests/mutation.h"
#include "model/tests/recordfakes.h"
#include "model/tests/streamtestutil.h"

namespace {

// A chain of `count` fakes; insertion gives them 17, 18, ... in order.
CVideoEffectChain* ChainOf(int count) {
  auto* chain = new CVideoEffectChain();
  for (int i = 0; i < count; ++i) chain->InsertInstance(new FakeInstance(static_cast<uint32_t>(i)));
  return chain;
}

std::vector<uint8_t> BlockOf(const CVideoEffectChain* chain) {
  MemoryStream stream;
  EXPECT_EQ(VideoFxChainIds_Write(chain, stream.get()), S_OK);
  return stream.Bytes();
}

TEST(VideoFxChainIds, AChainReadBackTakesTheIdsItHadAndOneOfAnotherCountKeepsItsOwn) {
  CVideoEffectChain* written = ChainOf(3);
  // The newest put in front: ids out of chain order.
  written->GetAt(0)->chainId = 40;
  written->GetAt(2)->chainId = 17;
  MemoryStream stream(BlockOf(written));
  VideoFxChainIds ids;
  ASSERT_EQ(VideoFxChainIds_Read(stream.get(), &ids), S_OK);
  ASSERT_EQ(ids.count, 3u);

  CVideoEffectChain* read = ChainOf(3);
  int owner = 0;
  ASSERT_EQ(VideoFxChainIds_Apply(read, ids, &owner, kVideoFxOwnerMedia), S_OK);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read->GetAt(i)->chainId, written->GetAt(i)->chainId) << i;
    EXPECT_EQ(static_cast<FakeInstance*>(read->GetAt(i))->owner, &owner);
    EXPECT_EQ(static_cast<FakeInstance*>(read->GetAt(i))->ownerKind, kVideoFxOwnerMedia);
  }
  CVideoEffectChain* shorter = ChainOf(2);
  EXPECT_EQ(VideoFxChainIds_Apply(shorter, ids, &owner, kVideoFxOwnerMedia), S_FALSE);
  EXPECT_EQ(shorter->GetAt(0)->chainId, 17);
  EXPECT_EQ(shorter->GetAt(1)->chainId, 18);
  // No chain: a block of no ids, which an empty chain takes.
  MemoryStream none(BlockOf(nullptr));
  ASSERT_EQ(VideoFxChainIds_Read(none.get(), &ids), S_OK);
  EXPECT_EQ(ids.count, 0u);
  EXPECT_EQ(VideoFxChainIds_Apply(nullptr, ids, &owner, kVideoFxOwnerMedia), S_OK);
  delete written;
  delete read;
  delete shorter;
}

TEST(VideoFxChainIds, DamagedBlocksAreRefusedByTheirCode) {
  CVideoEffectChain* chain = ChainOf(5);
  const std::vector<uint8_t> good = BlockOf(chain);
  std::vector<uint8_t> twice = good;
  std::copy(twice.begin() + 8, twice.begin() + 12, twice.begin() + 12);  // the second id as the first
  std::vector<uint8_t> many = good;
  many[4] = static_cast<uint8_t>(kVideoFxChainMaxEffects + 1);
  std::vector<uint8_t> other = good;
  other[0] ^= 1;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } kCases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), QZ_E_SHORTRECORD},
      {"an id named twice", twice, QZ_E_MALFORMED},
      {"more ids than a chain holds", many, QZ_E_MALFORMED},
      {"another tag", other, QZ_E_MALFORMED},
  };
  for (const auto& c : kCases) {
    MemoryStream stream(c.bytes);
    VideoFxChainIds ids;
    EXPECT_EQ(VideoFxChainIds_Read(stream.get(), &ids), c.expected) << c.name;
    EXPECT_EQ(ids.count, 0u) << c.name;
  }
  for (unsigned seed = 1; seed <= 300; ++seed) {
    MemoryStream stream(test_mutation::Mutate(good, seed));
    VideoFxChainIds ids;
    const HRESULT hr = VideoFxChainIds_Read(stream.get(), &ids);
    if (FAILED(hr)) {
      EXPECT_TRUE(hr == QZ_E_SHORTRECORD || hr == QZ_E_MALFORMED) << "seed " << seed << ": 0x" << std::hex << hr;
      continue;
    }
    ASSERT_LE(ids.count, static_cast<uint32_t>(kVideoFxChainMaxEffects)) << "seed " << seed;
    for (uint32_t i = 0; i < ids.count; ++i)
      for (uint32_t j = 0; j < i; ++j) EXPECT_NE(ids.ids[i], ids.ids[j]) << "seed " << seed;
    // A chain of another count is left as it is.
    if (ids.count != 5) {
      EXPECT_EQ(VideoFxChainIds_Apply(chain, ids, nullptr, kVideoFxOwnerTrack), S_FALSE) << "seed " << seed;
    }
  }
  delete chain;
}

}  // namespace
