// The stabilisation layer on frames cut from a detailed seeded picture: the
// measured shift against the known one, a jittered clip whose stabilized
// frames move far less than its own, roll measured only when asked for, field
// renders and bad blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/stabilizer/qzstabilizer.h"

namespace {

// The world is larger than the view so that the cuts in these tests stay inside it; at the border
// Sample repeats edge values, which would not move with the view.
constexpr int kWorldWidth = 480, kWorldHeight = 360;
constexpr int kWidth = 256, kHeight = 192;

// Several octaves of smoothed seeded noise: structure at every scale, as a photograph has.
std::vector<float> World(unsigned seed) {
  // The generator's sequence is fixed by the standard, but the distributions' results are not, so
  // the pictures can differ between standard libraries and the checks need some tolerance.
  std::mt19937 random(seed);
  std::vector<float> world(static_cast<size_t>(kWorldWidth) * kWorldHeight, 0.0f);
  // Five octaves, cells of 64 down to 4 pixels, each adding 0 to 60. The coarse ones survive
  // reduction and guide the first search; the fine ones give sub-pixel detail.
  for (int cell = 64; cell >= 4; cell /= 2) {
    // Interpolation reads one grid point past the cell: x = 479 with cells of 64 is in cell 7 and
    // reads point 8, the last of 480 / 64 + 2 = 9.
    const int cw = kWorldWidth / cell + 2, ch = kWorldHeight / cell + 2;
    std::vector<float> grid(static_cast<size_t>(cw) * ch);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& g : grid) g = value(random);
    for (int y = 0; y < kWorldHeight; ++y)
      for (int x = 0; x < kWorldWidth; ++x) {
        const float gx = static_cast<float>(x) / cell, gy = static_cast<float>(y) / cell;
        const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        const float fx = gx - ix, fy = gy - iy;
        const float top = grid[iy * cw + ix] * (1 - fx) + grid[iy * cw + ix + 1] * fx;
        const float bottom = grid[(iy + 1) * cw + ix] * (1 - fx) + grid[(iy + 1) * cw + ix + 1] * fx;
        world[static_cast<size_t>(y) * kWorldWidth + x] += (top * (1 - fy) + bottom * fy) * 60.0f;
      }
  }
  return world;
}

float Sample(const std::vector<float>& world, double x, double y) {
  // Stopping just short of the last column keeps ix + 1 valid: at most 478.999, which reads
  // columns 478 and 479.
  x = std::clamp(x, 0.0, kWorldWidth - 1.001);
  y = std::clamp(y, 0.0, kWorldHeight - 1.001);
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  const float* r0 = &world[static_cast<size_t>(iy) * kWorldWidth];
  const float* r1 = r0 + kWorldWidth;
  return static_cast<float>((r0[ix] * (1 - fx) + r0[ix + 1] * fx) * (1 - fy) + (r1[ix] * (1 - fx) + r1[ix + 1] * fx) * fy);
}

// A BGR24 frame showing the world from (left, top), turned by `roll` about its centre.
struct Frame {
  std::vector<uint8_t> bytes;
  int stride = kWidth * 3;
  Frame() : bytes(static_cast<size_t>(kWidth) * 3 * kHeight) {}
  QzStabFrameDesc Desc(int32_t field = kQzStabProgressive) {
    QzStabFrameDesc d{};
    // Sizes are given in 16.16 fixed point, the whole pixels in the upper half.
    d.width16 = kWidth << 16;
    d.height16 = kHeight << 16;
    d.stride = stride;
    d.pixelCode = kQzStabPixelBGR24;
    d.fieldCode = field;
    // The descriptor borrows this frame's bytes, so the Frame has to outlive it and `bytes` must
    // not be resized meanwhile.
    d.pixels = bytes.data();
    return d;
  }
};
Frame Cut(const std::vector<float>& world, double left, double top, double roll = 0) {
  Frame f;
  const double cx = (kWidth - 1) / 2.0, cy = (kHeight - 1) / 2.0, c = std::cos(roll), s = std::sin(roll);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Maps each output pixel to its place in the world. Turning the view by +roll therefore
      // makes the content appear turned by -roll, and moving the view right moves the content
      // left.
      const double wx = left + cx + c * (x - cx) - s * (y - cy), wy = top + cy + s * (x - cx) + c * (y - cy);
      const float v = Sample(world, wx, wy);
      uint8_t* p = &f.bytes[static_cast<size_t>(y) * f.stride + x * 3];
      // The channels get different gains and offsets but follow the same value, so the luma keeps
      // the world's structure.
      p[0] = static_cast<uint8_t>(std::clamp(v * 0.8f + 20, 0.0f, 255.0f));
      p[1] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
      p[2] = static_cast<uint8_t>(std::clamp(v * 1.1f + 10, 0.0f, 255.0f));
    }
  return f;
}

