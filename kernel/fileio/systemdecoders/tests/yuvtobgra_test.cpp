#include "kernel/fileio/systemdecoders/yuvtobgra.h"

#include <gtest/gtest.h>

#include <mfobjects.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kernel/fileio/systemdecoders/mfvideocursor.h"

namespace {

struct ConversionCase {
  QzYuvConversion conversion;
  const char* name;
};

const ConversionCase kConversions[] = {
    {{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Studio}, "601 studio to studio RGB"},
    {{QzYuvMatrix::Bt709, QzYuvRange::Studio, QzRgbLevels::Studio}, "709 studio to studio RGB"},
    {{QzYuvMatrix::Bt601, QzYuvRange::Full, QzRgbLevels::Studio}, "601 full to studio RGB"},
    {{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Full}, "601 studio to computer RGB"},
    {{QzYuvMatrix::Bt709, QzYuvRange::Full, QzRgbLevels::Full}, "709 full to computer RGB"},
};

QzYuv420Planes Planar(const uint8_t* y, int width, const uint8_t* cb, const uint8_t* cr, int chromaWidth) {
  QzYuv420Planes p;
  p.y = y;
  p.yPitch = width;
  p.cb = cb;
  p.cr = cr;
  p.chromaPitch = chromaWidth;
  return p;
}

// Whether every pixel of a converted picture has its fourth byte 255, which
// the reader tells the engine so that no pass reads the alpha to find it.
bool EveryAlphaOpaque(const std::vector<uint8_t>& bgra, int width, int height, int pitch) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bgra[size_t(y) * pitch + 4 * x + 3] != 255) return false;
  return true;
}

// Every 4th code of each component through a 2x2 picture per chroma pair: the
// fixed-point converter stays within one code of the floating-point reference,
// and both chroma layouts give the same pixels.
TEST(YuvToBgra, AgreesWithTheReferenceOverTheCodeCube) {
  for (const ConversionCase& m : kConversions) {
    int worst = 0;
    for (int cb = 0; cb < 256; cb += 4) {
      for (int cr = 0; cr < 256; cr += 4) {
        for (int y = 0; y < 256; y += 4) {
          const uint8_t luma[4] = {uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y)};
          const uint8_t u = uint8_t(cb), v = uint8_t(cr);
          const uint8_t nv12Chroma[2] = {u, v};
          uint8_t planar[16], semi[16], expected[4];
          QzYuv420Planes p = Planar(luma, 2, &u, &v, 1);
          QzYuv420ToBgra(p, 2, 2, m.conversion, planar, 8);
          p.cb = nv12Chroma;
          p.cr = nv12Chroma + 1;
          p.chromaPitch = 2;
          p.chromaStep = 2;
          QzYuv420ToBgra(p, 2, 2, m.conversion, semi, 8);
          QzYuvPixelToBgraReference(y, cb, cr, m.conversion, expected);
          for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(planar[i], semi[i]) << m.name << " y " << y << " cb " << cb << " cr " << cr;
            worst = std::max(worst, std::abs(int(planar[i]) - int(expected[i % 4])));
          }
        }
      }
    }
    EXPECT_LE(worst, 1) << m.name;
  }
}

