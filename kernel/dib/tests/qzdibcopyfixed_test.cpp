// The bilinear fit from several threads at once, each into a picture of its
// own: the fit's row loop forks its own team of threads when a picture has
// enough rows, and teams of different callers must neither mix their rows
// nor write past their pictures (guard bytes on both sides).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kernel/dib/qzdibcopyfixed.h"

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

}  // namespace
