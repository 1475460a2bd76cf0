// The render engine's pixel kernels on two full-HD frames: the weighted
// cross-fade and the fade to a colour (8-bit BGRA and float), summed-area
// tables beside memcpy of the frame's and of the table's bytes, and
// integrated texels. One thread and all threads; wall time and processor
// time per frame. bench/video_kernels.sh feeds it ffmpeg-made frames and
// times ffmpeg's xfade, blend and fade on the same frames.
//
// Usage: video_kernels [frameA.bgra frameB.bgra [width height]]
// (raw 8-bit BGRA; without files, noise frames are made here).
#include <omp.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/kernels.h"

namespace {

double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

struct Timing {
  double wallMs;    // the fastest call: what the kernel costs when nothing else takes its processors
  double medianMs;  // the median call, busy machine included
  double cpuMs;     // processor time of the process per call, spinning threads included
};

// Repeats the call for at least `seconds` after a warm-up.
Timing Measure(const std::function<void()>& call, double seconds = 0.6) {
  for (int i = 0; i < 3; ++i) call();
  std::vector<double> walls;
  const double start = bench::WallSeconds(), cpu0 = ProcessSeconds();
  double now = start;
  do {
    const double before = bench::WallSeconds();
    call();
    now = bench::WallSeconds();
    walls.push_back(now - before);
  } while (now - start < seconds || walls.size() < 5);
  const double cpu = ProcessSeconds() - cpu0;
  std::sort(walls.begin(), walls.end());
  return Timing{walls.front() * 1e3, walls[walls.size() / 2] * 1e3, cpu * 1e3 / walls.size()};
}

void Report(const char* name, int threads, const Timing& t, double bytes) {
  std::printf("%-36s %2d thread%s %7.3f ms best %7.3f ms median %7.3f ms cpu %6.1f GB/s\n", name, threads,
              threads == 1 ? " " : "s", t.wallMs, t.medianMs, t.cpuMs, bytes / (t.wallMs * 1e-3) / 1e9);
  std::printf("RESULT %s|%d|%.4f|%.4f|%.4f\n", name, threads, t.wallMs, t.medianMs, t.cpuMs);
}

struct Frame {
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> bytes;
  int stride = 0;
};

Frame MakeFrame(int type, int width, int height) {
  Frame f;
  QzDibInfo(type, width, height, nullptr, 0, &f.header, nullptr, nullptr);
  f.stride = QzDib_DefaultStride(&f.header, 0);
  f.bytes.resize(static_cast<size_t>(f.stride) * height);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080;
  if (argc >= 5) {
    width = std::atoi(argv[3]);
    height = std::atoi(argv[4]);
  }
  const size_t frameBytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint8_t> a, b;
  if (argc >= 3) {
    a = bench::ReadAll(argv[1]);
    b = bench::ReadAll(argv[2]);
    if (a.size() < frameBytes || b.size() < frameBytes) {
      std::fprintf(stderr, "frames of %dx%d BGRA expected in %s and %s\n", width, height, argv[1], argv[2]);
      return 1;
    }
  } else {
    std::mt19937 rng(1);
    a.resize(frameBytes);
    b.resize(frameBytes);
    for (auto& v : a) v = static_cast<uint8_t>(rng());
    for (auto& v : b) v = static_cast<uint8_t>(rng());
  }
  const int allThreads = omp_get_num_procs();
  std::printf("video kernels, %dx%d frames, %d processors, instruction set %d\n", width, height, allThreads,
              VideoKernels_Isa());

  Frame dst8 = MakeFrame(QZPIXEL_BGRA32, width, height), src8 = MakeFrame(QZPIXEL_BGRA32, width, height);
  std::memcpy(dst8.bytes.data(), a.data(), frameBytes);
  std::memcpy(src8.bytes.data(), b.data(), frameBytes);
  Frame dstF = MakeFrame(QZPIXEL_RGBAFLOAT, width, height), srcF = MakeFrame(QZPIXEL_RGBAFLOAT, width, height);
  for (size_t i = 0; i < frameBytes; ++i) {
    reinterpret_cast<float*>(dstF.bytes.data())[i] = a[i] / 255.0f;
    reinterpret_cast<float*>(srcF.bytes.data())[i] = b[i] / 255.0f;
  }
  const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  const int32_t edges[4] = {8192, 8192, width * 16384 - 8192, height * 16384 - 8192};

  const size_t tableStride = static_cast<size_t>(width) * sizeof(tQZRGBADOUBLE);
  auto* table = static_cast<tQZRGBADOUBLE*>(_aligned_malloc(tableStride * height, 64));
  std::vector<uint8_t> copyFrame(frameBytes);
  auto* copyTable = static_cast<uint8_t*>(_aligned_malloc(tableStride * height, 64));
  std::memset(table, 0, tableStride * height);
  std::memset(copyTable, 0, tableStride * height);

  for (int threads : {1, allThreads}) {
    omp_set_num_threads(threads);
    std::printf("\n");
    // Two frames read, one written.
    Report("crossfade bgra8", threads, Measure([&] {
             QzDibWeightedCrossFade_OMP(dst8.bytes.data(), &dst8.header, 0, 0, 0.6, src8.bytes.data(), &src8.header, 0,
                                        0, 0.4, 4);
           }),
           3.0 * frameBytes);
    Report("fade bgra8 (colour channels)", threads, Measure([&] {
             QzDibFadeToColor_OMP(&dst8.header, dst8.bytes.data(), nullptr, 0, colour, 0.5f, 1, 0);
           }),
           2.0 * frameBytes);
    Report("fade bgra8 (all, sub-pixel edges)", threads, Measure([&] {
             QzDibFadeToColor_OMP(&dst8.header, dst8.bytes.data(), edges, 0, colour, 0.5f, 0, kQzDibFixedPointRect);
           }),
           2.0 * frameBytes);
    Report("crossfade float", threads, Measure([&] {
             QzDibWeightedCrossFade_OMP(dstF.bytes.data(), &dstF.header, 0, 0, 0.6, srcF.bytes.data(), &srcF.header, 0,
                                        0, 0.4, 16);
           }),
           12.0 * frameBytes);
    Report("fade float", threads, Measure([&] {
             QzDibFadeToColor_OMP(&dstF.header, dstF.bytes.data(), nullptr, 0, colour, 0.5f, 1, 0);
           }),
           8.0 * frameBytes);
    Report("summed-area table bgra8", threads, Measure([&] {
             SummedAreaTable_Prepare(table, 0, 0, static_cast<int32_t>(tableStride), src8.bytes.data(), QZPIXEL_BGRA32,
                                     width, height, src8.stride);
           }),
           frameBytes + double(tableStride) * height);
    Report("summed-area table float", threads, Measure([&] {
             SummedAreaTable_Prepare(table, 0, 0, static_cast<int32_t>(tableStride), srcF.bytes.data(),
                                     QZPIXEL_RGBAFLOAT, width, height, srcF.stride);
           }),
           4.0 * frameBytes + double(tableStride) * height);
  }
  std::printf("\n");
  for (int threads = 2; threads < allThreads; threads *= 2) {
    omp_set_num_threads(threads);
    Report("summed-area table bgra8", threads, Measure([&] {
             SummedAreaTable_Prepare(table, 0, 0, static_cast<int32_t>(tableStride), src8.bytes.data(), QZPIXEL_BGRA32,
                                     width, height, src8.stride);
           }),
           frameBytes + double(tableStride) * height);
  }
  omp_set_num_threads(allThreads);
  std::printf("\n");
  Report("memcpy of the frame's bytes", 1,
         Measure([&] { std::memcpy(copyFrame.data(), src8.bytes.data(), frameBytes); }), 2.0 * frameBytes);
  Report("memcpy of the table's bytes", 1,
         Measure([&] { std::memcpy(copyTable, table, tableStride * height); }), 2.0 * tableStride * height);

  // What one fork and join of all threads costs here (under Wine it is a
  // round trip through the emulated synchronisation objects).
  {
    volatile int touched = 0;
    const Timing fork = Measure([&] {
#pragma omp parallel
      { touched = 1; }
    }, 0.2);
    std::printf("OpenMP fork and join of %d threads      %7.1f us best %7.1f us median\n\n", allThreads,
                fork.wallMs * 1e3, fork.medianMs * 1e3);
  }

  // Integrated texels: rectangles of 3.5 x 3.5 texels at scattered places.
  std::mt19937 rng(2);
  std::vector<int32_t> places(2048);
  for (size_t i = 0; i < places.size(); i += 2) {
    places[i] = static_cast<int32_t>(rng() % ((width - 5) * 16384));
    places[i + 1] = static_cast<int32_t>(rng() % ((height - 5) * 16384));
  }
  SummedAreaTable_Prepare(table, 0, 0, static_cast<int32_t>(tableStride), src8.bytes.data(), QZPIXEL_BGRA32, width,
                          height, src8.stride);
  float sink = 0;
  const Timing direct = Measure([&] {
    tQZDIBPIXEL r;
    for (size_t i = 0; i < places.size(); i += 2) {
      GetIntegratedTexelDirect(&r, src8.bytes.data(), QZPIXEL_BGRA32, width, height, src8.stride, places[i],
                               places[i + 1], 57344, 57344);
      sink += r.c[0];
    }
  });
  const Timing fromTable = Measure([&] {
    tQZDIBPIXEL r;
    for (size_t i = 0; i < places.size(); i += 2) {
      SummedAreaTable_GetIntegratedTexel(&r, table, QZPIXEL_BGRA32, width, height, static_cast<int32_t>(tableStride),
                                         places[i], places[i + 1], 57344, 57344);
      sink += r.c[0];
    }
  });
  const double calls = places.size() / 2.0;
  std::printf("\nintegrated texel 3.5x3.5, direct          %8.1f ns per texel\n", direct.wallMs * 1e6 / calls);
  std::printf("integrated texel 3.5x3.5, from the table  %8.1f ns per texel   (%g)\n", fromTable.wallMs * 1e6 / calls,
              sink > 0 ? 0.0 : 1.0);
  _aligned_free(table);
  _aligned_free(copyTable);
  return 0;
}
