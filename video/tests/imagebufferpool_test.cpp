#include "video/buffers/imagebufferpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "video/tests/countingmemory.h"
#include "video/tests/keys.h"

namespace {

using video_test::CountingMemory;
using video_test::Counts;
using video_test::ScopedKey;

constexpr double kImageBufferPoolNoGamma = 0.0;
constexpr HRESULT kRenderCode = 0x0004E123;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool = CImageBufferPool::Create(); }
  void TearDown() override {
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0) << "a use was not given back";
    delete pool;
    EXPECT_EQ(Counts().mappings, 0);
    EXPECT_EQ(Counts().views, 0);
    EXPECT_EQ(Counts().allocations, 0);
  }
  ImageBufferPoolStats Stats() {
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    return stats;
  }
  CImageBuffer* Frame(int width = 64, int height = 36, int type = QZPIXEL_BGRA32) {
    return pool->Acquire(width, height, type, kImageBufferPoolNoGamma, 0);
  }
  CountingMemory memory;
  CImageBufferPool* pool = nullptr;
};

TEST_F(PoolTest, ATaggedFrameIsFoundByItsKeyUntilTheTagsAreCleared) {
  ScopedKey key(7);
  CImageBuffer* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 64);
  EXPECT_EQ(frame->GetHeight(), 36);
  EXPECT_EQ(frame->GetPixelType(), QZPIXEL_BGRA32);
  frame->GetData(0)[5] = 99;
  EXPECT_EQ(pool->Tag(frame, key, kRenderCode, 0, 0), frame);
  EXPECT_TRUE(frame->IsTagged());
  pool->Release(frame);
  EXPECT_EQ(Stats().cached, 1);
  HRESULT code = S_OK;
  EXPECT_EQ(pool->IsCached(key, &code), 1);
  EXPECT_EQ(code, kRenderCode);
  code = S_OK;
  ScopedKey sameContent(7);
  CImageBuffer* found = pool->Lookup(sameContent, &code);
  EXPECT_EQ(found, frame);
  EXPECT_EQ(code, kRenderCode);
  EXPECT_EQ(found->GetData(0)[5], 99);
  ScopedKey other(8);
  EXPECT_EQ(pool->Lookup(other, &code), nullptr);
  pool->Release(found);
  pool->ClearAllTags();
  EXPECT_EQ(pool->Lookup(key, &code), nullptr);
  EXPECT_EQ(pool->IsCached(key, &code), 0);
  EXPECT_FALSE(frame->IsTagged());
  // The frame cache's counts: three lookups, the first found its frame (a look by IsCached is not one).
  EXPECT_EQ(Stats().lookups, 3);
  EXPECT_EQ(Stats().lookupHits, 1);
}

TEST_F(PoolTest, AnOpenKeyFindsTheFrameTaggedWithItsFinishedTwin) {
  ScopedKey open(21, false);
  CImageBuffer* frame = Frame();
  ASSERT_NE(frame, nullptr);
  frame = pool->Tag(frame, open, S_OK, 0, 0);
  pool->Release(frame);
  ScopedKey stillOpen(21, false);
  HRESULT code;
  CImageBuffer* found = pool->Lookup(stillOpen, &code);
  EXPECT_EQ(found, frame);
  pool->Release(found);
}

TEST_F(PoolTest, TaggingAFrameWithTwoHoldersTagsAPrivateCopy) {
  ScopedKey key(1);
  CImageBuffer* frame = Frame();
  ASSERT_NE(frame, nullptr);
  std::memset(frame->GetData(0), 0x5A, static_cast<size_t>(frame->GetStride(0)) * frame->GetHeight());
  frame->SetAlpha(1);
  pool->AddUses(frame, 1);  // a second holder
  CImageBuffer* tagged = pool->Tag(frame, key, S_OK, 0, 0);
  ASSERT_NE(tagged, nullptr);
  EXPECT_NE(tagged, frame);
  EXPECT_TRUE(tagged->IsTagged());
  EXPECT_FALSE(frame->IsTagged());
  EXPECT_EQ(tagged->GetAlpha(), 1);
  EXPECT_EQ(std::memcmp(tagged->GetData(0), frame->GetData(0),
                        static_cast<size_t>(frame->GetStride(0)) * frame->GetHeight()),
            0);
  EXPECT_EQ(Stats().uses, 2);  // the other holder's use and the copy's
  pool->Release(tagged);
  pool->Release(frame);
}

