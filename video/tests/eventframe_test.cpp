// Event frames built from sources read from a real DV file: fades follow
// the model's fade curves, two sources crossfade by their opacities, a
// transition with nothing on one side gets transparent black there, an
// event's temporal effect reads its media at other times through the event
// frame server, and late effects and transitions see the pixel type they
// accept.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/core/envelopeeval.h"
#include "video/layers/eventframe.h"
#include "video/layers/eventframeserv.h"
#include "video/buffers/framesurface.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/layers/sourceframe.h"
#include "video/layers/takelabel.h"
#include "kernel/tests/scopedgditext.h"
#include "video/tests/framefixtures.h"
#include "video/tests/testeffects.h"

namespace {

using frametest::Echo;
using frametest::Fixture;
using frametest::Invert;
using frametest::kFrameTime;

// Renders event frames from hand-filled layer and transition records and compares them, byte by
// byte, with frames read directly from the same stream. The fixture owns the pool, the stream, the
// render context and the layers; a test takes a layer from Layer(), puts it into an
// EventFrameRecord on its own stack, calls Render() and gives the resulting buffer back to the
// pool. That release has to come before ExpectNothingHeld(), which counts the buffers still out.
// The floating-point tests change the context and the output format together before they render.
constexpr int kWidth = 720, kHeight = 576;
constexpr int32_t kBgra = 28, kFloat = 32;
// Given to the output and to the media alike. With equal sizes as well, a layer covers the output
// pixel for pixel, which the exact byte comparisons depend on.
constexpr double kDvAspect = 1.0926;

// Records its two inputs: which of them is all transparent black.
class RecordingTransition final : public IVideoCookedEffect {
 public:
  HRESULT ApplyFilter(const VideoEffectImage&, const VideoEffectImage&, int32_t, IQzFrameSetRead*, int32_t, int32_t,
                      int32_t, double, int32_t, int32_t) override {
    return E_NOTIMPL;
  }
  // Passes the side that has a picture through unchanged, so a test can compare the output with a
  // media frame. The byte count comes from the output alone, so both inputs must have its stride
  // and height.
  HRESULT ApplyTransition(const VideoEffectImage& out, const VideoEffectImage& from, int32_t, const VideoEffectImage& to,
                          int32_t, IQzFrameSetRead*, int32_t, int32_t, int32_t, int64_t progress, int32_t) override {
    fromBlack = Black(from);
    toBlack = Black(to);
    seenProgress = progress;
    // Bits for a whole pixel: 32 for four 8-bit channels, 128 for four floats.
    seenBits = from.header->biBitCount;
    const size_t bytes = size_t(out.stride) * std::abs(out.header->biHeight);
    std::memcpy(out.pixels, fromBlack ? to.pixels : from.pixels, bytes);
    return S_OK;
  }
  bool fromBlack = false, toBlack = false;
  int64_t seenProgress = 0;
  int seenBits = 0;

