// The image services the render engine relies on: pixel attributes, copy
// plans, fills, fades, channel sets and copies between pixel types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibprepare.h"
#include "kernel/dib/qzpixelattribs.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

// A test picture whose header comes from QzDibInfo and whose bytes all start as 0x5A, so a byte
// that a call must leave alone can be recognised afterwards. Copying a Picture copies its bytes
// too, which the fade tests use to keep a "before" state.
struct Picture {
  BITMAPINFOHEADER header{};
  int stride = 0;
  std::vector<BYTE> bytes;
  Picture(int type, int width, int height, int padding = 0) {
    EXPECT_EQ(QzDibInfo(type, width, height, nullptr, 0, &header, nullptr, nullptr), S_OK);
    stride = QzDib_DefaultStride(&header, 0) + padding;
    // A negative height marks a top-down picture, so the storage is sized by its absolute value;
    // the header keeps the sign.
    bytes.assign(static_cast<size_t>(stride) * std::abs(height), 0x5A);
  }
  // Rows count in memory order from the start of the buffer. In a bottom-up picture row(0) is
  // therefore the lowest row shown, and the highest index is the top one.
  BYTE* row(int y) { return bytes.data() + static_cast<size_t>(y) * stride; }
  float* frow(int y) { return reinterpret_cast<float*>(row(y)); }
};

// ---------------------------------------------------------------- attributes

TEST(QzPixelAttribs, FrameTypes) {
  QZPIXELBITATTRIBS a;
  ASSERT_EQ(QzPixelTypeToBitAttribs(QZPIXEL_BGR24, &a), S_OK);
  EXPECT_EQ(a.bitsPerPixel, 24);
  EXPECT_EQ(a.bitsPerChannel, 8);
  EXPECT_EQ(a.channels, 3);
  EXPECT_EQ(a.alphaChannel, -1);
  EXPECT_EQ(a.isFloat, 0);
  for (int type : {QZPIXEL_BGRA32, QZPIXEL_BGRA32_MASKS}) {
    ASSERT_EQ(QzPixelTypeToBitAttribs(type, &a), S_OK);
    EXPECT_EQ(a.bitsPerPixel, 32);
    EXPECT_EQ(a.channels, 4);
    EXPECT_EQ(a.alphaChannel, 3);
  }
  ASSERT_EQ(QzPixelTypeToBitAttribs(QZPIXEL_RGBAFLOAT, &a), S_OK);
  EXPECT_EQ(a.bitsPerPixel, 128);
  EXPECT_EQ(a.bitsPerChannel, 32);
  EXPECT_EQ(a.isFloat, 1);
  // The values expected here are whole-pixel sizes: 24 for three 8-bit channels, 128 for four
  // floats.
  EXPECT_EQ(QzGetPixelBitsPerChannel(QZPIXEL_BGR24), 24);
  EXPECT_EQ(QzGetPixelBitsPerChannel(QZPIXEL_BGRA32), 32);
  EXPECT_EQ(QzGetPixelBitsPerChannel(QZPIXEL_RGBAFLOAT), 128);
}

TEST(QzPixelAttribs, UnknownTypesAndMissingOutput) {
  // The fields start non-zero so that the zeros below prove the failing call cleared the structure
  // rather than leaving it untouched.
  QZPIXELBITATTRIBS a{1, 2, 3, 4, 5};
  EXPECT_EQ(QzPixelTypeToBitAttribs(99, &a), E_INVALIDARG);
  EXPECT_EQ(a.bitsPerPixel, 0);
  EXPECT_EQ(a.channels, 0);
  EXPECT_EQ(QzPixelTypeToBitAttribs(QZPIXEL_BGRA32, nullptr), E_POINTER);
}

// ---------------------------------------------------------------- copy plans

TEST(QzDibPrepareCopy, EqualPicturesStartAtTheirPointers) {
  // The source has 8 extra bytes a row, so its stride is passed explicitly; the 0 given for the
  // destination stands for the default stride of its header.
  Picture a(QZPIXEL_BGRA32, 6, 4), b(QZPIXEL_BGRA32, 6, 4, 8);
  QZDIBCOPYPLAN plan;
  ASSERT_EQ(QzDibPrepareCopy(a.bytes.data(), &a.header, 0, 0, b.bytes.data(), &b.header, b.stride, 0, 4, &plan), S_OK);
  EXPECT_EQ(plan.pixelsPerRow, 6);
  EXPECT_EQ(plan.rows, 4);
  EXPECT_EQ(plan.firstDestination, a.bytes.data());
  EXPECT_EQ(plan.firstSource, b.bytes.data());
}

