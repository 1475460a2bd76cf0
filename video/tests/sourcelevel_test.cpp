// The level a layer's media is read at: which reduction a source shown
// smaller wants, and that a layer reads reduced only in a reduced preview or
// where its pan/crop shows progressive media at half size or less, only at
// what the stream (or the read) then delivers, with its source rectangle
// moved onto the reduced picture.
#include "video/layers/sourcelevel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"
#include "model/video/videocontext.h"
#include "video/layers/eventlayer.h"

namespace {

constexpr int kFixed = 14;

RECT Fixed(int32_t w, int32_t h) { return RECT{0, 0, w << kFixed, h << kFixed}; }

struct WantedCase {
  const char* name;
  SIZE source, destination;
  int32_t quality;
  bool reducedPreview;
  int32_t level;
};

const WantedCase kWanted[] = {
    {"1080p at half size", {1920, 1080}, {960, 540}, 3, true, 1},
    {"1080p at quarter size", {1920, 1080}, {480, 270}, 3, true, 2},
    {"1080p at an eighth", {1920, 1080}, {240, 135}, 3, true, 3},
    {"no deeper than an eighth", {1920, 1080}, {120, 67}, 3, true, 3},
    {"PAL in a 1080p project's quarter: the fit shrinks it 1.5 to 2.1", {720, 576}, {480, 270}, 3, true, 0},
    {"the same at draft quality: the nearest level", {720, 576}, {337, 270}, 1, true, 1},
    {"below two the fit alone shrinks it", {1280, 720}, {960, 540}, 3, true, 0},
    {"the less shrunk side decides", {1920, 1080}, {480, 540}, 3, true, 1},
    {"a render or full-size preview never reduces", {1920, 1080}, {480, 270}, 3, false, 0},
    {"an empty destination", {1920, 1080}, {0, 0}, 3, true, 0},
};

TEST(SourceLevel, WantedLevelIsTheHalvingsTheFitShrinksBy) {
  for (const WantedCase& c : kWanted)
    EXPECT_EQ(SourceLevel_Wanted(Fixed(c.source.cx, c.source.cy), Fixed(c.destination.cx, c.destination.cy),
                                 c.quality, c.reducedPreview),
              c.level)
        << c.name;
}

struct ChooseCase {
  const char* name;
  SIZE media;
  SIZE preview;        // of a 1920 x 1080 project
  int32_t rotation;    // of the stream
  bool crop, effects;
  int32_t level;       // asked for
  SIZE delivered;      // the picture the read delivers, as the stream lies
  int32_t taken;       // the halvings it came reduced by
  double panCropScale; // output pixels a media pixel spans (0 no pan/crop)
  int32_t fieldOrder;  // of the media
};

const ChooseCase kChoose[] = {
    {"quarter size, a stream that reduces", {1920, 1080}, {480, 270}, 0, false, false, 2, {480, 270}, 2, 0.0, 0},
    {"half size", {1920, 1080}, {960, 540}, 0, false, false, 1, {960, 540}, 1, 0.0, 0},
    {"a stream that delivers full size (and a read that leaves it)", {1920, 1080}, {480, 270}, 0, false, false, 2,
     {1920, 1080}, 0, 0.0, 0},
    {"a stream that reduces part of the way", {1920, 1080}, {480, 270}, 0, false, false, 2, {960, 540}, 1, 0.0, 0},
    {"a full-size preview (as every render)", {1920, 1080}, {1920, 1080}, 0, false, false, 0, {1920, 1080}, 0, 0.0, 0},
    {"sides that do not divide by four: a half", {1930, 1086}, {480, 270}, 0, false, false, 1, {965, 543}, 1, 0.0, 0},
    {"a quarter-turned stream", {1080, 1920}, {480, 270}, 1, false, false, 1, {960, 540}, 1, 0.0, 0},
    {"a crop works in media pixels", {1920, 1080}, {480, 270}, 0, true, false, 0, {1920, 1080}, 0, 0.0, 0},
    {"so do effects before the fit", {1920, 1080}, {480, 270}, 0, false, true, 0, {1920, 1080}, 0, 0.0, 0},
    {"a render of a pan/crop showing the media at a half", {1920, 1080}, {1920, 1080}, 0, false, false, 1,
     {960, 540}, 1, 0.5, 0},
    {"a render at 0.3 of the size: rounded down to a half", {1920, 1080}, {1920, 1080}, 0, false, false, 1,
     {960, 540}, 1, 0.3, 0},
    {"a half-size preview of a pan/crop showing the media at 0.15: its level", {1920, 1080}, {960, 540}, 0, false,
     false, 2, {480, 270}, 2, 0.15, 0},
    {"a render of interlaced media reads it full size", {1920, 1080}, {1920, 1080}, 0, false, false, 0,
     {1920, 1080}, 0, 0.5, 1},
    {"a render of a pan/crop zoomed in", {1920, 1080}, {1920, 1080}, 0, false, false, 0, {1920, 1080}, 0, 2.0, 0},
};

TEST(SourceLevel, ALayerAsksForItsLevelAndTakesThePictureAtTheSizeItComes) {
  for (const ChooseCase& c : kChoose) {
    QZVIDEOCONTEXTSETTINGS context{};
    context.width = 1920;
    context.height = 1080;
    context.previewWidth = c.preview.cx;
    context.previewHeight = c.preview.cy;
    EventLayerRecord layer{};
    layer.mediaSize = c.media;  // the turned picture
    layer.rotation = c.rotation;
    layer.readParams.quality = 3;
    layer.readParams.pixelType = QZPIXEL_BGRA32;
    layer.cropOn = c.crop ? 1 : 0;
    layer.panCropScale = c.panCropScale;
    layer.mediaFieldOrder = c.fieldOrder;
    layer.source = Fixed(c.media.cx, c.media.cy);
    layer.destination = Fixed(c.preview.cx, c.preview.cy);
    EXPECT_EQ(EventLayer_ChooseReadLevel(&layer, &context, c.effects), c.level) << c.name;
    EXPECT_EQ(layer.readParams.levelOfDetail, c.level) << c.name;
    layer.source.left = 16 << kFixed;  // a part of it shown
    // Taken twice (a second field pass of the same layer): the same rectangle.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(EventLayer_TakeSourceFrame(&layer, c.delivered.cx, c.delivered.cy), c.taken) << c.name;
      // The source rectangle on the picture as it comes: the same output
      // positions for the reduced picture's pixels.
      EXPECT_EQ(layer.source.left, (16 << kFixed) >> c.taken) << c.name;
      EXPECT_EQ(layer.source.right, (c.media.cx << kFixed) >> c.taken) << c.name;
      EXPECT_EQ(layer.source.bottom, (c.media.cy << kFixed) >> c.taken) << c.name;
    }
    // A later frame that comes at full size puts the rectangle back.
    const bool turned = c.rotation == 1;
    EXPECT_EQ(EventLayer_TakeSourceFrame(&layer, turned ? c.media.cy : c.media.cx, turned ? c.media.cx : c.media.cy),
              0)
        << c.name;
    EXPECT_EQ(layer.source.right, c.media.cx << kFixed) << c.name;
  }
}

}  // namespace
