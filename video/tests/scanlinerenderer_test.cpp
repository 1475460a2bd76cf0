/*
 * Draws small hand-made polygons through the scanline renderer and compares single pixels with
 * values worked out by hand, then calls the track shader directly without a renderer. In the
 * renderer tests, rectangles already in pixel coordinates are filed in a scene graph together with
 * a shader of one flat colour, so coverage, blending, clearing and clipping can be told apart. The
 * target is filled with a known byte beforehand, which separates a pixel that was cleared from one
 * that was never written. Colours are premultiplied and in the order blue, green, red, alpha
 * throughout.
 */
#include "video/scene3d/scanlinerenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/scene3d/scenegraph.h"
#include "video/scene3d/surfaceshader.h"
#include "video/scene3d/shadersupport.h"
#include "video/scene3d/trackshader.h"

namespace {

// One colour everywhere (B, G, R, A premultiplied).
class FlatShader : public QzComObject<IQzSurfaceShader, IID_IQzSurfaceShader> {
 public:
  FlatShader(float b, float g, float r, float a) : c_{b, g, r, a} {}
  uint32_t STDMETHODCALLTYPE GetRequirements() override { return kShaderNeedsCoordinates; }
  // Hands out the same colour whatever the sample is. The counter lets a test check how often the
  // renderer shades.
  HRESULT STDMETHODCALLTYPE Shade(float colour[4], const SurfaceSample*) override {
    std::memcpy(colour, c_, sizeof(c_));
    ++calls;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetNext(IQzSurfaceShader*) override { return S_OK; }
  IQzSurfaceShader* STDMETHODCALLTYPE GetNext() override { return nullptr; }
  int calls = 0;

 private:
  float c_[4];
};

// Gives the corners in order round the rectangle, with texture coordinates running from (0, 0) at
// (x0, y0) to (1, 1) at (x1, y1). Every corner has z 0.5 and w 1, so all rectangles lie at the
// same depth and there is no perspective.
std::vector<SceneVertex> ScanlineRendererRect(double x0, double y0, double x1, double y1) {
  std::vector<SceneVertex> v(4);
  const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int i = 0; i < 4; ++i) {
    v[i] = SceneVertex{};
    v[i].x = c[i][0];
    v[i].y = c[i][1];
    v[i].z = 0.5;
    v[i].w = 1;
    v[i].weight = 1;
    v[i].attr[0][0] = (i == 1 || i == 2) ? 1 : 0;
    v[i].attr[0][1] = i >= 2 ? 1 : 0;
    v[i].attr[0][2] = 1;
  }
  return v;
}

struct Fixture {
  CQzProceduralSceneGraph* scene = nullptr;
  IQzSceneRenderer* renderer = nullptr;
  Fixture() {
    EXPECT_EQ(CQzProceduralSceneGraph::Create(&scene), S_OK);
    EXPECT_EQ(ScanlineRenderer_Create(&renderer), S_OK);
    // A renderer left with its default flags draws no polygon, as TheDefaultFlagsDrawNothing
    // shows, so the fixture has to set them before any drawing.
    renderer->SetFlags(~0u, kSceneRenderDepthTolerance);
    renderer->SetScene(scene);
  }
  ~Fixture() {
    renderer->Release();
    scene->Release();
  }
  // The test keeps its own reference to the shader and releases it once it has finished rendering.
  void Add(double x0, double y0, double x1, double y1, IQzSurfaceShader* shader) {
    std::vector<SceneVertex> r = ScanlineRendererRect(x0, y0, x1, y1);
    EXPECT_EQ(scene->AddProjectedPolygon(r.data(), 4, 1, shader), S_OK);
  }
  // `fill` is what the buffer holds before the render, so a pixel that still has this value was
  // left alone. Rows are packed, w * 4 bytes each.
  std::vector<uint8_t> Render(int w, int h, uint8_t fill = 0x55, const RECT* rect = nullptr, int step = 1) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, fill);
    EXPECT_EQ(renderer->Render(out.data(), w, h, w * 4, QZPIXEL_BGRA32, 0, rect, step, 0), S_OK);
    return out;
  }
};

