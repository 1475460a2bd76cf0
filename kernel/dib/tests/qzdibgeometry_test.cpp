/*
 * Checks the quarter and half turns, the red-blue swap and the two field merges on small pictures.
 * A test fills a Picture with seeded noise, hands its header, bytes and stride to the function,
 * and usually compares through at(), which hides row direction and padding. The merges write into
 * their destination, so a copy taken beforehand supplies the pixels that must stay. Sizes or
 * formats a function does not take must come back as an error code.
 */
#include "kernel/dib/qzdibgeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Picture {
  BITMAPINFOHEADER header{};
  int stride = 0;
  std::vector<BYTE> bytes;
  // A negative height makes a top-down picture, hence abs() in the buffer size. `padding` is extra
  // bytes a row beyond the default stride: a padded picture must be passed with its own stride,
  // while an unpadded one may pass 0. EXPECT_EQ stands here because gtest's ASSERT macros return
  // from the function, which a constructor does not allow.
  Picture(int type, int width, int height, int padding = 0) {
    EXPECT_EQ(QzDibInfo(type, width, height, nullptr, 0, &header, nullptr, nullptr), S_OK);
    stride = QzDib_DefaultStride(&header, 0) + padding;
    bytes.assign(static_cast<size_t>(stride) * std::abs(height), 0x33);
  }
  int width() const { return header.biWidth; }
  int height() const { return std::abs(header.biHeight); }
  int bpp() const { return header.biBitCount / 8; }
  // Pixel (x, y) with y counted from the top row shown.
  BYTE* at(int x, int shown) {
    // A positive biHeight stores the bottom row first: with height 3, shown row 0 is memory row 2;
    // with -3 it is memory row 0.
    const int memoryRow = header.biHeight > 0 ? height() - 1 - shown : shown;
    return bytes.data() + static_cast<size_t>(memoryRow) * stride + static_cast<size_t>(x) * bpp();
  }
  // Writes through at(), so padding keeps its 0x33 and one seed shows the same picture whatever
  // the stride or row direction. Float pixels get arbitrary bits, possibly NaN, which never equals
  // itself; compare them as bytes, not as floats.
  void Randomise(unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        for (int i = 0; i < bpp(); ++i) at(x, y)[i] = static_cast<BYTE>(rng());
  }
  // Pictures that differ in stride or row direction can still match. The type is not compared:
  // both must have the same bytes per pixel, since this picture's bpp() sets the length.
  bool SamePixels(Picture& other) {
    if (other.width() != width() || other.height() != height()) return false;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (std::memcmp(at(x, y), other.at(x, y), bpp())) return false;
    return true;
  }
};

// Pixels of 3, 4 and 16 bytes.
const int kTypes[] = {QZPIXEL_BGR24, QZPIXEL_BGRA32, QZPIXEL_RGBAFLOAT};

TEST(QzDibRotate90, ClockwiseTakesTheLeftColumnToTheTopRow) {
  for (int type : kTypes)
    for (int height : {3, -3}) {
      Picture src(type, 5, height, 4), dst(type, 3, 5);
      src.Randomise(1);
      ASSERT_EQ(QzDibRotate90(&dst.header, dst.bytes.data(), dst.stride, &src.header, src.bytes.data(), src.stride, 1, 3),
                S_OK);
      // Source row 2 - x becomes column x: (2, 0) comes from the source's (0, 0), and (0, 4) from
      // its (4, 2).
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
          EXPECT_EQ(std::memcmp(dst.at(x, y), src.at(y, 2 - x), src.bpp()), 0) << x << "," << y;
      // The source's bottom-left pixel is the top-left one of the turned picture.
      EXPECT_EQ(std::memcmp(dst.at(0, 0), src.at(0, 2), src.bpp()), 0);
    }
}

