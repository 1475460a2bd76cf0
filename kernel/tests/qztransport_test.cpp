// The transport length: stored as set, negative lengths as 0, every set counted.
#include <gtest/gtest.h>

#include "kernel/qztransport.h"

TEST(QzTransport, LengthIsStoredAndCounted) {
  const LONG before = Transport_GetLengthSetCount();
  EXPECT_EQ(Transport_SetLength(123456789), S_OK);
  EXPECT_EQ(Transport_GetLength(), 123456789);
  EXPECT_EQ(Transport_SetLength(-5), S_OK);
  EXPECT_EQ(Transport_GetLength(), 0);
  EXPECT_EQ(Transport_GetLengthSetCount(), before + 2);
}
