/*
 * Tests a cache that lends out reference-counted scratch DIBs from two slots. A slot is free again
 * once the borrower drops its pointer, so the tests steer the pool by clearing or keeping pointers
 * and read the outcome from addresses, reference counts and the returned retry count. The last
 * test runs a scaling copy through the same cache.
 */
#include "ui/images/dibscratchcache.h"

#include <gtest/gtest.h>

#include <thread>

#include "kernel/dib/qzpixeltype.h"

namespace {

class ScratchPool : public ::testing::Test {
 protected:
  void SetUp() override { DibScratchCache_Init(&cache_); }
  void TearDown() override { DibScratchCache_Free(&cache_); }
  tQZDIBSCRATCHCACHE cache_;
};

TEST_F(ScratchPool, HandsOutPooledDibsAndReusesAReturnedOne) {
  CQzPtr<CQzDib> a;
  DibScratchCache_Get(&cache_, &a, 64, 32, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(QZPIXEL_BGRA32_MASKS, a->GetPixelType());
  EXPECT_EQ(64, a->Width());
  EXPECT_EQ(2, Dib_GetRefCount(a.Get())) << "the pool holds it too";
  CQzDib* first = a.Get();
  // The pointer has to be cleared first; while it is held, the slot counts as taken and another
  // DIB would be handed out.
  a = nullptr;
  CQzPtr<CQzDib> again;
  DibScratchCache_Get(&cache_, &again, 64, 32, 0);
  EXPECT_EQ(first, again.Get());
  // Smaller: the same block re-formatted.
  again = nullptr;
  CQzPtr<CQzDib> smaller;
  DibScratchCache_Get(&cache_, &smaller, 16, 16, 0);
  EXPECT_EQ(first, smaller.Get());
  EXPECT_EQ(16, smaller->Width());
}

TEST_F(ScratchPool, HeldSlotsOfThisThreadNeverMakeItWait) {
  CQzPtr<CQzDib> a, b, c;
  DibScratchCache_Get(&cache_, &a, 8, 8, 0);
  DibScratchCache_Get(&cache_, &b, 8, 8, 0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  // Both slots held by this thread: even an endless retry count returns at once.
  EXPECT_EQ(-1, DibScratchCache_Get(&cache_, &c, 8, 8, -1));
  ASSERT_TRUE(c);
  EXPECT_EQ(1, Dib_GetRefCount(c.Get())) << "a third DIB is the caller's alone";
}

TEST_F(ScratchPool, SlotsHeldByAnotherThreadAreWaitedForWithRetries) {
  CQzPtr<CQzDib> a, b;
  std::thread other([&] {
    DibScratchCache_Get(&cache_, &a, 8, 8, 0);
    DibScratchCache_Get(&cache_, &b, 8, 8, 0);
  });
  // Slots stay held after the thread ends, because the pointers live in the test body.
  other.join();
  ASSERT_TRUE(a && b);
  CQzPtr<CQzDib> mine;
  EXPECT_EQ(0, DibScratchCache_Get(&cache_, &mine, 8, 8, 3)) << "three waits used up";
  ASSERT_TRUE(mine);
  EXPECT_NE(a.Get(), mine.Get());
  mine = nullptr;
  b = nullptr;  // one returned: the next call takes it at once
  EXPECT_EQ(3, DibScratchCache_Get(&cache_, &mine, 8, 8, 3));
  EXPECT_EQ(2, Dib_GetRefCount(mine.Get()));
}

TEST_F(ScratchPool, CopyConvertScalesThroughScratchesForOtherPixelTypes) {
  // Rows of 4 · 3 = 12 bytes need no padding, so steps of three stay on pixel starts.
  CQzPtr<CQzDib> source(CQzDib::Create(QZPIXEL_BGR24, 4, 4));
  for (DWORD i = 0; i < source->GetImageSize(); i += 3) {
    source->GetBits()[i] = 10;
    source->GetBits()[i + 1] = 20;
    source->GetBits()[i + 2] = 30;
  }
  CQzPtr<CQzDib> target(CQzDib::Create(QZPIXEL_BGR24, 8, 8));
  ASSERT_EQ(S_OK, DibScratchCache_CopyConvert(&cache_, target.Get(), source.Get(), 0));
  // Last pixel: row 7, column 7, three bytes each.
  const BYTE* last = target->GetBits() + 7 * target->Stride() + 7 * 3;
  EXPECT_EQ(10, last[0]);
  EXPECT_EQ(30, last[2]);
  CQzPtr<CQzDib> same(CQzDib::Create(QZPIXEL_BGR24, 4, 4));
  ASSERT_EQ(S_OK, DibScratchCache_CopyConvert(&cache_, same.Get(), source.Get(), 0));
  EXPECT_EQ(20, same->GetBits()[1]);
  EXPECT_EQ(E_INVALIDARG, DibScratchCache_CopyConvert(&cache_, nullptr, source.Get(), 0));
}

}  // namespace
