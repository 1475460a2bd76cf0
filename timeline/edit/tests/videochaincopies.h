// The three effect chains of an event's video record (FX, fade in, fade out)
// for the tests of what pasted and placed events carry: each chain given one
// fake effect, and the check that another event holds copies of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "model/core/event.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/recordfakes.h"

namespace strip_test {

// The chain's only effect; null when it has none or more.
inline FakeInstance* OnlyEffect(const CVideoEffectChain* chain) {
  return chain && chain->Count() == 1 ? static_cast<FakeInstance*>(chain->GetAt(0)) : nullptr;
}

// New chains in the record, with one fake effect each: ids firstId, firstId + 1 and firstId + 2.
inline void GiveChainsOneEffectEach(QZVIDEOEVENTREC& record, uint32_t firstId) {
  uint32_t id = firstId;
  for (CVideoEffectChain** chain : {&record.fxChain, &record.fadeInChain, &record.fadeOutChain}) {
    delete *chain;
    *chain = new CVideoEffectChain();
    ASSERT_EQ((*chain)->InsertInstance(new FakeInstance(id++)), S_OK);
  }
}

// The copy's chains are chains of their own holding the original's effects
// (ids from firstId on), attached to `owner` as its FX (1), fade-in (7) and
// fade-out (8) chain.
inline void ExpectChainCopies(const QZVIDEOEVENTREC& copy, const QZVIDEOEVENTREC& original, const QZEVENT* owner,
                              uint32_t firstId) {
  const struct {
    const CVideoEffectChain* copy;
    const CVideoEffectChain* original;
    uint32_t id;
    int ownerKind;
  } chains[] = {{copy.fxChain, original.fxChain, firstId, 1},
                {copy.fadeInChain, original.fadeInChain, firstId + 1, 7},
                {copy.fadeOutChain, original.fadeOutChain, firstId + 2, 8}};
  for (const auto& c : chains) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(OnlyEffect(c.copy), nullptr);
    EXPECT_NE(c.copy, c.original);
    EXPECT_EQ(OnlyEffect(c.copy)->id, c.id);
    EXPECT_EQ(OnlyEffect(c.copy)->owner, owner);
    EXPECT_EQ(OnlyEffect(c.copy)->ownerKind, c.ownerKind);
  }
}

}  // namespace strip_test