// Known points: black and white of each levels rule, mid grey, and the
// primaries of 601 studio range as the standard gives them in computer RGB
// and as the DV decoder gives them in studio RGB (the colour differences at
// unit gain).
TEST(YuvToBgra, KnownColours) {
  constexpr QzYuvConversion kStudioToStudio{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Studio};
  constexpr QzYuvConversion kStudioToFull{QzYuvMatrix::Bt601, QzYuvRange::Studio, QzRgbLevels::Full};
  constexpr QzYuvConversion kFullToStudio{QzYuvMatrix::Bt601, QzYuvRange::Full, QzRgbLevels::Studio};
  constexpr QzYuvConversion k709FullToFull{QzYuvMatrix::Bt709, QzYuvRange::Full, QzRgbLevels::Full};
  struct Point {
    int y, cb, cr;
    QzYuvConversion conversion;
    uint8_t b, g, r;
  } const points[] = {
      {16, 128, 128, kStudioToFull, 0, 0, 0},
      {235, 128, 128, kStudioToFull, 255, 255, 255},
      {16, 128, 128, kStudioToStudio, 16, 16, 16},
      {235, 128, 128, kStudioToStudio, 235, 235, 235},
      {0, 128, 128, kFullToStudio, 16, 16, 16},
      {255, 128, 128, kFullToStudio, 235, 235, 235},
      {128, 128, 128, k709FullToFull, 128, 128, 128},
      {81, 90, 240, kStudioToFull, 0, 0, 255},     // red
      {145, 54, 34, kStudioToFull, 0, 255, 0},     // green
      {41, 240, 110, kStudioToFull, 255, 0, 0},    // blue
      {81, 90, 240, kStudioToStudio, 14, 14, 238},  // red
      {41, 240, 110, kStudioToStudio, 240, 15, 16}, // blue
  };
  for (const Point& pt : points) {
    const uint8_t y[4] = {uint8_t(pt.y), uint8_t(pt.y), uint8_t(pt.y), uint8_t(pt.y)};
    const uint8_t u = uint8_t(pt.cb), v = uint8_t(pt.cr);
    uint8_t out[16];
    QzYuv420ToBgra(Planar(y, 2, &u, &v, 1), 2, 2, pt.conversion, out, 8);
    EXPECT_NEAR(out[0], pt.b, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_NEAR(out[1], pt.g, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_NEAR(out[2], pt.r, 2) << pt.y << "," << pt.cb << "," << pt.cr;
    EXPECT_EQ(out[3], 0xFF);
  }
}

// Seeded random pictures of every width up to 41 and heights 1 to 6 (odd
// sizes repeat the edge chroma) in both 4:2:0 layouts: every pixel within one
// code of the reference's bicubic interpolation, nothing written past the
// rows; a failure names its seed.
TEST(YuvToBgra, InterpolatedPicturesAgreeWithTheReference) {
  for (unsigned seed : {7719u, 84u, 87u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    for (const ConversionCase& m : kConversions) {
      for (int width = 1; width <= 41; ++width) {
        const int height = 1 + width % 6, chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
        std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * chromaRows), cr(cb.size());
        for (uint8_t& v : luma) v = uint8_t(code(random));
        for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
        std::vector<uint8_t> nv12(cb.size() * 2);  // exactly the rows' bytes: reads stay inside
        for (size_t i = 0; i < cb.size(); ++i) nv12[i * 2] = cb[i], nv12[i * 2 + 1] = cr[i];
        const QzYuv420Planes planar = Planar(luma.data(), width, cb.data(), cr.data(), chromaWidth);
        QzYuv420Planes semi = planar;
        semi.cb = nv12.data(), semi.cr = nv12.data() + 1, semi.chromaPitch = chromaWidth * 2, semi.chromaStep = 2;
        const int pitch = width * 4 + 8;  // a gap after each row that must stay untouched
        std::vector<uint8_t> expected(size_t(pitch) * height, 0xAB);
        QzYuv420ToBgraReference(planar, width, height, m.conversion, expected.data(), pitch);
        for (const QzYuv420Planes* p : {&planar, static_cast<const QzYuv420Planes*>(&semi)}) {
          std::vector<uint8_t> got(size_t(pitch) * height, 0xAB);
          QzYuv420ToBgra(*p, width, height, m.conversion, got.data(), pitch);
          for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1) << "seed " << seed << " " << m.name << " " << width << "x" << height
                                                << " layout " << p->chromaStep << " byte " << i;
        }
      }
    }
  }
}

// Pictures converted straight at a half, a quarter and an eighth: every
// pixel within one code of the reference's box averages (odd sizes drop the
// partial blocks at the right and bottom), nothing written past the rows;
// NV12 and I420 give the same pixels, and packed 4:2:2 whose chroma rows
// repeat the 4:2:0 ones gives them too.
TEST(YuvToBgra, ReducedPicturesAgreeWithTheReferenceBox) {
  for (unsigned seed : {5501u, 12u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    for (const ConversionCase& m : kConversions) {
      for (int shift = 1; shift <= kQzYuvMaxReduceShift; ++shift) {
        for (int width : {8, 9, 16, 23, 40}) {
          const int height = width % 7 + 8, chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
          const int outWidth = width >> shift, outHeight = height >> shift;
          std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * chromaRows), cr(cb.size());
          for (uint8_t& v : luma) v = uint8_t(code(random));
          for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
          std::vector<uint8_t> nv12(cb.size() * 2);
          for (size_t i = 0; i < cb.size(); ++i) nv12[i * 2] = cb[i], nv12[i * 2 + 1] = cr[i];
          const QzYuv420Planes planar = Planar(luma.data(), width, cb.data(), cr.data(), chromaWidth);
          QzYuv420Planes semi = planar;
          semi.cb = nv12.data(), semi.cr = nv12.data() + 1, semi.chromaPitch = chromaWidth * 2, semi.chromaStep = 2;
          // 4:2:2 with each chroma row given to both luma rows it covers.
          const int packedPitch = chromaWidth * 4;
          std::vector<uint8_t> yuy2(size_t(packedPitch) * height, 0);
          for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
              uint8_t* pair = &yuy2[size_t(row) * packedPitch + (x / 2) * 4];
              pair[(x % 2) * 2] = luma[size_t(row) * width + x];
              pair[1] = cb[size_t(row / 2) * chromaWidth + x / 2];
              pair[3] = cr[size_t(row / 2) * chromaWidth + x / 2];
            }
          const int pitch = outWidth * 4 + 8;
          std::vector<uint8_t> expected(size_t(pitch) * outHeight, 0xAB);
          QzYuv420ToBgraReducedReference(planar, width, height, shift, m.conversion, expected.data(), pitch);
          std::vector<uint8_t> packed(expected.size(), 0xAB);
          QzYuy2ToBgraReduced(yuy2.data(), packedPitch, width, height, shift, m.conversion, packed.data(), pitch);
          for (const QzYuv420Planes* p : {&planar, static_cast<const QzYuv420Planes*>(&semi)}) {
            std::vector<uint8_t> got(expected.size(), 0xAB);
            QzYuv420ToBgraReduced(*p, width, height, shift, m.conversion, got.data(), pitch);
            for (size_t i = 0; i < got.size(); ++i) {
              ASSERT_NEAR(got[i], expected[i], 1) << "seed " << seed << " " << m.name << " " << width << "x" << height
                                                  << " shift " << shift << " layout " << p->chromaStep << " byte " << i;
              ASSERT_EQ(got[i], packed[i]) << "seed " << seed << " 4:2:2 " << width << "x" << height << " shift "
                                           << shift << " byte " << i;
            }
          }
        }
      }
    }
  }
}

