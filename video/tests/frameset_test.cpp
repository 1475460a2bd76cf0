// Effect chains over frame sets, on DV frames read from a real file: an
// effect that reads other times gets the earlier effects applied at those
// times, the pixel type is negotiated per effect, tiles only for in-place
// chains, and a failing effect ends the chain.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "video/buffers/frameset.h"
#include "video/buffers/framesurface.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"
#include "video/sources/mediaframeread.h"
#include "video/tests/framefixtures.h"
#include "video/tests/testeffects.h"

namespace {

using frametest::Echo;
using frametest::Failing;
using frametest::Fixture;
using frametest::Invert;
using frametest::kFrameTime;

constexpr double kRate = 25.0;
constexpr int64_t kFrames = 50;
constexpr int32_t kBgra = 28, kFloat = 32;

int64_t FrameAt(int64_t time) { return std::max<int64_t>(0, int64_t(std::floor(time * 1e-7 * kRate + 1e-5))); }

// The media's frames as a frame set: the frame shown at each time asked
// for, read through the engine from the DV file; the times asked are kept.
class DvFrameSource final : public IQzFrameSetRead {
 public:
  DvFrameSource(IQzReadVideoStream* stream, CImageBufferPool* pool) : stream_(stream), pool_(pool) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t, int64_t time, IQzFrameSurface** surface) override {
    times.push_back(time);
    CImageBuffer* frame = nullptr;
    const HRESULT hr = MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, 3, &frame, nullptr,
                                             FrameAt(time), 0, nullptr);
    if (FAILED(hr) || !frame) return FAILED(hr) ? hr : E_FAIL;
    *surface = FrameSurface_FromBuffer(pool_, frame);
    pool_->Release(frame);
    return *surface ? S_OK : E_OUTOFMEMORY;
  }
  std::vector<int64_t> times;

 private:
  IQzReadVideoStream* stream_;
  CImageBufferPool* pool_;
};

class EffectChains : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    stream_ = frametest::OpenVideo(manager_.get(), Fixture(L"dv625.avi"));
    ASSERT_NE(stream_, nullptr);
    source_ = new DvFrameSource(stream_, pool_);
  }
  void TearDown() override {
    EffectChain_SetTileSize(0, 0);
    delete source_;
    if (stream_) stream_->Release();
    delete pool_;
  }
  CImageBuffer* Frame(int64_t n, int32_t type = kBgra) {
    CImageBuffer* frame = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(stream_, pool_, type, type == kFloat ? 2.2 : 0.0, 0, nullptr, 3, &frame, nullptr,
                                    n, 0, nullptr),
              S_OK);
    return frame;
  }
  // Shown pixel bytes of a 32-bit buffer.
  static std::vector<uint8_t> Bytes(CImageBuffer* b) {
    std::vector<uint8_t> out;
    const int h = std::abs(b->GetHeight());
    for (int y = 0; y < h; ++y) {
      const uint8_t* r = b->GetData(1) + ptrdiff_t(y) * b->GetStride(1);
      out.insert(out.end(), r, r + size_t(b->GetWidth()) * 4);
    }
    return out;
  }
  static std::vector<uint8_t> Inverted(std::vector<uint8_t> v) {
    for (size_t i = 0; i < v.size(); ++i)
      if (i % 4 != 3) v[i] = uint8_t(255 - v[i]);
    return v;
  }
  void ExpectNothingHeld() {
    ImageBufferPoolStats stats{};
    pool_->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0);
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  IQzReadVideoStream* stream_ = nullptr;
  DvFrameSource* source_ = nullptr;
  const EffectPassValues pass_{1, 0, 1, 0};
};

