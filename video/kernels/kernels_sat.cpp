// Summed-area tables. The rows are split into one band per OpenMP thread:
// a first pass sums each band's columns, the column sums of the bands above
// give each band the table row just above it, and a second pass writes the
// bands' rows at once. 8-bit sums are whole numbers far below 2^53, so the
// table is exactly the one a single sequential pass writes; float sums may
// differ from a sequential pass by rounding only.
#include <algorithm>
#include <vector>

#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/kernels/kernelrows.h"
#include "video/kernels/kernels.h"

namespace {

constexpr int kMinBandRows = 16;

using SatRows8 = void (*)(double*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, double*);
using SatRowsF = void (*)(double*, ptrdiff_t, const float*, ptrdiff_t, int, int, double*);

template <class Pixel, class Rows, class Sums>
void Prepare(tQZRGBADOUBLE* table, ptrdiff_t tableStride, const Pixel* pixels, ptrdiff_t pixelStride, int width,
             int height, Rows rows, Sums columnSums) {
  const size_t n = static_cast<size_t>(width) * 4;
  auto pixelRow = [&](int r) {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(pixels) + r * pixelStride);
  };
  auto tableRow = [&](int r) {
    return reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(table) + r * tableStride);
  };
  const int bands = std::clamp(std::min(QzDib_TeamThreads(), height / kMinBandRows), 1, height);
  if (bands == 1) {
    std::vector<double> above(n, 0.0);
    rows(tableRow(0), tableStride, pixelRow(0), pixelStride, width, height, above.data());
    return;
  }
  auto bandStart = [&](int b) { return static_cast<int>(static_cast<int64_t>(height) * b / bands); };
  // sums[b]: the column sums of band b, then of all rows above band b + 1.
  std::vector<double> sums(n * bands, 0.0);
#pragma omp parallel for schedule(static, 1) num_threads(bands)
  for (int b = 0; b < bands - 1; ++b)
    columnSums(&sums[n * b], pixelRow(bandStart(b)), pixelStride, width, bandStart(b + 1) - bandStart(b));
  for (int b = 1; b < bands - 1; ++b)
    for (size_t i = 0; i < n; ++i) sums[n * b + i] += sums[n * (b - 1) + i];
#pragma omp parallel for schedule(static, 1) num_threads(bands)
  for (int b = 0; b < bands; ++b) {
    std::vector<double> above(n, 0.0);
    if (b > 0) {
      // The table row above the band: running sums along the row of the column sums.
      const double* column = &sums[n * (b - 1)];
      double s[4] = {0, 0, 0, 0};
      for (size_t x = 0; x < n; x += 4)
        for (int c = 0; c < 4; ++c) above[x + c] = s[c] += column[x + c];
    }
    rows(tableRow(bandStart(b)), tableStride, pixelRow(bandStart(b)), pixelStride, width,
         bandStart(b + 1) - bandStart(b), above.data());
  }
}

}  // namespace

void SummedAreaTable_Prepare(tQZRGBADOUBLE* table, int32_t, int32_t, int32_t tableStride, const void* pixels,
                             int32_t pixelType, int32_t width, int32_t height, int32_t pixelStride) {
  if (!table || !pixels || width <= 0 || height <= 0) return;
  const int isa = VideoKernels_Isa();
  if (QzPixelType_IsBgra32(pixelType)) {
    const SatRows8 rows = isa == kKernelIsaAvx2   ? kernelrows::SatRows8_Avx2
                          : isa == kKernelIsaSse2 ? kernelrows::SatRows8_Sse2
                                                  : kernelrows::SatRows8_Portable;
    Prepare(table, tableStride, static_cast<const uint8_t*>(pixels), pixelStride, width, height, rows,
            isa == kKernelIsaPortable ? kernelrows::ColumnSums8_Portable : kernelrows::ColumnSums8_Sse2);
  } else if (pixelType == QZPIXEL_RGBAFLOAT) {
    const SatRowsF rows = isa == kKernelIsaAvx2   ? kernelrows::SatRowsF_Avx2
                          : isa == kKernelIsaSse2 ? kernelrows::SatRowsF_Sse2
                                                  : kernelrows::SatRowsF_Portable;
    Prepare(table, tableStride, static_cast<const float*>(pixels), pixelStride, width, height, rows,
            isa == kKernelIsaPortable ? kernelrows::ColumnSumsF_Portable : kernelrows::ColumnSumsF_Sse2);
  }
}