// The same for 4:1:1 (DV's 525/60 sampling): every width up to 41 (partial
// chroma groups at the right edge) and heights 1 to 4, every pixel within one
// code of the reference's cubic across four pixels, nothing written past the
// rows; and a chroma step comes out as a ramp over the pixels around it, not
// as a jump between groups of four.
TEST(YuvToBgra, FourToOnePicturesAgreeWithTheReference) {
  for (unsigned seed : {7719u, 84u, 87u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    for (const ConversionCase& m : kConversions) {
      for (int width = 1; width <= 41; ++width) {
        const int height = 1 + width % 4, chromaWidth = (width + 3) / 4;
        std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * height), cr(cb.size());
        for (uint8_t& v : luma) v = uint8_t(code(random));
        for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
        QzYuv411Planes planes;
        planes.y = luma.data(), planes.yPitch = width, planes.cb = cb.data(), planes.cr = cr.data();
        planes.chromaPitch = chromaWidth;
        const int pitch = width * 4 + 8;
        std::vector<uint8_t> expected(size_t(pitch) * height, 0xAB), got(expected.size(), 0xAB);
        QzYuv411ToBgraReference(planes, width, height, m.conversion, expected.data(), pitch);
        QzYuv411ToBgra(planes, width, height, m.conversion, got.data(), pitch);
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_NEAR(got[i], expected[i], 1) << "seed " << seed << " " << m.name << " " << width << "x" << height
                                              << " byte " << i;
      }
    }
  }
  constexpr int kWidth = 32, kChromaWidth = kWidth / 4;
  std::vector<uint8_t> luma(kWidth, 126), cb(kChromaWidth), cr(kChromaWidth, 128);
  for (int i = 0; i < kChromaWidth; ++i) cb[i] = i < kChromaWidth / 2 ? 96 : 160;
  QzYuv411Planes planes;
  planes.y = luma.data(), planes.yPitch = kWidth, planes.cb = cb.data(), planes.cr = cr.data();
  planes.chromaPitch = kChromaWidth;
  std::vector<uint8_t> out(kWidth * 4);
  QzYuv411ToBgra(planes, kWidth, 1, QzYuvConversion{}, out.data(), kWidth * 4);
  // The step lies between pixels 15 and 16: the four pixels either side climb.
  for (int x = 13; x < 19; ++x) EXPECT_LT(out[x * 4], out[(x + 1) * 4]) << "blue at pixel " << x;
}

