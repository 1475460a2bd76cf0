// The correction that adapts a source to the output's shape and field
// order: which crop, added rows and line shift each kind of near miss gets,
// the field parity a crop or the added rows keep, and the sources it leaves
// alone.
#include "video/layers/aspectcorrection.h"

#include <gtest/gtest.h>

#include "video/layers/eventlayer.h"
#include "video/layers/sourceframe.h"

namespace {

constexpr double kSquare = 1.0, kNtsc = 10.0 / 11.0;
constexpr int32_t kProgressive = 0, kUpper = 1, kLower = 2;

struct CorrectionCase {
  const char* name;
  SIZE reader;
  double mediaAspect;
  int32_t mediaOrder;
  SIZE output;
  double outputAspect;
  int32_t outputOrder;
  // What comes out.
  bool present;
  RECT crop;
  int32_t changed, lineShift, rowsAbove, rowsBelow;
  SIZE corrected;
  int32_t correctedOrder;
};

const CorrectionCase kCorrectionCases[] = {
    {"a picture 2% wider loses its side columns", {736, 480}, kSquare, kProgressive, {720, 480}, kSquare,
     kProgressive, true, {8, 0, 728, 480}, 1, 0, 0, 0, {720, 480}, kProgressive},
    {"a picture 3% narrower loses rows top and bottom", {720, 496}, kSquare, kProgressive, {720, 480}, kSquare,
     kProgressive, true, {0, 8, 720, 488}, 1, 0, 0, 0, {720, 480}, kProgressive},
    {"three rows short: black rows added, the top count made even", {720, 477}, kSquare, kProgressive,
     {720, 480}, kSquare, kProgressive, true, {0, 0, 720, 477}, 0, 0, 0, 3, {720, 480}, kProgressive},
    {"four rows short: two above and two below", {720, 476}, kSquare, kProgressive, {720, 480}, kSquare,
     kProgressive, true, {0, 0, 720, 476}, 0, 0, 2, 2, {720, 480}, kProgressive},
    {"rows added to interlaced media of the other order: an odd count above, the output's order taken",
     {720, 477}, kSquare, kLower, {720, 480}, kSquare, kUpper, true, {0, 0, 720, 477}, 0, 0, 1, 2, {720, 480},
     kUpper},
    {"rows added to interlaced media in a progressive output: an even count above, the media's fields kept",
     {720, 477}, kSquare, kLower, {720, 480}, kSquare, kProgressive, true, {0, 0, 720, 477}, 0, 0, 0, 3, {720, 480},
     kLower},
    {"short by 2% or more: columns cropped instead", {720, 470}, kSquare, kProgressive, {720, 480}, kSquare,
     kProgressive, true, {7, 0, 712, 470}, 1, 0, 0, 0, {705, 470}, kProgressive},
    {"rows cropped from interlaced media of the same order keep an even top", {720, 498}, kSquare, kLower,
     {720, 480}, kSquare, kLower, true, {0, 8, 720, 488}, 1, 0, 0, 0, {720, 480}, kLower},
    {"rows cropped from interlaced media of the other order start on an odd row and take its order", {720, 496},
     kSquare, kLower, {720, 480}, kSquare, kUpper, true, {0, 9, 720, 489}, 1, 0, 0, 0, {720, 480}, kUpper},
    {"lower-field-first DV in an upper-field-first output moves down a line", {720, 480}, kNtsc, kLower,
     {720, 480}, kNtsc, kUpper, true, {0, 0, 720, 480}, 0, 1, 0, 0, {720, 480}, kUpper},
    {"upper-field-first media in a lower-field-first output moves up a line", {720, 480}, kNtsc, kUpper,
     {720, 480}, kNtsc, kLower, true, {0, 0, 720, 480}, 0, -1, 0, 0, {720, 480}, kLower},
    {"the output's own shape and order: nothing", {720, 480}, kNtsc, kLower, {720, 480}, kNtsc, kLower, false,
     {0, 0, 720, 480}, 0, 0, 0, 0, {720, 480}, kLower},
    {"progressive media in an interlaced output is not shifted", {720, 480}, kNtsc, kProgressive, {720, 480},
     kNtsc, kUpper, false, {0, 0, 720, 480}, 0, 0, 0, 0, {720, 480}, kProgressive},
    {"16:9 in a 3:2 output is too far off", {1280, 720}, kSquare, kProgressive, {720, 480}, kSquare,
     kProgressive, false, {0, 0, 1280, 720}, 0, 0, 0, 0, {1280, 720}, kProgressive},
    {"a picture wider than 2047 pixels is left as it is", {2112, 1080}, kSquare, kProgressive, {2048, 1080},
     kSquare, kProgressive, false, {0, 0, 2112, 1080}, 0, 0, 0, 0, {2112, 1080}, kProgressive},
    {"an empty picture", {0, 0}, kSquare, kProgressive, {720, 480}, kSquare, kProgressive, false, {0, 0, 0, 0}, 0,
     0, 0, 0, {0, 0}, kProgressive},
};

TEST(AspectCorrection, EachNearMissGetsItsCropRowsOrShift) {
  for (const CorrectionCase& c : kCorrectionCases) {
    SCOPED_TRACE(c.name);
    const AspectCorrectionInput in{c.reader, 1.0, c.mediaAspect, c.mediaOrder, c.output, c.outputAspect, c.outputOrder};
    AspectCorrection out{};
    EXPECT_EQ(AspectCorrection_Compute(in, &out), c.present);
    EXPECT_EQ(out.crop.left, c.crop.left);
    EXPECT_EQ(out.crop.top, c.crop.top);
    EXPECT_EQ(out.crop.right, c.crop.right);
    EXPECT_EQ(out.crop.bottom, c.crop.bottom);
    EXPECT_EQ(out.changed, c.changed);
    EXPECT_EQ(out.lineShift, c.lineShift);
    EXPECT_EQ(out.rowsAbove, c.rowsAbove);
    EXPECT_EQ(out.rowsBelow, c.rowsBelow);
    EXPECT_EQ(out.reader.cx, c.corrected.cx);
    EXPECT_EQ(out.reader.cy, c.corrected.cy);
    EXPECT_EQ(out.mediaFieldOrder, c.correctedOrder);
  }
}

// A reader that delivers the picture at half size: the rows added are
// counted at the reader's size, and their field parity is not kept (a
// halved picture has no fields to keep).
TEST(AspectCorrection, AReducedReaderAddsRowsAtItsOwnSize) {
  const AspectCorrectionInput in{{360, 238}, 0.5, kSquare, kLower, {720, 480}, kSquare, kUpper};
  AspectCorrection out{};
  ASSERT_TRUE(AspectCorrection_Compute(in, &out));
  EXPECT_EQ(out.rowsAbove, 1);
  EXPECT_EQ(out.rowsBelow, 1);
  EXPECT_EQ(out.reader.cy, 240);
  // The other order is still moved by a line.
  EXPECT_EQ(out.lineShift, 1);
}

// The picture is read, resampled and split into fields in the order it has
// before its correction: each odd move by a line (a crop from an odd row, a
// line shift, an odd count of rows above) swaps the corrected order back.
TEST(AspectCorrection, ThePictureIsReadInItsOrderBeforeTheCorrection) {
  struct OrderCase {
    const char* name;
    int32_t cropTop, lineShift, rowsAbove;
    int32_t working;
  };
  const OrderCase cases[] = {
      {"no move", 0, 0, 0, kUpper},           {"rows cropped from an odd row", 9, 0, 0, kLower},
      {"moved by a line", 0, 1, 0, kLower},   {"an odd count of rows above", 0, 0, 1, kLower},
      {"two odd moves cancel", 9, 0, 1, kUpper}, {"an even count of rows above", 0, 0, 2, kUpper},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventLayerRecord layer{};
    layer.mediaFieldOrder = kUpper;
    layer.cropOn = c.cropTop != 0;
    layer.crop = RECT{0, c.cropTop, 720, c.cropTop + 480};
    layer.lineShift = c.lineShift;
    layer.rowsAbove = c.rowsAbove;
    EXPECT_EQ(Layer_WorkingFieldOrder(&layer), c.working);
  }
}

TEST(AspectCorrection, NoRecordNoAnswer) {
  const AspectCorrectionInput in{{736, 480}, 1.0, kSquare, kProgressive, {720, 480}, kSquare, kProgressive};
  EXPECT_FALSE(AspectCorrection_Compute(in, nullptr));
}

}  // namespace
