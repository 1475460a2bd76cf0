/*
 * Checks how an image buffer gets, keeps and loses its pixel memory, both alone and inside a pool.
 * Pool buffers here hold their pixels in a mapping whose view can be dropped and mapped again,
 * while a buffer initialised on its own uses a private block. The tests steer this through the
 * pool's limit on unused views and through the shared counters of Counts(), which also inject
 * failures. Paint and HasPaint show whether pixels outlived an unmapping.
 */
#include "video/buffers/imagebuffer.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <string>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"
#include "video/tests/capturednotes.h"
#include "video/tests/countingmemory.h"

namespace {

using video_test::CapturedNotes;
using video_test::CountingMemory;
using video_test::Counts;

constexpr double kNoGamma = 0.0;

// Byte i becomes seed + 7i modulo 256, so neighbouring bytes differ and the pattern repeats after
// 256 bytes. The ASSERT leaves only this helper; the calling test runs on.
void Paint(CImageBuffer* buffer, BYTE seed) {
  BYTE* pixels = buffer->GetData(0);
  ASSERT_NE(pixels, nullptr);
  const size_t bytes = static_cast<size_t>(buffer->GetStride(0)) * buffer->GetHeight();
  for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<BYTE>(seed + i * 7);
}

// A null pointer counts as missing paint, so a view that failed to map fails the expectation
// instead of crashing the test.
bool HasPaint(CImageBuffer* buffer, BYTE seed) {
  const BYTE* pixels = buffer->GetData(0);
  if (!pixels) return false;
  const size_t bytes = static_cast<size_t>(buffer->GetStride(0)) * buffer->GetHeight();
  for (size_t i = 0; i < bytes; ++i)
    if (pixels[i] != static_cast<BYTE>(seed + i * 7)) return false;
  return true;
}

class ImageBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { pool = CImageBufferPool::Create(); }
  void TearDown() override {
    // The pool must go first: the buffers it owns hold mappings and views until then, and the
    // counts below would not be zero.
    delete pool;
    EXPECT_EQ(Counts().mappings, 0);
    EXPECT_EQ(Counts().views, 0);
    EXPECT_EQ(Counts().allocations, 0);
  }
  // As a member it is constructed before SetUp creates the pool and outlives TearDown, which still
  // reads the counts.
  CountingMemory memory;
  CImageBufferPool* pool = nullptr;
};

