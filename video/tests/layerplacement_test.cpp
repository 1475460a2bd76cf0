// Where a layer's picture lands: the shown part stretched over the output or
// fitted by its display aspect, a part beyond the media cut to it, a turned
// part's place, and whether the fit is asked for at all. The expected
// rectangles are worked out by hand beside each row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "video/layers/eventlayer.h"
#include "model/video/videocontext.h"
#include "video/layers/layerplacement.h"
#include "video/layers/layerprepare.h"

namespace {

constexpr LONG kLayerPlacementOne = 1 << 14;
constexpr int kU = 4, kV = 5, kX = 0, kY = 1;

struct PlaceCase {
  const char* name;
  SIZE media;
  double mediaAspect;
  RECT source;  // media pixels
  bool keepAspect;
  SIZE output;
  double outputAspect;
  RECT source2, destination;  // expected, pixels
  bool fit;
  bool placed = false;  // the pan/crop does not stretch the part (kLayerPlacement)
};

const PlaceCase kCases[] = {
    // The whole media on an output of its own size and aspect: nothing to do.
    {"whole media, same frame", {720, 480}, 1.0, {0, 0, 720, 480}, false, {720, 480}, 1.0, {0, 0, 720, 480},
     {0, 0, 720, 480}, false},
    // Keeping the aspect of a frame that already fills the output changes nothing either.
    {"whole media kept, same frame", {720, 480}, 1.0, {0, 0, 720, 480}, true, {720, 480}, 1.0, {0, 0, 720, 480},
     {0, 0, 720, 480}, false},
    // A crop of media the output's size must still be fitted.
    {"crop stretched", {1920, 1080}, 1.0, {480, 270, 1440, 810}, false, {1920, 1080}, 1.0, {480, 270, 1440, 810},
     {0, 0, 1920, 1080}, true},
    // 1440 x 1080 in 1920 x 1080: pillars of 240.
    {"4:3 crop kept in 16:9", {1920, 1080}, 1.0, {240, 0, 1680, 1080}, true, {1920, 1080}, 1.0, {240, 0, 1680, 1080},
     {240, 0, 1680, 1080}, true},
    // Whole 4:3 media in a 16:9 frame: pillars of 240.
    {"4:3 media kept in 16:9", {1440, 1080}, 1.0, {0, 0, 1440, 1080}, true, {1920, 1080}, 1.0, {0, 0, 1440, 1080},
     {240, 0, 1680, 1080}, true},
    // A wide strip 720 x 120 in 720 x 480: bars of 180 above and below.
    {"letterboxed strip", {720, 480}, 1.0, {0, 0, 720, 120}, true, {720, 480}, 1.0, {0, 0, 720, 120},
     {0, 180, 720, 300}, true},
    // Pixels twice as wide as the output's: 180 media pixels show 360 wide.
    {"pixel aspects differ", {360, 480}, 2.0, {0, 0, 180, 480}, true, {720, 480}, 1.0, {0, 0, 180, 480},
     {180, 0, 540, 480}, true},
    // A crop reaching 100 pixels beyond the right edge: the last quarter of the output is left open.
    {"crop beyond the media", {400, 300}, 1.0, {100, 0, 500, 300}, false, {800, 300}, 1.0, {100, 0, 400, 300},
     {0, 0, 600, 300}, true},
    // Not stretched, a part stays where it lies in the media: the middle
    // quarter of a frame-sized medium lands on the output's middle quarter.
    {"placed crop", {1920, 1080}, 1.0, {480, 270, 1440, 810}, false, {1920, 1080}, 1.0, {480, 270, 1440, 810},
     {480, 270, 1440, 810}, true, true},
    // The media stretched over an output twice its size, the part with it.
    {"placed crop, output twice the media", {720, 480}, 1.0, {180, 120, 540, 360}, false, {1440, 960}, 1.0,
     {180, 120, 540, 360}, {360, 240, 1080, 720}, true, true},
    // 4:3 media kept in 16:9 stand from 240 to 1680; the top left quarter of them.
    {"placed crop of media kept in aspect", {1440, 1080}, 1.0, {0, 0, 720, 540}, true, {1920, 1080}, 1.0,
     {0, 0, 720, 540}, {240, 0, 960, 540}, true, true},
    // Mirrored corners are put in order first.
    {"placed crop given right to left", {720, 480}, 1.0, {540, 360, 180, 120}, false, {720, 480}, 1.0,
     {180, 120, 540, 360}, {180, 120, 540, 360}, true, true},
    // Placed at twice the media's scale from 200; the 100 beyond the media cut off.
    {"placed crop beyond the media", {400, 300}, 1.0, {100, 0, 500, 300}, false, {800, 300}, 1.0, {100, 0, 400, 300},
     {200, 0, 800, 300}, true, true},
    // The whole media, placed or not, on an output of its own frame.
    {"whole media placed", {720, 480}, 1.0, {0, 0, 720, 480}, false, {720, 480}, 1.0, {0, 0, 720, 480},
     {0, 0, 720, 480}, false, true},
};

TEST(LayerPlacement, PlacesTheShownPartAsTheTableSays) {
  for (const PlaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EventLayerRecord layer{};
    layer.mediaSize = c.media;
    layer.mediaPixelAspect = c.mediaAspect;
    if (c.placed) layer.flags = kLayerPlacement;
    layer.source = RECT{c.source.left * kLayerPlacementOne, c.source.top * kLayerPlacementOne, c.source.right * kLayerPlacementOne, c.source.bottom * kLayerPlacementOne};
    EventLayer_Place(&layer, c.keepAspect, c.output, c.outputAspect);
    EXPECT_EQ((layer.flags & kLayerForceFit) != 0, c.fit);
    const RECT& s = layer.source;
    const RECT& d = layer.destination;
    EXPECT_NEAR(s.left / double(kLayerPlacementOne), c.source2.left, 1e-3);
    EXPECT_NEAR(s.right / double(kLayerPlacementOne), c.source2.right, 1e-3);
    EXPECT_NEAR(s.top / double(kLayerPlacementOne), c.source2.top, 1e-3);
    EXPECT_NEAR(s.bottom / double(kLayerPlacementOne), c.source2.bottom, 1e-3);
    EXPECT_NEAR(d.left / double(kLayerPlacementOne), c.destination.left, 1e-3);
    EXPECT_NEAR(d.right / double(kLayerPlacementOne), c.destination.right, 1e-3);
    EXPECT_NEAR(d.top / double(kLayerPlacementOne), c.destination.top, 1e-3);
    EXPECT_NEAR(d.bottom / double(kLayerPlacementOne), c.destination.bottom, 1e-3);
  }
}

// Which layers are made field by field: a part of the media (progressive or
// not), a turned part, and interlaced media whose place in the output is not
// its own frame (kept in its aspect, or stretched onto a frame of another
// size). The whole media landing on its own frame is made as one, whatever
// its field order, and so is progressive media merely fitted.
TEST(LayerPlacement, PartsAndMovedInterlacedMediaAreMadeFieldByField) {
  struct Case {
    const char* name;
    SIZE media;
    int32_t fieldOrder;
    RECT source;  // 18.14 units
    uint32_t flags;
    bool keepAspect;
    SIZE output;
    bool fields;
  };
  constexpr LONG k = kLayerPlacementOne;
  const Case cases[] = {
      {"whole progressive media", {720, 480}, 0, {0, 0, 720 * k, 480 * k}, 0, false, {720, 480}, false},
      {"whole interlaced media", {720, 480}, 2, {0, 0, 720 * k, 480 * k}, 0, false, {720, 480}, false},
      {"interlaced media within the slack of the whole", {720, 480}, 1, {2, 0, 720 * k - 3, 480 * k}, 0, false,
       {720, 480}, false},
      {"progressive crop", {720, 480}, 0, {180 * k, 120 * k, 540 * k, 360 * k}, 0, false, {720, 480}, true},
      {"interlaced crop", {720, 480}, 2, {180 * k, 120 * k, 540 * k, 360 * k}, 0, false, {720, 480}, true},
      {"interlaced crop placed", {720, 480}, 2, {180 * k, 120 * k, 540 * k, 360 * k}, kLayerPlacement, false,
       {720, 480}, true},
      {"progressive 4:3 media kept in 16:9", {1440, 1080}, 0, {0, 0, 1440 * k, 1080 * k}, 0, true, {1920, 1080},
       false},
      {"interlaced 4:3 media kept in 16:9", {1440, 1080}, 1, {0, 0, 1440 * k, 1080 * k}, 0, true, {1920, 1080},
       true},
      {"interlaced media stretched to a larger frame", {720, 480}, 2, {0, 0, 720 * k, 480 * k}, 0, false,
       {1920, 1080}, true},
      {"turned part", {720, 480}, 0, {0, 0, 720 * k, 480 * k}, kLayerPolygon, false, {720, 480}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLayerRecord layer{};
    layer.mediaSize = c.media;
    layer.mediaPixelAspect = 1.0;
    layer.mediaFieldOrder = c.fieldOrder;
    layer.flags = c.flags;
    layer.source = c.source;
    if (c.flags & kLayerPolygon) {
      const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int i = 0; i < 4; ++i)
        layer.polygon.vertices[i][kU] = corners[i][0], layer.polygon.vertices[i][kV] = corners[i][1];
      layer.polygon.count = 4;
    }
    EXPECT_EQ(EventLayer_Place(&layer, c.keepAspect, c.output, 1.0), c.fields);
  }
}

// A turned crop keeps its texture; kept in aspect it takes the centred place
// of its own display shape (here a square quad turned a quarter: 480 x 480 in
// the middle of 720 x 480), stretched it keeps the whole output.
TEST(LayerPlacement, ATurnedCropTakesTheCentredPlaceOfItsShape) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "stretched");
    EventLayerRecord layer{};
    layer.mediaSize = SIZE{720, 480};
    layer.mediaPixelAspect = 1.0;
    layer.flags = kLayerPolygon;
    // The square (240, 0) - (480, 240) turned a quarter: corners in turned order.
    const float corners[4][2] = {{480, 0}, {480, 240}, {240, 240}, {240, 0}};
    const float out[4][2] = {{0, 0}, {720, 0}, {720, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
      layer.polygon.vertices[i][kX] = out[i][0], layer.polygon.vertices[i][kY] = out[i][1];
      layer.polygon.vertices[i][kU] = corners[i][0] / 720.0f, layer.polygon.vertices[i][kV] = corners[i][1] / 480.0f;
    }
    layer.polygon.count = 4;
    EventLayer_Place(&layer, keep, SIZE{720, 480}, 1.0);
    ASSERT_EQ(layer.polygon.count, 4);
    EXPECT_TRUE(layer.flags & kLayerForceFit) << "a turned part is drawn even on media of the output's size";
    const float left = keep ? 120.0f : 0.0f, right = keep ? 600.0f : 720.0f;
    EXPECT_NEAR(layer.polygon.vertices[0][kX], left, 1e-3);
    EXPECT_NEAR(layer.polygon.vertices[1][kX], right, 1e-3);
    EXPECT_NEAR(layer.polygon.vertices[2][kY], 480.0f, 1e-3);
    EXPECT_NEAR(layer.polygon.vertices[0][kU], 480.0f / 720.0f, 1e-6) << "the texture stays";
    EXPECT_NEAR(layer.destination.left / double(kLayerPlacementOne), left, 1e-3);
  }
}