TEST_F(PoolTest, AnExpectedPickupProtectsARenderedFrameUpToThePickupLimit) {
  pool->SetPickupLimit(4);
  ScopedKey key(3);
  // Class growth count 3: three buffers, then recycling.
  CImageBuffer* frames[3];
  for (CImageBuffer*& f : frames) {
    f = Frame();
    ASSERT_NE(f, nullptr);
  }
  ASSERT_EQ(pool->Tag(frames[0], key, S_OK, 1, 0), frames[0]);
  for (CImageBuffer* f : frames) pool->Release(f);
  ASSERT_EQ(pool->GetPendingPickups(), 1u);
  // The two untagged buffers go first; the tagged one is not recycled: a new one is made.
  std::vector<CImageBuffer*> held;
  for (int i = 0; i < 3; ++i) held.push_back(Frame());
  EXPECT_EQ(Stats().buffers, 4);
  HRESULT code;
  CImageBuffer* picked = pool->Lookup(key, &code);
  EXPECT_EQ(picked, frames[0]);
  pool->Release(picked);
  EXPECT_EQ(pool->GetPendingPickups(), 0u);
  for (CImageBuffer* f : held) pool->Release(f);
}

TEST_F(PoolTest, WithoutAPickupLimitARenderedFrameIsRecyclableAtOnce) {
  pool->SetPickupLimit(0);
  ScopedKey key(3);
  CImageBuffer* frames[3];
  for (CImageBuffer*& f : frames) f = Frame();
  pool->Tag(frames[0], key, S_OK, 1, 0);
  for (CImageBuffer* f : frames) pool->Release(f);
  std::vector<CImageBuffer*> held;
  for (int i = 0; i < 3; ++i) held.push_back(Frame());
  EXPECT_EQ(Stats().buffers, 3);
  HRESULT code;
  EXPECT_EQ(pool->Lookup(key, &code), nullptr);
  for (CImageBuffer* f : held) pool->Release(f);
}

TEST_F(PoolTest, TooManyPendingPickupsLetRenderedFramesGo) {
  pool->SetPickupLimit(1);
  ScopedKey a(1), b(2);
  CImageBuffer* frames[3];
  for (CImageBuffer*& f : frames) f = Frame();
  pool->Tag(frames[0], a, S_OK, 1, 0);
  pool->Tag(frames[1], b, S_OK, 1, 0);
  for (CImageBuffer* f : frames) pool->Release(f);
  EXPECT_EQ(pool->GetPendingPickups(), 2u);  // above the limit
  std::vector<CImageBuffer*> held;
  for (int i = 0; i < 3; ++i) held.push_back(Frame());
  // The free buffer first, then the older rendered frame gives way; with
  // one pickup pending (not above the limit) the other is kept.
  EXPECT_EQ(Stats().buffers, 4);
  HRESULT code;
  EXPECT_EQ(pool->Lookup(a, &code), nullptr);
  CImageBuffer* kept = pool->Lookup(b, &code);
  EXPECT_EQ(kept, frames[1]);
  pool->Release(kept);
  for (CImageBuffer* f : held) pool->Release(f);
}

