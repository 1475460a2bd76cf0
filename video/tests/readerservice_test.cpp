// The prefetch readers over a real DV stream, counted by a stream that
// stands between them and the reader: frames read ahead are found again by
// their request keys, a second request for a frame is served from the pool,
// one stream is never read by two readers at once, and failures reach the
// waiting caller.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediareadstate.h"
#include "video/sources/readerservice.h"
#include "video/tests/countingstream.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::CountingStream;
using frametest::Fixture;

constexpr int kWidth = 720, kHeight = 576;
constexpr int64_t kFrames = 50;
constexpr double kMinPsnr = 45.0;
constexpr DWORD kWaitMs = 10000;
constexpr uint64_t kCacheBudget = 64ull << 20;
constexpr HRESULT kDecoderFailure = HRESULT(0x80070017);  // a CRC error of the medium

MediaReadParams ParamsFor(int64_t frame) {
  MediaReadParams p{};
  p.frameIndex = frame;
  p.pixelType = 28;
  p.quality = 3;
  return p;
}

class ReaderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    ASSERT_EQ(service_.Init(pool_), S_OK);
    ref_ = frametest::ReadAll(Fixture(L"dv625.avi.bgra"));
    ASSERT_EQ(ref_.size(), size_t(kWidth) * kHeight * 4 * kFrames);
    streams_[0] = Open();
    streams_[1] = Open();
    ASSERT_NE(streams_[0], nullptr);
    ASSERT_NE(streams_[1], nullptr);
  }
  void TearDown() override {
    for (CountingStream* s : streams_)
      if (s) s->OpenGate();
    service_.StopThreads();
    for (CountingStream* s : streams_)
      if (s) s->Release();
    delete pool_;
  }
  CountingStream* Open() {
    IQzReadVideoStream* inner = frametest::OpenVideo(manager_.get(), Fixture(L"dv625.avi"));
    if (!inner) return nullptr;
    auto* counting = new CountingStream(inner);
    inner->Release();
    return counting;
  }
  void Start(int readers) {
    service_.Configure(1, readers);
    ASSERT_EQ(service_.CountRunningReaders(), readers);
  }
  // The frame the service holds under the request's key, without a use of ours.
  int32_t UsesOfCached(CountingStream* s, int64_t frame) {
    IHash* key = CReaderService::MakeKey(s, 0, ParamsFor(frame));
    HRESULT code = S_OK;
    CImageBuffer* cached = pool_->Lookup(key, &code);
    key->Release();
    if (!cached) return -1;
    const int32_t uses = pool_->CountUses(cached) - 1;
    pool_->Release(cached);
    return uses;
  }
  // Waits until the reader has filed the frame in the pool.
  bool WaitCached(CountingStream* s, int64_t frame) {
    for (DWORD waited = 0; waited < kWaitMs; waited += 5) {
      IHash* key = CReaderService::MakeKey(s, 0, ParamsFor(frame));
      HRESULT code = S_OK;
      const int cached = pool_->IsCached(key, &code);
      key->Release();
      if (cached) return true;
      Sleep(5);
    }
    return false;
  }
  void ExpectFrame(CImageBuffer* frame, int64_t n) {
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frametest::PsnrAgainst(frame, ref_.data() + size_t(n) * kWidth * kHeight * 4), kMinPsnr)
        << "frame " << n;
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  CReaderService service_;
  CountingStream* streams_[2] = {};
  std::vector<uint8_t> ref_;
};

