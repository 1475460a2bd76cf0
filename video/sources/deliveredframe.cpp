/*
 * Tests a frame record's geometry against a byte count by arithmetic alone, without touching the
 * pixels.
 */
#include "video/sources/deliveredframe.h"

#include <cstdlib>

bool DeliveredFrame_FitsBuffer(const QzFrameRecord& record, int32_t bufferBytes) {
  const BITMAPINFOHEADER& h = record.header;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 || bufferBytes <= 0) return false;
  const uint64_t natural = QzFrameStride(h.biBitCount, h.biWidth);
  const uint64_t rowBytes = (static_cast<uint64_t>(h.biBitCount) * static_cast<uint64_t>(h.biWidth) + 7u) / 8u;
  const uint64_t stride = record.stride ? record.stride : natural;
  // A 24-bit row of 5 pixels needs 15 bytes, so a stride of 14 is refused here.
  if (stride < rowBytes || stride > static_cast<uint64_t>(INT32_MAX)) return false;
  // The frame buffer keeps room for the natural rows whatever the stride.
  const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(h.biHeight)));
  // The height was widened before its sign was dropped, so INT32_MIN gives a positive row count
  // too.
  return (stride > natural ? stride : natural) * rows <= static_cast<uint64_t>(bufferBytes);
}
