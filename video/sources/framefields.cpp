/*
 * Reworks the two fields of a frame held in a pool buffer. Every public call first has the pool
 * bring the buffer to the wanted pixel type: with MakeWritable where the rows are changed in
 * place, with ConvertFormat where the frame is just read and the result goes to a fresh buffer.
 * From then on the pointer the pool returned replaces the caller's, and the code must release that
 * one or hand it back on each path.
 */
#include "video/sources/framefields.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/dib/qzdibfields.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr DWORD kFrameFieldsPlainCopy = 3;
// 1.0 as a 14-bit fixed-point weight, 16384.
constexpr int kFrameFieldsFixedOne = 1 << 14;

// The shown row y of a buffer.
BYTE* ShownRow(CImageBuffer* b, BYTE* data, int y) {
  // A positive height means the rows are stored bottom-up, so shown row 0 is the last one in
  // memory.
  const int h = b->GetHeight();
  return data + static_cast<ptrdiff_t>(h > 0 ? h - 1 - y : y) * b->GetStride(0);
}

// A new buffer of the same size with one field kept (flag: the upper one).
CImageBuffer* CopyOneField(CImageBuffer* buffer, CImageBufferPool* pool, int32_t type, double attribute, int flag) {
  // The source stays the caller's to release, whether or not the copy succeeds.
  CImageBuffer* out = pool->Acquire(buffer->GetWidth(), std::abs(buffer->GetHeight()), type, attribute, 0);
  if (!out) return nullptr;
  const HRESULT hr = QzDibCopyInterlace(out->GetHeader(), out->GetData(0), out->GetStride(0), buffer->GetHeader(),
                                        buffer->GetData(0), buffer->GetStride(0), flag ? QZFIELD_UPPER : QZFIELD_LOWER,
                                        0);
  if (FAILED(hr)) {
    pool->Release(out);
    return nullptr;
  }
  // The alpha mark belongs to the buffer object, not to the pixels, so it is carried over by hand.
  out->SetAlpha(buffer->GetAlpha());
  return out;
}

}  // namespace

CImageBuffer* Frame_InterpolateFields(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType,
                                      double attribute, double amount, int fieldFlag) {
  buffer = pool->MakeWritable(buffer, pixelType, attribute, kFrameFieldsPlainCopy, 1);
  if (!buffer) return nullptr;
  BYTE* data = buffer->GetData(0);
  const int h = std::abs(buffer->GetHeight()), w = buffer->GetWidth();
  // A single row has no neighbour to mix with, and the edge handling below would read outside the
  // copy.
  if (!data || h < 2) return buffer;
  const bool floats = pixelType == QZPIXEL_RGBAFLOAT;
  const int channels = pixelType == QZPIXEL_BGR24 ? 3 : 4;
  const size_t rowBytes = static_cast<size_t>(w) * channels * (floats ? 4 : 1);
  // The rows are overwritten in place while the next row still needs the old one above it, so the
  // mixing reads from this copy.
  std::vector<BYTE> original(rowBytes * h);
  for (int y = 0; y < h; ++y) std::memcpy(&original[rowBytes * y], ShownRow(buffer, data, y), rowBytes);
  const int flagged = fieldFlag ? 0 : 1;  // parity of the flagged field's rows
  // Rounded to the nearest step: an amount of 0.25 becomes 4096.
  const int amountFixed = static_cast<int>(amount * kFrameFieldsFixedOne + 0.5);
  const float amountFloat = static_cast<float>(amount);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = &original[rowBytes * y];
    const BYTE* above = &original[rowBytes * (y > 0 ? y - 1 : y + 1)];
    const BYTE* below = &original[rowBytes * (y + 1 < h ? y + 1 : y - 1)];
    BYTE* out = ShownRow(buffer, data, y);
    const bool isFlagged = (y & 1) == flagged;
    if (floats) {
      // Float rows follow the same formula as the bytes, but without rounding or clamping.
      const float e = isFlagged ? 1.0f - amountFloat : amountFloat;
      const float* r = reinterpret_cast<const float*>(row);
      const float* a = reinterpret_cast<const float*>(above);
      const float* b = reinterpret_cast<const float*>(below);
      float* o = reinterpret_cast<float*>(out);
      for (int i = 0; i < w * channels; ++i) o[i] = e * r[i] + (1.0f - e) * (a[i] + b[i]) * 0.5f;
      continue;
    }
    const int e = isFlagged ? kFrameFieldsFixedOne - amountFixed : amountFixed;
    // The weights add up to 2 x 16384, hence the shift by 15. With amount 0.25, a flagged row of
    // 200 between two rows of 100 gives (2 x 12288 x 200 + 4096 x 200) >> 15 = 175. The sum stays
    // below 2^23, so an int holds it.
    for (int i = 0; i < w * channels; ++i)
      out[i] = static_cast<BYTE>((2 * e * row[i] + (kFrameFieldsFixedOne - e) * (above[i] + below[i])) >> 15);
  }
  return buffer;
}