// Chroma that changes across a row is interpolated, not repeated: a step from
// blue-difference 96 to 160 between two chroma samples comes out as a ramp
// whose middle pixels lie strictly between, with the cubic's small overshoot
// at the step's feet; packed 4:2:2 rows make the same pixels as a 4:2:0
// picture whose chroma rows are all the same.
TEST(YuvToBgra, ChromaIsInterpolatedAndLayoutsAgree) {
  constexpr int kWidth = 16, kChromaWidth = kWidth / 2;
  const QzYuvConversion studio{};
  std::vector<uint8_t> luma(kWidth * 2, 126), cb(kChromaWidth * 1), cr(kChromaWidth, 128);
  for (int i = 0; i < kChromaWidth; ++i) cb[i] = i < kChromaWidth / 2 ? 96 : 160;
  std::vector<uint8_t> out(kWidth * 4 * 2);
  QzYuv420ToBgra(Planar(luma.data(), kWidth, cb.data(), cr.data(), kChromaWidth), kWidth, 2, studio, out.data(),
                 kWidth * 4);
  // Pixels 7 and 8 sit a quarter sample either side of the step's middle.
  const int low = out[6 * 4], before = out[7 * 4], after = out[8 * 4], high = out[9 * 4];
  EXPECT_LT(low, before);
  EXPECT_LT(before, after);
  EXPECT_LT(after, high);
  EXPECT_LT(out[5 * 4], out[0]) << "the cubic undershoots just before the step";
  std::vector<uint8_t> yuy2(kWidth * 2);
  for (int x = 0; x < kWidth; x += 2) {
    yuy2[x * 2 + 0] = luma[x];
    yuy2[x * 2 + 1] = cb[x / 2];
    yuy2[x * 2 + 2] = luma[x + 1];
    yuy2[x * 2 + 3] = cr[x / 2];
  }
  std::vector<uint8_t> packed(kWidth * 4);
  QzYuy2ToBgra(yuy2.data(), kWidth * 2, kWidth, 1, studio, packed.data(), kWidth * 4);
  for (int i = 0; i < kWidth * 4; ++i) EXPECT_EQ(packed[i], out[i]) << i;
}

// The stream's tags choose the conversion: BT.709 only when tagged so (an
// untagged HD stream is BT.601, as ffmpeg reads it), full range when tagged
// 0-255 or for JPEG that says nothing; always to the engine's studio RGB.
TEST(YuvToBgra, StreamTagsChooseTheConversion) {
  struct Tagged {
    UINT32 matrix, range;
    bool jpeg;
    QzYuvMatrix expectMatrix;
    QzYuvRange expectRange;
  } const cases[] = {
      {MFVideoTransferMatrix_Unknown, MFNominalRange_Unknown, false, QzYuvMatrix::Bt601, QzYuvRange::Studio},
      {MFVideoTransferMatrix_BT709, MFNominalRange_16_235, false, QzYuvMatrix::Bt709, QzYuvRange::Studio},
      {MFVideoTransferMatrix_BT601, MFNominalRange_0_255, false, QzYuvMatrix::Bt601, QzYuvRange::Full},
      {MFVideoTransferMatrix_Unknown, MFNominalRange_Unknown, true, QzYuvMatrix::Bt601, QzYuvRange::Full},
      {MFVideoTransferMatrix_Unknown, MFNominalRange_16_235, true, QzYuvMatrix::Bt601, QzYuvRange::Studio},
  };
  for (const Tagged& t : cases) {
    const QzYuvConversion c = QzMf_StreamCoding(t.matrix, t.range, t.jpeg);
    EXPECT_EQ(c.matrix, t.expectMatrix) << t.matrix << "/" << t.range;
    EXPECT_EQ(c.range, t.expectRange) << t.matrix << "/" << t.range;
    EXPECT_EQ(c.levels, QzRgbLevels::Studio);
  }
}

}  // namespace

