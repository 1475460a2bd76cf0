// The banded composite of several layers against whole-frame passes of
// QzDibComposite, one layer after another (over a frame filled transparent
// first when the band clears): the same bytes over a table of frame sizes
// (a last band shorter than the others, rows wider than a band's budget, a
// frame of fewer rows than the threads share), levels (none, a fraction,
// whole) and seeded pictures that mix opaque, transparent and translucent
// runs (the row kernel's fast paths); and which layers may go by band.
#include "video/compositing/bandcomposite.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr int kBytesPerPixel = 4;
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

BITMAPINFOHEADER Header(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return h;
}

// Premultiplied pixels in runs of one kind: opaque, transparent or translucent.
std::vector<BYTE> Picture(std::mt19937& random, int width, int rows, int stride) {
  std::vector<BYTE> pixels(static_cast<size_t>(stride) * rows, 0);
  std::uniform_int_distribution<int> kind(0, 2), run(1, 40), byte(0, 255);
  for (int y = 0; y < rows; ++y) {
    int x = 0;
    while (x < width) {
      const int k = kind(random);
      const int end = std::min(width, x + run(random));
      for (; x < end; ++x) {
        BYTE* p = &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * kBytesPerPixel];
        const int alpha = k == 0 ? 255 : k == 1 ? 0 : byte(random);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(alpha ? byte(random) * alpha / 255 : 0);
        p[3] = static_cast<BYTE>(alpha);
      }
    }
  }
  return pixels;
}

struct BandCase {
  const char* name;
  int width, height;  // height < 0: rows top down
  std::vector<float> levels;
  bool clear;
  bool start;  // the frame holds a picture before the layers go over it
};

TEST(BandComposite, EqualsWholeFramePassesLayerAfterLayer) {
  const BandCase cases[] = {
      {"four layers of a wide frame", 1920, 40, {1.0f, 0.5f, 0.5f, 0.75f}, true, false},
      {"rows past the band budget, top down", 40000, -9, {0.75f, 1.0f}, true, false},
      {"a short last band over a picture", 37, 101, {0.3f, 1.0f, 0.0f, 0.99f}, false, true},
      {"fewer rows than the threads share", 64, 5, {1.0f, 0.25f}, true, false},
      {"levels out of range and none", 17, 70, {-1.0f, 2.0f, 0.0f}, false, true},
      {"one opaque layer onto nothing", 100, -66, {1.0f}, true, false},
  };
  const uint32_t seeds[] = {1, 2, 3};
  // The bands shared among the kernel threads, and run by a thread whose
  // kernels have one processor (a render thread's share) in a loop of its own.
  const int threadsBefore = omp_get_max_threads();
  const int kernelThreads[] = {threadsBefore, 1};
  for (const int threads : kernelThreads)
    for (const BandCase& t : cases)
      for (const uint32_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << t.name << ", seed " << seed << ", " << threads << " kernel threads");
        std::mt19937 random(seed);
        const int rows = t.height < 0 ? -t.height : t.height;
        const int stride = t.width * kBytesPerPixel + (seed % 2) * 16;  // padded rows on odd seeds
        const BITMAPINFOHEADER header = Header(t.width, t.height);
        std::vector<std::vector<BYTE>> pictures;
        std::vector<BandLayer> layers;
        for (size_t i = 0; i < t.levels.size(); ++i) pictures.push_back(Picture(random, t.width, rows, stride));
        for (size_t i = 0; i < t.levels.size(); ++i)
          layers.push_back({&header, pictures[i].data(), stride, t.levels[i]});
        std::vector<BYTE> expected = t.start ? Picture(random, t.width, rows, stride)
                                             : std::vector<BYTE>(static_cast<size_t>(stride) * rows, 0xA5);
        std::vector<BYTE> banded = expected;
        if (t.clear) ASSERT_EQ(S_OK, QzDibFillRect(&header, expected.data(), nullptr, stride, kTransparent, 0));
        for (const BandLayer& layer : layers) {
          if (!(layer.level > 0.0f)) continue;
          const QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, layer.level, 0};
          ASSERT_EQ(S_OK, QzDibComposite(&header, expected.data(), nullptr, stride, &header, layer.pixels, nullptr,
                                         stride, &params, 0));
        }
        omp_set_num_threads(threads);
        const HRESULT banding = BandComposite_Layers(&header, banded.data(), stride, layers.data(),
                                                     static_cast<int32_t>(layers.size()), t.clear);
        omp_set_num_threads(threadsBefore);
        ASSERT_EQ(S_OK, banding);
        size_t first = 0;
        while (first < expected.size() && expected[first] == banded[first]) ++first;
        EXPECT_EQ(expected.size(), first) << "first differing byte " << first << " (row " << first / stride << ")";
      }
}

TEST(BandComposite, RowsKeepABandWithinItsBudgetAndAtLeastOne) {
  EXPECT_EQ(17, BandComposite_Rows(1920 * kBytesPerPixel));
  EXPECT_EQ(1, BandComposite_Rows(40000 * kBytesPerPixel));
  EXPECT_EQ(32, BandComposite_Rows(64 * kBytesPerPixel));
  EXPECT_EQ(32, BandComposite_Rows(0));
}

TEST(BandComposite, OnlyLayersOfTheFramesTypeSizeAndRowOrderFit) {
  const BITMAPINFOHEADER frame = Header(64, 32);
  struct FitCase {
    const char* name;
    BITMAPINFOHEADER layer;
    int32_t framePixelType, layerPixelType;
    bool fits;
  };
  const FitCase cases[] = {
      {"the same", Header(64, 32), QZPIXEL_BGRA32, QZPIXEL_BGRA32, true},
      {"another width", Header(63, 32), QZPIXEL_BGRA32, QZPIXEL_BGRA32, false},
      {"another height", Header(64, 31), QZPIXEL_BGRA32, QZPIXEL_BGRA32, false},
      {"top down over bottom up", Header(64, -32), QZPIXEL_BGRA32, QZPIXEL_BGRA32, false},
      {"another pixel type", Header(64, 32), QZPIXEL_BGRA32, QZPIXEL_BGRA32_MASKS, false},
      {"float pictures", Header(64, 32), QZPIXEL_RGBAFLOAT, QZPIXEL_RGBAFLOAT, false},
  };
  for (const FitCase& t : cases)
    EXPECT_EQ(t.fits, BandComposite_Fits(&frame, t.framePixelType, &t.layer, t.layerPixelType)) << t.name;
  EXPECT_FALSE(BandComposite_Fits(nullptr, QZPIXEL_BGRA32, &frame, QZPIXEL_BGRA32));
}

TEST(BandComposite, MissingPicturesAreRefusedAndTheFrameLeftAsItWas) {
  const BITMAPINFOHEADER header = Header(8, 8);
  std::vector<BYTE> frame(8 * 8 * kBytesPerPixel, 7);
  const BandLayer missing{&header, nullptr, 8 * kBytesPerPixel, 1.0f};
  EXPECT_EQ(E_INVALIDARG, BandComposite_Layers(&header, frame.data(), 8 * kBytesPerPixel, &missing, 1, true));
  EXPECT_EQ(std::vector<BYTE>(8 * 8 * kBytesPerPixel, 7), frame);
  EXPECT_EQ(E_INVALIDARG, BandComposite_Layers(&header, frame.data(), 8 * kBytesPerPixel, nullptr, 1, false));
  EXPECT_EQ(E_INVALIDARG, BandComposite_Layers(nullptr, frame.data(), 8 * kBytesPerPixel, &missing, 0, false));
}

}  // namespace