// Points into `img`, so the picture must outlive the pointer. Index 0 is blue, 2 is red and 3 is
// alpha.
const uint8_t* Px(const std::vector<uint8_t>& img, int w, int x, int y) { return &img[(static_cast<size_t>(y) * w + x) * 4]; }

TEST(ScanlineRenderer, FullAndHalfCoverageAndAnEmptyRow) {
  Fixture f;
  FlatShader* red = new FlatShader(0, 0, 1, 1);
  // Covers rows 1 and 2, pixels 2 to 5 in full and the left half of pixel 6. Half of 255 is 127.5,
  // which comes out as 128 in both red and alpha.
  f.Add(2, 1, 6.5, 3, red);
  const std::vector<uint8_t> img = f.Render(8, 5);
  EXPECT_EQ(Px(img, 8, 3, 1)[2], 255);
  EXPECT_EQ(Px(img, 8, 3, 1)[3], 255);
  EXPECT_EQ(Px(img, 8, 6, 2)[2], 128) << "half the samples give half the colour";
  EXPECT_EQ(Px(img, 8, 6, 2)[3], 128);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Px(img, 8, x, 0)[3], 0) << "a row with no spans is cleared";
    EXPECT_EQ(Px(img, 8, x, 4)[0], 0);
  }
  EXPECT_EQ(Px(img, 8, 1, 2)[3], 0) << "a pixel with no span is transparent black";
  red->Release();
}

TEST(ScanlineRenderer, ATranslucentSpanGoesOverTheOneBehind) {
  Fixture f;
  FlatShader* back = new FlatShader(0, 0, 1, 1);
  FlatShader* front = new FlatShader(0.25f, 0, 0, 0.5f);
  f.Add(0, 0, 4, 4, back);
  // Both rectangles have the same depth, and the one added later ends up on top.
  f.Add(1, 1, 3, 3, front);
  const std::vector<uint8_t> img = f.Render(4, 4);
  const uint8_t* p = Px(img, 4, 2, 2);
  EXPECT_EQ(p[0], 64);   // 0.25
  EXPECT_EQ(p[2], 128);  // (1 - 0.5) * 1
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(Px(img, 4, 0, 0)[2], 255);
  // The front rectangle spans pixels 1 and 2 in both directions, 2 x 2 pixels. The count shows
  // that shading is not repeated for each coverage sample.
  EXPECT_EQ(front->calls, 4) << "shaded once per covered pixel";
  back->Release();
  front->Release();
}

TEST(ScanlineRenderer, OverModeLeavesEmptyPixelsAndBlendsCovered) {
  Fixture f;
  FlatShader* half = new FlatShader(0, 0.5f, 0, 0.5f);
  f.Add(0, 0, 2, 1, half);
  // With the over flag the target is the background: nothing is cleared, and a covered pixel keeps
  // 1 - alpha of its old value. Blue goes from 200 to 200 * 0.5 = 100.
  f.renderer->SetFlags(~0u, kSceneRenderDepthTolerance | kSceneRenderOver);
  const std::vector<uint8_t> img = f.Render(4, 2, 200);
  EXPECT_EQ(Px(img, 4, 3, 0)[0], 200);
  EXPECT_EQ(Px(img, 4, 0, 1)[3], 200) << "a row with no spans stays";
  EXPECT_EQ(Px(img, 4, 0, 0)[0], 100);
  EXPECT_EQ(Px(img, 4, 0, 0)[1], 228);  // 100 + 127.5, rounded up
  half->Release();
}

