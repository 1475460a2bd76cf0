// The background job queue: order, jobs that post jobs, bounded runs.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/qzjobqueue.h"

namespace {

struct Log {
  std::vector<int> ran;
  UINT titleSeen = 0;
};
// Jobs are plain functions, so they reach the log through this pointer. It points at a test's
// local and must be set before a job runs.
Log* g_log;

void Record(void* context) {
  g_log->ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(context)));
  g_log->titleSeen = QzJobQueue_CurrentTitle();
}

void PostFollower(void* context) {
  Record(context);
  QzJobQueue_Post(2, Record, reinterpret_cast<void*>(intptr_t{99}));
}

TEST(QzJobQueue, RunsJobsInOrderIncludingThosePostedMeanwhile) {
  Log log;
  g_log = &log;
  // Empties the queue of anything posted earlier, with the log already in place because such jobs
  // may record; their entries are then cleared.
  QzJobQueue_RunPending(0);
  log.ran.clear();
  ASSERT_EQ(QzJobQueue_Post(7, Record, reinterpret_cast<void*>(intptr_t{1})), S_OK);
  ASSERT_EQ(QzJobQueue_Post(7, PostFollower, reinterpret_cast<void*>(intptr_t{2})), S_OK);
  ASSERT_EQ(QzJobQueue_Post(7, Record, reinterpret_cast<void*>(intptr_t{3})), S_OK);
  EXPECT_EQ(QzJobQueue_PendingCount(), 3);
  EXPECT_EQ(QzJobQueue_RunPending(1), 1);
  EXPECT_EQ(log.titleSeen, 7u);
  EXPECT_EQ(QzJobQueue_CurrentTitle(), 0u);
  // Job 2 posts 99 while running, and it goes behind 3, so this call runs 2, 3 and 99.
  EXPECT_EQ(QzJobQueue_RunPending(0), 3);
  EXPECT_EQ(log.ran, (std::vector<int>{1, 2, 3, 99}));
  EXPECT_EQ(log.titleSeen, 2u);
  EXPECT_EQ(QzJobQueue_PendingCount(), 0);
  EXPECT_EQ(QzJobQueue_Post(1, nullptr, nullptr), E_INVALIDARG);
  g_log = nullptr;
}

}  // namespace