// Placed (not stretched), a turned part's corners stand where they lie on
// the media, the media fitted into the output: a 360 x 240 output shows the
// 720 x 480 media at half size, so the square's corner (480, 0) lands on
// (240, 0) whether or not the aspect is kept (the media fill the output).
TEST(LayerPlacement, APlacedTurnedCropKeepsItsPlaceInTheMedia) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "stretched");
    EventLayerRecord layer{};
    layer.mediaSize = SIZE{720, 480};
    layer.mediaPixelAspect = 1.0;
    layer.flags = kLayerPolygon | kLayerPlacement;
    const float corners[4][2] = {{480, 0}, {480, 240}, {240, 240}, {240, 0}};
    for (int i = 0; i < 4; ++i) {
      layer.polygon.vertices[i][kU] = corners[i][0] / 720.0f, layer.polygon.vertices[i][kV] = corners[i][1] / 480.0f;
    }
    layer.polygon.count = 4;
    EventLayer_Place(&layer, keep, SIZE{360, 240}, 1.0);
    ASSERT_EQ(layer.polygon.count, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(layer.polygon.vertices[i][kX], corners[i][0] / 2, 1e-3) << "corner " << i;
      EXPECT_NEAR(layer.polygon.vertices[i][kY], corners[i][1] / 2, 1e-3) << "corner " << i;
    }
  }
}

