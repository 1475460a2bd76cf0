// Frames read through the engine (MediaStream_ReadFrame) from the program's
// real readers, against ffmpeg's decode of the same files: every level of
// detail, seeded random times in both directions, and damaged media.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kernel/vocabulary/results.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/sources/streamthumbnail.h"
#include "video/tests/forwardingvideostream.h"
#include "video/tests/framefixtures.h"

namespace {

using frametest::Fixture;

constexpr int32_t kBgra = 28;
constexpr int kTimesAtFullSize = 200;
constexpr int kTimesPerReducedLevel = 50;
constexpr int32_t kDeepestLevel = 3;
constexpr int32_t kReducingQuality = 2;
constexpr int32_t kFullQuality = 3;
constexpr double kMinPsnr = 45.0;
const uint32_t kSeeds[] = {20261218};

struct FrameCase {
  const wchar_t* file;  // a file, or the first image of a run
  int sequence;         // images in the run (0: a file)
  const wchar_t* ref;   // ffmpeg's decode, top row first, BGRA
  int width, height;
  int64_t frames;
  bool ownDecoder;      // our own decoder: the engine's frame equals the reader's own delivery
  // The stream delivers a reduced frame itself, averaged in YCbCr before its
  // conversion: at a level it is ffmpeg's area scaling (file.areaN.bgra), not
  // its full frame averaged in RGB.
  bool reducesItself = false;
};

const FrameCase kCases[] = {
    {L"dv625.avi", 0, L"dv625.avi.bgra", 720, 576, 50, true},
    {L"h264_25.mp4", 0, L"h264_25.mp4.bgra", 320, 240, 100, false, true},
    {L"h264_2997.mp4", 0, L"h264_2997.mp4.bgra", 320, 240, 100, false, true},
    {L"seq\\f0001.png", 30, L"seq.bgra", 160, 120, 30, false},
    {L"still.png", 0, L"still.png.bgra", 96, 60, 1, false},
};

std::string Name(const FrameCase& c) {
  std::string name;
  for (const wchar_t* p = c.file; *p; ++p) name += isalnum(int(*p)) ? char(*p) : '_';
  return name;
}

// ffmpeg's frame reduced as the engine reduces: the mean of each 2^level
// square, halves rounded up.
std::vector<uint8_t> Reduced(const uint8_t* frame, int width, int height, int level) {
  const int box = 1 << level, w = width >> level, h = height >> level, n = box * box;
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = 0; j < box; ++j)
          for (int i = 0; i < box; ++i) sum += frame[(size_t(y * box + j) * width + x * box + i) * 4 + c];
        out[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + n / 2) / n);
      }
  return out;
}

