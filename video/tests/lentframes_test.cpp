// Frames a stream lends (IQzReadVideoLend) read through the engine: the
// buffers show the stream's picture without a copy, the picture lives until
// the stream and every buffer have let it go (in any order, from any
// thread), the pool copies it for a writer and keeps only a few unused, and a
// picture in another layout is read and converted as before.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sha1hash.h"
#include "video/sources/mediaframeread.h"

namespace {

// At 32 bits a row is 64 * 4 = 256 bytes and the picture 256 * 36 = 9216, so an unpadded row
// already ends on a 4-byte boundary.
constexpr int32_t kWidth = 64, kHeight = 36;
constexpr int32_t kBgra = QZPIXEL_BGRA32;

// A picture that tells the test when it is freed.
class TrackedPicture final : public IQzLentPicture {
 public:
  TrackedPicture(uint32_t bytes, std::atomic<int>* freed) : bytes_(bytes), freed_(freed) {
    // Neighbouring bytes differ, so a blank buffer or one shifted by a byte cannot pass for a copy
    // of the picture.
    for (uint32_t i = 0; i < bytes; ++i) bytes_[i] = BYTE(i * 7 + 3);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decremented count goes into a local because the object may be gone before the return.
    // The atomic decrement lets exactly one thread see zero, whichever thread lets go last, so the
    // picture is counted and deleted once.
    const LONG left = --refs_;
    if (left == 0) {
      freed_->fetch_add(1);
      delete this;
    }
    return ULONG(left);
  }
  const BYTE* STDMETHODCALLTYPE Pixels() override { return bytes_.data(); }
  uint32_t STDMETHODCALLTYPE Size() override { return uint32_t(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
  // Belongs to the test and must outlive the picture, which writes to it while being freed.
  std::atomic<int>* freed_;
  // Starts at one for the creator: LendingStream takes that reference over and gives it back in
  // its destructor.
  std::atomic<LONG> refs_{1};
};

// A stream of one picture that it lends, or copies for a plain read, in the
// layout the test chooses (bits, stride padding).
class LendingStream final : public IQzReadVideoStream, public IQzReadVideoLend {
 public:
  LendingStream(int bits, int32_t padding, std::atomic<int>* freed) : bits_(bits) {
    // Rows are rounded up to 4 bytes as in a DIB, then padded. 24 bits gives 64 * 24 / 8 = 192,
    // already a multiple of 4; 32 bits with a padding of 16 gives 256 + 16 = 272.
    stride_ = (kWidth * bits / 8 + 3) / 4 * 4 + padding;
    picture_ = new TrackedPicture(uint32_t(stride_ * kHeight), freed);
  }
  int Lends() const { return lends_; }
  int Reads() const { return reads_; }
  // Takes no reference: the address is for comparing, and may be read through only while something
  // still holds the picture.
  const BYTE* Pixels() const { return picture_->Pixels(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // The two interfaces are separate bases at different addresses, so each answer needs its own
    // cast. IUnknown is answered through the video stream base, which gives the object a single
    // identity.
    if (iid == IID_IUnknown || iid == IID_IQzReadStream || iid == IID_IQzReadVideoStream)
      *out = static_cast<IQzReadVideoStream*>(this);
    else if (iid == IID_IQzReadVideoLend)
      *out = static_cast<IQzReadVideoLend*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { return *f = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { return *l = 1, S_OK; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { return *s = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* f) override { return *f = 1, S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  // Counts the padding too, the same size that ReadFrame demands of its buffer.
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t* b) override {
    return *b = int32_t(picture_->Size()), S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest*, QzFrameRecord* rec) override {
    Describe(frame, rec);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest*, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    // Counted before the buffer is checked, so a refused read counts as well.
    ++reads_;
    CMappingOfQzMemoryToken mapped(buffer, QZTOKEN_ACCESS_WRITE);
    if (!mapped.Pointer() || buffer.size < picture_->Size()) return E_INVALIDARG;
    std::memcpy(mapped.Pointer(), picture_->Pixels(), picture_->Size());
    Describe(frame, rec);
    *written = int32_t(picture_->Size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LendFrame(int64_t frame, const QzFrameRequest*, IQzLentPicture** picture,
                                      QzFrameRecord* rec) override {
    ++lends_;
    // This reference is the borrower's and must be released by it. The stream keeps its own, so a
    // loan stays good after the stream has gone. The loan is made in whatever layout the stream
    // has; the record tells the borrower whether it can use the rows.
    picture_->AddRef();
    *picture = picture_;
    Describe(frame, rec);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* r) override { return *r = 1.0, S_OK; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* r) override { return *r = 25.0, S_OK; }

 private:
  // Private, so that a stream ends only through Release. It drops just the stream's own reference;
  // the pixels go now only if no loan is outstanding.
  ~LendingStream() { picture_->Release(); }
  // Lent and copied frames get the same record, so a reader learns the layout the same way on both
  // paths. The positive biHeight means bottom row first, and the stride includes the padding.
  void Describe(int64_t frame, QzFrameRecord* rec) const {
    std::memset(rec, 0, sizeof(*rec));
    rec->frame = frame;
    rec->scale = 1.0;
    rec->header.biSize = sizeof(BITMAPINFOHEADER);
    rec->header.biWidth = kWidth;
    rec->header.biHeight = kHeight;
    rec->header.biPlanes = 1;
    rec->header.biBitCount = WORD(bits_);
    rec->header.biCompression = BI_RGB;
    rec->header.biSizeImage = DWORD(stride_ * kHeight);
    rec->imageSize = DWORD(stride_ * kHeight);
    rec->stride = uint32_t(stride_);
  }

  const int bits_;
  int32_t stride_ = 0;
  TrackedPicture* picture_ = nullptr;
  std::atomic<LONG> refs_{1};
  // The counters are atomic because two threads may read from one stream at once.
  std::atomic<int> lends_{0};
  std::atomic<int> reads_{0};
};

// Reads frame 0 as BGRA. A failure is only recorded, since a fatal gtest assertion cannot be used
// in a function that returns a value; callers must therefore expect null. The buffer returned goes
// back through the pool's Release.
CImageBuffer* Read(IQzReadVideoStream* stream, CImageBufferPool* pool, int32_t mipLevel = 0, int32_t quality = 3) {
  CImageBuffer* frame = nullptr;
  EXPECT_EQ(MediaStream_ReadFrame(stream, pool, kBgra, 0.0, mipLevel, nullptr, quality, &frame, nullptr, 0, 0,
                                  nullptr),
            S_OK);
  return frame;
}

struct PoolDeleter {
  void operator()(CImageBufferPool* p) const { delete p; }
};
using Pool = std::unique_ptr<CImageBufferPool, PoolDeleter>;

// Who lets the picture go first, second and last: 0 the stream, 1 and 2 the
// buffers read on two threads (each released on its own thread).
struct ReleaseOrder {
  int order[3];
};
// All six orders of three users, so each of them is once first and once last with either of the
// others between.
const ReleaseOrder kOrders[] = {{{0, 1, 2}}, {{0, 2, 1}}, {{1, 0, 2}}, {{1, 2, 0}}, {{2, 0, 1}}, {{2, 1, 0}}};

TEST(LentFrames, ReadOnTwoThreadsIsFreedAfterEveryUserInAnyOrder) {
  for (const ReleaseOrder& o : kOrders) {
    SCOPED_TRACE(testing::Message() << "release order " << o.order[0] << o.order[1] << o.order[2]);
    // Declared before the pool, so it is still there if the pool's destructor lets a picture go.
    std::atomic<int> freed{0};
    Pool pool(CImageBufferPool::Create());
    ASSERT_TRUE(pool);
    auto* stream = new LendingStream(32, 0, &freed);
    const BYTE* pixels = stream->Pixels();
    // turn is -1 when nobody is to act; 1 or 2 tells that reader to release its buffer, and the
    // reader sets it back to -1 afterwards. done counts the finished reads.
    std::atomic<int> turn{-1}, done{0};
    CImageBuffer* got[2] = {};
    bool sawPicture[2] = {};
    std::thread readers[2];
    for (int t = 0; t < 2; ++t)
      readers[t] = std::thread([&, t] {
        got[t] = Read(stream, pool.get());
        sawPicture[t] = got[t] && got[t]->IsLent() && got[t]->GetData(0) == pixels;
        // Comes after the plain writes to got and sawPicture: once the main thread sees 2, it may
        // read both arrays without a lock. It also keeps the stream from being released while a
        // read is running.
        done.fetch_add(1);
        while (turn.load() != t + 1) std::this_thread::yield();
        pool->Release(got[t]);
        turn.store(-1);
      });
    while (done.load() != 2) std::this_thread::yield();
    // Not a fatal assertion: returning here would destroy threads that are still joinable, which
    // ends the process.
    EXPECT_TRUE(sawPicture[0] && sawPicture[1]) << "both threads composite from the stream's own picture";
    EXPECT_NE(got[0], got[1]);
    for (int step = 0; step < 3; ++step) {
      // Checked before every step, the last included. For order 1, 2, 0 both buffers have gone by
      // step 2, and the stream alone must still keep the picture.
      EXPECT_EQ(freed.load(), 0) << "freed before step " << step;
      if (o.order[step] == 0) {
        stream->Release();
      } else {
        // Waiting for -1 makes sure the release has finished before the next step looks at the
        // count.
        turn.store(o.order[step]);
        while (turn.load() != -1) std::this_thread::yield();
      }
    }
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(freed.load(), 1);
    ImageBufferPoolStats stats{};
    pool->GetStatistics(&stats);
    // These buffers were never tagged, so the pool has no reason to keep them once unused.
    EXPECT_EQ(stats.lent, 0);
  }
}

// Another layout than the read ends in: read into the pool's buffer as before.
struct LayoutCase {
  const char* name;
  int bits;
  int32_t padding;
  int32_t mipLevel, quality;
};
const LayoutCase kLayouts[] = {
    {"24-bit rows", 24, 0, 0, 3},
    {"padded rows", 32, 16, 0, 3},
    {"a reduction to make", 32, 0, 1, 2},
};

TEST(LentFrames, AnotherLayoutIsReadAndTheLoanGivenBack) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    std::atomic<int> freed{0};
    Pool pool(CImageBufferPool::Create());
    auto* stream = new LendingStream(c.bits, c.padding, &freed);
    CImageBuffer* frame = Read(stream, pool.get(), c.mipLevel, c.quality);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsLent());
    // Together with IsLent being false, this shows the pixels came through the plain read.
    EXPECT_EQ(stream->Reads(), 1);
    EXPECT_EQ(frame->GetPixelType(), kBgra);
    // At level 1 the width is 64 >> 1 = 32.
    EXPECT_EQ(frame->GetWidth(), kWidth >> c.mipLevel);
    stream->Release();
    // The frame is still held here, so a count of one proves that it has its own pixels and does
    // not lean on the stream's.
    EXPECT_EQ(freed.load(), 1) << "no reference of the lend kept";
    pool->Release(frame);
  }
}

TEST(LentFrames, PoolCopiesForWritersAndKeepsFewUnused) {
  std::atomic<int> freed{0};
  Pool pool(CImageBufferPool::Create());
  auto* stream = new LendingStream(32, 0, &freed);
  const BYTE* pixels = stream->Pixels();
  const size_t bytes = size_t(kWidth) * 4 * kHeight;

  // A writer gets a copy with the same pixels; the lent buffer goes.
  CImageBuffer* writable = pool->MakeWritable(Read(stream, pool.get()), kBgra, 0.0, 3, 0);
  ASSERT_NE(writable, nullptr);
  EXPECT_FALSE(writable->IsLent());
  EXPECT_NE(writable->GetData(0), pixels);
  // One compare covers the picture because its rows are 256 bytes with no padding between them.
  EXPECT_EQ(std::memcmp(writable->GetData(0), pixels, bytes), 0);
  pool->Release(writable);

  // Tagged frames stay findable unused, up to the limit, the oldest going first.
  std::vector<IHash*> keys;
  // Runs once more than the limit, so exactly one buffer, the first, has to make room.
  for (int i = 0; i <= kPoolLentCached; ++i) {
    IHash* key = IHash_CreateSHA1();
    // The loop index is the hashed content, which gives each frame a key of its own.
    key->AddBytes(&i, sizeof(i));
    keys.push_back(key);
    CImageBuffer* frame = pool->Tag(Read(stream, pool.get()), key, S_OK, 0, 1);
    ASSERT_TRUE(frame && frame->IsLent()) << i;
    pool->Release(frame);
  }
  ImageBufferPoolStats stats{};
  pool->GetStatistics(&stats);
  EXPECT_EQ(stats.lent, kPoolLentCached);
  EXPECT_EQ(pool->IsCached(keys[0], nullptr), 0) << "the oldest went";
  // Starts as a failure, so the S_OK below must be the result stored by Tag.
  HRESULT code = E_FAIL;
  CImageBuffer* found = pool->Lookup(keys.back(), &code);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(code, S_OK);
  EXPECT_EQ(found->GetData(0), pixels);
  // All the cached buffers share one picture, so it is freed once, when the last of them goes.
  stream->Release();
  EXPECT_EQ(freed.load(), 0) << "the cache and the finder still hold the picture";
  pool->ClearAllTags();
  pool->GetStatistics(&stats);
  EXPECT_EQ(stats.lent, 1) << "the one in use stays";
  // The first clearing passed over this buffer because it was in use. It returns to the cache
  // here, and it takes a second clearing to free the picture.
  pool->Release(found);
  EXPECT_EQ(freed.load(), 0) << "tagged, it waits in the cache";
  pool->ClearAllTags();
  EXPECT_EQ(freed.load(), 1);
  for (IHash* key : keys) key->Release();
}

TEST(LentFrames, PoolGoingGivesBackWhatItHeld) {
  std::atomic<int> freed{0};
  Pool pool(CImageBufferPool::Create());
  auto* stream = new LendingStream(32, 0, &freed);
  IHash* key = IHash_CreateSHA1();
  key->AddBytes("k", 1);
  // Tagged and released at once, so the buffer is unused and only the pool's cache holds it.
  pool->Release(pool->Tag(Read(stream, pool.get()), key, S_OK, 0, 0));
  key->Release();
  stream->Release();
  EXPECT_EQ(freed.load(), 0);
  // With the stream gone, the pool is the last holder, and its destructor must release the cached
  // loan.
  pool.reset();
  EXPECT_EQ(freed.load(), 1);
}

}  // namespace
