// The bilinear fit from several threads at once, each into a picture of its
// own: the fit's row loop forks its own team of threads when a picture has
// enough rows, and teams of different callers must neither mix their rows
// nor write past their pictures (guard bytes on both sides). A thread whose
// kernels get one processor fits and composites in a plain loop, byte for
// byte as the team.
#include <gtest/gtest.h>

#include <windows.h>

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzdibops.h"

namespace {

BITMAPINFOHEADER Header32(int w, int h) {
  BITMAPINFOHEADER b{};
  b.biSize = sizeof(b);
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = 32;
  return b;
}

TEST(QzDibCopyFixedThreads, FitsOnSeveralThreadsAtOnceStayInTheirOwnPictures) {
  constexpr int kThreads = 4, kRounds = 100, kGuard = 4096;
  std::vector<std::thread> threads;
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &bad] {
      const int w = 320 + 16 * t, h = 180 + 8 * t;
      std::vector<BYTE> buffer(size_t(w) * h * 4 + 2 * kGuard, 0xAB);
      const BITMAPINFOHEADER dh = Header32(w, h);
      const BITMAPINFOHEADER sh = Header32(1, 1);
      const uint32_t pixel = 0x00102030u + t;
      const RECT d{0, 0, w * QZDIB_FIXED_ONE, h * QZDIB_FIXED_ONE};
      const RECT s{0, 0, QZDIB_FIXED_ONE, QZDIB_FIXED_ONE};
      for (int r = 0; r < kRounds; ++r) {
        if (FAILED(QzDibCopyFixedPoint(&dh, buffer.data() + kGuard, &d, w * 4, &sh, &pixel, &s, 4,
                                       QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0)))
          ++bad[t];
        for (int i = 0; i < kGuard; ++i)
          if (buffer[i] != 0xAB || buffer[buffer.size() - 1 - i] != 0xAB) {
            ++bad[t];
            break;
          }
        const uint32_t* p = reinterpret_cast<const uint32_t*>(buffer.data() + kGuard);
        for (int i = 0; i < w * h; ++i)
          if (p[i] != pixel) {
            ++bad[t];
            break;
          }
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

struct FitCase {
  const char* name;
  int bits, sourceWidth, sourceHeight, width, height;
};

// The fit of a seeded noisy picture on a thread whose kernels get `threads`
// processors.
std::vector<BYTE> FitOn(const FitCase& c, int threads) {
  const int bytes = c.bits / 8;
  const int sourceStride = (c.sourceWidth * bytes + 3) & ~3, stride = (c.width * bytes + 3) & ~3;
  std::vector<BYTE> source(size_t(sourceStride) * c.sourceHeight);
  uint32_t seed = 0x9E3779B9u ^ uint32_t(c.width * 131 + c.bits);
  for (BYTE& b : source) b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
  std::vector<BYTE> out(size_t(stride) * c.height, 0);
  std::thread worker([&] {
    omp_set_num_threads(threads);
    BITMAPINFOHEADER dh = Header32(c.width, c.height), sh = Header32(c.sourceWidth, c.sourceHeight);
    dh.biBitCount = sh.biBitCount = static_cast<WORD>(c.bits);
    const RECT d{0, 0, c.width * QZDIB_FIXED_ONE, c.height * QZDIB_FIXED_ONE};
    const RECT s{0, 0, c.sourceWidth * QZDIB_FIXED_ONE, c.sourceHeight * QZDIB_FIXED_ONE};
    EXPECT_EQ(QzDibCopyFixedPoint(&dh, out.data(), &d, stride, &sh, source.data(), &s, sourceStride,
                                  QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0),
              S_OK)
        << c.name;
  });
  worker.join();
  return out;
}

TEST(QzDibCopyFixedThreads, OneProcessorsPlainLoopFitsTheSameBytesAsTheTeam) {
  const FitCase cases[] = {
      {"square 720x576 across a PAL frame's 659 columns", 32, 720, 576, 659, 576},
      {"1080p down to PAL", 32, 1920, 1080, 720, 576},
      {"PAL up to 1080p", 32, 720, 576, 1920, 1080},
      {"24-bit rows, odd sizes", 24, 333, 217, 517, 401},
      {"too few rows for a team", 32, 640, 40, 320, 20},
  };
  for (const FitCase& c : cases) EXPECT_TRUE(FitOn(c, 1) == FitOn(c, 4)) << c.name;
}

// A seeded noisy layer composited at an opacity over a seeded noisy frame on
// a thread whose kernels get `threads` processors (`floats`: 32-bit float
// channels in 0..1).
std::vector<BYTE> CompositeOn(bool floats, int width, int height, int threads) {
  const int pixelBytes = floats ? 16 : 4, stride = width * pixelBytes;
  std::vector<BYTE> layer(size_t(stride) * height), frame(layer.size());
  uint32_t seed = 0x2545F491u + uint32_t(width);
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  if (floats) {
    for (std::vector<BYTE>* v : {&layer, &frame}) {
      float* f = reinterpret_cast<float*>(v->data());
      for (size_t i = 0; i < v->size() / sizeof(float); ++i) f[i] = float(next() % 1000) / 1000.0f;
    }
  } else {
    for (BYTE& b : layer) b = BYTE(next());
    for (BYTE& b : frame) b = BYTE(next());
  }
  std::thread worker([&] {
    omp_set_num_threads(threads);
    BITMAPINFOHEADER h = Header32(width, height);
    constexpr DWORD kFloatCompression = 0x42445A51;  // "QZDB"
    if (floats) h.biBitCount = 128, h.biCompression = kFloatCompression;
    const QZCOMPOSITEPARAMS params{sizeof(QZCOMPOSITEPARAMS), 4, 0.6f, 0};
    EXPECT_EQ(QzDibComposite(&h, frame.data(), nullptr, stride, &h, layer.data(), nullptr, stride, &params, 0), S_OK);
  });
  worker.join();
  return frame;
}

TEST(QzDibCopyFixedThreads, OneProcessorsPlainLoopCompositesTheSameBytesAsTheTeam) {
  for (bool floats : {false, true})
    for (int height : {576, 20}) EXPECT_TRUE(CompositeOn(floats, 720, height, 1) == CompositeOn(floats, 720, height, 4))
        << (floats ? "float" : "8-bit") << " frame of " << height << " rows";
}

}  // namespace