TEST_F(PoolTest, NearbySizesShareAClassAndItsBuffers) {
  struct Case {
    int width;  // one row of 32-bit pixels
    int classes;
    int buffers;
  };
  // 1,000,000 bytes make the class [1,000,000, 1,250,001); 1,200,000 share
  // its buffer; 1,300,000 need a class of their own.
  const Case cases[] = {{250000, 1, 1}, {300000, 1, 1}, {325000, 2, 2}};
  for (const Case& c : cases) {
    CImageBuffer* frame = pool->Acquire(c.width, 1, QZPIXEL_BGRA32, kImageBufferPoolNoGamma, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Stats().classes, c.classes) << c.width;
    EXPECT_EQ(Stats().buffers, c.buffers) << c.width;
    if (c.width == 250000) {
      EXPECT_EQ(frame->GetCapacity(), 1250001u);
    }
    pool->Release(frame);
  }
  // Raw data finds classes by its length the same way.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  CImageBuffer* raw = pool->AcquireRaw(1100000, &header);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->GetCapacity(), 1250001u);
  EXPECT_EQ(Stats().buffers, 2);
  pool->Release(raw);
}

TEST_F(PoolTest, ReleasingTwiceLeavesTheUseCountAtZero) {
  CImageBuffer* frame = Frame();
  pool->Release(frame);
  pool->Release(frame);
  EXPECT_EQ(Stats().uses, 0);
  CImageBuffer* again = Frame();
  EXPECT_EQ(again, frame);
  EXPECT_EQ(Stats().uses, 1);
  pool->AddUses(again, -5);
  EXPECT_EQ(Stats().uses, 0);
  CImageBuffer stranger;
  pool->Release(&stranger);  // a buffer the pool does not hold is ignored
  pool->AddUses(&stranger, 1);
  ScopedKey key(1);
  EXPECT_EQ(pool->Tag(&stranger, key, S_OK, 0, 0), &stranger);
  EXPECT_FALSE(stranger.IsTagged());
}

TEST_F(PoolTest, CountAvailableNeedsAGenerationMark) {
  ASSERT_EQ(pool->ReserveFrameSize(64, 36, QZPIXEL_BGRA32, 10 * 64 * 36 * 4), S_OK);
  EXPECT_EQ(pool->CountAvailable(64, 36, QZPIXEL_BGRA32), 0);
  pool->SetGenerationMark();
  // No buffers yet: the whole budget in frames.
  EXPECT_EQ(pool->CountAvailable(64, 36, QZPIXEL_BGRA32), 10);
  ScopedKey key(5);
  CImageBuffer* frame = Frame();
  pool->Tag(frame, key, S_OK, 0, 1);
  pool->Release(frame);
  // Budget for nine more; the prefetched frame counts once it was hit.
  EXPECT_EQ(pool->CountAvailable(64, 36, QZPIXEL_BGRA32), 9);
  HRESULT code;
  pool->Release(pool->Lookup(key, &code));
  EXPECT_EQ(pool->CountAvailable(64, 36, QZPIXEL_BGRA32), 10);
  EXPECT_EQ(pool->CountAvailable(640, 360, QZPIXEL_BGRA32), 0);  // no class of that size
  pool->ClearGenerationMark();
  EXPECT_EQ(pool->CountAvailable(64, 36, QZPIXEL_BGRA32), 0);
  pool->UnreserveFrameSize(64, 36, QZPIXEL_BGRA32);
}

TEST_F(PoolTest, AReservedClassKeepsCachedFramesUpToItsBudget) {
  constexpr int kFrameBytes = 64 * 36 * 4;
  ASSERT_EQ(pool->ReserveFrameSize(64, 36, QZPIXEL_BGRA32, 8 * (kFrameBytes + 1)), S_OK);
  EXPECT_EQ(pool->CountReservedClasses(), 1);
  std::vector<CImageBuffer*> frames;
  for (uint32_t i = 0; i < 6; ++i) {
    ScopedKey key(100 + i);
    CImageBuffer* f = Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCapacity(), uint64_t(kFrameBytes + 1));
    frames.push_back(pool->Tag(f, key, S_OK, 0, 0));
  }
  for (CImageBuffer* f : frames) pool->Release(f);
  // Within budget: a seventh frame reuses none of the six cached frames.
  CImageBuffer* seventh = Frame();
  EXPECT_EQ(Stats().buffers, 7);
  EXPECT_EQ(Stats().cached, 6);
  pool->Release(seventh);
  uint64_t inUse = 1;
  EXPECT_EQ(pool->GetTotalBytes(&inUse), 7u * (kFrameBytes + 1));
  EXPECT_EQ(inUse, 0u);
  // Unreserved, the next acquisition trims the class to nothing but what is in use.
  pool->UnreserveFrameSize(64, 36, QZPIXEL_BGRA32);
  EXPECT_EQ(pool->CountReservedClasses(), 0);
  CImageBuffer* after = Frame();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Stats().buffers, 1);
  EXPECT_EQ(Stats().cached, 0);
  pool->Release(after);
}