TEST(ScanlineRenderer, RowStepRectangleAndPixelTypes) {
  Fixture f;
  FlatShader* blue = new FlatShader(1, 0, 0, 1);
  f.Add(0, 0, 8, 8, blue);
  // A row step of 2 writes rows 0, 2, 4 and 6 and leaves the rows between as they were.
  std::vector<uint8_t> img = f.Render(8, 8, 0x55, nullptr, 2);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Px(img, 8, 3, y)[0], y % 2 ? 0x55 : 255) << y;
  // Right and bottom are exclusive: columns 2 to 4 and rows 3 to 5 are drawn. Outside the
  // rectangle even the clearing is left out, so the fill stays.
  const RECT rect{2, 3, 5, 6};
  img = f.Render(8, 8, 0x55, &rect);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 3 && y < 6;
      EXPECT_EQ(Px(img, 8, x, y)[0], inside ? 255 : 0x55) << x << "," << y;
    }
  std::vector<uint8_t> rgb(8 * 8 * 3);
  EXPECT_EQ(f.renderer->Render(rgb.data(), 8, 8, 24, QZPIXEL_BGR24, 0, nullptr, 1, 0), E_NOTIMPL);
  std::vector<float> fl(8 * 8 * 4, 0.25f);
  // Float pixels take 16 bytes each. They come out in the shader's channel order, so the blue
  // shader gives 1 in the first float and 0 in the second.
  EXPECT_EQ(f.renderer->Render(fl.data(), 8, 8, 8 * 16, QZPIXEL_RGBAFLOAT, 0, nullptr, 1, 0), S_OK);
  EXPECT_FLOAT_EQ(fl[0], 1.0f);
  EXPECT_FLOAT_EQ(fl[1], 0.0f);
  f.renderer->SetScene(nullptr);
  std::vector<uint8_t> untouched(16, 9);
  EXPECT_EQ(f.renderer->Render(untouched.data(), 2, 2, 8, QZPIXEL_BGRA32, 0, nullptr, 1, 0), S_OK);
  EXPECT_EQ(untouched[0], 9) << "no scene draws nothing";
  blue->Release();
}

TEST(ScanlineRenderer, TheDefaultFlagsDrawNothing) {
  CQzProceduralSceneGraph* scene = nullptr;
  IQzSceneRenderer* renderer = nullptr;
  ASSERT_EQ(CQzProceduralSceneGraph::Create(&scene), S_OK);
  ASSERT_EQ(ScanlineRenderer_Create(&renderer), S_OK);
  FlatShader* red = new FlatShader(0, 0, 1, 1);
  std::vector<SceneVertex> r = ScanlineRendererRect(0, 0, 4, 4);
  scene->AddProjectedPolygon(r.data(), 4, 1, red);
  renderer->SetScene(scene);
  std::vector<uint8_t> out(64, 7);
  EXPECT_EQ(renderer->Render(out.data(), 4, 4, 16, QZPIXEL_BGRA32, 0, nullptr, 1, 0), S_OK);
  // Unlike a render with no scene, which leaves the buffer alone, this one clears it: the 7s
  // become 0.
  for (uint8_t b : out) EXPECT_EQ(b, 0);
  renderer->Release();
  scene->Release();
  red->Release();
}

TEST(TrackShader, BilinearSamplesClampAtTheLastPixelAndAnEmptyShaderIsTransparent) {
  IQzSurfaceShader* s = nullptr;
  ASSERT_EQ(TrackShader_Create(&s), S_OK);
  SurfaceSample sample{};
  sample.inputs = kShaderNeedsCoordinates;
  float c[4] = {1, 1, 1, 1};
  // With no picture set, Shade reports S_FALSE and still overwrites the colour, so the 1s put
  // there are gone.
  EXPECT_EQ(s->Shade(c, &sample), S_FALSE);
  EXPECT_EQ(c[3], 0.0f);
  const uint8_t pixels[2][3][4] = {{{0, 0, 0, 255}, {30, 0, 0, 255}, {60, 0, 0, 255}},
                                   {{90, 0, 0, 255}, {120, 0, 0, 255}, {250, 10, 20, 255}}};
  TrackShader_SetPixels(s, pixels, 12, QZPIXEL_BGRA32, 3, 2, nullptr, TRUE);
  EXPECT_EQ(s->GetRequirements(), kShaderNeedsCoordinates) << "no support object: no area sampling";
  // Coordinates of 1 land exactly on the last texel, (2, 1), which has no neighbour to the right
  // or below. Its colour must come back unmixed.
  sample.coordinates[0][0] = sample.coordinates[0][1] = 1.0;
  ASSERT_EQ(s->Shade(c, &sample), S_OK);
  EXPECT_FLOAT_EQ(c[0], 250 / 255.0f);
  EXPECT_FLOAT_EQ(c[2], 20 / 255.0f);
  // u = 0.25 over three texels is position 0.25 * 2 = 0.5, and v = 0.5 over two rows is also 0.5.
  // The four texels 0, 30, 90 and 120 get a quarter each, which makes 60.
  sample.coordinates[0][0] = 0.25;
  sample.coordinates[0][1] = 0.5;
  s->Shade(c, &sample);
  EXPECT_NEAR(c[0] * 255, 0.25 * 0 + 0.25 * 30 + 0.25 * 90 + 0.25 * 120, 1e-3);
  TrackShader_SetPixels(s, pixels, 12, QZPIXEL_BGR24, 3, 2, nullptr, FALSE);
  s->Shade(c, &sample);
  EXPECT_EQ(c[3], 0.0f) << "24-bit pictures give transparent black";
  TrackShader_SetPixels(s, pixels[1][2], 4, QZPIXEL_BGRA32, 1, 1, nullptr, FALSE);
  sample.coordinates[0][0] = 0.7;
  s->Shade(c, &sample);
  EXPECT_FLOAT_EQ(c[0], 250 / 255.0f) << "a one-pixel image is that pixel everywhere";
  s->Release();
}