TEST_F(EffectChains, AnEffectReadingOtherTimesGetsTheEarlierEffectsAppliedThere) {
  Invert invert;
  Echo echo(2);
  // The invert's own time base runs three frames ahead of the media's.
  const int64_t offset = 3 * kFrameTime;
  for (int64_t n : {10, 31, 1}) {
    const CookedEffectEntry entries[] = {
        {&invert, 0.0, 1, offset, kCookedEffectFloat},
        {&echo, 0.0, 0, n * kFrameTime, 0},
    };
    invert.seen.clear();
    echo.asked.clear();
    source_->times.clear();
    CImageBuffer* out = EffectChain_ApplyCooked(FrameSurface_Factory(), Frame(n), pool_, source_, kBgra, 0.0, nullptr,
                                                pass_, entries, 2, 3);
    ASSERT_NE(out, nullptr);
    // The echo asked for two frames back; the invert was applied to the
    // media frame there, at its own effect time (never below 0).
    ASSERT_EQ(echo.asked, (std::vector<int64_t>{(n - 2) * kFrameTime}));
    ASSERT_EQ(source_->times, (std::vector<int64_t>{(n - 2) * kFrameTime}));
    ASSERT_EQ(invert.seen.size(), 2u);
    EXPECT_EQ(invert.seen[0].time, offset);
    EXPECT_EQ(invert.seen[1].time, std::max<int64_t>(0, (n - 2) * kFrameTime + offset));
    CImageBuffer* earlier = Frame(FrameAt((n - 2) * kFrameTime));
    EXPECT_EQ(Bytes(out), Inverted(Bytes(earlier))) << "frame " << n;
    pool_->Release(earlier);
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

TEST_F(EffectChains, AnEffectAskingForANegativeTimeIsRenderedAtZero) {
  Invert invert;
  Echo echo(5);
  const CookedEffectEntry entries[] = {{&invert, 0.0, 1, 0, 0}, {&echo, 0.0, 0, 2 * kFrameTime, 0}};
  CImageBuffer* out = EffectChain_ApplyCooked(FrameSurface_Factory(), Frame(2), pool_, source_, kBgra, 0.0, nullptr,
                                              pass_, entries, 2, 3);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(invert.seen.size(), 2u);
  EXPECT_EQ(invert.seen[1].time, 0);
  CImageBuffer* first = Frame(0);
  EXPECT_EQ(Bytes(out), Inverted(Bytes(first)));
  pool_->Release(first);
  pool_->Release(out);
  ExpectNothingHeld();
}

TEST_F(EffectChains, PixelTypesAreNegotiatedPerEffectAndAFloatRequestComesBackFloat) {
  Invert floatCapable, byteOnly;
  const CookedEffectEntry entries[] = {{&floatCapable, 0.0, 1, 0, kCookedEffectFloat}, {&byteOnly, 0.0, 1, 0, 0}};
  CImageBuffer* out = EffectChain_ApplyCooked(FrameSurface_Factory(), Frame(7, kFloat), pool_, source_, kFloat, 2.2,
                                              nullptr, pass_, entries, 2, 3);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(floatCapable.seen.size(), 1u);
  ASSERT_EQ(byteOnly.seen.size(), 1u);
  EXPECT_EQ(floatCapable.seen[0].bits, 128);
  EXPECT_EQ(byteOnly.seen[0].bits, 32);
  EXPECT_EQ(out->GetPixelType(), kFloat);
  // A float picture of a gamma holds computer RGB, a byte picture studio RGB:
  // the float effect inverts the expanded picture, the byte-only effect the
  // studio codes it is handed back (so black comes back 4 codes above 16).
  // Studio codes below 16 or above 235 are clipped on the way into computer
  // RGB, so pixels inside the studio range are compared.
  CImageBuffer* want = pool_->ConvertCopy(out, kBgra, 0.0, 3);
  CImageBuffer* frame = Frame(7);
  const std::vector<uint8_t> a = Bytes(want), b = Bytes(frame);
  int worst = 0, compared = 0;
  for (size_t p = 0; p + 3 < a.size(); p += 4) {
    bool inside = true;
    for (int c = 0; c < 3; ++c) inside = inside && b[p + c] >= 16 && b[p + c] <= 235;
    if (!inside) continue;
    ++compared;
    uint8_t full[3], inverted[3], studio[3];
    QzLevels_StudioToFullReference(&b[p], full);
    for (int c = 0; c < 3; ++c) inverted[c] = uint8_t(255 - full[c]);
    QzLevels_FullToStudioReference(inverted, studio);
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[p + c]) - (255 - int(studio[c]))));
  }
  ASSERT_GT(compared, 10000) << "pixels inside the studio range";
  // Two trips through float at gamma 2.2 and the reference's rounding.
  EXPECT_LE(worst, 2);
  pool_->Release(want);
  pool_->Release(frame);
  ExpectNothingHeld();
}