TEST(QzDibPrepareCopy, BottomUpPicturesShareTheirTopRowsAsShown) {
  Picture dst(QZPIXEL_BGRA32, 7, 5), src(QZPIXEL_BGRA32, 4, 9);
  QZDIBCOPYPLAN plan;
  ASSERT_EQ(QzDibPrepareCopy(dst.bytes.data(), &dst.header, 0, 0, src.bytes.data(), &src.header, 0, 0, 4, &plan), S_OK);
  // The plan covers the overlap of the two sizes: min(7, 4) pixels across and min(5, 9) rows.
  EXPECT_EQ(plan.pixelsPerRow, 4);
  EXPECT_EQ(plan.rows, 5);
  EXPECT_EQ(plan.firstDestination, dst.row(0));
  EXPECT_EQ(plan.firstSource, src.row(9 - 5));  // rows 4..8 in memory are shown rows 4..0
}

TEST(QzDibPrepareCopy, TopDownAndNegativeStridesWalkFromTheirPointers) {
  // The height of -6 makes the destination top-down, so its first memory row is its top row. The
  // source is bottom-up with 8 rows; only 6 fit, so a walk from row 7 with a negative stride ends
  // at row 2 and leaves the two lowest shown rows unused.
  Picture dst(QZPIXEL_BGR24, 3, -6), src(QZPIXEL_BGR24, 3, 8);
  QZDIBCOPYPLAN plan;
  // The source walked from its last memory row upward: shown rows from the top.
  ASSERT_EQ(QzDibPrepareCopy(dst.bytes.data(), &dst.header, 0, 0, src.row(7), &src.header, -src.stride, 0, 3, &plan),
            S_OK);
  EXPECT_EQ(plan.rows, 6);
  EXPECT_EQ(plan.firstDestination, dst.row(0));
  EXPECT_EQ(plan.firstSource, src.row(7));
}

TEST(QzDibPrepareCopy, Errors) {
  Picture a(QZPIXEL_BGRA32, 2, 2), c(QZPIXEL_BGR24, 2, 2);
  QZDIBCOPYPLAN plan;
  EXPECT_EQ(QzDibPrepareCopy(a.bytes.data(), nullptr, 0, 0, a.bytes.data(), &a.header, 0, 0, 4, &plan), E_POINTER);
  EXPECT_EQ(QzDibPrepareCopy(a.bytes.data(), &a.header, 0, 0, a.bytes.data(), &a.header, 0, 0, 4, nullptr), E_POINTER);
  // From here each call breaks one rule: a 1 in the argument after the destination stride,
  // pictures of different pixel sizes, then a pixel size of 8 bytes that does not match the 4 of
  // both headers.
  EXPECT_EQ(QzDibPrepareCopy(a.bytes.data(), &a.header, 0, 1, a.bytes.data(), &a.header, 0, 0, 4, &plan), E_INVALIDARG);
  EXPECT_EQ(QzDibPrepareCopy(a.bytes.data(), &a.header, 0, 0, c.bytes.data(), &c.header, 0, 0, 4, &plan), E_INVALIDARG);
  EXPECT_EQ(QzDibPrepareCopy(a.bytes.data(), &a.header, 0, 0, a.bytes.data(), &a.header, 0, 0, 8, &plan), E_INVALIDARG);
}

// ---------------------------------------------------------------- fills

TEST(QzDibSet, FillsEveryPixelAndLeavesRowPaddingAlone) {
  Picture p(QZPIXEL_BGR24, 5, 3, 3);
  // One value for each case of the byte conversion: 0 stays 0, 0.5 gives 127.5 and is cut to 127,
  // 1.5 is clamped to 255. The fourth value has no place in a 24-bit pixel.
  const float colour[4] = {0.0f, 0.5f, 1.5f, 1.0f};
  ASSERT_EQ(QzDibSet(&p.header, p.bytes.data(), p.stride, colour, 3), S_OK);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(p.row(y)[3 * x], 0);
      EXPECT_EQ(p.row(y)[3 * x + 1], 127);
      EXPECT_EQ(p.row(y)[3 * x + 2], 255);
    }
    // Five 3-byte pixels end at byte 15, so this covers both the row's alignment bytes and the
    // extra padding asked for.
    for (int i = 15; i < p.stride; ++i) EXPECT_EQ(p.row(y)[i], 0x5A);
  }
}