TEST(QzDibRotate90, FourQuarterTurnsAndTurnsBackAreTheIdentity) {
  for (int type : kTypes) {
    // The top-down c and the padded d make the chain cross both row directions and a stride that
    // is not the default.
    Picture a(type, 7, 4), b(type, 4, 7), c(type, 7, -4), d(type, 4, 7, 8), e(type, 7, 4);
    a.Randomise(2);
    ASSERT_EQ(QzDibRotate90(&b.header, b.bytes.data(), 0, &a.header, a.bytes.data(), 0, 1, 3), S_OK);
    ASSERT_EQ(QzDibRotate90(&c.header, c.bytes.data(), 0, &b.header, b.bytes.data(), 0, 1, 3), S_OK);
    ASSERT_EQ(QzDibRotate90(&d.header, d.bytes.data(), d.stride, &c.header, c.bytes.data(), 0, 1, 3), S_OK);
    ASSERT_EQ(QzDibRotate90(&e.header, e.bytes.data(), 0, &d.header, d.bytes.data(), d.stride, 1, 3), S_OK);
    EXPECT_TRUE(e.SamePixels(a));
    Picture back(type, 7, 4);
    // Direction 0 turns counter-clockwise, so it undoes the first turn.
    ASSERT_EQ(QzDibRotate90(&back.header, back.bytes.data(), 0, &b.header, b.bytes.data(), 0, 0, 3), S_OK);
    EXPECT_TRUE(back.SamePixels(a));
    // Two quarter turns are a half turn.
    Picture half(type, 7, 4);
    ASSERT_EQ(QzDibRotate180(&half.header, half.bytes.data(), 0, &a.header, a.bytes.data(), 0, 3), S_OK);
    EXPECT_TRUE(half.SamePixels(c));
  }
}

TEST(QzDibRotate90, SizesThatDoNotFitAreRefused) {
  // A turned 5x3 picture needs 3x5: b has the wrong size, c the right size but 24 bits against 32.
  Picture a(QZPIXEL_BGRA32, 5, 3), b(QZPIXEL_BGRA32, 5, 3), c(QZPIXEL_BGR24, 3, 5);
  EXPECT_EQ(QzDibRotate90(&b.header, b.bytes.data(), 0, &a.header, a.bytes.data(), 0, 1, 3), E_INVALIDARG);
  EXPECT_EQ(QzDibRotate90(&c.header, c.bytes.data(), 0, &a.header, a.bytes.data(), 0, 1, 3), E_INVALIDARG);
  EXPECT_EQ(QzDibRotate90(nullptr, c.bytes.data(), 0, &a.header, a.bytes.data(), 0, 1, 3), E_INVALIDARG);
}

TEST(QzDibRotate180InPlace, MatchesTheCopyingHalfTurnForOddAndEvenSizes) {
  for (int type : kTypes)
    for (int w : {1, 2, 5})
      for (int h : {1, 3, -4}) {
        Picture a(type, w, h, 4), copy(type, w, h);
        a.Randomise(w * 10 + h + 50);
        ASSERT_EQ(QzDibRotate180(&copy.header, copy.bytes.data(), 0, &a.header, a.bytes.data(), a.stride, 3), S_OK);
        Picture inPlace = a;
        ASSERT_EQ(QzDibRotate180InPlace(&inPlace.header, inPlace.bytes.data(), inPlace.stride, 3), S_OK);
        EXPECT_TRUE(inPlace.SamePixels(copy)) << w << "x" << h;
        ASSERT_EQ(QzDibRotate180InPlace(&inPlace.header, inPlace.bytes.data(), inPlace.stride, 3), S_OK);
        // Whole buffers are compared here, so the padding must survive both turns too.
        EXPECT_EQ(inPlace.bytes, a.bytes);
        // The same picture as source and destination turns in place.
        Picture same = a;
        // A plain row-by-row copy would read rows it had already overwritten.
        ASSERT_EQ(QzDibRotate180(&same.header, same.bytes.data(), same.stride, &same.header, same.bytes.data(),
                                 same.stride, 3),
                  S_OK);
        EXPECT_TRUE(same.SamePixels(copy));
      }
}