TEST_F(EffectChains, InPlaceChainsRunInTilesAndOthersOnTheWholeFrame) {
  // The tile size of the preferences ("Tile Width", "Tile Height"), as applying them sets it.
  const AppVideoPrefs saved = g_appPrefs.video;
  g_appPrefs.video.tileWidth = 256;
  g_appPrefs.video.tileHeight = 200;
  VideoServices_ApplyPreferences(false);
  g_appPrefs.video = saved;
  Invert invert;
  const CookedEffectEntry inPlace[] = {{&invert, 0.0, 1, 0, 0}};
  CImageBuffer* frame = Frame(4);
  const std::vector<uint8_t> original = Bytes(frame);
  CImageBuffer* out =
      EffectChain_ApplyCooked(FrameSurface_Factory(), frame, pool_, source_, kBgra, 0.0, nullptr, pass_, inPlace, 1, 3);
  // 720 x 576 in tiles of 256 x 200: three bands of three, cut at the edges.
  ASSERT_EQ(invert.seen.size(), 9u);
  EXPECT_EQ(invert.seen[2].rect.right, 720);
  EXPECT_EQ(invert.seen[8].rect.bottom, 576);
  EXPECT_EQ(invert.seen[4].rect.left, 256);
  EXPECT_EQ(invert.seen[4].rect.top, 200);
  EXPECT_EQ(Bytes(out), Inverted(original));
  pool_->Release(out);
  // One effect that is not in place: the tile preferences do not count.
  Echo echo(0);
  invert.seen.clear();
  const CookedEffectEntry mixed[] = {{&invert, 0.0, 1, 0, 0}, {&echo, 0.0, 0, 0, 0}};
  out = EffectChain_ApplyCooked(FrameSurface_Factory(), Frame(4), pool_, source_, kBgra, 0.0, nullptr, pass_, mixed, 2,
                                3);
  ASSERT_GE(invert.seen.size(), 1u);
  EXPECT_EQ(invert.seen[0].rect.right, 720);
  EXPECT_EQ(invert.seen[0].rect.bottom, 576);
  pool_->Release(out);
  ExpectNothingHeld();
}

TEST_F(EffectChains, AFailingEffectEndsTheChainWithTheFrameSoFar) {
  Invert first, last;
  Failing failing;
  const CookedEffectEntry entries[] = {{&first, 0.0, 1, 0, 0}, {&failing, 0.0, 0, 0, 0}, {&last, 0.0, 1, 0, 0}};
  CImageBuffer* frame = Frame(9);
  const std::vector<uint8_t> original = Bytes(frame);
  CImageBuffer* out = EffectChain_ApplyCookedNoSource(FrameSurface_Factory(), frame, pool_, kBgra, 0.0, nullptr,
                                                      pass_, entries, 3, 3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(failing.calls, 1);
  EXPECT_TRUE(last.seen.empty());
  EXPECT_EQ(Bytes(out), Inverted(original));
  pool_->Release(out);
  ExpectNothingHeld();
}

TEST(FrameSurfaces, NativeFormatsNameTheirPixelTypes) {
  uint8_t pixels[16] = {};
  BITMAPINFOHEADER h{sizeof(h), 2, 2, 1, 32, BI_RGB};
  IQzFrameSurface* s = nullptr;
  ASSERT_EQ(FrameSurface_Factory()->CreateSurface(&h, pixels, 0, FALSE, &s), S_OK);
  int32_t type = 0;
  EXPECT_EQ(DXSurface_GetPixelType(s, &type), S_OK);
  EXPECT_EQ(type, kBgra);
  BITMAPINFOHEADER made{};
  EXPECT_EQ(DXSurface_GetHeader(s, kFloat, &made), S_OK);
  EXPECT_EQ(made.biBitCount, 128);
  EXPECT_EQ(made.biSizeImage, 2u * 2u * 16u);
  s->Release();
  // A frame set without an inner set answers E_NOINTERFACE.
  CFrameSetRelative empty(FrameSetRelativeSettings{});
  IQzFrameSurface* none = nullptr;
  EXPECT_EQ(empty.GetFrame(0, 0, &none), E_NOINTERFACE);
}

}  // namespace