TEST_F(PoolTest, TrimmingDropsFreeBuffersBeforeCachedFramesOldestFirst) {
  constexpr int kFrameBytes = 64 * 36 * 4;
  ASSERT_EQ(pool->ReserveFrameSize(64, 36, QZPIXEL_BGRA32, 8 * (kFrameBytes + 1)), S_OK);
  std::vector<CImageBuffer*> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(Frame());
  for (uint32_t i = 0; i < 4; ++i) {
    ScopedKey key(i);
    pool->Tag(frames[i], key, S_OK, 0, 0);
  }
  for (CImageBuffer* f : frames) pool->Release(f);
  // A budget of three frames and a bit: the four free buffers go, then the
  // oldest cached frame; the acquisition then recycles the next oldest.
  pool->UnreserveFrameSize(64, 36, QZPIXEL_BGRA32);
  ASSERT_EQ(pool->ReserveFrameSize(64, 36, QZPIXEL_BGRA32, 3 * (kFrameBytes + 1) + 1), S_OK);
  CImageBuffer* next = Frame();
  ASSERT_NE(next, nullptr);
  HRESULT code;
  for (uint32_t i = 0; i < 4; ++i) {
    ScopedKey key(i);
    CImageBuffer* found = pool->Lookup(key, &code);
    EXPECT_EQ(found != nullptr, i >= 2) << i;
    if (found) pool->Release(found);
  }
  pool->Release(next);
  pool->UnreserveFrameSize(64, 36, QZPIXEL_BGRA32);
}

// The decoders' kept pictures share a reserved class's budget: as they grow,
// the next acquisition lets the oldest cached frames go until the two fit
// (within the one frame over its budget a class may hold).
TEST_F(PoolTest, TheDecodersKeptPicturesShareTheBudgetAndCachedFramesGiveWay) {
  constexpr int kFrameBytes = 64 * 36 * 4;
  constexpr uint64_t kSlot = kFrameBytes + 1;
  struct Case {
    const char* name;
    int64_t kept;  // bytes the decoders keep
    int cachedLeft;  // of six cached frames, the newest that stay
  };
  const Case cases[] = {
      {"nothing kept", 0, 6},
      {"two frames' worth", int64_t(2 * kSlot), 5},   // the new frame takes the oldest's place
      {"five frames' worth", int64_t(5 * kSlot), 1},  // two fit beside the kept bytes, one of them recycled
  };
  for (const Case& c : cases) {
    QzKeptPictures_SetLimit(int64_t(16 * kSlot));
    ASSERT_EQ(pool->ReserveFrameSize(64, 36, QZPIXEL_BGRA32, 8 * kSlot), S_OK) << c.name;
    pool->SetGenerationMark();
    std::vector<CImageBuffer*> frames;
    for (uint32_t i = 0; i < 6; ++i) {
      ScopedKey key(200 + i);
      frames.push_back(pool->Tag(Frame(), key, S_OK, 0, 0));
    }
    for (CImageBuffer* f : frames) pool->Release(f);
    ASSERT_TRUE(c.kept == 0 || QzKeptPictures_TryCharge(c.kept)) << c.name;
    CImageBuffer* next = Frame();
    ASSERT_NE(next, nullptr) << c.name;
    uint64_t inUse = 0;
    EXPECT_LE(pool->GetTotalBytes(&inUse) + uint64_t(c.kept), 8 * kSlot + kSlot) << c.name;
    HRESULT code;
    for (uint32_t i = 0; i < 6; ++i) {
      ScopedKey key(200 + i);
      CImageBuffer* found = pool->Lookup(key, &code);
      EXPECT_EQ(found != nullptr, int(i) >= 6 - c.cachedLeft) << c.name << ": frame " << i;
      if (found) pool->Release(found);
    }
    pool->Release(next);
    QzKeptPictures_Release(c.kept);
    pool->ClearGenerationMark();
    pool->UnreserveFrameSize(64, 36, QZPIXEL_BGRA32);
    QzKeptPictures_SetLimit(-1);
    pool->Release(Frame());  // unreserved: the class trims to nothing
  }
}

