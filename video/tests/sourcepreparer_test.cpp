// The thread that asks streams to make frames ready: each frame queued is
// asked once, in the order queued, with its due time; a frame queued again
// while waiting is asked once; the queue keeps its newest when full; and the
// streams' references are given back, those still queued at the stop too.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "video/sources/sourcepreparer.h"
#include "video/tests/countingstream.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::CountingStream;
using frametest::Fixture;

constexpr DWORD kWaitMs = 10000;

class SourcePreparerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    IQzReadVideoStream* inner = frametest::OpenVideo(manager_.get(), Fixture(L"dv625.avi"));
    ASSERT_NE(inner, nullptr);
    stream_ = new CountingStream(inner);
    inner->Release();
  }
  void TearDown() override {
    if (!stream_) return;
    stream_->OpenGate();
    preparer_.Stop();
    EXPECT_EQ(1, stream_->References()) << "the preparer kept a reference";
    stream_->Release();
  }
  frametest::ManagerScope manager_;
  CSourcePreparer preparer_;
  CountingStream* stream_ = nullptr;
};

TEST_F(SourcePreparerTest, AsksEachQueuedFrameOnceInOrderWithItsDueTime) {
  preparer_.Queue(stream_, 5, 1);  // not started: nothing
  ASSERT_EQ(S_OK, preparer_.Start());
  stream_->CloseGate();
  preparer_.Queue(stream_, 10, 100);
  ASSERT_TRUE(stream_->WaitEntered(kWaitMs)) << "the first frame was not asked";
  // While the first waits: more frames, one of them twice, and nonsense.
  for (const int64_t f : {11, 12, 11, 13}) preparer_.Queue(stream_, f, f * 100);
  preparer_.Queue(nullptr, 14, 0);
  preparer_.Queue(stream_, -1, 0);
  stream_->OpenGate();
  preparer_.WaitIdle();
  const std::vector<std::pair<int64_t, int64_t>> want = {{10, 100}, {11, 1100}, {12, 1200}, {13, 1300}};
  EXPECT_EQ(want, stream_->Prepared());
  EXPECT_EQ(1, stream_->References());
}

TEST_F(SourcePreparerTest, AFullQueueKeepsItsNewestAndAStopLetsGoOfWhatIsQueued) {
  ASSERT_EQ(S_OK, preparer_.Start());
  stream_->CloseGate();
  preparer_.Queue(stream_, 0, 0);
  ASSERT_TRUE(stream_->WaitEntered(kWaitMs));
  const int64_t queued = int64_t(kSourcePreparerQueue) + 10;
  for (int64_t f = 1; f <= queued; ++f) preparer_.Queue(stream_, f, 0);
  // Ours, the one being asked (its item and its IQzReadVideoPlaces face), and the queue.
  EXPECT_EQ(LONG(1 + 2 + kSourcePreparerQueue), stream_->References());
  stream_->OpenGate();
  preparer_.WaitIdle();
  const auto prepared = stream_->Prepared();
  ASSERT_EQ(kSourcePreparerQueue + 1, prepared.size());
  EXPECT_EQ(queued - int64_t(kSourcePreparerQueue) + 1, prepared[1].first) << "the oldest were dropped";
  EXPECT_EQ(queued, prepared.back().first);
  // Stopped with frames queued behind one being asked: all references come back.
  stream_->CloseGate();
  preparer_.Queue(stream_, 1000, 0);
  ASSERT_TRUE(stream_->WaitEntered(kWaitMs));
  for (int64_t f = 1001; f < 1005; ++f) preparer_.Queue(stream_, f, 0);
  stream_->OpenGate();
  preparer_.Stop();
  EXPECT_EQ(1, stream_->References());
}

}  // namespace