 private:
  // Scans whole rows, padding included, so one non-zero byte anywhere answers false. An opaque
  // black pixel (0, 0, 0, 255) is not transparent black, because its alpha byte counts too.
  static bool Black(const VideoEffectImage& image) {
    const size_t bytes = size_t(image.stride) * std::abs(image.header->biHeight);
    const uint8_t* p = static_cast<const uint8_t*>(image.pixels);
    for (size_t i = 0; i < bytes; ++i)
      if (p[i]) return false;
    return true;
  }
};

class EventFrames : public ::testing::Test {
 protected:
  ScopedGdiText text_;  // the take labels' text, as start-up installs it
  // A fatal failure here skips the test body, but gtest still runs TearDown(), which therefore has
  // to cope with a stream that was never opened.
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    stream_ = frametest::OpenVideo(manager_.get(), Fixture(L"dv625.avi"));
    ASSERT_NE(stream_, nullptr);
    context_ = new FrameRenderContext{};
    context_->pool = pool_;
    context_->pixelType = kBgra;
    output_ = FrameOutputFormat{kWidth, kHeight, kBgra, 0.0, {}};
    output_.extension.pixelAspect = kDvAspect;
    output_.extension.frameRate = 25.0;
  }
  // The readers were given the stream and the pool by pointer, so they are released first, while
  // both still exist; the pool goes last.
  void TearDown() override {
    for (EventLayerRecord* l : layers_) {
      MediaReadState_Release(&l->readers[0]);
      MediaReadState_Release(&l->readers[1]);
      delete l;
    }
    delete context_;
    if (stream_) stream_->Release();
    delete pool_;
  }
  // A source layer showing media frame k of the DV file (no media when k < 0).
  EventLayerRecord* Layer(int64_t k, float opacity) {
    auto* l = new EventLayerRecord{};
    // Listed at once, so TearDown() frees the layer even when the test stops early. The list holds
    // pointers, so a layer handed out earlier stays valid as it grows.
    layers_.push_back(l);
    MediaReadState_Init(&l->readers[0], k >= 0 ? stream_ : nullptr, 0, pool_, nullptr);
    // No test uses a second stream, but TearDown() releases both readers, so both are initialised.
    MediaReadState_Init(&l->readers[1], nullptr, 0, pool_, nullptr);
    l->readParams.pixelType = kBgra;
    l->readParams.quality = 3;
    l->mediaFrameRate = 25.0;
    // Frames count from 0. The tests read frames 3 to 30, which leaves room on both sides, also
    // for the echo's two frames back.
    l->lastFrame = 49;
    l->rateFactor = 1.0;
    // For k = -1 the frame number becomes 0; what marks the layer as having no media is the null
    // stream in its reader.
    l->sourceFrame = std::max<int64_t>(0, k);
    l->mediaPixelType = kBgra;
    l->mediaPixelAspect = kDvAspect;
    l->mediaSize = SIZE{kWidth, kHeight};
    l->alpha = QZALPHAPREP{0, 1, {0, 0, 0}};
    // Both opacities get the same value, so a test's expected pixels do not depend on which of the
    // two a render path uses.
    l->opacity = l->transitionOpacity = opacity;
    // The request is made from the fields filled in above. A test that changes the read parameters
    // afterwards has to clear the request and make it again, as the late effect test does.
    Layer_RequestSourceFrame(l);
    Layer_PlanSourceFrames(l, 25.0);
    return l;
  }
  // Reads with the pixel type and quality that Layer() asks for, so a rendered frame can equal
  // this one exactly. The caller gives the buffer back to the pool.
  CImageBuffer* Frame(int64_t n) {
    CImageBuffer* frame = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, 3, &frame, nullptr, n, 0, nullptr), S_OK);
    return frame;
  }
  // Copies row by row, so stride padding stays out of the comparison. It assumes 4 bytes a pixel:
  // a 720 x 576 frame gives 576 rows of 2,880 bytes, 1,658,880 in all. Float frames must not be
  // passed.
  static std::vector<uint8_t> Bytes(CImageBuffer* b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < std::abs(b->GetHeight()); ++y) {
      const uint8_t* r = b->GetData(1) + ptrdiff_t(y) * b->GetStride(1);
      out.insert(out.end(), r, r + size_t(b->GetWidth()) * 4);
    }
    return out;
  }
  std::vector<uint8_t> BytesOf(int64_t n) {
    CImageBuffer* f = Frame(n);
    std::vector<uint8_t> v = Bytes(f);
    pool_->Release(f);
    return v;
  }
  // The loop runs over the first vector, so the second must be at least as long.
  static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  }
  // Returns null for an event with no sources; any other frame belongs to the caller until it is
  // released to the pool.
  CImageBuffer* Render(EventFrameRecord* event) {
    return EventFrame_Render(event, context_, FrameSurface_Factory(), pass_, 3, output_);
  }
  // Runs while the layers are still alive, since TearDown() frees them later. A buffer kept by a
  // layer's reader therefore counts as well as a frame the test did not release.
  void ExpectNothingHeld() {
    ImageBufferPoolStats stats{};
    pool_->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0);
  }

  frametest::ManagerScope manager_;
  CImageBufferPool* pool_ = nullptr;
  IQzReadVideoStream* stream_ = nullptr;
  FrameRenderContext* context_ = nullptr;
  FrameOutputFormat output_{};
  std::vector<EventLayerRecord*> layers_;
  const EffectPassValues pass_{1, 0, 1, 0};
};