TEST_F(ReaderServiceTest, ASecondRequestForTheSameFrameIsServedFromThePool) {
  Start(4);
  CountingStream* s = streams_[0];
  for (int round = 0; round < 3; ++round) {
    service_.AddPrefetch(s, 0, ParamsFor(7));
    CImageBuffer* frame = nullptr;
    ASSERT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(7)), S_OK) << "round " << round;
    ExpectFrame(frame, 7);
    pool_->Release(frame);
    EXPECT_EQ(s->ReadsOf(7), 1) << "round " << round;
  }
  // Without a prefetch first, the read queues the frame itself; a frame
  // already in the pool is taken as it is.
  CImageBuffer* frame = nullptr;
  ASSERT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(8)), S_OK);
  ExpectFrame(frame, 8);
  pool_->Release(frame);
  ASSERT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(8)), S_OK);
  pool_->Release(frame);
  EXPECT_EQ(s->ReadsOf(8), 1);
  EXPECT_EQ(s->Reads(), 2);
  // Other read parameters are another frame.
  MediaReadParams reduced = ParamsFor(7);
  reduced.levelOfDetail = 1;
  reduced.quality = 2;
  ASSERT_EQ(service_.ReadFrame(&frame, s, 0, reduced), S_OK);
  EXPECT_EQ(frame->GetWidth(), kWidth / 2);
  pool_->Release(frame);
  EXPECT_EQ(s->ReadsOf(7), 2);
}

TEST_F(ReaderServiceTest, RegistrationsQueuedBehindABusyStreamBecomeTheFramesUses) {
  Start(8);
  CountingStream* s = streams_[0];
  s->CloseGate();
  service_.AddPrefetch(s, 0, ParamsFor(1));
  ASSERT_TRUE(s->WaitEntered(kWaitMs));
  // Frame 2 of the same stream waits in the queue while frame 1 is read.
  service_.AddPrefetch(s, 0, ParamsFor(2));
  service_.AddPrefetch(s, 0, ParamsFor(2));
  // Frame 3 is registered and withdrawn before a reader takes it.
  service_.AddPrefetch(s, 0, ParamsFor(3));
  service_.RemovePrefetch(s, 0, ParamsFor(3));
  // A registration while frame 1 is being read joins its request.
  service_.AddPrefetch(s, 0, ParamsFor(1));
  s->OpenGate();
  ASSERT_TRUE(WaitCached(s, 2));
  ASSERT_TRUE(WaitCached(s, 1));
  EXPECT_EQ(UsesOfCached(s, 2), 2);
  EXPECT_EQ(UsesOfCached(s, 1), 2);
  Sleep(50);
  EXPECT_EQ(s->ReadsOf(3), 0) << "a withdrawn request is not read";
  EXPECT_EQ(s->MostAtOnce(), 1);
  // Each ReadFrame takes one registration; the last leaves the frame unused
  // but still cached.
  for (int i = 0; i < 2; ++i) {
    CImageBuffer* frame = nullptr;
    ASSERT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(2)), S_OK);
    ExpectFrame(frame, 2);
    pool_->Release(frame);
    EXPECT_EQ(UsesOfCached(s, 2), 1 - i);
  }
  // Withdrawing a cached frame's registration gives its use back.
  service_.RemovePrefetch(s, 0, ParamsFor(1));
  EXPECT_EQ(UsesOfCached(s, 1), 1);
  EXPECT_EQ(s->ReadsOf(2), 1);
}

TEST_F(ReaderServiceTest, OneStreamIsReadByOneReaderAtATimeAndOthersGoOn) {
  Start(8);
  CountingStream* held = streams_[0];
  CountingStream* free = streams_[1];
  held->CloseGate();
  service_.AddPrefetch(held, 0, ParamsFor(0));
  ASSERT_TRUE(held->WaitEntered(kWaitMs));
  for (int64_t n = 1; n < 12; ++n) service_.AddPrefetch(held, 0, ParamsFor(n));
  // Another stream is read meanwhile by another reader.
  CImageBuffer* frame = nullptr;
  ASSERT_EQ(service_.ReadFrame(&frame, free, 0, ParamsFor(30)), S_OK);
  ExpectFrame(frame, 30);
  pool_->Release(frame);
  EXPECT_EQ(held->Reads(), 0);
  held->OpenGate();
  for (int64_t n = 0; n < 12; ++n) {
    ASSERT_EQ(service_.ReadFrame(&frame, held, 0, ParamsFor(n)), S_OK) << n;
    ExpectFrame(frame, n);
    pool_->Release(frame);
  }
  EXPECT_EQ(held->MostAtOnce(), 1);
  EXPECT_EQ(held->Reads(), 12);
}

