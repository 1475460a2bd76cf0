// An event layer as the render engine prepares it, with the pan/crop of
// the event installed: the part of the source it shows, its turn and its
// feathered mask, rendered through the engine's own mask and fitting steps
// from a smooth picture, against a plain reference that samples the picture
// where the pan/crop's formulas say (and multiplies by the reference
// rasteriser's feathered coverage). PSNR of at least 40 dB for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "motion/common/sourceframe.h"
#include "model/services/motiondata.h"
#include "model/tests/model_fixture.h"
#include "motion/eventlayerpancrop.h"
#include "motion/masks/maskcoverage.h"
#include "motion/masks/pathrasterizer.h"
#include "motion/masks/tests/rasterreference.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroprender.h"
#include "video/layers/eventlayer.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/layers/sourceadjust.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr int32_t kBgra = 28;
constexpr int kFixedOne = 1 << 14;

// The smooth picture: channel c at (x, y), 0..255 (alpha opaque).
double Pattern(int c, double x, double y) {
  switch (c) {
    case 0: return 128 + 90 * std::sin(x / 23.0) * std::cos(y / 31.0);
    case 1: return 40 + 170 * (x / kW) * (0.5 + 0.5 * std::sin(y / 40.0));
    case 2: return 128 + 100 * std::cos((x + y) / 37.0);
    default: return 255;
  }
}

class PanCropRender : public ModelTest {
 protected:
  void SetUp() override {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelTest::SetUp();
    pool_ = CImageBufferPool::Create();
    ASSERT_NE(pool_, nullptr);
    context_.pool = pool_;
    context_.pixelType = kBgra;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\media\\render.avi", &media), S_OK);
    MediaStream* s = media->AddStream(3, 60 * kSecond);
    ASSERT_NE(s, nullptr);
    s->pixelFormat = 32;
    s->SetFrameRate(25.0);
    s->hasVideoFormat = 1;
    s->width = kW;
    s->height = kH;
    event_ = AddEvent(AddTrack(3), 0, 10 * kSecond, media);
    ASSERT_TRUE(event_->video.panCrop.flags & kPanCropInitialised);
    ASSERT_EQ(event_->video.panCrop.sourceWidth, kW);
  }
  void TearDown() override {
    delete pool_;
    ModelTest::TearDown();
    ModelServices_SetMotionData(nullptr);
  }

  CImageBuffer* Source() {
    CImageBuffer* b = pool_->Acquire(kW, kH, kBgra, 0.0, 1);
    for (int y = 0; y < kH; ++y) {
      uint8_t* row = b->GetData(1) + ptrdiff_t(y) * b->GetStride(1);
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 4; ++c) row[4 * x + c] = static_cast<uint8_t>(std::lround(Pattern(c, x + 0.5, y + 0.5)));
    }
    return b;
  }

  // The layer as EventLayer_Prepare leaves it, then the installed pan/crop.
  std::unique_ptr<EventLayerRecord> Prepare(int64_t time) {
    auto layer = std::make_unique<EventLayerRecord>();
    layer->mediaSize = layer->fullMediaSize = SIZE{kW, kH};
    layer->mediaRegion = RECT{0, 0, kW, kH};
    layer->mediaPixelAspect = 1.0;
    layer->source = RECT{0, 0, kW * kFixedOne, kH * kFixedOne};
    layer->destination = layer->source;
    EventLayer_PanCropService()->PrepareLayer(layer.get(), event_, time, SIZE{kW, kH}, 1.0);
    return layer;
  }

  // The source through the engine's mask and fitting steps.
  CImageBuffer* Render(EventLayerRecord* layer) {
    CImageBuffer* frame = Source();
    if (layer->mask) frame = Source_ApplyMask(frame, pool_, kBgra, 0.0, layer->maskTime, layer->mask);
    const FrameOutputFormat output{kW, kH, kBgra, 0.0, {}};
    return Source_FitToFrame(&context_, layer, frame, output, Quality_FitCopyFlags(3), nullptr);
  }

  // PSNR of out against want(x, y, c) over the colour channels premultiplied
  // by coverage (the pixels of the fitted picture).
  template <class Want>
  static double Psnr(CImageBuffer* out, Want want) {
    double sum = 0;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = out->GetData(1) + ptrdiff_t(y) * out->GetStride(1);
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 4; ++c) {
          const double e = row[4 * x + c] - want(x, y, c);
          sum += e * e;
        }
    }
    const double mse = sum / (double(kW) * kH * 4);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  }

  void Key(int64_t time, double w, double h, double cx, double cy, double rotation) {
    PanCropData* data = &event_->video.panCrop;
    PanCropPositionKeyframe k;
    PanCropKeyframe_Init(&k, kW, kH, time);
    k.width = w, k.height = h, k.centreX = k.pivotX = cx, k.centreY = k.pivotY = cy, k.rotation = rotation;
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, time, &k, nullptr), S_OK);
  }

  CImageBufferPool* pool_ = nullptr;
  FrameRenderContext context_{};
  QZEVENT* event_ = nullptr;
};

