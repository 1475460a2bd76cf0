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
#include "video/kernels/kernels.h"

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

// The bench's frames: two of 8-bit BGRA and the same as floats, a
// summed-area table of a frame and the targets of the two plain copies.
struct Frames {
  int width = 0, height = 0;
  size_t frameBytes = 0, tableStride = 0;
  Frame dst8, src8, dstF, srcF;
  tQZRGBADOUBLE* table = nullptr;
  uint8_t* copyTable = nullptr;
  std::vector<uint8_t> copyFrame;
  Frames() = default;
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
  ~Frames() {
    _aligned_free(table);
    _aligned_free(copyTable);
  }
};

// The raw frames of the command line, or noise frames; false (reported) when the files are short.
bool ReadOrMakeBytes(int argc, char** argv, size_t frameBytes, int width, int height, std::vector<uint8_t>* a,
                     std::vector<uint8_t>* b) {
  if (argc >= 3) {
    *a = bench::ReadAll(argv[1]);
    *b = bench::ReadAll(argv[2]);
    if (a->size() < frameBytes || b->size() < frameBytes) {
      std::fprintf(stderr, "frames of %dx%d BGRA expected in %s and %s\n", width, height, argv[1], argv[2]);
      return false;
    }
    return true;
  }
  std::mt19937 rng(1);
  a->resize(frameBytes);
  b->resize(frameBytes);
  for (auto& v : *a) v = static_cast<uint8_t>(rng());
  for (auto& v : *b) v = static_cast<uint8_t>(rng());
  return true;
}

void FillFrames(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Frames* f) {
  const int width = f->width, height = f->height;
  const size_t frameBytes = f->frameBytes;
  f->dst8 = MakeFrame(QZPIXEL_BGRA32, width, height);
  f->src8 = MakeFrame(QZPIXEL_BGRA32, width, height);
  std::memcpy(f->dst8.bytes.data(), a.data(), frameBytes);
  std::memcpy(f->src8.bytes.data(), b.data(), frameBytes);
  f->dstF = MakeFrame(QZPIXEL_RGBAFLOAT, width, height);
  f->srcF = MakeFrame(QZPIXEL_RGBAFLOAT, width, height);
  for (size_t i = 0; i < frameBytes; ++i) {
    reinterpret_cast<float*>(f->dstF.bytes.data())[i] = a[i] / 255.0f;
    reinterpret_cast<float*>(f->srcF.bytes.data())[i] = b[i] / 255.0f;
  }
  f->tableStride = static_cast<size_t>(width) * sizeof(tQZRGBADOUBLE);
  f->table = static_cast<tQZRGBADOUBLE*>(_aligned_malloc(f->tableStride * height, 64));
  f->copyFrame.resize(frameBytes);
  f->copyTable = static_cast<uint8_t*>(_aligned_malloc(f->tableStride * height, 64));
  std::memset(f->table, 0, f->tableStride * height);
  std::memset(f->copyTable, 0, f->tableStride * height);
}

void ReportTable8(Frames& f, int threads) {
  Report("summed-area table bgra8", threads, Measure([&] {
           SummedAreaTable_Prepare(f.table, 0, 0, static_cast<int32_t>(f.tableStride), f.src8.bytes.data(),
                                   QZPIXEL_BGRA32, f.width, f.height, f.src8.stride);
         }),
         f.frameBytes + double(f.tableStride) * f.height);
}

// The cross-fades, fades and summed-area tables at a number of threads.
void BenchKernels(Frames& f, int threads) {
  const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  const int32_t edges[4] = {8192, 8192, f.width * 16384 - 8192, f.height * 16384 - 8192};
  const size_t frameBytes = f.frameBytes;
  omp_set_num_threads(threads);
  std::printf("\n");
  // Two frames read, one written.
  Report("crossfade bgra8", threads, Measure([&] {
           QzDibWeightedCrossFade_OMP(f.dst8.bytes.data(), &f.dst8.header, 0, 0, 0.6, f.src8.bytes.data(),
                                      &f.src8.header, 0, 0, 0.4, 4);
         }),
         3.0 * frameBytes);
  Report("fade bgra8 (colour channels)", threads, Measure([&] {
           QzDibFadeToColor_OMP(&f.dst8.header, f.dst8.bytes.data(), nullptr, 0, colour, 0.5f, 1, 0);
         }),
         2.0 * frameBytes);
  Report("fade bgra8 (all, sub-pixel edges)", threads, Measure([&] {
           QzDibFadeToColor_OMP(&f.dst8.header, f.dst8.bytes.data(), edges, 0, colour, 0.5f, 0, kQzDibFixedPointRect);
         }),
         2.0 * frameBytes);
  Report("crossfade float", threads, Measure([&] {
           QzDibWeightedCrossFade_OMP(f.dstF.bytes.data(), &f.dstF.header, 0, 0, 0.6, f.srcF.bytes.data(),
                                      &f.srcF.header, 0, 0, 0.4, 16);
         }),
         12.0 * frameBytes);
  Report("fade float", threads, Measure([&] {
           QzDibFadeToColor_OMP(&f.dstF.header, f.dstF.bytes.data(), nullptr, 0, colour, 0.5f, 1, 0);
         }),
         8.0 * frameBytes);
  ReportTable8(f, threads);
  Report("summed-area table float", threads, Measure([&] {
           SummedAreaTable_Prepare(f.table, 0, 0, static_cast<int32_t>(f.tableStride), f.srcF.bytes.data(),
                                   QZPIXEL_RGBAFLOAT, f.width, f.height, f.srcF.stride);
         }),
         4.0 * frameBytes + double(f.tableStride) * f.height);
}