class EngineFrames : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    const FrameCase& c = GetParam();
    stream_ = c.sequence ? frametest::OpenSequence(Fixture(c.file), c.sequence)
                         : frametest::OpenVideo(manager_.get(), Fixture(c.file));
    ASSERT_NE(stream_, nullptr) << Name(c);
    ref_ = frametest::ReadAll(Fixture(c.ref));
    ASSERT_EQ(ref_.size(), size_t(c.width) * c.height * 4 * c.frames) << Name(c);
  }
  void TearDown() override {
    if (stream_) stream_->Release();
    delete pool_;
  }
  const uint8_t* Ref(int64_t n) const {
    const FrameCase& c = GetParam();
    return ref_.data() + size_t(n) * c.width * c.height * 4;
  }
  // Frame n of ffmpeg's area scaling at the level.
  std::vector<uint8_t> AreaRef(int64_t n, int32_t level) {
    const FrameCase& c = GetParam();
    std::vector<uint8_t>& all = area_[level];
    if (all.empty())
      all = frametest::ReadAll(Fixture(std::wstring(c.file) + L".area" + std::to_wstring(1 << level) + L".bgra"));
    const size_t bytes = size_t(c.width >> level) * (c.height >> level) * 4;
    if (all.size() < bytes * size_t(n + 1)) return {};
    return std::vector<uint8_t>(all.begin() + ptrdiff_t(bytes * n), all.begin() + ptrdiff_t(bytes * (n + 1)));
  }
  // Reads frame n at the level and checks it against ffmpeg's (reduced the same way).
  void Check(int64_t n, int32_t level, uint32_t seed, double* worst) {
    const FrameCase& c = GetParam();
    CImageBuffer* frame = nullptr;
    const int32_t quality = level > 0 ? kReducingQuality : kFullQuality;
    ASSERT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, level, nullptr, quality, &frame, nullptr, n, 0,
                                    nullptr),
              S_OK)
        << Name(c) << " seed " << seed << " frame " << n << " level " << level;
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetPixelType(), kBgra);
    ASSERT_EQ(frame->GetWidth(), c.width >> level);
    ASSERT_EQ(std::abs(frame->GetHeight()), c.height >> level);
    const std::vector<uint8_t> want = level == 0 ? std::vector<uint8_t>(Ref(n), Ref(n) + size_t(c.width) * c.height * 4)
                                      : c.reducesItself ? AreaRef(n, level)
                                                        : Reduced(Ref(n), c.width, c.height, level);
    ASSERT_FALSE(want.empty()) << Name(c) << ": no reference at level " << level;
    const double psnr = frametest::PsnrAgainst(frame, want.data());
    *worst = std::min(*worst, psnr);
    EXPECT_GE(psnr, kMinPsnr) << Name(c) << " seed " << seed << " frame " << n << " level " << level;
    if (c.frames > 1 && level == 0) {
      // The frame asked for, not a neighbour: the burnt-in numbers differ.
      const int64_t other = n + 1 < c.frames ? n + 1 : n - 1;
      EXPECT_GT(psnr, frametest::PsnrAgainst(frame, Ref(other)) + 1.0)
          << Name(c) << " seed " << seed << " frame " << n;
    }
    if (c.ownDecoder && level == 0) ExpectEqualsReaderDelivery(frame, n);
    pool_->Release(frame);
  }
  // Our own decoder's frame, read from the stream directly, equals the
  // engine's byte for byte.
  void ExpectEqualsReaderDelivery(CImageBuffer* frame, int64_t n) {
    const FrameCase& c = GetParam();
    QzFrameRequest request{};
    request.flags = QZFRAMEREQUEST_USE_FORMAT;
    request.bitCount = 32;
    std::vector<uint8_t> direct(size_t(c.width) * c.height * 4);
    _qzmemorytoken token;
    QzMemoryToken_Init(&token, direct.data(), uint32_t(direct.size()));
    QzFrameRecord record{};
    int32_t written = 0;
    ASSERT_EQ(stream_->ReadFrame(n, &request, token, &record, &written), S_OK);
    const uint8_t* bottom = frame->GetData(0);
    const size_t row = size_t(c.width) * 4;
    for (int y = 0; y < c.height; ++y)
      ASSERT_EQ(std::memcmp(bottom + ptrdiff_t(y) * frame->GetStride(0), direct.data() + y * record.stride, row), 0)
          << Name(c) << " frame " << n << " row " << y;
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  IQzReadVideoStream* stream_ = nullptr;
  std::vector<uint8_t> ref_;
  std::vector<uint8_t> area_[4];  // the area-scaled frames by level, read when first wanted
};

TEST_P(EngineFrames, RandomTimesAtEveryLevelMatchThePeer) {
  const FrameCase& c = GetParam();
  double worst = 99.0;
  int backward = 0;
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    int64_t last = -1;
    for (int i = 0; i < kTimesAtFullSize; ++i) {
      const int64_t n = int64_t(random() % uint64_t(c.frames));
      if (n < last) ++backward;
      last = n;
      ASSERT_NO_FATAL_FAILURE(Check(n, 0, seed, &worst));
    }
    for (int32_t level = 1; level <= kDeepestLevel; ++level)
      for (int i = 0; i < kTimesPerReducedLevel; ++i)
        ASSERT_NO_FATAL_FAILURE(Check(int64_t(random() % uint64_t(c.frames)), level, seed, &worst));
  }
  if (c.frames > 1) EXPECT_GT(backward, kTimesAtFullSize / 4);
  std::printf("%s: lowest PSNR against ffmpeg %.2f dB\n", Name(c).c_str(), worst);
}

TEST_P(EngineFrames, PastTheEndIsNoFrame) {
  const FrameCase& c = GetParam();
  if (c.sequence || c.frames == 1) GTEST_SKIP() << "a still and an image run show their images past the end";
  CImageBuffer* frame = reinterpret_cast<CImageBuffer*>(1);
  const HRESULT hr = MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, kFullQuality, &frame, nullptr,
                                           c.frames + 5, 0, nullptr);
  EXPECT_TRUE(hr == S_OK || FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(frame, nullptr);
  ImageBufferPoolStats stats{};
  pool_->GetStatistics(&stats);
  EXPECT_EQ(stats.inUse, 0) << "the read buffer went back";
}