TEST_F(EventFrames, FadesFollowTheModelsFadeCurves) {
  // A one-second fade-in of each curve shape, at times across it: the
  // event's premultiplied pixels (alpha too) scale by the curve's value.
  const int64_t length = 10000000;
  const std::vector<uint8_t> frame = BytesOf(12);
  for (int32_t curve : {kCurveLinear, kCurveFast, kCurveSlow, kCurveSmooth, kCurveSharp}) {
    tQZENVELOPE_PT points[2] = {};
    points[0] = tQZENVELOPE_PT{0, 0.0f, curve, {}, 0};
    points[1] = tQZENVELOPE_PT{length, 1.0f, kCurveLinear, {}, 0};
    // 0.125 s, 0.333 s, 0.5 s and 0.8 s into the fade. The two ends are left out, so the opacity
    // lies strictly between 0 and 1 and a fade really takes place.
    for (int64_t t : {length / 8, length / 3, length / 2, 4 * length / 5}) {
      const float opacity = EnvelopePoints_ValueAtTime(points, 2, t, -1, 1.0f, nullptr);
      ASSERT_GT(opacity, 0.0f);
      ASSERT_LT(opacity, 1.0f);
      EventFrameRecord event{1, {Layer(12, opacity), nullptr}, nullptr, t};
      CImageBuffer* out = Render(&event);
      ASSERT_NE(out, nullptr);
      EXPECT_NE(out->GetAlpha(), 0);
      std::vector<uint8_t> want = frame;
      // With the linear curve at 1/8, a colour byte of 200 becomes 25 and an alpha of 255 becomes
      // 32 (31.875 rounded). The comparison allows a difference of 1 for another way of rounding.
      for (uint8_t& v : want) v = uint8_t(std::lround(v * opacity));
      EXPECT_LE(MaxDifference(Bytes(out), want), 1) << "curve " << curve << " time " << t << " opacity " << opacity;
      pool_->Release(out);
    }
  }
  // Opacity 1: the frame as read, no fade.
  EventFrameRecord whole{1, {Layer(12, 1.0f), nullptr}, nullptr, 0};
  CImageBuffer* out = Render(&whole);
  EXPECT_EQ(Bytes(out), frame);
  pool_->Release(out);
  ExpectNothingHeld();
}

TEST_F(EventFrames, TwoSourcesCrossfadeByTheirOpacitiesWithoutFadingEach) {
  EventFrameRecord event{2, {Layer(10, 0.3f), Layer(20, 0.7f)}, nullptr, 0};
  CImageBuffer* out = Render(&event);
  ASSERT_NE(out, nullptr);
  const std::vector<uint8_t> a = BytesOf(10), b = BytesOf(20);
  std::vector<uint8_t> want(a.size());
  // Bytes of 100 and 200 give 30 + 140 = 170. Had each source been faded before the mix, the
  // weights would apply twice and give 9 + 98 = 107, far outside the tolerance of 1.
  for (size_t i = 0; i < a.size(); ++i) want[i] = uint8_t(std::lround(0.3 * a[i] + 0.7 * b[i]));
  EXPECT_LE(MaxDifference(Bytes(out), want), 1);
  pool_->Release(out);
  ExpectNothingHeld();
}