// memcpy of the frame's and the table's bytes, and what one fork and join of
// all threads costs here (under Wine it is a round trip through the
// emulated synchronisation objects).
void BenchCopiesAndForks(Frames& f, int allThreads) {
  omp_set_num_threads(allThreads);
  std::printf("\n");
  Report("memcpy of the frame's bytes", 1,
         Measure([&] { std::memcpy(f.copyFrame.data(), f.src8.bytes.data(), f.frameBytes); }), 2.0 * f.frameBytes);
  Report("memcpy of the table's bytes", 1,
         Measure([&] { std::memcpy(f.copyTable, f.table, f.tableStride * f.height); }),
         2.0 * f.tableStride * f.height);
  volatile int touched = 0;
  const Timing fork = Measure([&] {
#pragma omp parallel
    { touched = 1; }
  }, 0.2);
  std::printf("OpenMP fork and join of %d threads      %7.1f us best %7.1f us median\n\n", allThreads,
              fork.wallMs * 1e3, fork.medianMs * 1e3);
}

// Integrated texels: rectangles of 3.5 x 3.5 texels at scattered places,
// read directly and from the table.
void BenchTexels(Frames& f) {
  const int width = f.width, height = f.height;
  std::mt19937 rng(2);
  std::vector<int32_t> places(2048);
  for (size_t i = 0; i < places.size(); i += 2) {
    places[i] = static_cast<int32_t>(rng() % ((width - 5) * 16384));
    places[i + 1] = static_cast<int32_t>(rng() % ((height - 5) * 16384));
  }
  SummedAreaTable_Prepare(f.table, 0, 0, static_cast<int32_t>(f.tableStride), f.src8.bytes.data(), QZPIXEL_BGRA32,
                          width, height, f.src8.stride);
  float sink = 0;
  const Timing direct = Measure([&] {
    tQZDIBPIXEL r;
    for (size_t i = 0; i < places.size(); i += 2) {
      GetIntegratedTexelDirect(&r, f.src8.bytes.data(), QZPIXEL_BGRA32, width, height, f.src8.stride, places[i],
                               places[i + 1], 57344, 57344);
      sink += r.c[0];
    }
  });
  const Timing fromTable = Measure([&] {
    tQZDIBPIXEL r;
    for (size_t i = 0; i < places.size(); i += 2) {
      SummedAreaTable_GetIntegratedTexel(&r, f.table, QZPIXEL_BGRA32, width, height,
                                         static_cast<int32_t>(f.tableStride), places[i], places[i + 1], 57344, 57344);
      sink += r.c[0];
    }
  });
  const double calls = places.size() / 2.0;
  std::printf("\nintegrated texel 3.5x3.5, direct          %8.1f ns per texel\n", direct.wallMs * 1e6 / calls);
  std::printf("integrated texel 3.5x3.5, from the table  %8.1f ns per texel   (%g)\n", fromTable.wallMs * 1e6 / calls,
              sink > 0 ? 0.0 : 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  Frames f;
  f.width = 1920, f.height = 1080;
  if (argc >= 5) {
    f.width = std::atoi(argv[3]);
    f.height = std::atoi(argv[4]);
  }
  f.frameBytes = static_cast<size_t>(f.width) * f.height * 4;
  std::vector<uint8_t> a, b;
  if (!ReadOrMakeBytes(argc, argv, f.frameBytes, f.width, f.height, &a, &b)) return 1;
  const int allThreads = omp_get_num_procs();
  std::printf("video kernels, %dx%d frames, %d processors, instruction set %d\n", f.width, f.height, allThreads,
              VideoKernels_Isa());
  FillFrames(a, b, &f);
  for (int threads : {1, allThreads}) BenchKernels(f, threads);
  std::printf("\n");
  for (int threads = 2; threads < allThreads; threads *= 2) {
    omp_set_num_threads(threads);
    ReportTable8(f, threads);
  }
  BenchCopiesAndForks(f, allThreads);
  BenchTexels(f);
  return 0;
}