// A still's one picture is lent at full size: every frame shows the same
// pixels without a copy, and they stay good after the stream has gone. A
// reduced read is the reader's own.
TEST_P(EngineFrames, AStillLendsItsOnePicture) {
  const FrameCase& c = GetParam();
  if (c.sequence || c.frames != 1) GTEST_SKIP() << "only a still holds its picture";
  CImageBuffer* frames[2] = {};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, kFullQuality, &frames[i], nullptr,
                                    i * 7, 0, nullptr),
              S_OK);
  ASSERT_TRUE(frames[0] && frames[1]);
  EXPECT_TRUE(frames[0]->IsLent() && frames[1]->IsLent());
  EXPECT_EQ(frames[0]->GetData(0), frames[1]->GetData(0));
  CImageBuffer* reduced = nullptr;
  ASSERT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 1, nullptr, kReducingQuality, &reduced, nullptr, 0, 0,
                                  nullptr),
            S_OK);
  ASSERT_NE(reduced, nullptr);
  EXPECT_FALSE(reduced->IsLent());
  pool_->Release(reduced);
  stream_->Release();
  stream_ = nullptr;
  pool_->Release(frames[0]);
  EXPECT_GE(frametest::PsnrAgainst(frames[1], Ref(0)), kMinPsnr);
  pool_->Release(frames[1]);
}

INSTANTIATE_TEST_SUITE_P(Media, EngineFrames, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return Name(info.param); });

// Damaged media: a frame request answers an HRESULT or no frame, never a
// crash or a hang, and the reader still serves its good frames afterwards.
struct DamageCase {
  const wchar_t* file;
  const wchar_t* goodRef;  // ffmpeg's decode of the undamaged file, or null
  int width, height;
  int64_t goodFrame;       // a frame the damage leaves alone
};
const DamageCase kDamage[] = {
    {L"truncated.mp4", L"h264_25.mp4.bgra", 320, 240, 0},
    {L"truncated_indexed.mp4", L"h264_25.mp4.bgra", 320, 240, 0},
    {L"damaged_dv.avi", L"dv625.avi.bgra", 720, 576, 0},
    {L"half.png", nullptr, 96, 60, 0},
};
constexpr DWORD kDamageWatchdogMs = 60000;

class DamagedMediaFrames : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMediaFrames, FrameRequestsAnswerAndTheReaderStaysUsable) {
  REQUIRE_FRAME_FIXTURES();
  const DamageCase& c = GetParam();
  frametest::ManagerScope manager;
  CImageBufferPool* pool = CImageBufferPool::Create();
  ASSERT_NE(pool, nullptr);
  HRESULT opened = S_OK;
  IQzReadVideoStream* stream = frametest::OpenVideo(manager.get(), Fixture(c.file), &opened);
  if (!stream) {
    // Refused at opening: an error, nothing to read.
    EXPECT_TRUE(FAILED(opened) || opened == S_OK) << std::hex << opened;
    delete pool;
    return;
  }
  int64_t frames = 0;
  stream->GetFrameCount(&frames);
  std::vector<uint8_t> ref = c.goodRef ? frametest::ReadAll(Fixture(c.goodRef)) : std::vector<uint8_t>();
  int answered = 0, good = 0;
  const bool ended = frametest::FinishesWithin(kDamageWatchdogMs, [&] {
    std::mt19937 random(kSeeds[0]);
    const int64_t span = std::max<int64_t>(frames, 1) + 10;
    for (int i = 0; i < 40; ++i) {
      const int64_t n = int64_t(random() % uint64_t(span));
      CImageBuffer* frame = nullptr;
      const HRESULT hr =
          MediaStream_ReadFrame(stream, pool, kBgra, 0.0, 0, nullptr, kFullQuality, &frame, nullptr, n, 0, nullptr);
      ++answered;
      if (SUCCEEDED(hr) && frame) {
        ++good;
        pool->Release(frame);
      } else {
        EXPECT_EQ(frame, nullptr);
      }
    }
  });
  ASSERT_TRUE(ended) << "a frame request of " << Name(FrameCase{c.file}) << " hung";
  EXPECT_EQ(answered, 40);
  // Usable afterwards: a frame the damage left alone still reads, and is right.
  CImageBuffer* frame = nullptr;
  const HRESULT hr = MediaStream_ReadFrame(stream, pool, kBgra, 0.0, 0, nullptr, kFullQuality, &frame, nullptr,
                                           c.goodFrame, 0, nullptr);
  if (c.goodRef) {
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frametest::PsnrAgainst(frame, ref.data() + size_t(c.goodFrame) * c.width * c.height * 4), kMinPsnr);
  }
  if (frame) pool->Release(frame);
  ImageBufferPoolStats stats{};
  pool->GetStatistics(&stats);
  EXPECT_EQ(stats.inUse, 0);
  std::printf("%ls: %d of 40 requests gave a frame\n", c.file, good);
  stream->Release();
  delete pool;
}

