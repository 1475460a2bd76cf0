// Decode speed of the DV kernels: decodes the frames of each system at full size and at
// half size to 32-bit BGRA on one thread and prints frames per second of thread processor time.
// The timing loop runs at least --frames frames (600) and goes on over the file until the
// thread has used --seconds of processor time (2): the thread clock ticks every 10 ms here,
// so a short loop would round the figure by several per cent.
// Each line also gives the least and the median cycles of one frame (time-stamp counter).
// Usage: dv_bench [file525.dv file625.dv] [--set N] [--frames N] [--seconds S] [--dump out.bgra]
//        [--offset BYTES]
#include <windows.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "dv/decode.h"
#include "dv/difframe.h"

int main(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  const char* dump = nullptr;
  int set = -1, nf = 0, total = 600, offset = 0;
  double seconds = 2.0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--set") && i + 1 < argc) set = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--frames") && i + 1 < argc) total = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::max(0.0, atof(argv[++i]));
    else if (!strcmp(argv[i], "--dump") && i + 1 < argc) dump = argv[++i];
    else if (!strcmp(argv[i], "--offset") && i + 1 < argc) offset = std::clamp(atoi(argv[++i]), 0, 63);
    else if (nf < 2) files[nf++] = argv[i];
  }
  DVCodecContext* ctx = nullptr;
  if (FAILED(DVCodec_Create(&ctx, 0))) return 1;
  const char* names[2] = {"525/60", "625/50"};
  for (int s = 0; s < 2; ++s) {
    if (!files[s]) continue;
    std::vector<uint8_t> dv = bench::ReadAll(files[s]);
    bool is625 = false;
    const size_t fb = dv.size() >= 80 && DV_SequenceCount(dv.data()) == 12 ? DV_FRAME_BYTES_625 : DV_FRAME_BYTES_525;
    const int frames = int(dv.size() / fb);
    if (!frames || FAILED(DV_CheckFrame(dv.data(), fb, &is625))) {
      fprintf(stderr, "%s: not a DV file\n", files[s]);
      return 1;
    }
    const int h = is625 ? 576 : 480;
    const int slot = is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32;
    DVKernel k = set >= 0 ? DV_DecodeKernelSet(DVKernelSetId(set)).slot[slot] : DVCodec_Kernels[slot].load();
    // The picture starts on a cache line, as a bitmap's bits or a page-aligned frame
    // buffer do (--offset N moves it off by N bytes).
    std::vector<uint8_t> storage(size_t(720) * h * 4 + 64);
    uint8_t* const picture = storage.data() + ((64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64) + offset;
    const size_t pictureBytes = size_t(720) * h * 4;
    if (dump) {
      FILE* f = fopen(dump, "wb");
      for (int i = 0; i < frames; ++i) {
        k(ctx, dv.data() + i * fb, picture, 720 * 4);
        fwrite(picture, 1, pictureBytes, f);
      }
      fclose(f);
      continue;
    }
    // Thread time of all frames, and the cycles of each. The clock is read between
    // frames only every kCheckEvery frames, so reading it costs nothing measurable.
    constexpr int kCheckEvery = 50;
    std::vector<uint64_t> cycles;
    int timed = 0;
    const auto run = [&](DVKernel kernel, int pitch) {
      kernel(ctx, dv.data(), picture, pitch);  // warm up
      cycles.clear();
      const double t0 = bench::ThreadSeconds();
      double t = 0.0;
      for (int i = 0;; ++i) {
        if (i >= total && (i - total) % kCheckEvery == 0 && (t = bench::ThreadSeconds() - t0) >= seconds) {
          timed = i;
          break;
        }
        const uint64_t c0 = __rdtsc();
        kernel(ctx, dv.data() + (i % frames) * fb, picture, pitch);
        cycles.push_back(__rdtsc() - c0);
      }
      std::sort(cycles.begin(), cycles.end());
      return t;
    };
    const auto kcycles = [&] { return std::make_pair(double(cycles[0]) / 1e3, double(cycles[cycles.size() / 2]) / 1e3); };
    const double t = run(k, 720 * 4);
    const auto full = kcycles();
    printf("%s %s: %d frames in %.3f s, %.1f fps\n", names[is625 ? 1 : 0], files[s], timed, t, timed / t);
    printf("cycles %s: least %.0f median %.0f kcycles a frame\n", names[is625 ? 1 : 0], full.first, full.second);
    // Half size to 32-bit, as the capture preview decodes.
    const int halfSlot = is625 ? DV_SLOT_DECODE625H_32 : DV_SLOT_DECODE525H_32;
    DVKernel kh = set >= 0 ? DV_DecodeKernelSet(DVKernelSetId(set)).slot[halfSlot] : DVCodec_Kernels[halfSlot].load();
    const double th = run(kh, 360 * 4);
    const auto half = kcycles();
    printf("half %s: %d frames in %.3f s, %.1f fps\n", names[is625 ? 1 : 0], timed, th, timed / th);
    printf("cycles half %s: least %.0f median %.0f kcycles a frame\n", names[is625 ? 1 : 0], half.first, half.second);
  }
  DVCodec_Destroy(ctx);
  return 0;
}