// With the renderer's support provider the shader averages a shrunk layer
// over the footprint of the pixel, centred on the pixel's texture
// coordinates: a row of 8 texels seen 4 to a pixel gives, at the first
// pixel's centre (u = 1/4), the mean of texels 0 to 3, and at the second's
// the mean of 4 to 7 (an anchored rectangle would mix the two halves).
TEST(TrackShader, AreaSamplingAveragesTheFootprintAboutThePixelsCentre) {
  IUnknown* support = nullptr;
  ASSERT_EQ(ShaderSupport_Create(&support), S_OK);
  IQzSurfaceShader* s = nullptr;
  ASSERT_EQ(TrackShader_Create(&s), S_OK);
  uint8_t row[8][4] = {};
  const uint8_t blues[8] = {0, 40, 80, 120, 200, 210, 220, 250};
  // Eight opaque texels that differ only in blue, one row of 32 bytes.
  for (int i = 0; i < 8; ++i) row[i][0] = blues[i], row[i][3] = 255;
  SurfaceSample sample{};
  sample.inputs = kShaderNeedsCoordinates | kShaderNeedsFootprints;
  sample.footprints[0][0] = 0.5;  // four of the eight texels
  sample.footprints[0][1] = 1.0;
  sample.coordinates[0][1] = 0.5;
  float c[4] = {};
  // The footprint stays in the sample on both passes, so only the last argument of
  // TrackShader_SetPixels decides whether it is used.
  for (const BOOL area : {TRUE, FALSE}) {
    SCOPED_TRACE(area ? "asked for" : "not asked for");
    TrackShader_SetPixels(s, row, 32, QZPIXEL_BGRA32, 8, 1, support, area);
    EXPECT_EQ(s->GetRequirements(), area ? (kShaderNeedsCoordinates | kShaderNeedsFootprints) : kShaderNeedsCoordinates);
    // The footprint covers texels 0 to 3, with mean 60. Plain bilinear sampling reads position
    // 0.25 * 7 = 1.75 instead, a quarter of 40 and three quarters of 80, which is 70.
    sample.coordinates[0][0] = 0.25;
    ASSERT_EQ(s->Shade(c, &sample), S_OK);
    // Bilinear at x = 7 / 4: texels 1 and 2.
    EXPECT_NEAR(c[0] * 255, area ? (0 + 40 + 80 + 120) / 4.0 : 40 + 0.75 * 40, 1e-3);
    // Here the area mean is 220, while bilinear sampling at 0.75 * 7 = 5.25 gives 212.5.
    sample.coordinates[0][0] = 0.75;
    s->Shade(c, &sample);
    EXPECT_NEAR(c[0] * 255, area ? (200 + 210 + 220 + 250) / 4.0 : 210 + 0.25 * 10, 1e-3);
  }
  s->Release();
  support->Release();
}

}  // namespace