TEST_F(EventFrames, ATransitionWithNothingOnOneSideGetsTransparentBlackThere) {
  RecordingTransition recorder;
  EventTransitionRecord transition{&recorder, 1234, 0};
  for (bool entering : {true, false}) {
    EventLayerRecord* layer = Layer(7, 1.0f);
    // An entering layer is the side the transition goes to, so the black picture is the one it
    // comes from; without the flag the sides swap.
    if (entering) layer->flags |= kLayerEntering;
    EventFrameRecord event{1, {layer, nullptr}, &transition, 0};
    CImageBuffer* out = Render(&event);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(recorder.fromBlack, entering);
    EXPECT_EQ(recorder.toBlack, !entering);
    EXPECT_EQ(recorder.seenProgress, 1234);
    EXPECT_NE(out->GetAlpha(), 0);
    // The recorder copies its non-black side, so an exact match also shows that the layer reached
    // the transition unaltered.
    EXPECT_EQ(Bytes(out), BytesOf(7));
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

// In a floating-point render a transition that renders 8-bit pixels only is
// handed 8-bit pictures, one that takes float is handed float; the frame it
// makes is float either way.
TEST_F(EventFrames, AFloatRenderHandsATransitionThePixelsItTakes) {
  const struct {
    uint32_t flags;
    int bits;
  } kCases[] = {{0, 32}, {kTransitionTakesFloat, 128}};
  // The render goes to float while Layer() still reads 8-bit media. The 128-bit case can therefore
  // pass only if the pixels were converted before the transition saw them.
  context_->pixelType = kFloat;
  context_->gamma = 2.2;
  output_.pixelType = kFloat;
  output_.gamma = 2.2;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    // A new recorder for each case: a transition that was not called leaves seenBits at 0 and
    // fails.
    RecordingTransition recorder;
    EventTransitionRecord transition{&recorder, 0, c.flags};
    EventFrameRecord event{1, {Layer(7, 1.0f), nullptr}, &transition, 0};
    CImageBuffer* out = Render(&event);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(recorder.seenBits, c.bits);
    EXPECT_EQ(out->GetPixelType(), kFloat);
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

TEST_F(EventFrames, AnEventsTemporalEffectReadsItsMediaAtOtherTimes) {
  Echo echo(2);
  Invert invert;
  for (int64_t k : {10, 30}) {
    EventLayerRecord* layer = Layer(k, 1.0f);
    // The event starts five frames into its media.
    layer->mediaTimeOffset = 5 * kFrameTime;
    // For k = 10 the event time is 5 frames. The echo asks for 5 - 2 = frame 3 of the event, and
    // the offset of 5 makes that media frame 8, which is k - 2.
    const int64_t eventTime = (k - 5) * kFrameTime;
    const CookedEffectEntry early[] = {{&echo, 0.0, 0, eventTime, 0}};
    const CookedEffectEntry media[] = {{&invert, 0.0, 1, eventTime, 0}};
    // The layer keeps a pointer to the array, which must stay in scope until Render() returns.
    layer->earlyEffects = early;
    layer->earlyEffectCount = 1;
    EventFrameRecord event{1, {layer, nullptr}, nullptr, 0};
    // The echo outlives the loop pass, so without this the second pass would compare two recorded
    // times with one.
    echo.asked.clear();
    CImageBuffer* out = Render(&event);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(echo.asked, (std::vector<int64_t>{eventTime - 2 * kFrameTime}));
    // Two frames before the event time: media frame k - 2.
    EXPECT_EQ(Bytes(out), BytesOf(k - 2)) << k;
    pool_->Release(out);
    // With the media's own effect first, the echo sees the media unchanged
    // (the server serves media frames) but the frame itself inverted.
    layer->mediaEffects = media;
    layer->mediaEffectCount = 1;
    // The early effect is taken off, so this render runs the invert alone and the expected picture
    // is frame k, not k - 2.
    layer->earlyEffects = nullptr;
    layer->earlyEffectCount = 0;
    out = Render(&event);
    std::vector<uint8_t> inverted = BytesOf(k);
    // Every fourth byte is alpha and keeps its value; a colour byte of 200 becomes 55.
    for (size_t i = 0; i < inverted.size(); ++i)
      if (i % 4 != 3) inverted[i] = uint8_t(255 - inverted[i]);
    EXPECT_EQ(Bytes(out), inverted);
    pool_->Release(out);
  }
  ExpectNothingHeld();
}

TEST_F(EventFrames, ALayerWithoutMediaIsTransparentBlack) {
  EventFrameRecord event{1, {Layer(-1, 1.0f), nullptr}, nullptr, 0};
  CImageBuffer* out = Render(&event);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->GetAlpha(), 0);
  for (uint8_t v : Bytes(out)) ASSERT_EQ(v, 0);
  pool_->Release(out);
  CEventFrameServ server(layers_.back(), context_, FrameSurface_Factory(), 0);
  IQzFrameSurface* surface = nullptr;
  // The result 1 is S_FALSE: there was no media to read, yet a surface is still handed out and the
  // caller has to release it.
  EXPECT_EQ(server.GetFrame(0, 0, &surface), 1);
  ASSERT_NE(surface, nullptr);
  surface->Release();
  EventFrameRecord none{0, {nullptr, nullptr}, nullptr, 0};
  // No sources at all is a different case from a source without media: no frame is made.
  EXPECT_EQ(Render(&none), nullptr);
}

TEST_F(EventFrames, ALateEightBitEffectInAFloatRenderSeesEightBitsAndTheResultIsFloat) {
  Invert byteOnly;
  context_->pixelType = kFloat;
  context_->gamma = 2.2;
  output_.pixelType = kFloat;
  output_.gamma = 2.2;
  EventLayerRecord* layer = Layer(3, 1.0f);
  layer->readParams.pixelType = kFloat;
  layer->readParams.bufferAttribute = 2.2;
  layer->mediaPixelType = kFloat;
  // Layer() has already requested the frame with 8-bit parameters. That request is dropped and
  // made again, so the read uses the float type and gamma set above.
  MediaReadState_ClearRequests(&layer->readers[0]);
  Layer_RequestSourceFrame(layer);
  const CookedEffectEntry late[] = {{&byteOnly, 0.0, 1, 0, 0}};
  layer->lateEffects = late;
  layer->lateEffectCount = 1;
  // The edges are shifted left by 14 bits, so 720 is stored as 11,796,480; the rectangle covers
  // the whole frame.
  layer->lateEffectRect = RECT{0, 0, kWidth << 14, kHeight << 14};
  EventFrameRecord event{1, {layer, nullptr}, nullptr, 0};
  CImageBuffer* out = Render(&event);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(byteOnly.seen.size(), 1u);
  EXPECT_EQ(byteOnly.seen[0].bits, 32);
  EXPECT_EQ(out->GetPixelType(), kFloat);
  pool_->Release(out);
  ExpectNothingHeld();
}

// An event with its take label shows the label in its frame, drawn in the
// media's pixels (here the output's size, so nothing is fitted): the rest of
// the frame is the media frame; a label turned off leaves the frame the
// media frame.
TEST_F(EventFrames, TheTakeLabelIsDrawnIntoTheEventsFrame) {
  for (int enabled : {1, 0}) {
    EventLayerRecord* layer = Layer(6, 1.0f);
    layer->labelEnabled = enabled;
    layer->labelText = L"Take 4";
    layer->labelNumber = 4;
    EventFrameRecord event{1, {layer, nullptr}, nullptr, 0};
    CImageBuffer* frame = Render(&event);
    ASSERT_NE(frame, nullptr);
    const std::vector<uint8_t> got = Bytes(frame), media = BytesOf(6);
    TakeLabelPlacement place{};
    SIZE box{};
    // The test places the label itself, with the text, number and frame size the layer has, to
    // learn which pixels the drawing may touch.
    ASSERT_TRUE(TakeLabel_Place(layer->labelText, 4, kWidth, kHeight, &place, &box));
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const POINT p{x, y};
        // PtInRect leaves out the right and bottom edges, so a pixel drawn on one of them counts
        // as outside the label.
        const bool inLabel = PtInRect(&place.text, p) || PtInRect(&place.number, p);
        const size_t at = (size_t(y) * kWidth + x) * 4;
        const bool same = std::memcmp(&got[at], &media[at], 4) == 0;
        // Inside an enabled label a pixel may match the media or not, since glyphs do not cover
        // their whole box. With the label off, all pixels must match.
        if (!inLabel || !enabled) ASSERT_TRUE(same) << enabled << " at " << x << "," << y;
        changed += !same;
      }
    // Asks just for some changed pixel, so the test does not depend on the shapes of the glyphs.
    if (enabled) EXPECT_GT(changed, 0);
    pool_->Release(frame);
  }
  ExpectNothingHeld();
}

}  // namespace