TEST(QzDibSwapRB, ExchangesTheFirstAndThirdChannels) {
  Picture p(QZPIXEL_BGRA32, 3, 2);
  p.Randomise(4);
  const Picture before = p;
  ASSERT_EQ(QzDibSwapRB(&p.header, p.bytes.data(), 0, 3), S_OK);
  for (size_t i = 0; i < p.bytes.size(); i += 4) {
    EXPECT_EQ(p.bytes[i], before.bytes[i + 2]);
    EXPECT_EQ(p.bytes[i + 1], before.bytes[i + 1]);
    EXPECT_EQ(p.bytes[i + 2], before.bytes[i]);
    EXPECT_EQ(p.bytes[i + 3], before.bytes[i + 3]);
  }
  Picture f(QZPIXEL_RGBAFLOAT, 2, 1);
  const float in[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  std::memcpy(f.bytes.data(), in, sizeof in);
  ASSERT_EQ(QzDibSwapRB(&f.header, f.bytes.data(), 0, 3), S_OK);
  const float* out = reinterpret_cast<const float*>(f.bytes.data());
  // Exact comparison holds because the channels are moved, not computed.
  EXPECT_EQ(out[0], 0.3f);
  EXPECT_EQ(out[2], 0.1f);
  EXPECT_EQ(out[4], 0.7f);
  EXPECT_EQ(out[6], 0.5f);
  Picture rgb(QZPIXEL_BGR24, 3, 1, 3);
  rgb.Randomise(5);
  const Picture rgbBefore = rgb;
  ASSERT_EQ(QzDibSwapRB(&rgb.header, rgb.bytes.data(), rgb.stride, 3), S_OK);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(rgb.bytes[3 * x], rgbBefore.bytes[3 * x + 2]);
  // Three pixels of 3 bytes end at byte 9.
  for (int i = 9; i < rgb.stride; ++i) EXPECT_EQ(rgb.bytes[i], 0x33);  // padding stays
  Picture gray(QZPIXEL_INDEXED8, 4, 1);
  // A one-byte pixel has no third channel to exchange.
  EXPECT_EQ(QzDibSwapRB(&gray.header, gray.bytes.data(), 0, 3), E_NOTIMPL);
}

TEST(QzDibMergeFields, RowsOfOneParityComeFromTheSource) {
  for (int height : {5, -5})
    for (int parity : {0, 1}) {
      Picture dst(QZPIXEL_BGRA32, 3, height), src(QZPIXEL_BGRA32, 3, height);
      dst.Randomise(6);
      src.Randomise(7);
      Picture before = dst;
      ASSERT_EQ(QzDibMergeFields(&dst.header, dst.bytes.data(), 0, &src.header, src.bytes.data(), 0, parity, 3), S_OK);
      // Parity 0 takes shown rows 0, 2 and 4 from the source, parity 1 rows 1 and 3. With five
      // rows, memory row 4 - y has the same parity as y. The 12 bytes are a whole row of three
      // pixels.
      for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(dst.at(0, y), (y % 2 == parity ? src : before).at(0, y), 12), 0) << y;
    }
}

TEST(QzDibMergeFieldsRotated, ColumnsOfOneParityComeFromTheSource) {
  Picture dst(QZPIXEL_BGR24, 5, 2), src(QZPIXEL_BGR24, 5, 2);
  dst.Randomise(8);
  src.Randomise(9);
  Picture before = dst;
  ASSERT_EQ(QzDibMergeFieldsRotated(&dst.header, dst.bytes.data(), 0, &src.header, src.bytes.data(), 0, 1, 3), S_OK);
  // In a picture turned by a quarter, the rows of a field stand as columns: parity 1 replaces
  // columns 1 and 3, while 0, 2 and 4 stay.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(std::memcmp(dst.at(x, y), (x % 2 ? src : before).at(x, y), 3), 0);
  Picture other(QZPIXEL_BGR24, 4, 2);
  EXPECT_EQ(QzDibMergeFieldsRotated(&dst.header, dst.bytes.data(), 0, &other.header, other.bytes.data(), 0, 1, 3),
            E_INVALIDARG);
}

}  // namespace