TEST_F(ReaderServiceTest, AFailedReadReachesTheWaitingCaller) {
  Start(2);
  CountingStream* s = streams_[0];
  s->FailFrame(5, kDecoderFailure);
  service_.AddPrefetch(s, 0, ParamsFor(5));
  CImageBuffer* frame = reinterpret_cast<CImageBuffer*>(1);
  EXPECT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(5)), kDecoderFailure);
  EXPECT_EQ(frame, nullptr);
  // Past the end there is no frame: the read answers 1, without a frame.
  frame = reinterpret_cast<CImageBuffer*>(1);
  EXPECT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(kFrames + 3)), 1);
  EXPECT_EQ(frame, nullptr);
  // The readers go on.
  ASSERT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(6)), S_OK);
  ExpectFrame(frame, 6);
  pool_->Release(frame);
}

TEST_F(ReaderServiceTest, ReaderCountsAreHeldToOneToEightAndDisablingStopsPrefetching) {
  const struct {
    int asked, running;
  } kCounts[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
  for (const auto& c : kCounts) {
    service_.SetReaderCount(c.asked);
    EXPECT_EQ(service_.CountRunningReaders(), c.running) << c.asked;
  }
  service_.Configure(0, 4);
  EXPECT_EQ(service_.IsEnabled(), 0);
  CountingStream* s = streams_[0];
  service_.AddPrefetch(s, 0, ParamsFor(4));
  CImageBuffer* frame = nullptr;
  EXPECT_EQ(service_.ReadFrame(&frame, s, 0, ParamsFor(4)), E_FAIL);
  EXPECT_EQ(frame, nullptr);
  Sleep(30);
  EXPECT_EQ(s->Reads(), 0);
}

// Every reader count from 1 to 8: frames of two streams prefetched in a
// seeded order come back right, each decoded once.
class ReaderCounts : public ReaderServiceTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReaderCounts, PrefetchedFramesAreDecodedOnceAndComeBackRight) {
  Start(GetParam());
  std::mt19937 random(20261218u + uint32_t(GetParam()));
  std::vector<std::pair<int, int64_t>> wanted;
  for (int i = 0; i < 24; ++i) wanted.emplace_back(int(random() % 2), int64_t(random() % kFrames));
  for (const auto& [s, n] : wanted) service_.AddPrefetch(streams_[s], 0, ParamsFor(n));
  for (const auto& [s, n] : wanted) {
    CImageBuffer* frame = nullptr;
    ASSERT_EQ(service_.ReadFrame(&frame, streams_[s], 0, ParamsFor(n)), S_OK) << "stream " << s << " frame " << n;
    ExpectFrame(frame, n);
    pool_->Release(frame);
  }
  for (const auto& [s, n] : wanted) EXPECT_EQ(streams_[s]->ReadsOf(n), 1) << "stream " << s << " frame " << n;
  EXPECT_LE(streams_[0]->MostAtOnce(), 1);
  EXPECT_LE(streams_[1]->MostAtOnce(), 1);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderCounts, ::testing::Range(1, 9));

