/*
 * Checks a pool of DrawDib handles through its return codes and its count of opened handles: it
 * refuses to lend before Init, opens a further handle only while the earlier ones are lent out,
 * and takes back only handles it knows.
 */
#include "framework/drawdibmanager.h"

#include <gtest/gtest.h>

#include "kernel/vocabulary/results.h"

namespace {

TEST(DrawDibPool, LendsReusesAndGrowsOnlyWhenAllAreLent) {
  CQzDrawDibManager pool;
  // Starts out non-null so that the check below proves a refused Acquire clears the out parameter.
  HDRAWDIB h = reinterpret_cast<HDRAWDIB>(1);
  EXPECT_EQ(QZ_E_NOLIST, pool.Acquire(&h));
  EXPECT_EQ(nullptr, h);
  ASSERT_EQ(S_OK, pool.Init());
  for (int i = 0; i < 20; ++i) {
    HDRAWDIB one = nullptr;
    ASSERT_EQ(S_OK, pool.Acquire(&one));
    ASSERT_NE(nullptr, one);
    ASSERT_EQ(S_OK, pool.Release(&one));
  }
  EXPECT_EQ(1, pool.OpenedCount());

  HDRAWDIB first = nullptr, second = nullptr, third = nullptr;
  ASSERT_EQ(S_OK, pool.Acquire(&first));
  ASSERT_EQ(S_OK, pool.Acquire(&second));
  EXPECT_NE(first, second);
  EXPECT_EQ(2, pool.OpenedCount());
  EXPECT_EQ(S_OK, pool.Release(&second));
  EXPECT_EQ(S_OK, pool.Release(&first));
  ASSERT_EQ(S_OK, pool.Acquire(&third));
  // Both handles are free here and first came back last, so this result fits a search from the
  // oldest slot as well as a last-in, first-out order.
  EXPECT_EQ(first, third);
}

TEST(DrawDibPool, ReleaseOfUnknownOrNullHandles) {
  CQzDrawDibManager pool;
  HDRAWDIB none = nullptr;
  EXPECT_EQ(QZ_S_NOTRUN, pool.Release(nullptr));
  EXPECT_EQ(QZ_S_NOTRUN, pool.Release(&none));
  HDRAWDIB stranger = reinterpret_cast<HDRAWDIB>(0x1234);
  EXPECT_EQ(QZ_E_NOTFOUND, pool.Release(&stranger));
  ASSERT_EQ(S_OK, pool.Init());
  EXPECT_EQ(QZ_E_NOTFOUND, pool.Release(&stranger));
  // Init again closes what was opened and starts empty.
  HDRAWDIB h = nullptr;
  ASSERT_EQ(S_OK, pool.Acquire(&h));
  ASSERT_EQ(S_OK, pool.Init());
  EXPECT_EQ(0, pool.OpenedCount());
}

}  // namespace