TEST(QzDibSet, FloatPicturesTakeTheColourAsItStands) {
  Picture p(QZPIXEL_RGBAFLOAT, 3, 2);
  // Values above 1 and below 0 are chosen because a float picture must keep them unclamped, unlike
  // the byte pictures.
  const float colour[4] = {0.25f, 1.5f, -0.5f, 0.75f};
  ASSERT_EQ(QzDibSet(&p.header, p.bytes.data(), 0, colour, 3), S_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(p.frow(y)[4 * x + c], colour[c]);
}

TEST(QzDibSet, PackedPicturesAndErrors) {
  BITMAPINFOHEADER* packed = nullptr;
  ASSERT_EQ(QzDibAlloc(QZPIXEL_BGRA32_MASKS, 4, 2, nullptr, 0, &packed), S_OK);
  const float colour[4] = {1, 0, 0, 1};
  // With a null pixel pointer the fill has to find the pixels itself, in the same block as the
  // header.
  ASSERT_EQ(QzDibSet(packed, nullptr, 0, colour, 3), S_OK);
  const BYTE* bits = QzDib_PackedBits(packed);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bits[4 * i], 255);
    EXPECT_EQ(bits[4 * i + 2], 0);
  }
  QzDibFree(packed, 0);
  Picture gray(QZPIXEL_INDEXED8, 4, 4);
  EXPECT_EQ(QzDibSet(&gray.header, gray.bytes.data(), 0, colour, 3), E_NOTIMPL);
  EXPECT_EQ(QzDibSet(nullptr, gray.bytes.data(), 0, colour, 3), E_INVALIDARG);
  // This picture's type is one the fill refuses with E_NOTIMPL, so getting E_INVALIDARG here shows
  // that the null colour is checked before the type.
  EXPECT_EQ(QzDibSet(&gray.header, gray.bytes.data(), 0, nullptr, 3), E_INVALIDARG);
}

TEST(QzDibColourByte, TruncatesTheClampedValue) {
  EXPECT_EQ(QzDib_ColourByte(-1.0f), 0);
  EXPECT_EQ(QzDib_ColourByte(0.5f), 127);
  EXPECT_EQ(QzDib_ColourByte(1.0f), 255);
  EXPECT_EQ(QzDib_ColourByte(7.0f), 255);
}

TEST(QzDibFadeToColor, MovesTheRectangleTowardTheColourInMemoryRows) {
  std::mt19937 rng(1);
  Picture p(QZPIXEL_BGRA32, 6, 5, 4);
  for (BYTE& b : p.bytes) b = static_cast<BYTE>(rng());
  const Picture before = p;
  const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
  // Right and bottom are exclusive: columns 1 to 3 of rows 1 and 2 change. Rows are counted from
  // the start of memory although the picture is bottom-up.
  const RECT rect{1, 1, 4, 3};
  ASSERT_EQ(QzDibFadeToColor(&p.header, p.bytes.data(), &rect, p.stride, colour, 0.25f, 3), S_OK);
  // The amount becomes a whole number, 63 from 63.75, and the target bytes are truncated in the
  // same way, 0.5 to 127. The test must repeat both steps to predict exact bytes.
  const int k = static_cast<int>(0.25f * 255), target[4] = {255, 0, 127, 255};
  for (int y = 0; y < 5; ++y)
    for (int i = 0; i < p.stride; ++i) {
      const BYTE old = before.bytes[y * p.stride + i];
      // The padding bytes, 24 to 27 of a row, give x = 6, which lies outside the rectangle, so
      // they are checked as unchanged too.
      const int x = i / 4, c = i % 4;
      if (y >= 1 && y < 3 && x >= 1 && x < 4) {
        // Integer form of a rounded division by 255. For old 0 and target 255, t is 255 * 63 + 128
        // = 16193, t >> 8 is 63, and (16193 + 63) >> 8 adds 63.
        const int t = (target[c] - old) * k + 128;
        EXPECT_EQ(p.row(y)[i], std::clamp(old + ((t + (t >> 8)) >> 8), 0, 255)) << x << "," << y << "," << c;
      } else {
        EXPECT_EQ(p.row(y)[i], old) << x << "," << y;
      }
    }
}