TEST_F(PoolTest, ConversionsCopyOnlyWhenTheyMust) {
  CImageBuffer* frame = Frame(8, 4, QZPIXEL_RGBAFLOAT);
  ASSERT_NE(frame, nullptr);
  auto* f = reinterpret_cast<float*>(frame->GetData(0));
  for (int i = 0; i < 8 * 4 * 4; ++i) f[i] = 0.001f * i + 1e-7f;  // values no byte keeps
  EXPECT_EQ(pool->ConvertFormat(frame, QZPIXEL_RGBAFLOAT, kImageBufferPoolNoGamma, 3, 0), frame);
  EXPECT_EQ(pool->MakeWritable(frame, QZPIXEL_RGBAFLOAT, kImageBufferPoolNoGamma, 3, 0), frame);
  // A tagged frame is copied, exactly, and the copy is untagged.
  ScopedKey key(9);
  pool->Tag(frame, key, S_OK, 0, 0);
  pool->AddUses(frame, 1);
  CImageBuffer* writable = pool->MakeWritable(frame, QZPIXEL_RGBAFLOAT, kImageBufferPoolNoGamma, 3, 0);
  ASSERT_NE(writable, nullptr);
  EXPECT_NE(writable, frame);
  EXPECT_FALSE(writable->IsTagged());
  EXPECT_EQ(std::memcmp(writable->GetData(0), frame->GetData(0), 8 * 4 * 16), 0);
  // Into 8-bit and back through bytes.
  CImageBuffer* bytes = pool->ConvertFormat(writable, QZPIXEL_BGRA32, kImageBufferPoolNoGamma, 3, 0);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->GetPixelType(), QZPIXEL_BGRA32);
  EXPECT_EQ(bytes->GetData(0)[10], static_cast<BYTE>(0.010f * 255 + 0.5f));
  pool->Release(bytes);
  pool->Release(frame);
}

TEST_F(PoolTest, AFilledFrameCarriesItsColourAndAlpha) {
  const float translucent[4] = {1.0f, 0.0f, 0.5f, 0.5f};
  CImageBuffer* frame = pool->AcquireFilled(5, 3, QZPIXEL_RGBAFLOAT, 1.0, translucent, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetAlpha(), 1);
  EXPECT_DOUBLE_EQ(frame->GetGamma(), 1.0);
  const float* p = reinterpret_cast<const float*>(frame->GetData(0));
  for (int i = 0; i < 5 * 3; ++i)
    for (int c = 0; c < 4; ++c) ASSERT_EQ(p[4 * i + c], translucent[c]);
  pool->Release(frame);
  const float opaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  CImageBuffer* black = pool->AcquireFilled(5, 3, QZPIXEL_BGRA32, kImageBufferPoolNoGamma, opaque, 0);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->GetAlpha(), 0);
  EXPECT_EQ(black->GetData(0)[3], 255);
  pool->Release(black);
}

TEST_F(PoolTest, ReuseTakesTheOldestFreeBufferFirst) {
  CImageBuffer* a = Frame();
  CImageBuffer* b = Frame();
  pool->Release(b);
  pool->Release(a);
  // Both free; a was acquired first, so it is the oldest.
  CImageBuffer* first = Frame();
  EXPECT_EQ(first, a);
  pool->Release(first);
}