double Rms(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return v.empty() ? 0 : std::sqrt(sum / v.size());
}

TEST(StabilizerMotion, MeasuredShiftsMatchTheKnownOnes) {
  const std::vector<float> world = World(11);
  struct Case {
    double dx, dy;
  };
  // No motion, both signs on both axes, large shifts, and fractions that only the sub-pixel step
  // can meet.
  const Case cases[] = {{0, 0}, {5, -3}, {-17, 12}, {20, -20}, {-20, 19}, {2.5, -1.25}, {-7.75, 0.5}};
  Frame from = Cut(world, 100, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    // Content at p in `from` shows at p + (dx, dy) in `to`: the view moved the other way.
    Frame to = Cut(world, 100 - c.dx, 80 - c.dy);
    double dx = 0, dy = 0;
    QzStabFrameDesc a = from.Desc(), b = to.Desc();
    ASSERT_EQ(QzStabilizer_MeasureShift(&a, &b, 2, &dx, &dy), S_OK);
    // The tolerance is tight enough to demand a fraction: for 2.5 both 2 and 3 are off by 0.5 and
    // fail.
    EXPECT_NEAR(dx, c.dx, 0.35);
    EXPECT_NEAR(dy, c.dy, 0.35);
  }
}

// A clip whose view jumps by a seeded random jitter of up to 20 pixels each
// frame, analysed, then rendered: the stabilized frames' own frame-to-frame
// motion is measured by the same estimate.
TEST(StabilizerAnalysis, StabilizedFramesKeepFarLessOfTheJitter) {
  for (unsigned seed : {1u, 7u, 23u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::vector<float> world = World(seed + 100);
    std::mt19937 random(seed);
    // The jitter is an offset from the fixed place (110, 80), not a walk, so neighbouring frames
    // can lie up to 40 pixels apart on an axis.
    std::uniform_int_distribution<int> jitter(-20, 20);
    constexpr int kFrames = 30;
    std::vector<Frame> frames;
    std::vector<double> jx, jy;
    for (int i = 0; i < kFrames; ++i) {
      jx.push_back(jitter(random));
      jy.push_back(jitter(random));
      frames.push_back(Cut(world, 110 + jx.back(), 80 + jy.back()));
    }
    QzStabAnalysis* analysis = QzStabilizer_CreateAnalysis(0, kFrames, FALSE);
    ASSERT_NE(analysis, nullptr);
    for (int i = 0; i < kFrames; ++i) {
      QzStabFrameDesc d = frames[i].Desc();
      // Desc starts from a zeroed descriptor on each call, so the parameters have to be set again
      // for every frame.
      d.params[kQzStabParamMotion] = 0;
      d.params[kQzStabParamAccuracy] = 3;
      ASSERT_EQ(QzStabilizer_AddFrame(analysis, &d, i), S_OK);
    }
    // The products are fractions with 65536 as one: 30 * 65536 / 100 is 0.30, cut to 19660.
    const int32_t finish[5] = {3, -1, 30 * 65536 / 100, 20 * 65536 / 100, 0};
    ASSERT_EQ(QzStabilizer_Complete(analysis, finish), S_OK);
    // The measured motion is the known one (the view's jump the other way).
    for (int i = 1; i < kFrames; ++i) {
      QzStabMotion m{};
      ASSERT_EQ(QzStabilizer_GetMotion(analysis, i, &m, nullptr), S_OK);
      // A view going from +3 to -5 jumps by -8, and its content by +8. The loop starts at 1
      // because frame 0 has no frame before it to compare with.
      EXPECT_NEAR(m.tx, -(jx[i] - jx[i - 1]), 0.5) << "frame " << i;
      EXPECT_NEAR(m.ty, -(jy[i] - jy[i - 1]), 0.5) << "frame " << i;
    }
    const uint32_t size = QzStabilizer_GetResultSize(analysis);
    ASSERT_GT(size, kQzStabHeaderBytes);
    std::vector<uint8_t> block(size, 0);
    ASSERT_EQ(QzStabilizer_FillResult(analysis, block.data(), size), S_OK);
    // The analysis is gone before the first render, which shows that the filled block alone is
    // enough for rendering.
    QzStabilizer_DestroyAnalysis(analysis);

    std::vector<Frame> out(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      // The target descriptor points at out[i]'s own bytes, so the rendered picture stays there
      // for the measurement below.
      QzStabFrameDesc s = frames[i].Desc(), t = out[i].Desc();
      ASSERT_EQ(QzStabilizer_RenderFrame(&s, &t, block.data(), size, 0, i, kWidth, kHeight), S_OK);
    }
    std::vector<double> before, after;
    for (int i = 1; i < kFrames; ++i) {
      // The motion before comes from the known jitter, while the motion after is measured and so
      // includes the estimate's own error.
      before.push_back(std::hypot(jx[i] - jx[i - 1], jy[i] - jy[i - 1]));
      double dx = 0, dy = 0;
      QzStabFrameDesc a = out[i - 1].Desc(), b = out[i].Desc();
      ASSERT_EQ(QzStabilizer_MeasureShift(&a, &b, 3, &dx, &dy), S_OK);
      after.push_back(std::hypot(dx, dy));
    }
    // Uniform whole offsets of -20..20 have a variance of 140, so frame-to-frame jumps on two axes
    // have an expected RMS of sqrt(4 * 140), about 23.7. The stabilized clip may then keep about
    // 5.9.
    EXPECT_LT(Rms(after), Rms(before) / 4) << "jitter " << Rms(before) << " left " << Rms(after);
  }
}

TEST(StabilizerAnalysis, RollIsMeasuredWhenTheMotionKindAsksForIt) {
  const std::vector<float> world = World(5);
  // In radians, about 1.7 degrees: the view's left and right edges move by nearly 4 pixels, and it
  // is far below the 0.3 per frame at which MeasureMotion gives up the fit.
  constexpr double kRoll = 0.03;
  // Both cuts have the same place and turn about their own centre, so the roll is the only
  // difference between them.
  Frame a = Cut(world, 110, 80, 0), b = Cut(world, 110, 80, kRoll);
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "motion kind " << kind);
    QzStabAnalysis* analysis = QzStabilizer_CreateAnalysis(0, 2, FALSE);
    QzStabFrameDesc da = a.Desc(), db = b.Desc();
    da.params[kQzStabParamMotion] = db.params[kQzStabParamMotion] = kind;
    da.params[kQzStabParamAccuracy] = db.params[kQzStabParamAccuracy] = 4;
    ASSERT_EQ(QzStabilizer_AddFrame(analysis, &da, 0), S_OK);
    ASSERT_EQ(QzStabilizer_AddFrame(analysis, &db, 1), S_OK);
    const int32_t finish[5] = {3, -1, 0, 0, 0};
    ASSERT_EQ(QzStabilizer_Complete(analysis, finish), S_OK);
    QzStabMotion m{};
    ASSERT_EQ(QzStabilizer_GetMotion(analysis, 1, &m, nullptr), S_OK);
    // The view turned by +roll, so the content turned by -roll.
    const double roll = std::atan2(m.b, m.a);
    // Compared exactly: a plain shift keeps a = 1 and b = 0, and atan2(0, 1) is 0 without
    // rounding.
    if (kind == 0)
      EXPECT_EQ(roll, 0.0);
    else
      EXPECT_NEAR(roll, -kRoll, 0.006);
    // Rotation without zoom means (a, b) has unit length, as Fit's normalising gives it. Kind 2
    // may find a zoom, so it isn't held to this.
    if (kind == 1) EXPECT_NEAR(std::hypot(m.a, m.b), 1.0, 1e-9);
    QzStabilizer_DestroyAnalysis(analysis);
  }
}

