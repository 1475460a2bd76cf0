// Where the SSE2 DV kernels spend their time: runs the stages of the encoder and of the
// full-size decoder over every segment of a picture with a cycle counter around each stage,
// and prints each stage's least cycles of one frame.
// Usage: dv_stages [src525.bgra src625.bgra] [--frames N] [--repeats R]
// A source named *.dv holds DV frames (an outside encoder's, say): only the decoder's
// stages are timed, over its frames in turn.
// With R > 1 the choice of quantisation numbers, quantisation and packing are each
// timed as their least of R runs on every segment.
#include <windows.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "dv/codeccontext.h"
#include "dv/decode.h"
#include "dv/encodecost.h"
#include "dv/encodeframe.h"
#include "dv/encodekernels_sets.h"
#include "dv/pixels.h"
#include "dv/transforms.h"

using namespace dvenc;

namespace {

// Cycles of each stage: t sums the frame being timed, least keeps each stage's least
// frame (a busy machine's interruptions fall on some frames only).
struct Stages {
  const char* name[8];
  uint64_t t[8] = {};
  int n = 0;
  uint64_t least[8] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
  void EndFrame() {
    for (int i = 0; i < n; ++i) {
      if (t[i] < least[i]) least[i] = t[i];
      t[i] = 0;
    }
  }
  void Print(const char* title) const {
    uint64_t all = 0;
    // A stage named in brackets repeats part of another one and is not summed.
    for (int i = 0; i < n; ++i)
      if (name[i][0] != '(') all += least[i];
    printf("%s, %.0f kcycles a frame:", title, double(all) / 1e3);
    for (int i = 0; i < n; ++i) printf(" %s %.0f (%.1f%%)", name[i], double(least[i]) / 1e3, 100.0 * double(least[i]) / double(all));
    printf("\n");
  }
};

void EncodeStages(DVCodecContext* ctx, uint8_t* frame, const uint8_t* src, bool is625, int repeats, Stages& st) {
  const EncodeSet& set = WidestSse2Set();
  EncoderArea* area = reinterpret_cast<EncoderArea*>(ctx->encoderArea);
  const ptrdiff_t stride = 720 * 4;
  const int n = is625 ? 12 : 10;
  const ptrdiff_t edge = stride * 8 - 16 * 4;
  int32_t* blocks = ctx->work[0].block[0];
  for (int s = 0; s < n; ++s)
    for (int k = 0; k < 27; ++k) {
      uint64_t t0 = __rdtsc();
      std::memset(area->stats, 0, sizeof(area->stats));
      for (int i = 0; i < 5; ++i) {
        int x, y;
        MacroblockPosition(s, k, i, is625, &x, &y);
        const uint8_t* p = src + stride * y + 4 * x;
        if (is625) set.read420_32(p, &ctx->work[i], stride);
        else set.read411_32(p, &ctx->work[i], stride, (i == 4 && k >= 24) ? edge : 0);
      }
      uint64_t t1 = __rdtsc(); st.t[0] += t1 - t0; t0 = t1;
      set.rows(blocks);
      set.columns(blocks, area->modes);
      t1 = __rdtsc(); st.t[1] += t1 - t0; t0 = t1;
      for (int b = 0; b < 30; ++b)
        DV_Classify(blocks + 64 * b, &area->modes[b], b % 6, area->lists[b], &area->listLength[b], *set.form);
      t1 = __rdtsc(); st.t[2] += t1 - t0; t0 = t1;
      {
        CostBlock costs[30];
        int32_t lowBits[kLowBitSums];
        for (int b = 0; b < 30; ++b) PrepareCostBlock(area->lists[b], area->listLength[b], &costs[b], lowBits);
        t1 = __rdtsc(); st.t[6] += t1 - t0; t0 = t1;
      }
      // The last three stages leave their inputs as they were: each is timed as its least
      // of `repeats` runs on this segment, a figure a busy machine disturbs less.
      uint64_t least = ~0ull;
      for (int r = 0; r < repeats; ++r) {
        std::memset(area->stats, 0, sizeof(area->stats));
        t0 = __rdtsc();
        DV_ChooseQuantisation(area);
        least = std::min<uint64_t>(least, __rdtsc() - t0);
      }
      st.t[3] += least;
      uint32_t* bb = reinterpret_cast<uint32_t*>(ctx->blocks);
      least = ~0ull;
      for (int r = 0; r < repeats; ++r) {
        t0 = __rdtsc();
        DV_Quantise(area, bb);
        least = std::min<uint64_t>(least, __rdtsc() - t0);
      }
      st.t[4] += least;
      uint32_t qno[5], sta[5] = {};
      for (int mb = 0; mb < 5; ++mb) qno[mb] = uint32_t(area->qno[mb]);
      least = ~0ull;
      for (int r = 0; r < repeats; ++r) {
        t0 = __rdtsc();
        DV_PackSegment(bb, qno, sta, frame + 12000 * s + 560 + 1280 * (k / 3) + 400 * (k % 3));
        least = std::min<uint64_t>(least, __rdtsc() - t0);
      }
      t1 = __rdtsc();
      t0 = t1 - least;
      t1 = __rdtsc(); st.t[5] += t1 - t0;
    }
}

// The full-size SSE2 decode as its kernel runs it: each segment decoded straight into
// dequantised 16-bit coefficients, each block transformed into the narrow form and written.
void DecodeStages(DVCodecContext* ctx, const uint8_t* frame, uint8_t* dst, bool is625, Stages& st) {
  const int n = is625 ? 12 : 10;
  const int stride = 720 * 4;
  int16_t* narrow = reinterpret_cast<int16_t*>(ctx->work[0].block[0]);
  static DVSegmentCoefficients segment;
  for (int s = 0; s < n; ++s)
    for (int k = 0; k < 27; ++k) {
      uint64_t t0 = __rdtsc();
      DV_DecodeSegmentCoefficients(frame + 12000 * s + 560 + 1280 * (k / 3) + 400 * (k % 3), &segment);
      uint64_t t1 = __rdtsc(); st.t[0] += t1 - t0;
      for (int i = 0; i < 5; ++i) {
        t0 = __rdtsc();
        for (int b = 0; b < 6; ++b)
          (segment.mode248[6 * i + b] ? DV_Idct248Narrow_SSE2 : DV_Idct88Narrow_SSE2)(segment.block[6 * i + b], narrow + 64 * b);
        t1 = __rdtsc(); st.t[1] += t1 - t0; t0 = t1;
        const DVMacroblockPos p = DV_MacroblockPosition(is625, s, k, i);
        uint8_t* out = dst + stride * p.y + 4 * p.x;
        if (is625) DV_WriteMB420Narrow_32_SSE2(out, narrow, stride);
        else DV_WriteMB411Narrow_32_SSE2(out, narrow, stride, p.edge ? stride * 8 - 64 : 0);
        t1 = __rdtsc(); st.t[2] += t1 - t0;
      }
    }
}

// The variable-length decoding of a frame as the sum of each segment's least cycles over
// `repeats` runs: on a busy machine a steadier figure than whole frames give.
uint64_t LeastSegmentDecodeCycles(const uint8_t* frame, bool is625, int repeats) {
  static DVSegmentCoefficients segment;
  uint64_t sum = 0;
  for (int s = 0; s < (is625 ? 12 : 10); ++s)
    for (int k = 0; k < 27; ++k) {
      const uint8_t* v = frame + 12000 * s + 560 + 1280 * (k / 3) + 400 * (k % 3);
      uint64_t least = ~0ull;
      for (int r = 0; r < repeats; ++r) {
        const uint64_t t0 = __rdtsc();
        DV_DecodeSegmentCoefficients(v, &segment);
        least = std::min<uint64_t>(least, __rdtsc() - t0);
      }
      sum += least;
    }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  int nf = 0, count = 100, repeats = 1;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--frames") && i + 1 < argc) count = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--repeats") && i + 1 < argc) repeats = atoi(argv[++i]);
    else if (nf < 2) files[nf++] = argv[i];
  }
  DVCodecContext* ctx = nullptr;
  if (FAILED(DVCodec_Create(&ctx, 1))) return 1;
  for (int s = 0; s < 2; ++s) {
    const bool is625 = s == 1;
    const int rows = is625 ? 576 : 480;
    const size_t picBytes = size_t(720) * rows * 4;
    std::vector<uint8_t> src = bench::ReadAll(files[s]);
    const size_t nameLength = strlen(files[s]);
    if (nameLength > 3 && !strcmp(files[s] + nameLength - 3, ".dv")) {
      const size_t frameBytes = is625 ? 144000 : 120000;
      const size_t frames = src.size() / frameBytes;
      if (!frames) { fprintf(stderr, "no frames\n"); return 1; }
      std::vector<uint8_t> pixels(picBytes);
      Stages dec{{"vld+dequant", "idct", "write"}, {}, 3};
      for (int i = 0; i < count; ++i) {
        DecodeStages(ctx, &src[frameBytes * (size_t(i) % frames)], pixels.data(), is625, dec);
        dec.EndFrame();
      }
      uint64_t least = ~0ull;
      for (size_t f = 0; f < frames; ++f)
        least = std::min(least, LeastSegmentDecodeCycles(&src[frameBytes * f], is625, 5));
      printf("  vld+dequant, least of each segment (least frame): %.0f kcycles\n", least / 1e3);
      dec.Print(is625 ? "decode 625/50" : "decode 525/60");
      continue;
    }
    if (src.size() < picBytes) { fprintf(stderr, "no source\n"); return 1; }
    const size_t pictures = src.size() / picBytes;
    std::vector<uint8_t> frame(is625 ? 144000 : 120000), pixels(picBytes);
    DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](
        ctx, frame.data(), src.data(), 720 * 4);
    Stages enc{{"read", "fdct", "classify", "choose", "quantise", "pack", "(cost form alone)"}, {}, 7};
    Stages dec{{"vld+dequant", "idct", "write"}, {}, 3};
    for (int i = 0; i < count; ++i) {
      EncodeStages(ctx, frame.data(), &src[picBytes * (size_t(i) % pictures)], is625, repeats, enc);
      enc.EndFrame();
    }
    DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](
        ctx, frame.data(), src.data(), 720 * 4);
    for (int i = 0; i < count; ++i) {
      DecodeStages(ctx, frame.data(), pixels.data(), is625, dec);
      dec.EndFrame();
    }
    // Whole kernels: the least and the median cycles of one frame.
    const auto kernelCycles = [&](DVKernel k, bool encode) {
      std::vector<uint64_t> c;
      for (int i = 0; i < count; ++i) {
        const uint64_t t0 = __rdtsc();
        if (encode) k(ctx, frame.data(), &src[picBytes * (size_t(i) % pictures)], 720 * 4);
        else k(ctx, frame.data(), pixels.data(), 720 * 4);
        c.push_back(__rdtsc() - t0);
      }
      std::sort(c.begin(), c.end());
      printf("  %s kernel: least %.0f median %.0f kcycles\n", encode ? "encode" : "decode", c[0] / 1e3, c[c.size() / 2] / 1e3);
    };
    kernelCycles(DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32], true);
    kernelCycles(DV_DecodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32], false);
    printf("  vld+dequant, least of each segment: %.0f kcycles\n", LeastSegmentDecodeCycles(frame.data(), is625, 20) / 1e3);
    enc.Print(is625 ? "encode 625/50" : "encode 525/60");
    dec.Print(is625 ? "decode 625/50" : "decode 525/60");
  }
  DVCodec_Destroy(ctx);
  return 0;
}
