// Speed of the toolkit's pixel routines on a 1920x1080 32-bit picture with
// detail at every scale (layered sine patterns plus noise): constant-alpha
// blending (SSE2 and portable), radial blur (SSE2 and portable), and nearest and bilinear zoom
// (SSE2 and portable), and the engine's bilinear scale of a 720x576 frame to
// 1920x1080 and fitted across into a PAL frame's 659 columns (its AVX2 and
// SSE2 rows and their plain reference, one thread). Prints
// Mpixel/s of processor time per routine.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzdibbilinearrow.h"
#include "ui/images/dibblend.h"
#include "ui/images/dibgeometry.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kMinSeconds = 0.5;

struct Picture {
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> pixels;
  Picture(int w, int h) : pixels(static_cast<size_t>(w) * h * 4) {
    header.biSize = sizeof(header);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 32;
  }
};

void PaintDetailed(Picture* p, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-24, 24);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* px = &p->pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
      const double a = std::sin(x * 0.013 + y * 0.007) * 60 + std::sin(x * 0.21) * std::cos(y * 0.17) * 40;
      const double b = std::cos(std::hypot(x - 960.0, y - 540.0) * 0.05) * 70;
      px[0] = static_cast<uint8_t>(std::clamp(128 + a + noise(random), 0.0, 255.0));
      px[1] = static_cast<uint8_t>(std::clamp(128 + b + noise(random), 0.0, 255.0));
      px[2] = static_cast<uint8_t>(std::clamp(128 + a - b + noise(random), 0.0, 255.0));
      px[3] = static_cast<uint8_t>(std::clamp(200 + noise(random) * 2, 0, 255));
    }
}

template <class F>
void Measure(const char* name, double pixelsPerRun, F run) {
  int runs = 0;
  const double start = bench::ThreadSeconds();
  double elapsed = 0;
  do {
    run();
    ++runs;
    elapsed = bench::ThreadSeconds() - start;
  } while (elapsed < kMinSeconds);
  std::printf("%-34s %9.1f Mpixel/s\n", name, pixelsPerRun * runs / elapsed / 1e6);
}

// Where each of `to` pixels samples a row or column of `from` pixels, as
// the engine's bilinear scale takes them: two source pixels and the 14-bit
// weight of the second.
struct Taps {
  std::vector<int> a, b, weight;
};
Taps MakeTaps(int from, int to) {
  constexpr int64_t kOne = 1 << 14;
  Taps t;
  for (int i = 0; i < to; ++i) {
    const int64_t u = (int64_t(i) * kOne + kOne / 2) * from / to - kOne / 2;
    const int64_t p = u >= 0 ? u / kOne : -((-u + kOne - 1) / kOne);
    t.weight.push_back(int(u - p * kOne));
    t.a.push_back(int(std::clamp<int64_t>(p, 0, from - 1)));
    t.b.push_back(int(std::clamp<int64_t>(p + 1, 0, from - 1)));
  }
  return t;
}

}  // namespace