struct FailureCase {
  const char* name;
  long failCreateMapping;  // -1 never, 0 always, n the next n calls
  long failMapView;
  long failAllocate;
  bool shrunkBuffer;  // a free buffer of the class lost its mapping for small private memory
  int expectedFailures;
};

class PoolFailureTest : public PoolTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Every buffer holds exactly one mapping or one private block, and every
  // mapped view belongs to a buffer: nothing is held that the pool does not own.
  void ExpectNothingOwnerless(const char* name) {
    const ImageBufferPoolStats stats = Stats();
    EXPECT_EQ(stats.buffers, Counts().mappings + Counts().allocations) << name;
    EXPECT_EQ(stats.mappedViews, Counts().views) << name;
  }
};

TEST_P(PoolFailureTest, AFailedAcquisitionRecordsOutOfMemoryAndLeaksNothing) {
  const FailureCase& c = GetParam();
  constexpr int kWidth = 100, kHeight = 100;
  // A cached frame of the class, so that the pool has something to lose.
  ScopedKey key(77);
  CImageBuffer* cached = Frame(kWidth, kHeight);
  ASSERT_NE(cached, nullptr);
  pool->Tag(cached, key, S_OK, 0, 0);
  pool->Release(cached);
  if (c.shrunkBuffer) {
    CImageBuffer* shrunk = Frame(kWidth, kHeight);
    ASSERT_NE(shrunk, nullptr);
    ASSERT_EQ(shrunk->Init(1, 1, QZPIXEL_BGRA32, kImageBufferPoolNoGamma, 1, 0), S_OK);
    pool->Release(shrunk);
  }
  pool->SetMappedViewLimit(0);  // no views kept: a reused buffer maps again
  pool->SetMappedViewLimit(kReleaseListDefaultLimit);
  ExpectNothingOwnerless(c.name);
  Counts().failCreateMapping = c.failCreateMapping;
  Counts().failMapView = c.failMapView;
  Counts().failAllocate = c.failAllocate;
  CImageBuffer* frames[4] = {};
  for (CImageBuffer*& f : frames) f = pool->Acquire(kWidth, kHeight, QZPIXEL_BGRA32, kImageBufferPoolNoGamma, 1);
  Counts().failCreateMapping = Counts().failMapView = Counts().failAllocate = -1;
  int failed = 0;
  for (CImageBuffer* f : frames) failed += f == nullptr;
  EXPECT_EQ(failed, c.expectedFailures) << c.name;
  HRESULT code = S_OK;
  uint32_t word = 0;
  EXPECT_EQ(pool->GetLastFailure(&code, &word, 1), failed > 0 ? 1 : 0) << c.name;
  if (failed) {
    EXPECT_EQ(code, E_OUTOFMEMORY) << c.name;
  }
  EXPECT_EQ(pool->GetLastFailure(&code, &word, 0), 0) << c.name;
  EXPECT_EQ(Stats().uses, 4 - failed) << c.name;
  ExpectNothingOwnerless(c.name);
  for (CImageBuffer* f : frames)
    if (f) pool->Release(f);
  EXPECT_EQ(Stats().uses, 0) << c.name;
  EXPECT_EQ(Stats().inUse, 0) << c.name;
  // The pool still works.
  CImageBuffer* later = Frame(kWidth, kHeight);
  ASSERT_NE(later, nullptr) << c.name;
  pool->Release(later);
  ExpectNothingOwnerless(c.name);
}

const FailureCase kFailures[] = {
    {"no mapping can be made", 0, -1, -1, false, 3},  // the first takes the cached frame's buffer
    {"no view can be mapped", -1, 0, -1, false, 4},
    {"a view that fails once is retried", -1, 1, -1, false, 0},
    {"a shrunk buffer gets no memory to grow", -1, -1, 0, true, 1},
};
INSTANTIATE_TEST_SUITE_P(Seams, PoolFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