// The media read state of a layer: prefetched requests are taken from the
// readers, the others read directly; withdrawn prefetches are never read.
TEST_F(ReaderServiceTest, ReadStatesTakePrefetchedFramesAndReadTheRestThemselves) {
  Start(3);
  // A frame cache that keeps what was read (as the preview's reservation does).
  ASSERT_EQ(pool_->ReserveFrameSize(kWidth, kHeight, 28, kCacheBudget), S_OK);
  CountingStream* s = streams_[0];
  auto* state = new MediaReadState;
  MediaReadState_Init(state, s, 0, pool_, &service_);
  for (int64_t n : {10, 11, 12}) ASSERT_GE(MediaReadState_AddRequest(state, 0, n, ParamsFor(0), 0), 0);
  MediaReadState_StartPrefetch(state);
  EXPECT_EQ(MediaReadState_AddRequest(state, 0, 20, ParamsFor(0), 0), 3);
  for (int32_t i = 0; i < 4; ++i) {
    CImageBuffer* frame = nullptr;
    ASSERT_EQ(MediaReadState_GetFrame(state, &frame, i), S_OK) << i;
    ExpectFrame(frame, state->requests[i].params.frameIndex);
    pool_->Release(frame);
  }
  EXPECT_EQ(s->Reads(), 4);
  // A second planning of the same frames finds them in the pool.
  MediaReadState_ClearRequests(state);
  for (int64_t n : {10, 11}) MediaReadState_AddRequest(state, 0, n, ParamsFor(0), 0);
  MediaReadState_StartPrefetch(state);
  CImageBuffer* frame = nullptr;
  ASSERT_EQ(MediaReadState_GetFrame(state, &frame, 1), S_OK);
  pool_->Release(frame);
  MediaReadState_Release(state);
  pool_->UnreserveFrameSize(kWidth, kHeight, 28);
  EXPECT_EQ(s->Reads(), 4);
  EXPECT_EQ(UsesOfCached(s, 10), 0) << "the untaken registration was withdrawn";
  // Without a stream there is nothing to read.
  MediaReadState_Init(state, nullptr, 0, pool_, &service_);
  EXPECT_EQ(MediaReadState_AddRequest(state, 0, 1, ParamsFor(0), 0), -1);
  EXPECT_EQ(MediaReadState_GetFrame(state, &frame, 0), E_FAIL);
  delete state;
}

TEST_F(ReaderServiceTest, ReadStatesDropRequestsBeyondTheirSlots) {
  auto* state = new MediaReadState;
  MediaReadState_Init(state, streams_[0], 0, pool_, nullptr);
  for (int32_t i = 0; i < kMediaReadSlots; ++i) ASSERT_EQ(MediaReadState_AddRequest(state, 0, i % kFrames, ParamsFor(0), 0), i);
  EXPECT_EQ(MediaReadState_AddRequest(state, 0, 1, ParamsFor(0), 0), kMediaReadSlots);
  EXPECT_EQ(state->count, kMediaReadSlots);
  MediaReadState_Release(state);
  delete state;
}

TEST(ReaderServiceKeys, EveryReadParameterNamesAnotherFrame) {
  auto* stream = reinterpret_cast<IQzReadVideoStream*>(0x1000);
  const MediaReadParams base = ParamsFor(9);
  std::vector<IHash*> keys;
  keys.push_back(CReaderService::MakeKey(stream, 0, base));
  keys.push_back(CReaderService::MakeKey(reinterpret_cast<IQzReadVideoStream*>(0x2000), 0, base));
  keys.push_back(CReaderService::MakeKey(stream, 1, base));
  MediaReadParams p = base;
  p.readFlags = 4;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.frameIndex = 10;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.pixelType = 32;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.bufferAttribute = 2.2;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.levelOfDetail = 1;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.region[2] = 5;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.quality = 1;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  p = base;
  p.alternativeFrame = 77;
  keys.push_back(CReaderService::MakeKey(stream, 0, p));
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i]->Compare(keys[j]), 0) << i << " " << j;
  // With an alternative frame value the frame index does not count.
  MediaReadParams q = p;
  q.frameIndex = 123;
  IHash* same = CReaderService::MakeKey(stream, 0, q);
  EXPECT_EQ(same->Compare(keys.back()), 0);
  same->Release();
  for (IHash* k : keys) k->Release();
}

}  // namespace