INSTANTIATE_TEST_SUITE_P(Media, DamagedMediaFrames, ::testing::ValuesIn(kDamage), [](const auto& info) {
  return Name(FrameCase{info.param.file});
});

// A stream whose delivered record describes rows the buffer it was handed
// cannot hold: the read is refused as damaged data, not shown as a fresh
// empty picture (or, for a thumbnail, read from memory past the frame).
struct BadRows {
  const char* name;
  void (*doctor)(QzFrameRecord* record);
};
const BadRows kBadRows[] = {
    {"stride twice the row", [](QzFrameRecord* r) { r->stride *= 2; }},
    {"stride under a row", [](QzFrameRecord* r) { r->stride /= 2; }},
    {"stride negative as a signed count", [](QzFrameRecord* r) { r->stride = uint32_t(-int32_t(r->stride)); }},
    {"twice the rows", [](QzFrameRecord* r) { r->header.biHeight *= 2; }},
};

class DoctoredRowsStream : public frametest::ForwardingVideoStream {
 public:
  DoctoredRowsStream(IQzReadVideoStream* inner, void (*doctor)(QzFrameRecord*))
      : ForwardingVideoStream(inner), doctor_(doctor) {}
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* r, _qzmemorytoken buffer,
                                      QzFrameRecord* rec, int32_t* written) override {
    const HRESULT hr = inner_->ReadFrame(frame, r, buffer, rec, written);
    if (hr == S_OK && rec) doctor_(rec);
    return hr;
  }

 private:
  void (*const doctor_)(QzFrameRecord*);
};

TEST(DeliveredRows, RowsOutsideTheBufferAreRefused) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  CImageBufferPool* pool = CImageBufferPool::Create();
  ASSERT_NE(pool, nullptr);
  IQzReadVideoStream* dv = frametest::OpenVideo(manager.get(), Fixture(L"dv625.avi"));
  ASSERT_NE(dv, nullptr);
  for (const BadRows& c : kBadRows) {
    DoctoredRowsStream* stream = new DoctoredRowsStream(dv, c.doctor);
    CImageBuffer* frame = reinterpret_cast<CImageBuffer*>(1);
    EXPECT_EQ(MediaStream_ReadFrame(stream, pool, kBgra, 0.0, 0, nullptr, kFullQuality, &frame, nullptr, 3, 0,
                                    nullptr),
              QZ_E_MALFORMED)
        << c.name;
    EXPECT_EQ(frame, nullptr) << c.name;
    ImageBufferPoolStats stats{};
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0) << c.name << ": the read buffer went back";
    BITMAPINFOHEADER thumb{sizeof(BITMAPINFOHEADER), 180, 144, 1, 32, BI_RGB};
    std::vector<uint8_t> pixels(size_t(thumb.biWidth) * thumb.biHeight * 4);
    EXPECT_EQ(VideoStream_DrawToDib(stream, 3, &thumb, pixels.data(), 0, kFullQuality, 0, nullptr, nullptr, nullptr,
                                    0, nullptr, 0.0),
              QZ_E_MALFORMED)
        << c.name;
    stream->Release();
  }
  // The stream as it delivers reads, and is the right frame.
  CImageBuffer* frame = nullptr;
  ASSERT_EQ(MediaStream_ReadFrame(dv, pool, kBgra, 0.0, 0, nullptr, kFullQuality, &frame, nullptr, 3, 0, nullptr),
            S_OK);
  ASSERT_NE(frame, nullptr);
  const std::vector<uint8_t> ref = frametest::ReadAll(Fixture(L"dv625.avi.bgra"));
  ASSERT_GE(ref.size(), size_t(720) * 576 * 4 * 4);
  EXPECT_GE(frametest::PsnrAgainst(frame, ref.data() + size_t(3) * 720 * 576 * 4), kMinPsnr);
  pool->Release(frame);
  dv->Release();
  delete pool;
}

}  // namespace
