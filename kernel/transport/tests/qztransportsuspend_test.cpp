/*
 * Checks that suspends nest by depth, that a resume at depth zero is refused with S_FALSE, and
 * that an accepted resume records the failure flag it was given.
 */
#include <gtest/gtest.h>

#include "kernel/transport/qztransportsuspend.h"

TEST(QzTransportSuspend, LevelsNestAndAnUnmatchedResumeIsRefused) {
  const LONG taken = Transport_GetSuspendCount();
  ASSERT_EQ(Transport_GetSuspendDepth(), 0);
  EXPECT_EQ(Transport_ResumeEx(FALSE), S_FALSE);
  EXPECT_EQ(Transport_SuspendEx(), S_OK);
  EXPECT_EQ(Transport_SuspendEx(), S_OK);
  EXPECT_EQ(Transport_GetSuspendDepth(), 2);
  EXPECT_EQ(Transport_ResumeEx(TRUE), S_OK);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 1);
  EXPECT_EQ(Transport_ResumeEx(FALSE), S_OK);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 0);
  EXPECT_EQ(Transport_GetSuspendDepth(), 0);
  EXPECT_EQ(Transport_ResumeEx(TRUE), S_FALSE);
  EXPECT_EQ(Transport_GetLastResumeFailed(), 0);  // the refused resume is not seen
  // The count is a running total: two suspends add 2 and resumes take nothing off.
  EXPECT_EQ(Transport_GetSuspendCount(), taken + 2);
}
