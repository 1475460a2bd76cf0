// Speed of the engine's per-pixel conversions on a 720x480 frame of seeded
// colours, each beside the form it replaced where that form still exists:
// the gamma power of every channel one at a time and two lanes at a time
// (QzGammaPow, QzGammaPowMany), a channel rounded by the runtime's lround and
// by QzRoundToByte, studio to full levels over BGR rows (one pixel at a time)
// and BGRA rows (SSE4.1), 4:1:1 pictures to BGRA with the plain and the
// vector rows (QzYuvToBgra_SetVectorRows), the same for 4:2:0 pictures in
// planes and in NV12, and the whole copy of an 8-bit
// frame into a float picture of gamma 1 (levels and gamma changed). Prints
// nanoseconds per pixel of processor time.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzgammapow.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzroundbyte.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/systemdecoders/yuvtobgra.h"

namespace {

constexpr int kWidth = 720, kHeight = 480, kPixels = kWidth * kHeight;
constexpr double kMinSeconds = 0.5;
constexpr double kToLinear = 2.222;  // a video-gamma picture into a float picture of gamma 1

// Runs `pass` until kMinSeconds of this thread's time have gone; nanoseconds per pixel.
template <typename Pass>
double NanosecondsPerPixel(Pass pass) {
  pass();
  int passes = 0;
  const double start = bench::ThreadSeconds();
  double took = 0.0;
  do {
    pass();
    ++passes;
    took = bench::ThreadSeconds() - start;
  } while (took < kMinSeconds);
  return took * 1e9 / (double(passes) * kPixels);
}

volatile unsigned g_sink;

}  // namespace