TEST(QzDibFadeToColor, AmountOnePaintsAndEmptyRectanglesDoNothing) {
  Picture p(QZPIXEL_RGBAFLOAT, 2, 2);
  for (int i = 0; i < 8; ++i) p.frow(0)[i] = p.frow(1)[i] = 0.5f;
  const Picture before = p;
  const float colour[4] = {0.0f, 1.0f, 0.25f, 1.0f};
  // One rectangle has no width and the other lies wholly outside the 2 by 2 picture; both count as
  // success with nothing to do, whereas QzDibCopy rejects an empty destination rectangle.
  const RECT empty{1, 1, 1, 2}, outside{5, 5, 9, 9};
  EXPECT_EQ(QzDibFadeToColor(&p.header, p.bytes.data(), &empty, 0, colour, 1.0f, 3), S_OK);
  EXPECT_EQ(QzDibFadeToColor(&p.header, p.bytes.data(), &outside, 0, colour, 1.0f, 3), S_OK);
  EXPECT_EQ(p.bytes, before.bytes);
  // A null rectangle means the whole picture, and an amount of 3 acts as 1, so even the last pixel
  // must hold the exact colour.
  ASSERT_EQ(QzDibFadeToColor(&p.header, p.bytes.data(), nullptr, 0, colour, 3.0f, 3), S_OK);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(p.frow(1)[4 + c], colour[c]);
}

TEST(QzDibChannelSet, SetsOnlyTheChosenChannels) {
  Picture p(QZPIXEL_BGRA32, 3, 3);
  const float colour[4] = {0, 0, 0, 1.0f};
  const RECT rect{0, 0, 2, 1};
  ASSERT_EQ(QzDibChannelSet(&p.header, p.bytes.data(), &rect, 0, colour, QZDIB_CHANNEL_ALPHA, 3), S_OK);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(p.row(0)[4 * x], 0x5A);
    EXPECT_EQ(p.row(0)[4 * x + 3], x < 2 ? 255 : 0x5A);
    EXPECT_EQ(p.row(1)[4 * x + 3], 0x5A);
  }
  // A 24-bit picture has no alpha to set, and the call then succeeds without changing a byte.
  Picture rgb(QZPIXEL_BGR24, 2, 1);
  const std::vector<BYTE> keep = rgb.bytes;
  ASSERT_EQ(QzDibChannelSet(&rgb.header, rgb.bytes.data(), nullptr, 0, colour, QZDIB_CHANNEL_ALPHA, 3), S_OK);
  EXPECT_EQ(rgb.bytes, keep);
}

// ---------------------------------------------------------------- copies

TEST(QzDibCopy, SameLayoutCopiesTheBytesAsTheyStand) {
  std::mt19937 rng(2);
  for (int type : {QZPIXEL_BGR24, QZPIXEL_BGRA32, QZPIXEL_RGBAFLOAT}) {
    Picture src(type, 9, 4, 4), dst(type, 9, 4);
    for (BYTE& b : src.bytes) b = static_cast<BYTE>(rng());
    // A NaN never compares equal to itself, so the rows are compared with memcmp below; that also
    // catches a copy that changes the bits of a float.
    if (type == QZPIXEL_RGBAFLOAT) src.frow(1)[5] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(QzDibCopy(&dst.header, dst.bytes.data(), nullptr, 0, &src.header, src.bytes.data(), nullptr, src.stride, 3,
                        0.0, 0.0),
              S_OK);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(std::memcmp(dst.row(y), src.row(y), 9 * dst.header.biBitCount / 8), 0) << type;
  }
}

TEST(QzDibCopy, FloatPicturesScaleWithoutLoss) {
  Picture src(QZPIXEL_RGBAFLOAT, 2, 2), dst(QZPIXEL_RGBAFLOAT, 4, 4);
  for (int i = 0; i < 8; ++i) {
    src.frow(0)[i] = 1.0f / 3.0f + i;
    src.frow(1)[i] = 1e-7f * i - 2.0f;
  }
  ASSERT_EQ(QzDibCopy(&dst.header, dst.bytes.data(), nullptr, 0, &src.header, src.bytes.data(), nullptr, 0, 3, 0.0, 0.0),
            S_OK);
  // Doubling the size repeats each source pixel over a 2 by 2 block, hence the halved indices.
  // Exact equality on values such as 1/3 + i and about -2 rules out blending, clamping and a
  // detour through bytes.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(dst.frow(y)[4 * x + c], src.frow(y / 2)[4 * (x / 2) + c]) << x << "," << y;
}

