// The transport length: stored as set, negative lengths as 0.
#include <gtest/gtest.h>

#include "kernel/qztransport.h"

TEST(QzTransport, LengthIsStoredAndNegativeLengthsAreZero) {
  const int64_t before = Transport_GetLength();
  EXPECT_EQ(Transport_SetLength(123456789), S_OK);
  EXPECT_EQ(Transport_GetLength(), 123456789);
  EXPECT_EQ(Transport_SetLength(-5), S_OK);
  EXPECT_EQ(Transport_GetLength(), 0);
  Transport_SetLength(before);
}