int main() {
  std::mt19937 random(85);
  std::uniform_int_distribution<int> code(0, 255);
  std::vector<uint8_t> bgra(size_t(kPixels) * 4);
  for (uint8_t& v : bgra) v = uint8_t(code(random));
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  std::vector<double> straight(size_t(kPixels) * 3), powers(straight.size());
  for (size_t i = 0; i < straight.size(); ++i) straight[i] = bgra[i / 3 * 4 + i % 3] / 255.0;

  std::printf("%-48s %8.2f ns/pixel\n", "gamma power, one at a time",
              NanosecondsPerPixel([&] {
                for (size_t i = 0; i < straight.size(); ++i) powers[i] = QzGammaPow(straight[i], kToLinear);
              }));
  std::printf("%-48s %8.2f ns/pixel\n", "gamma power, two lanes at a time", NanosecondsPerPixel([&] {
                powers = straight;
                QzGammaPowMany(powers.data(), int(powers.size()), kToLinear);
              }));
  std::printf("%-48s %8.2f ns/pixel\n", "three channels rounded by lround", NanosecondsPerPixel([&] {
                unsigned sum = 0;
                for (double v : straight) sum += unsigned(std::clamp(std::lround(v * 255.0), 0L, 255L));
                g_sink = sum;
              }));
  std::printf("%-48s %8.2f ns/pixel\n", "three channels rounded inline", NanosecondsPerPixel([&] {
                unsigned sum = 0;
                for (double v : straight) sum += QzRoundToByte(v * 255.0);
                g_sink = sum;
              }));
  std::vector<uint8_t> bgr(size_t(kPixels) * 3), work;
  for (size_t i = 0; i < size_t(kPixels); ++i)
    for (int c = 0; c < 3; ++c) bgr[3 * i + c] = bgra[4 * i + c];
  std::printf("%-48s %8.2f ns/pixel\n", "studio to full, BGR rows", NanosecondsPerPixel([&] {
                work = bgr;
                QzLevels_StudioToFull(work.data(), kWidth * 3, kWidth, kHeight, 3);
              }));
  std::printf("%-48s %8.2f ns/pixel\n", "studio to full, BGRA rows", NanosecondsPerPixel([&] {
                work = bgra;
                QzLevels_StudioToFull(work.data(), kWidth * 4, kWidth, kHeight, 4);
              }));
  const int chromaPitch = kWidth / 4;
  std::vector<uint8_t> luma(static_cast<size_t>(kPixels)), cb(static_cast<size_t>(chromaPitch) * kHeight);
  std::vector<uint8_t> cr(cb.size()), out(bgra.size());
  for (uint8_t& v : luma) v = uint8_t(code(random));
  for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(code(random)), cr[i] = uint8_t(code(random));
  QzYuv411Planes planes;
  planes.y = luma.data(), planes.yPitch = kWidth, planes.cb = cb.data(), planes.cr = cr.data();
  planes.chromaPitch = chromaPitch;
  const auto fourToOne = [&] { QzYuv411ToBgra(planes, kWidth, kHeight, QzYuvConversion{}, out.data(), kWidth * 4); };
  const bool was = QzYuvToBgra_SetVectorRows(false);
  std::printf("%-48s %8.2f ns/pixel\n", "4:1:1 to BGRA, plain rows", NanosecondsPerPixel(fourToOne));
  QzYuvToBgra_SetVectorRows(true);
  std::printf("%-48s %8.2f ns/pixel\n", "4:1:1 to BGRA, vector rows", NanosecondsPerPixel(fourToOne));
  // 4:2:0 as the DV reader converts a PAL field (planar) and as the system
  // decoder gives 1080p H.264 (NV12: Cb and Cr interleaved).
  const int chromaWidth = kWidth / 2, chromaRows = kHeight / 2;
  std::vector<uint8_t> cb420(size_t(chromaWidth) * chromaRows), cr420(cb420.size()), nv12(cb420.size() * 2);
  for (size_t i = 0; i < cb420.size(); ++i) {
    cb420[i] = uint8_t(code(random)), cr420[i] = uint8_t(code(random));
    nv12[2 * i] = cb420[i], nv12[2 * i + 1] = cr420[i];
  }
  QzYuv420Planes planar;
  planar.y = luma.data(), planar.yPitch = kWidth, planar.cb = cb420.data(), planar.cr = cr420.data();
  planar.chromaPitch = chromaWidth;
  QzYuv420Planes interleaved = planar;
  interleaved.cb = nv12.data(), interleaved.cr = nv12.data() + 1, interleaved.chromaPitch = 2 * chromaWidth;
  interleaved.chromaStep = 2;
  const struct {
    const char* plain;
    const char* vector;
    const QzYuv420Planes* planes;
  } layouts[] = {{"4:2:0 planar to BGRA, plain rows", "4:2:0 planar to BGRA, vector rows", &planar},
                 {"4:2:0 NV12 to BGRA, plain rows", "4:2:0 NV12 to BGRA, vector rows", &interleaved}};
  for (const auto& layout : layouts) {
    const auto convert = [&] {
      QzYuv420ToBgra(*layout.planes, kWidth, kHeight, QzYuvConversion{}, out.data(), kWidth * 4);
    };
    QzYuvToBgra_SetVectorRows(false);
    std::printf("%-48s %8.2f ns/pixel\n", layout.plain, NanosecondsPerPixel(convert));
    QzYuvToBgra_SetVectorRows(true);
    std::printf("%-48s %8.2f ns/pixel\n", layout.vector, NanosecondsPerPixel(convert));
  }
  QzYuvToBgra_SetVectorRows(was);
  // A 1920x1080 NV12 picture (as the system decoder gives 1080p H.264)
  // converted straight at a quarter of its size, as the preview reads it at
  // 480x270; nanoseconds per source pixel.
  {
    constexpr int kHdWidth = 1920, kHdHeight = 1080, kQuarter = 2;
    std::vector<uint8_t> hdLuma(size_t(kHdWidth) * kHdHeight), hdChroma(hdLuma.size() / 2);
    for (uint8_t& v : hdLuma) v = uint8_t(code(random));
    for (uint8_t& v : hdChroma) v = uint8_t(code(random));
    std::vector<uint8_t> small(size_t(kHdWidth >> kQuarter) * (kHdHeight >> kQuarter) * 4);
    QzYuv420Planes hd;
    hd.y = hdLuma.data(), hd.yPitch = kHdWidth, hd.cb = hdChroma.data(), hd.cr = hdChroma.data() + 1;
    hd.chromaPitch = kHdWidth, hd.chromaStep = 2;
    const double perPicturePixel = NanosecondsPerPixel([&] {
      QzYuv420ToBgraReduced(hd, kHdWidth, kHdHeight, kQuarter, QzYuvConversion{}, small.data(),
                            (kHdWidth >> kQuarter) * 4);
    });
    // NanosecondsPerPixel divides by the 720x480 frame's pixels.
    std::printf("%-48s %8.2f ns/pixel\n", "1080p NV12 to BGRA at a quarter (per source pixel)",
                perPicturePixel * kPixels / (double(kHdWidth) * kHdHeight));
  }
  BITMAPINFOHEADER source{}, target{};
  if (FAILED(QzDibInfo(QZPIXEL_BGRA32, kWidth, kHeight, nullptr, 0, &source, nullptr, nullptr)) ||
      FAILED(QzDibInfo(QZPIXEL_RGBAFLOAT, kWidth, kHeight, nullptr, 0, &target, nullptr, nullptr))) {
    std::printf("no picture formats\n");
    return 1;
  }
  std::vector<float> picture(size_t(kPixels) * 4);
  std::printf("%-48s %8.2f ns/pixel\n", "8-bit frame into a float picture of gamma 1", NanosecondsPerPixel([&] {
                QzDibCopy(&target, picture.data(), nullptr, 0, &source, bgra.data(), nullptr, 0, 0, 1.0, 0.0);
              }));
  return 0;
}