TEST_F(ImageBufferTest, AnUnmappedViewComesBackWithTheSamePixels) {
  CImageBuffer* buffer = pool->Acquire(64, 16, QZPIXEL_BGRA32, kNoGamma, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_NE(buffer->GetMappingHandle(), INVALID_HANDLE_VALUE);
  Paint(buffer, 11);
  pool->Release(buffer);
  pool->SetMappedViewLimit(0);  // unmaps every unused view at once
  EXPECT_FALSE(buffer->HasView());
  EXPECT_EQ(Counts().views, 0);
  pool->SetMappedViewLimit(kReleaseListDefaultLimit);
  // Takes the same idle buffer back by pointer; Acquire would not promise this one.
  pool->AddUses(buffer, 1);
  EXPECT_TRUE(HasPaint(buffer, 11));
  EXPECT_TRUE(buffer->HasView());
  pool->Release(buffer);
}

TEST_F(ImageBufferTest, ReleasingAtALimitOfZeroUnmapsAtOnce) {
  pool->SetMappedViewLimit(0);
  CImageBuffer* buffer = pool->Acquire(32, 32, QZPIXEL_BGR24, kNoGamma, 0);
  ASSERT_NE(buffer, nullptr);
  // A limit of zero concerns unused views only, so a buffer in use keeps its view.
  EXPECT_TRUE(buffer->HasView());
  pool->Release(buffer);
  EXPECT_FALSE(buffer->HasView());
  EXPECT_EQ(Counts().views, 0);
  EXPECT_EQ(Counts().mappings, 1);  // the pixels stay in the mapping
}

TEST_F(ImageBufferTest, ReleasedViewsStayMappedUpToTheLimitNewestFirst) {
  // Three buffers of 400 KiB each in one class; a limit of two of them.
  CImageBuffer* buffers[3];
  for (CImageBuffer*& b : buffers) {
    b = pool->Acquire(320, 320, QZPIXEL_BGRA32, kNoGamma, 0);
    ASSERT_NE(b, nullptr);
  }
  // Capacity can exceed the 409,600 bytes of pixels because the pool rounds sizes up to a class,
  // so the limit is built from the real figure.
  const uint64_t capacity = buffers[0]->GetCapacity();
  pool->SetMappedViewLimit(static_cast<int32_t>(2 * capacity));
  for (CImageBuffer* b : buffers) pool->Release(b);
  // The oldest release went past the budget when the newest came.
  EXPECT_FALSE(buffers[0]->HasView());
  EXPECT_TRUE(buffers[1]->HasView());
  EXPECT_TRUE(buffers[2]->HasView());
}

// Only the header is filled in here. Three 3-byte pixels make 9 bytes, padded to 12; the bottom-up
// stride comes out as -12 from the header, while the memory stride stays 0 until there is an
// image.
TEST(ImageBufferStride, SignedStrideOfANaturalRow) {
  CImageBuffer buffer;
  ASSERT_EQ(QzVideo_InitBitmapInfo(buffer.GetBitmapInfo(), QZPIXEL_BGR24, 3, 2, nullptr, 0), S_OK);
  EXPECT_EQ(buffer.GetStride(0), 0);
  EXPECT_EQ(buffer.GetStride(1), -12);
}

TEST_F(ImageBufferTest, InitKeepsAStandingFormatAndForceAllocatesAnew) {
  CImageBuffer buffer;
  ASSERT_EQ(buffer.Init(3, 2, QZPIXEL_BGR24, kNoGamma, 0, 0), S_OK);
  EXPECT_EQ(buffer.GetStride(0), 12);
  EXPECT_EQ(buffer.GetStride(1), -12);
  EXPECT_EQ(buffer.GetMappingHandle(), INVALID_HANDLE_VALUE);
  BYTE* first = buffer.GetData(0);
  ASSERT_NE(first, nullptr);
  // Argument 1 addresses the picture from its top shown row. With two bottom-up rows of 12 bytes
  // that row starts at offset 12, and the stride of -12 leads back to the first.
  EXPECT_EQ(buffer.GetData(1), first + 12);
  EXPECT_EQ(Counts().allocateCalls, 1);
  ASSERT_EQ(buffer.Init(3, 2, QZPIXEL_BGR24, kNoGamma, 0, 0), S_OK);
  EXPECT_EQ(Counts().allocateCalls, 1);
  EXPECT_EQ(buffer.GetData(0), first);
  // A smaller format fits in the memory it has.
  ASSERT_EQ(buffer.Init(2, 2, QZPIXEL_BGR24, kNoGamma, 0, 0), S_OK);
  EXPECT_EQ(Counts().allocateCalls, 1);
  // The fifth argument forces a new block although 16 bytes would fit. Two calls with one live
  // allocation show that the old block was freed.
  ASSERT_EQ(buffer.Init(2, 2, QZPIXEL_BGR24, kNoGamma, 1, 0), S_OK);
  EXPECT_EQ(Counts().allocateCalls, 2);
  EXPECT_EQ(Counts().allocations, 1);
  // Another gamma is another format, and a failed allocation leaves it empty.
  Counts().failAllocate = 0;
  // 40 x 40 x 16 is 25,600 bytes, too many for the present block, so Init must allocate. The old
  // block is given up even though the new one fails.
  EXPECT_EQ(buffer.Init(40, 40, QZPIXEL_RGBAFLOAT, 1.0, 0, 0), E_OUTOFMEMORY);
  EXPECT_EQ(buffer.GetData(0), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_EQ(Counts().allocations, 0);
  Counts().failAllocate = -1;
  EXPECT_EQ(buffer.Init(0, 40, QZPIXEL_BGRA32, kNoGamma, 0, 0), E_INVALIDARG);
}

TEST_F(ImageBufferTest, RawDataKeepsItsHeaderAndLength) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = 720;
  header.biHeight = 480;
  header.biCompression = mmioFOURCC('d', 'v', 's', 'd');
  CImageBuffer buffer;
  EXPECT_EQ(buffer.SetRaw(120000, &header), 0);
  EXPECT_TRUE(buffer.IsRaw());
  // For raw data the stride carries the length in bytes, not the length of a row.
  EXPECT_EQ(buffer.GetStride(0), 120000);
  EXPECT_EQ(buffer.GetHeader()->biCompression, header.biCompression);
  ASSERT_NE(buffer.GetData(0), nullptr);
  // Back to pixels: Init describes it anew even in the same size.
  ASSERT_EQ(buffer.Init(720, 480, QZPIXEL_BGRA32, kNoGamma, 0, 0), S_OK);
  EXPECT_FALSE(buffer.IsRaw());
  Counts().failAllocate = 0;
  CImageBuffer empty;
  // SetRaw returns 0 even when no memory could be had, so a caller has to test GetData.
  EXPECT_EQ(empty.SetRaw(1000, &header), 0);
  EXPECT_EQ(empty.GetData(0), nullptr);
}

TEST_F(ImageBufferTest, ComputeImageSizeTakesTheLargerOfDescriptionAndStride) {
  // A row takes 12 bytes, two rows 24. A stride of 16 raises that to 32 whatever its sign, a
  // stride of 4 would give 8 and is overruled, and an unknown pixel type yields 0.
  EXPECT_EQ(CImageBuffer::ComputeImageSize(3, 2, QZPIXEL_BGR24, 0), 24);
  EXPECT_EQ(CImageBuffer::ComputeImageSize(3, 2, QZPIXEL_BGR24, 16), 32);
  EXPECT_EQ(CImageBuffer::ComputeImageSize(3, 2, QZPIXEL_BGR24, -16), 32);
  EXPECT_EQ(CImageBuffer::ComputeImageSize(3, 2, QZPIXEL_BGR24, 4), 24);
  EXPECT_EQ(CImageBuffer::ComputeImageSize(1920, 1080, QZPIXEL_RGBAFLOAT, 0), 1920 * 1080 * 16);
  EXPECT_EQ(CImageBuffer::ComputeImageSize(10, 10, 99, 0), 0);
}

TEST_F(ImageBufferTest, AViewThatCannotBeMappedFreesOtherViewsAndRetries) {
  CapturedNotes notes;
  CImageBuffer* idle[2];
  for (CImageBuffer*& b : idle) {
    b = pool->Acquire(256, 256, QZPIXEL_BGRA32, kNoGamma, 0);
    ASSERT_NE(b, nullptr);
  }
  CImageBuffer* wanted = pool->Acquire(256, 256, QZPIXEL_BGRA32, kNoGamma, 0);
  ASSERT_NE(wanted, nullptr);
  Paint(wanted, 3);
  pool->Release(wanted);
  // Drops the view of the one released buffer; the two idle ones are still held and keep theirs
  // until they are released under the new limit.
  pool->SetMappedViewLimit(0);
  const int32_t limit = static_cast<int32_t>(2 * wanted->GetCapacity() + 10);
  pool->SetMappedViewLimit(limit);
  for (CImageBuffer* b : idle) pool->Release(b);
  ASSERT_TRUE(idle[0]->HasView());
  ASSERT_TRUE(idle[1]->HasView());
  // Three attempts fail; each shrinks the budget of unused views by a
  // quarter, unmapping the older idle view after the first and the newer
  // after the third, and the fourth attempt succeeds.
  Counts().mapAttempts = 0;
  // The next three mapping calls fail. With C as one capacity, the budget of 2C + 10 falls to
  // about 1.5C, which holds one view; after the second failure it still holds one, and after the
  // third it is below C.
  Counts().failMapView = 3;
  pool->AddUses(wanted, 1);
  EXPECT_TRUE(HasPaint(wanted, 3));
  EXPECT_FALSE(idle[0]->HasView());
  EXPECT_FALSE(idle[1]->HasView());
  const std::wstring first = L"Could not map ImageBuffer! " + std::to_wstring(wanted->GetCapacity());
  EXPECT_EQ(notes.Count(first), 1);
  // Three failed attempts leave a single note, since the request succeeded in the end.
  EXPECT_EQ(notes.Take().size(), 1u);
  EXPECT_EQ(Counts().mapAttempts, 4);
  // The release list's limit is back where it was.
  EXPECT_EQ(pool->SetMappedViewLimit(kReleaseListDefaultLimit), limit);
  pool->Release(wanted);
}

TEST_F(ImageBufferTest, AViewThatNeverMapsGivesNullWithTwoNotes) {
  CapturedNotes notes;
  CImageBuffer* buffer = pool->Acquire(100, 10, QZPIXEL_BGRA32, kNoGamma, 0);
  ASSERT_NE(buffer, nullptr);
  pool->Release(buffer);
  // Zero unmaps the released buffer, so the next use has to map again; the default limit then
  // returns.
  pool->SetMappedViewLimit(0);
  pool->SetMappedViewLimit(kReleaseListDefaultLimit);
  Counts().failMapView = 0;
  pool->AddUses(buffer, 1);
  // With every mapping call failing the retries must end, and the caller gets null rather than a
  // stale pointer.
  EXPECT_EQ(buffer->GetData(1), nullptr);
  const std::wstring size = std::to_wstring(buffer->GetCapacity());
  EXPECT_EQ(notes.Count(L"Could not map ImageBuffer! " + size), 1);
  EXPECT_EQ(notes.Count(L"m_pvBits is NULL! " + size), 1);
  pool->Release(buffer);
  Counts().failMapView = -1;
}

}  // namespace