// A turned part reaching beyond the media is cut to it, its output places
// following: a quad over u = -1/6 .. 1/6 drawn over the whole 720-wide
// output keeps its right half from x = 360 on; placed, the part on the media
// keeps its own place from x = 0. A quad wholly beside the media draws nothing.
TEST(LayerPlacement, ATurnedCropIsCutToTheMedia) {
  struct Case {
    const char* name;
    uint32_t flags;
    float shift;  // media pixels the quad lies to the right of (-120 .. 120)
    int count;
    float leftmostX;
  };
  const Case cases[] = {
      {"stretched over the output", kLayerPolygon, 0.0f, 4, 360.0f},
      {"placed", kLayerPolygon | kLayerPlacement, 0.0f, 4, 0.0f},
      {"beside the media", kLayerPolygon, -1000.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLayerRecord layer{};
    layer.mediaSize = SIZE{720, 480};
    layer.mediaPixelAspect = 1.0;
    layer.flags = c.flags;
    const float media[4][2] = {{-120, 0}, {120, 0}, {120, 240}, {-120, 240}};
    const float out[4][2] = {{0, 0}, {720, 0}, {720, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
      layer.polygon.vertices[i][kX] = out[i][0], layer.polygon.vertices[i][kY] = out[i][1];
      layer.polygon.vertices[i][kU] = (media[i][0] + c.shift) / 720.0f, layer.polygon.vertices[i][kV] = media[i][1] / 480.0f;
    }
    layer.polygon.count = 4;
    EventLayer_Place(&layer, false, SIZE{720, 480}, 1.0);
    ASSERT_EQ(layer.polygon.count, c.count);
    if (c.count == 0) {
      EXPECT_EQ(layer.destination.right - layer.destination.left, 0) << "nothing is drawn";
      continue;
    }
    float leftmost = 1e9f, leastU = 1e9f;
    for (int i = 0; i < layer.polygon.count; ++i) {
      leftmost = std::min(leftmost, layer.polygon.vertices[i][kX]);
      leastU = std::min(leastU, layer.polygon.vertices[i][kU]);
    }
    EXPECT_NEAR(leftmost, c.leftmostX, 1e-2);
    EXPECT_NEAR(leastU, 0.0f, 1e-6) << "nothing off the media is sampled";
  }
}

}  // namespace

namespace {

// The size a context's frames are composited at: the preview's where it is
// the output divided by one whole factor both ways, else the output's.
struct CompositeSizeCase {
  const char* name;
  int32_t width, height, previewWidth, previewHeight, rotation;
  SIZE expected;
};

const CompositeSizeCase kCompositeSizes[] = {
    {"full-size preview", 1920, 1080, 1920, 1080, 0, {1920, 1080}},
    {"half size", 1920, 1080, 960, 540, 0, {960, 540}},
    {"quarter size", 720, 576, 180, 144, 0, {180, 144}},
    {"draft at quarter size: an eighth", 1920, 1080, 240, 135, 0, {240, 135}},
    {"a size rounded down by the division", 1366, 768, 341, 192, 0, {341, 192}},
    {"halved one way only", 1920, 1080, 960, 1080, 0, {1920, 1080}},
    {"not a whole factor", 1920, 1080, 800, 450, 0, {1920, 1080}},
    {"larger than the output", 720, 480, 1440, 960, 0, {720, 480}},
    {"no preview size", 720, 480, 0, 0, 0, {720, 480}},
    {"half size, a quarter turn", 1920, 1080, 960, 540, 1, {540, 960}},
    {"full size, a quarter turn", 1920, 1080, 1920, 1080, 3, {1080, 1920}},
};

TEST(CompositeSize, IsThePreviewsWhereItIsTheOutputByOneWholeFactor) {
  for (const CompositeSizeCase& c : kCompositeSizes) {
    QZVIDEOCONTEXTSETTINGS context{};
    context.width = c.width;
    context.height = c.height;
    context.previewWidth = c.previewWidth;
    context.previewHeight = c.previewHeight;
    context.rotation = c.rotation;
    const SIZE got = VideoContext_OutputSize(&context);
    EXPECT_EQ(got.cx, c.expected.cx) << c.name;
    EXPECT_EQ(got.cy, c.expected.cy) << c.name;
  }
}

}  // namespace