CImageBuffer* Frame_InterlaceFilter(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType,
                                    double attribute, int32_t passKind) {
  buffer = pool->MakeWritable(buffer, pixelType, attribute, kFrameFieldsPlainCopy, 1);
  if (!buffer) return nullptr;
  QzDibInterlaceFilter(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0),
                       passKind == kPassFirstField ? QZFIELD_UPPER : QZFIELD_LOWER, 0);
  return buffer;
}

CImageBuffer* Frame_ConvertFields(CImageBuffer* buffer, CImageBufferPool* pool, int32_t fieldMode, int32_t passKind,
                                  int force, int32_t pixelType, double attribute, int32_t mediaFieldOrder,
                                  int32_t outputFieldOrder) {
  if (!buffer) return nullptr;
  buffer = pool->ConvertFormat(buffer, pixelType, attribute, kFrameFieldsPlainCopy, 1);
  if (!buffer) return nullptr;
  const bool wholeFrame = passKind == kPassWholeFrame;
  CImageBuffer* out = nullptr;
  if ((wholeFrame && fieldMode == 1) || (!wholeFrame && force)) {
    out = pool->Acquire(buffer->GetWidth(), std::abs(buffer->GetHeight()), pixelType, attribute, 0);
    // When the blend fails the new buffer goes back to the pool, and null is returned after the
    // source has been released as well.
    if (out && FAILED(QzDibFieldBlend(out->GetHeader(), out->GetData(0), out->GetStride(0), buffer->GetHeader(),
                                      buffer->GetData(0), buffer->GetStride(0), 0))) {
      pool->Release(out);
      out = nullptr;
    }
    if (out) out->SetAlpha(buffer->GetAlpha());
  } else {
    // The field is chosen by comparing orders. For upper-first media on a lower-first output, the
    // first field pass gets flag 0 (lower) and the second gets 1 (upper), so each pass shows the
    // media field that matches its own.
    int flag = 1;
    if (wholeFrame)
      flag = mediaFieldOrder == kFieldOrderUpperFirst;
    else if (passKind == kPassFirstField)
      flag = mediaFieldOrder == outputFieldOrder;
    else if (passKind == kPassSecondField)
      flag = mediaFieldOrder != outputFieldOrder;
    out = CopyOneField(buffer, pool, pixelType, attribute, flag);
  }
  // Reached from both branches, also with a null result, so the caller's use is gone either way.
  pool->Release(buffer);
  return out;
}

HRESULT Frame_SplitFields(CImageBuffer** first, CImageBuffer** second, CImageBuffer* buffer, int fieldFlag,
                          CImageBufferPool* pool, int32_t pixelType, double attribute) {
  *first = *second = nullptr;
  if (!buffer) return E_INVALIDARG;
  buffer = pool->ConvertFormat(buffer, pixelType, attribute, kFrameFieldsPlainCopy, 1);
  if (!buffer) return E_OUTOFMEMORY;
  // This copy has to be made before the frame is changed in place below. Just the value 1 names
  // the upper field here; other non-zero flags count as lower.
  CImageBuffer* a = CopyOneField(buffer, pool, pixelType, attribute, fieldFlag == 1);
  // The second is the frame itself made writable, its other field made in place.
  CImageBuffer* b = a ? pool->MakeWritable(buffer, pixelType, attribute, kFrameFieldsPlainCopy, 1) : nullptr;
  // Without the first buffer MakeWritable was not called, so the frame is still held and must be
  // released here. If MakeWritable itself failed, it has already taken that use.
  if (!a) pool->Release(buffer);
  if (!a || !b) {
    if (a) pool->Release(a);
    return E_OUTOFMEMORY;
  }
  // Source and destination are the same buffer, which saves a third one; the kept field's rows
  // serve to make the others.
  QzDibCopyInterlace(b->GetHeader(), b->GetData(0), b->GetStride(0), b->GetHeader(), b->GetData(0), b->GetStride(0),
                     fieldFlag == 1 ? QZFIELD_LOWER : QZFIELD_UPPER, 0);
  *first = a;
  *second = b;
  return S_OK;
}