// The source point of output pixel centre (x, y): bilinear between the
// quad's corners (top-left, top-right, bottom-right, bottom-left).
void QuadPoint(const PanCropQuad& q, double x, double y, double* sx, double* sy) {
  const double u = x / kW, v = y / kH;
  auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  const double topX = lerp(q.corner[0].x, q.corner[1].x, u), topY = lerp(q.corner[0].y, q.corner[1].y, u);
  const double botX = lerp(q.corner[3].x, q.corner[2].x, u), botY = lerp(q.corner[3].y, q.corner[2].y, u);
  *sx = lerp(topX, botX, v), *sy = lerp(topY, botY, v);
}

TEST_F(PanCropRender, PanToAQuarterAndATurnMatchThePlainReference) {
  const struct {
    const char* name;
    double w, h, cx, cy, rotation;
    bool polygon;
  } cases[] = {
      {"pan to the lower right quarter", 160, 120, 240, 180, 0.0, false},
      {"pan to the upper left quarter", 160, 120, 80, 60, 0.0, false},
      {"a turn of 0.4 about the middle", 160, 120, 160, 120, 0.4, true},
      {"a turn of -0.9 off the middle", 120, 90, 150, 130, -0.9, true},
      // Flipped parts are drawn by their mirrored corners, not their bounding box.
      {"the whole frame flipped horizontally", -320, 240, 160, 120, 0.0, true},
      {"a quarter flipped vertically", 160, -120, 80, 60, 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanCropData* data = &event_->video.panCrop;
    EventPanCrop_FreeData(data);
    *data = PanCropData{};
    ASSERT_EQ(PanCropData_Init(data, event_, FALSE), S_OK);
    Key(0, c.w, c.h, c.cx, c.cy, c.rotation);
    const int64_t time = event_->start + kSecond;
    std::unique_ptr<EventLayerRecord> layer = Prepare(time);
    EXPECT_EQ((layer->flags & kLayerPolygon) != 0, c.polygon);
    EXPECT_EQ(layer->mask, nullptr);
    RECT rect;
    PanCropQuad quad;
    const SIZE media{kW, kH};
    ASSERT_EQ(EventPanCrop_GetSourceRect(&rect, &quad, data, time, event_->start, kFixedOne, &media, 1.0, 0, FALSE), 1);
    if (!c.polygon) {
      EXPECT_NEAR(layer->source.left / double(kFixedOne), c.cx - c.w / 2, 1e-3);
      EXPECT_NEAR(layer->source.bottom / double(kFixedOne), c.cy + c.h / 2, 1e-3);
    }
    CImageBuffer* out = Render(layer.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(context_.pendingError, S_OK);
    const double psnr = Psnr(out, [&](int x, int y, int ch) {
      double sx, sy;
      QuadPoint(quad, x + 0.5, y + 0.5, &sx, &sy);
      return Pattern(ch, sx, sy);
    });
    EXPECT_GE(psnr, 40.0);
    std::printf("%s: PSNR %.2f dB\n", c.name, psnr);
    pool_->Release(out);
  }
}

// The read level follows how many output pixels one media pixel spans as
// the pan/crop shows it: a crop zoomed out shows the picture smaller.
TEST_F(PanCropRender, TheLayerTakesTheScaleThePanCropShowsTheMediaAt) {
  const struct {
    const char* name;
    double w, h;
    double scale;
  } cases[] = {
      {"the whole frame", kW, kH, 1.0},
      {"zoomed in on a quarter", kW / 2, kH / 2, 2.0},
      {"zoomed out to twice the frame", kW * 2, kH * 2, 0.5},
      {"zoomed out to five times the frame", kW * 5, kH * 5, 0.2},
      // The event keeps its aspect: the crop fits the frame by its wider side.
      {"zoomed out further one way", kW * 4, kH * 2, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanCropData* data = &event_->video.panCrop;
    EventPanCrop_FreeData(data);
    *data = PanCropData{};
    ASSERT_EQ(PanCropData_Init(data, event_, FALSE), S_OK);
    Key(0, c.w, c.h, kW / 2.0, kH / 2.0, 0.0);
    std::unique_ptr<EventLayerRecord> layer = Prepare(event_->start + kSecond);
    EXPECT_NEAR(layer->panCropScale, c.scale, 1e-9);
  }
}

TEST_F(PanCropRender, AFeatheredMaskMatchesTheReferenceCoverage) {
  const struct {
    const char* name;
    int featherType;
    double feather;
  } cases[] = {
      {"sharp", kFeatherNone, 0.0},
      {"feathered outwards", kFeatherOut, 0.05},
      {"feathered inwards", kFeatherIn, 0.04},
      {"feathered both ways", kFeatherBoth, 0.08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanCropData* data = &event_->video.panCrop;
    EventPanCrop_FreeData(data);
    *data = PanCropData{};
    ASSERT_EQ(PanCropData_Init(data, event_, FALSE), S_OK);
    PanCropMaskKeyframe mk;
    PanCropMaskKeyframe_InitEmpty(&mk, 0);
    mk.mask = new Mask;
    Path* path = PanCropData_AddPath(data, mk.mask);
    const MaskPoint points[] = {{70, 50}, {250, 70}, {230, 190}, {90, 170}};
    for (const MaskPoint& p : points) PanCropData_AddAnchor(p, path, data, FALSE);
    path->InitTangents(0);
    path->Close();
    path->featherType = static_cast<MaskFeatherType>(c.featherType);
    path->feather = c.feather;
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowMask, 0, &mk, nullptr), S_OK);
    data->flags |= kPanCropMaskRowEnabled;

    std::unique_ptr<EventLayerRecord> layer = Prepare(event_->start + kSecond);
    ASSERT_NE(layer->mask, nullptr);
    EXPECT_EQ(layer->flags & kLayerPolygon, 0u);
    CImageBuffer* out = Render(layer.get());
    ASSERT_NE(out, nullptr);
    // The reference coverage of the mask as evaluated at that time.
    std::unique_ptr<Mask> evaluated(EventPanCrop_GetRenderMask(data, kSecond + event_->start, event_->start));
    ASSERT_NE(evaluated, nullptr);
    const Path& p = *evaluated->PathAt(0);
    const SIZE size{kW, kH};
    double radius[2];
    Mask_GetFeatherRadius(&size, 1.0, p.feather, radius);
    std::vector<double> cov = rasterref::Coverage(p, kW, kH);
    if (p.featherType != kFeatherNone && p.feather > 0)
      cov = rasterref::Feathered(cov, kW, kH, p.featherType, radius[0], radius[1]);
    const double psnr = Psnr(out, [&](int x, int y, int ch) {
      return Pattern(ch, x + 0.5, y + 0.5) * cov[size_t(y) * kW + x] / 255.0;
    });
    EXPECT_GE(psnr, 40.0);
    std::printf("mask %s: PSNR %.2f dB\n", c.name, psnr);
    pool_->Release(out);
  }
}

// The motion windows show, behind their workspaces, the media frame the
// render shows at the event's time: after the take's offset, the event's
// playback rate and its loop (a 25 fps stream of 60 seconds).
TEST_F(PanCropRender, TheWindowsSourceFrameIsTheOneTheRenderShows) {
  struct Case {
    const char* name;
    double rate;
    int64_t offset;  // seconds into the media
    bool loop;
    int64_t time;    // seconds into the event
    int64_t frame;
  };
  const Case cases[] = {
      {"as recorded", 1.0, 0, false, 2, 50},
      {"twice as fast", 2.0, 0, false, 2, 100},
      {"half as fast", 0.5, 0, false, 4, 50},
      {"from ten seconds in", 1.0, 10, false, 2, 300},
      {"looped past the media's end", 10.0, 0, true, 8, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    event_->rate = c.rate;
    event_->activeTake->offset = c.offset * kSecond;
    event_->flags = c.loop ? (event_->flags | QZEVENT_F_LOOP) : (event_->flags & ~uint32_t(QZEVENT_F_LOOP));
    EXPECT_EQ(MotionSource_EventFrame(event_, c.time * kSecond), c.frame);
  }
}

}  // namespace