// The vector row loops (SSE2; the chroma rows' and the doubling's AVX2 and
// the pixels' SSE4.1 and AVX2 where the processor has them) against their
// plain versions, byte for byte: seeded pictures of every width up to 140
// (each AVX2 loop runs and leaves tails of every length to the SSE2 one; the
// widening's vector loop covers each
// padded chroma row from its first sample, the padding standing for the
// clamped edge taps; the pixels' loops leave tails of every length) in both
// 4:2:0 layouts (planar and NV12), packed 4:2:2
// and 4:1:1, every conversion; a failure names its seed.
TEST(YuvToBgra, VectorRowsGiveThePlainBytes) {
  for (unsigned seed : {5u, 311u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    for (const ConversionCase& m : kConversions) {
      for (int width = 1; width <= 140; ++width) {
        const int height = 1 + width % 5, chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
        std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * chromaRows), cr(cb.size());
        for (uint8_t& v : luma) v = uint8_t(code(random));
        for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
        std::vector<uint8_t> yuy2(size_t(chromaWidth) * 4 * height);
        for (uint8_t& v : yuy2) v = uint8_t(code(random));
        const QzYuv420Planes planar = Planar(luma.data(), width, cb.data(), cr.data(), chromaWidth);
        const int pitch = width * 4;
        auto both = [&](auto convert) {
          std::vector<uint8_t> plain(size_t(pitch) * height), vector(plain.size());
          const bool was = QzYuvToBgra_SetVectorRows(false);
          convert(plain.data());
          QzYuvToBgra_SetVectorRows(true);
          convert(vector.data());
          QzYuvToBgra_SetVectorRows(was);
          return plain == vector && EveryAlphaOpaque(plain, width, height, pitch);
        };
        EXPECT_TRUE(both([&](uint8_t* out) { QzYuv420ToBgra(planar, width, height, m.conversion, out, pitch); }))
            << "seed " << seed << " " << m.name << " 4:2:0 width " << width;
        std::vector<uint8_t> interleaved(cb.size() * 2);
        for (size_t i = 0; i < cb.size(); ++i) interleaved[2 * i] = cb[i], interleaved[2 * i + 1] = cr[i];
        QzYuv420Planes nv12 = Planar(luma.data(), width, interleaved.data(), interleaved.data() + 1, chromaWidth * 2);
        nv12.chromaStep = 2;
        EXPECT_TRUE(both([&](uint8_t* out) { QzYuv420ToBgra(nv12, width, height, m.conversion, out, pitch); }))
            << "seed " << seed << " " << m.name << " NV12 width " << width;
        EXPECT_TRUE(both([&](uint8_t* out) {
          QzYuy2ToBgra(yuy2.data(), ptrdiff_t(chromaWidth) * 4, width, height, m.conversion, out, pitch);
        })) << "seed " << seed << " " << m.name << " 4:2:2 width " << width;
        // 4:1:1: a chroma sample a group of four, on every row (the luma's and the yuy2 bytes as its chroma).
        QzYuv411Planes fourToOne;
        fourToOne.y = luma.data(), fourToOne.yPitch = width, fourToOne.cb = yuy2.data(), fourToOne.cr = yuy2.data() + 1;
        fourToOne.chromaPitch = (width + 3) / 4 * 2;
        ASSERT_GE(yuy2.size(), size_t(fourToOne.chromaPitch) * height);
        EXPECT_TRUE(both([&](uint8_t* out) { QzYuv411ToBgra(fourToOne, width, height, m.conversion, out, pitch); }))
            << "seed " << seed << " " << m.name << " 4:1:1 width " << width;
      }
    }
  }
}