int main() {
  Picture a(kWidth, kHeight), b(kWidth, kHeight), out(kWidth, kHeight);
  PaintDetailed(&a, 1);
  PaintDetailed(&b, 2);
  const double frame = static_cast<double>(kWidth) * kHeight;
  std::printf("pixels: %dx%d 32-bit\n", kWidth, kHeight);
  for (bool simd : {true, false}) {
    DibBlend_UseSimd(simd);
    Measure(simd ? "blend straight (SSE2)" : "blend straight (portable)", frame, [&] {
      QzDibAlphaValueBlend(&out.header, out.pixels.data(), nullptr, 0, &a.header, a.pixels.data(), nullptr, 0, 100, FALSE);
    });
    Measure(simd ? "blend premultiplied (SSE2)" : "blend premultiplied (portable)", frame, [&] {
      QzDibAlphaValueBlend(&out.header, out.pixels.data(), nullptr, 0, &b.header, b.pixels.data(), nullptr, 0, 100, TRUE);
    });
  }
  DibBlend_UseSimd(true);
  const RECT ellipse{760, 390, 1160, 690};
  for (bool simd : {true, false}) {
    DibRadialBlur_UseSimd(simd);
    Measure(simd ? "radial blur strength 0.1 (SSE2)" : "radial blur strength 0.1 (portable)", frame, [&] {
      QzDibRadialBlur(&out.header, out.pixels.data(), nullptr, 0, &a.header, a.pixels.data(), nullptr, 0, &ellipse, 0.1, nullptr);
    });
    Measure(simd ? "radial blur strength 0.5 (SSE2)" : "radial blur strength 0.5 (portable)", frame, [&] {
      QzDibRadialBlur(&out.header, out.pixels.data(), nullptr, 0, &a.header, a.pixels.data(), nullptr, 0, &ellipse, 0.5, nullptr);
    });
  }
  DibRadialBlur_UseSimd(true);
  // A 2.5x zoom of the picture's centre into the whole output.
  const RECT view{1440, 810, 1440 + kWidth, 810 + kHeight};
  const int zoomWidth = kWidth * 5 / 2, zoomHeight = kHeight * 5 / 2;
  Measure("zoom nearest", frame, [&] {
    QzDibDrawZoomed(&out.header, out.pixels.data(), 0, 0, 0, &view, zoomWidth, zoomHeight, &a.header, a.pixels.data(), 0, TRUE);
  });
  for (bool simd : {true, false}) {
    DibZoom_UseSimd(simd);
    Measure(simd ? "zoom bilinear (SSE2)" : "zoom bilinear (portable)", frame, [&] {
      QzDibDrawZoomed(&out.header, out.pixels.data(), 0, 0, 0, &view, zoomWidth, zoomHeight, &a.header, a.pixels.data(), 0, FALSE);
    });
  }
  DibZoom_UseSimd(true);
  // The scaler's row in each form, one row at a time: a DV frame scaled to the
  // output, and a square-pixel 720x576 picture fitted across into the 659
  // columns it shows in a PAL frame (no vertical weight).
  {
    struct Form {
      const char* name;
      decltype(&QzDibBilinearRow32) row;
      DWORD needs;
    };
    const Form forms[] = {{"AVX2", QzDibBilinearRow32_Avx2, QZCPU_AVX2},
                          {"SSE2", QzDibBilinearRow32_Sse2, 0},
                          {"plain", QzDibBilinearRow32_Plain, 0}};
    constexpr int kDvWidth = 720, kDvHeight = 576, kFitWidth = 659;
    const Taps across = MakeTaps(kDvWidth, kWidth), down = MakeTaps(kDvHeight, kHeight);
    const Taps fit = MakeTaps(kDvWidth, kFitWidth);
    char name[64];
    for (const Form& form : forms) {
      if (form.needs && !(QzGetCPUSupport(form.needs) & form.needs)) continue;
      std::snprintf(name, sizeof(name), "scale 720x576 to 1920x1080 (%s)", form.name);
      Measure(name, frame, [&] {
        for (int y = 0; y < kHeight; ++y)
          form.row(out.pixels.data() + size_t(y) * kWidth * 4, a.pixels.data() + size_t(down.a[y]) * kWidth * 4,
                   a.pixels.data() + size_t(down.b[y]) * kWidth * 4, across.a.data(), across.b.data(),
                   across.weight.data(), kWidth, down.weight[y]);
      });
      std::snprintf(name, sizeof(name), "fit 720x576 across to 659 (%s)", form.name);
      Measure(name, double(kFitWidth) * kDvHeight, [&] {
        for (int y = 0; y < kDvHeight; ++y) {
          const BYTE* row = a.pixels.data() + size_t(y) * kWidth * 4;
          form.row(out.pixels.data() + size_t(y) * kWidth * 4, row, row, fit.a.data(), fit.b.data(),
                   fit.weight.data(), kFitWidth, 0);
        }
      });
    }
  }
  return 0;
}
