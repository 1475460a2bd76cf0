// Encode speed of the DV kernels: encodes 600 frames of each system at full size
// from 32-bit BGRA on one thread and prints frames per second of thread processor time for every kernel set.
// Usage: dv_encode_bench [src525.bgra src625.bgra] [--set N] [--out525 f.dv --out625 f.dv]
// The source files hold whole 720-pixel BGRA pictures and are used in a loop.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "dv/codeccontext.h"
#include "dv/encodekernels_sets.h"

namespace {

// Ten moving colour-bar and gradient pictures when no source is given.
std::vector<uint8_t> Synthetic(int rows) {
  std::vector<uint8_t> p(size_t(720) * rows * 4 * 10);
  for (int f = 0; f < 10; ++f)
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 720; ++x) {
        uint8_t* px = &p[((size_t(f) * rows + y) * 720 + x) * 4];
        const int bar = ((x + 8 * f) / 90) % 8;
        px[0] = uint8_t(bar & 1 ? 235 : (x * 255) / 720);
        px[1] = uint8_t(bar & 2 ? 200 : (y * 255) / rows);
        px[2] = uint8_t(bar & 4 ? 180 : ((x ^ y) & 0xFF));
        px[3] = 255;
      }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  const char* outs[2] = {nullptr, nullptr};
  int only = -1, nf = 0, count = 600;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--set") && i + 1 < argc) only = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--frames") && i + 1 < argc) count = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--out525") && i + 1 < argc) outs[0] = argv[++i];
    else if (!strcmp(argv[i], "--out625") && i + 1 < argc) outs[1] = argv[++i];
    else if (nf < 2) files[nf++] = argv[i];
  }
  DVCodecContext* ctx = nullptr;
  if (FAILED(DVCodec_Create(&ctx, 1))) return 1;
  const char* names[2] = {"525/60", "625/50"};
  const char* sets[4] = {"portable", "MMX", "extended MMX", "SSE2"};
  for (int s = 0; s < 2; ++s) {
    const int rows = s ? 576 : 480;
    const size_t picBytes = size_t(720) * rows * 4, frameBytes = s ? 144000 : 120000;
    std::vector<uint8_t> src = bench::ReadAll(files[s]);
    if (src.size() < picBytes) src = Synthetic(rows);
    const size_t pictures = src.size() / picBytes;
    std::vector<uint8_t> frame(frameBytes);
    for (int set = 0; set < 4; ++set) {
      if (only >= 0 && set != only) continue;
      const DVKernel k = DV_EncodeKernelSet(DVKernelSetId(set)).slot[s ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32];
      FILE* out = outs[s] && (only >= 0 || set == 3) ? fopen(outs[s], "wb") : nullptr;
      double spent = 0;
      for (int i = 0; i < count; ++i) {
        const double t0 = bench::ThreadSeconds();
        k(ctx, frame.data(), &src[picBytes * (size_t(i) % pictures)], 720 * 4);
        spent += bench::ThreadSeconds() - t0;
        if (out) fwrite(frame.data(), 1, frame.size(), out);
      }
      if (out) fclose(out);
      printf("%s %-12s %d frames: %.1f fps\n", names[s], sets[set], count, count / spent);
    }
  }
  DVCodec_Destroy(ctx);
  return 0;
}