TEST(QzDibCopy, EightBitToFloatAndBackIsExact) {
  std::mt19937 rng(3);
  Picture src(QZPIXEL_BGRA32, 7, 3), mid(QZPIXEL_RGBAFLOAT, 7, 3), back(QZPIXEL_BGRA32, 7, 3);
  for (BYTE& b : src.bytes) b = static_cast<BYTE>(rng());
  ASSERT_EQ(QzDibCopy(&mid.header, mid.bytes.data(), nullptr, 0, &src.header, src.bytes.data(), nullptr, 0, 3, 0.0, 0.0),
            S_OK);
  // Index 6 is the third channel of the second pixel in both pictures, since each has four
  // channels a pixel.
  EXPECT_FLOAT_EQ(mid.frow(2)[6], src.row(2)[6] / 255.0f);
  ASSERT_EQ(QzDibCopy(&back.header, back.bytes.data(), nullptr, 0, &mid.header, mid.bytes.data(), nullptr, 0, 3, 0.0, 0.0),
            S_OK);
  EXPECT_EQ(back.bytes, src.bytes);
}

TEST(QzDibCopy, DifferentGammasReencodeThePremultipliedColour) {
  Picture src(QZPIXEL_RGBAFLOAT, 1, 1), dst(QZPIXEL_RGBAFLOAT, 1, 1);
  const float in[4] = {0.25f, 0.125f, 0.0f, 0.5f};  // straight 0.5, 0.25, 0
  std::memcpy(src.frow(0), in, 16);
  // Encoded with 2.0, wanted with 1.0 (linear): straight values squared.
  ASSERT_EQ(QzDibCopy(&dst.header, dst.bytes.data(), nullptr, 0, &src.header, src.bytes.data(), nullptr, 0, 3, 1.0, 2.0),
            S_OK);
  // The colour is divided by alpha, re-encoded, then multiplied by alpha again: 0.25 / 0.5 = 0.5,
  // squared 0.25, times 0.5 gives 0.125. Squaring the stored 0.25 directly would give 0.0625.
  EXPECT_FLOAT_EQ(dst.frow(0)[0], 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(dst.frow(0)[1], 0.0625f * 0.5f);
  EXPECT_FLOAT_EQ(dst.frow(0)[2], 0.0f);
  EXPECT_FLOAT_EQ(dst.frow(0)[3], 0.5f);
  // Gamma 2.222 re-encodes by the video gamma.
  Picture b(QZPIXEL_RGBAFLOAT, 1, 1);
  ASSERT_EQ(QzDibCopy(&b.header, b.bytes.data(), nullptr, 0, &src.header, src.bytes.data(), nullptr, 0, 3, 1.0, 2.222), S_OK);
  EXPECT_NEAR(b.frow(0)[0], std::pow(0.5, 2.222) * 0.5, 1e-6);
  // Gamma 0 is the video gamma in studio RGB: studio black (16) and white
  // (235), at half alpha, become linear 0 and 1 of computer RGB.
  Picture studio(QZPIXEL_RGBAFLOAT, 1, 1), a(QZPIXEL_RGBAFLOAT, 1, 1);
  const float greys[4] = {0.5f * 16 / 255, 0.5f * 235 / 255, 0.5f * 235 / 255, 0.5f};
  std::memcpy(studio.frow(0), greys, 16);
  ASSERT_EQ(QzDibCopy(&a.header, a.bytes.data(), nullptr, 0, &studio.header, studio.bytes.data(), nullptr, 0, 3, 1.0, 0.0),
            S_OK);
  EXPECT_NEAR(a.frow(0)[0], 0.0, 0.02);  // the luma extra of the other two channels lifts it a little
  EXPECT_NEAR(a.frow(0)[1], 0.5, 0.02);
  EXPECT_FLOAT_EQ(a.frow(0)[3], 0.5f);
}

TEST(QzDibCopy, Errors) {
  Picture a(QZPIXEL_BGRA32, 2, 2);
  const RECT empty{1, 1, 1, 1};
  EXPECT_EQ(QzDibCopy(nullptr, a.bytes.data(), nullptr, 0, &a.header, a.bytes.data(), nullptr, 0, 3, 0, 0), E_INVALIDARG);
  EXPECT_EQ(QzDibCopy(&a.header, a.bytes.data(), &empty, 0, &a.header, a.bytes.data(), nullptr, 0, 3, 0, 0), E_INVALIDARG);
}

}  // namespace