TEST(StabilizerRender, FieldsWriteTheirOwnRowsAndBadBlocksAreRefused) {
  const std::vector<float> world = World(3);
  Frame a = Cut(world, 100, 100), b = Cut(world, 104, 100);
  QzStabAnalysis* analysis = QzStabilizer_CreateAnalysis(0, 2, TRUE);
  QzStabFrameDesc da = a.Desc(kQzStabFieldUpperFirst), db = b.Desc(kQzStabFieldUpperFirst);
  ASSERT_EQ(QzStabilizer_AddFrame(analysis, &da, 0), S_OK);
  ASSERT_EQ(QzStabilizer_AddFrame(analysis, &db, 1), S_OK);
  const int32_t finish[5] = {3, -1, 65536 / 2, 0, 0};
  ASSERT_EQ(QzStabilizer_Complete(analysis, finish), S_OK);
  std::vector<uint8_t> block(QzStabilizer_GetResultSize(analysis));
  ASSERT_EQ(QzStabilizer_FillResult(analysis, block.data(), static_cast<uint32_t>(block.size())), S_OK);
  QzStabilizer_DestroyAnalysis(analysis);

  Frame out;
  // A marker value in each byte shows afterwards which rows the render has written.
  std::fill(out.bytes.begin(), out.bytes.end(), 0xEE);
  QzStabFrameDesc s = b.Desc(kQzStabFieldUpperFirst), t = out.Desc(kQzStabFieldUpperFirst);
  const uint32_t size = static_cast<uint32_t>(block.size());
  ASSERT_EQ(QzStabilizer_RenderFrame(&s, &t, block.data(), size, 0, 1, kWidth, kHeight), S_OK);
  // One changed byte is enough for the even rows, as a rendered byte may happen to equal the
  // marker. The odd rows have to keep it in every byte.
  bool evenWritten = false, oddUntouched = true;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 3; ++x) {
      const uint8_t v = out.bytes[static_cast<size_t>(y) * out.stride + x];
      if (y % 2 == 0 && v != 0xEE) evenWritten = true;
      if (y % 2 == 1 && v != 0xEE) oddUntouched = false;
    }
  EXPECT_TRUE(evenWritten);
  EXPECT_TRUE(oddUntouched);
  // Row 1 still holds the marker from the first render, so a change there comes from this second
  // one, which writes the other field.
  t.fieldCode = kQzStabFieldLowerFirst;
  ASSERT_EQ(QzStabilizer_RenderFrame(&s, &t, block.data(), size, 1, 1, kWidth, kHeight), S_OK);
  EXPECT_NE(out.bytes[static_cast<size_t>(1) * out.stride], 0xEE);

  // Damage is done to a copy, leaving `block` intact for the checks after it. The flipped byte is
  // the first one behind the header.
  std::vector<uint8_t> damaged = block;
  damaged[kQzStabHeaderBytes] ^= 0xFF;
  EXPECT_EQ(QzStabilizer_RenderFrame(&s, &t, damaged.data(), size, 0, 0, kWidth, kHeight), E_INVALIDARG);
  // Here the block is whole but the stated size is cut to 40 bytes past the header.
  EXPECT_EQ(QzStabilizer_RenderFrame(&s, &t, block.data(), kQzStabHeaderBytes + 40, 0, 0, kWidth, kHeight),
            E_INVALIDARG);
  // Block and size are valid again, so this refusal is due to the pixel code, and it has a result
  // of its own.
  s.pixelCode = t.pixelCode = 3;
  EXPECT_EQ(QzStabilizer_RenderFrame(&s, &t, block.data(), size, 0, 0, kWidth, kHeight), E_NOTIMPL);
  EXPECT_EQ(QzStabilizer_CreateAnalysis(0, 0, FALSE), nullptr);
}

}  // namespace
