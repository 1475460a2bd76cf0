// Decode speed of the DV kernels: decodes 600 frames of each system at full size and at
// half size to 32-bit BGRA on one thread and prints frames per second of thread processor time.
// Usage: dv_bench [file525.dv file625.dv] [--set N] [--dump out.bgra]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "dv/decode.h"
#include "dv/difframe.h"

int main(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  const char* dump = nullptr;
  int set = -1, nf = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--set") && i + 1 < argc) set = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--dump") && i + 1 < argc) dump = argv[++i];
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
    std::vector<uint8_t> out(size_t(720) * h * 4);
    if (dump) {
      FILE* f = fopen(dump, "wb");
      for (int i = 0; i < frames; ++i) {
        k(ctx, dv.data() + i * fb, out.data(), 720 * 4);
        fwrite(out.data(), 1, out.size(), f);
      }
      fclose(f);
      continue;
    }
    k(ctx, dv.data(), out.data(), 720 * 4);  // warm up
    const int total = 600;
    const double t0 = bench::ThreadSeconds();
    for (int i = 0; i < total; ++i) k(ctx, dv.data() + (i % frames) * fb, out.data(), 720 * 4);
    const double t = bench::ThreadSeconds() - t0;
    printf("%s %s: %d frames in %.3f s, %.1f fps\n", names[is625 ? 1 : 0], files[s], total, t, total / t);
    // Half size to 32-bit, as the capture preview decodes.
    const int halfSlot = is625 ? DV_SLOT_DECODE625H_32 : DV_SLOT_DECODE525H_32;
    DVKernel kh = set >= 0 ? DV_DecodeKernelSet(DVKernelSetId(set)).slot[halfSlot] : DVCodec_Kernels[halfSlot].load();
    kh(ctx, dv.data(), out.data(), 360 * 4);
    const double h0 = bench::ThreadSeconds();
    for (int i = 0; i < total; ++i) kh(ctx, dv.data() + (i % frames) * fb, out.data(), 360 * 4);
    const double th = bench::ThreadSeconds() - h0;
    printf("half %s: %d frames in %.3f s, %.1f fps\n", names[is625 ? 1 : 0], total, th, total / th);
  }
  DVCodec_Destroy(ctx);
  return 0;
}