// The reduced conversions' vector loops (rows added sixteen columns at a
// time, neighbours paired, the pixels eight at a time) against the plain
// ones, byte for byte, every pixel opaque: seeded pictures of every width up to 70 and heights 8
// to 16 (partial blocks at the right and bottom edges left out), planar, NV12
// and packed 4:2:2, every shift and conversion; a failure names its seed.
TEST(YuvToBgra, ReducedVectorSumsGiveThePlainBytes) {
  for (unsigned seed : {9u, 4242u}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 255);
    for (const ConversionCase& m : kConversions) {
      for (int width = 1; width <= 70; ++width) {
        const int height = 8 + width % 9, chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
        std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(chromaWidth) * chromaRows), cr(cb.size());
        for (uint8_t& v : luma) v = uint8_t(code(random));
        for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
        std::vector<uint8_t> interleaved(cb.size() * 2);
        for (size_t i = 0; i < cb.size(); ++i) interleaved[2 * i] = cb[i], interleaved[2 * i + 1] = cr[i];
        const QzYuv420Planes planar = Planar(luma.data(), width, cb.data(), cr.data(), chromaWidth);
        QzYuv420Planes nv12 = Planar(luma.data(), width, interleaved.data(), interleaved.data() + 1, chromaWidth * 2);
        nv12.chromaStep = 2;
        std::vector<uint8_t> yuy2(size_t(chromaWidth) * 4 * height);
        for (uint8_t& v : yuy2) v = uint8_t(code(random));
        for (int shift = 1; shift <= kQzYuvMaxReduceShift; ++shift) {
          const int pitch = (width >> shift) * 4 + 4;
          for (const QzYuv420Planes* p : {&planar, static_cast<const QzYuv420Planes*>(&nv12)}) {
            std::vector<uint8_t> plain(size_t(pitch) * (height >> shift), 0xAB), vector(plain.size(), 0xAB);
            const bool was = QzYuvToBgra_SetVectorRows(false);
            QzYuv420ToBgraReduced(*p, width, height, shift, m.conversion, plain.data(), pitch);
            QzYuvToBgra_SetVectorRows(true);
            QzYuv420ToBgraReduced(*p, width, height, shift, m.conversion, vector.data(), pitch);
            QzYuvToBgra_SetVectorRows(was);
            EXPECT_EQ(plain, vector) << "seed " << seed << " " << m.name << " width " << width << " shift " << shift
                                     << " chroma step " << p->chromaStep;
            EXPECT_TRUE(EveryAlphaOpaque(plain, width >> shift, height >> shift, pitch))
                << "seed " << seed << " " << m.name << " width " << width << " shift " << shift;
          }
          // Packed 4:2:2: the plain sums, the pixels' vector loop.
          std::vector<uint8_t> plain(size_t(pitch) * (height >> shift), 0xAB), vector(plain.size(), 0xAB);
          const bool was = QzYuvToBgra_SetVectorRows(false);
          QzYuy2ToBgraReduced(yuy2.data(), ptrdiff_t(chromaWidth) * 4, width, height, shift, m.conversion,
                              plain.data(), pitch);
          QzYuvToBgra_SetVectorRows(true);
          QzYuy2ToBgraReduced(yuy2.data(), ptrdiff_t(chromaWidth) * 4, width, height, shift, m.conversion,
                              vector.data(), pitch);
          QzYuvToBgra_SetVectorRows(was);
          EXPECT_EQ(plain, vector) << "seed " << seed << " " << m.name << " 4:2:2 width " << width << " shift "
                                   << shift;
          EXPECT_TRUE(EveryAlphaOpaque(plain, width >> shift, height >> shift, pitch))
              << "seed " << seed << " " << m.name << " 4:2:2 width " << width << " shift " << shift;
        }
      }
    }
  }
}
