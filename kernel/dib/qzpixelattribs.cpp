/*
 * Answers from a table for types whose channels need describing, and otherwise derives a
 * single-channel answer from the pixel's bit count.
 */
#include "kernel/dib/qzpixelattribs.h"

#include "kernel/dib/qzpixeltype.h"

namespace {

struct AttribRow {
  int type;
  QZPIXELBITATTRIBS attribs;
};

// These rows must be searched before the fallback, which would report QZPIXEL_GRAYFLOAT as not
// float.
constexpr AttribRow kAttribs[] = {
    {QZPIXEL_BGR24, {24, 8, 3, -1, 0}},
    {QZPIXEL_BGRA32, {32, 8, 4, 3, 0}},
    {QZPIXEL_BGRA32_MASKS, {32, 8, 4, 3, 0}},
    {QZPIXEL_BGR101010, {32, 10, 3, -1, 0}},
    {QZPIXEL_RGBA64, {64, 16, 4, 3, 0}},
    {QZPIXEL_RGBAFLOAT, {128, 32, 4, 3, 1}},
    {QZPIXEL_GRAYFLOAT, {32, 32, 1, -1, 1}},
    {QZPIXEL_GRAY16, {16, 16, 1, -1, 0}},
};

}  // namespace

HRESULT QzPixelTypeToBitAttribs(int pixelType, QZPIXELBITATTRIBS* attribs) {
  if (!attribs) return E_POINTER;
  *attribs = QZPIXELBITATTRIBS{};
  for (const AttribRow& row : kAttribs) {
    if (row.type != pixelType) continue;
    *attribs = row.attribs;
    return S_OK;
  }
  // Packed and indexed types: one channel word of the whole pixel.
  const int bits = QzPixelType_Bits(pixelType);
  // Zero bits marks an unknown type, and the output is already zeroed. QZPIXEL_BGR565, for
  // example, passes and gives 16 bits in one channel.
  if (!bits) return E_INVALIDARG;
  *attribs = QZPIXELBITATTRIBS{bits, bits, 1, -1, 0};
  return S_OK;
}
