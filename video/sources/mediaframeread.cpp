/*
 * Reads one media frame into a pool buffer of the wanted pixel type, gamma and reduction.
 * MediaStream_ReadFrame has three routes: the native flag leads to ReadNative, which keeps the
 * stream's bytes raw; otherwise LendFrame tries to show the stream's own picture without a copy;
 * failing that, the stream is asked for a size, writes into a raw buffer, and ConvertDelivered
 * shapes the result from the record that came back. S_OK with a null buffer means there is no
 * frame at that position, so callers must test the pointer as well as the result.
 */
#include "video/sources/mediaframeread.h"

#include <cmath>
#include <cstring>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/qzreadvideolend.h"
#include "kernel/fileio/qzreadvideoplaces.h"
#include "kernel/vocabulary/results.h"
#include "video/kernels/framereduce.h"
#include "video/sources/deliveredframe.h"
#include "video/frameformats.h"
#include "video/buffers/imagebufferpool.h"

// {D904442D-DC79-4072-8FDE-44911AB584E6}
const IID IID_IQzStreamAlphaPolicy = {0xd904442d, 0xdc79, 0x4072, {0x8f, 0xde, 0x44, 0x91, 0x1a, 0xb5, 0x84, 0xe6}};

namespace {

constexpr DWORD kPlainCopy = 3;
constexpr int32_t kFloatBits = 128;
constexpr int32_t kByteBits = 32;

// The cast relies on both structures having the same layout; a field moved in one without the
// other would make the stream read wrong values.
const QzFrameRequest* AsRequest(const MediaFrameReadRequest& r) { return reinterpret_cast<const QzFrameRequest*>(&r); }

// A buffer of `bytes` of the pool for the stream to write into, with the
// token that hands its memory to the stream.
CImageBuffer* AcquireForRead(CImageBufferPool* pool, uint32_t bytes, const BITMAPINFOHEADER* header,
                             _qzmemorytoken* token) {
  CImageBuffer* buffer = pool->AcquireRaw(bytes, header);
  if (!buffer) return nullptr;
  BYTE* data = buffer->GetData(0);
  if (!data) {
    pool->Release(buffer);
    return nullptr;
  }
  // The token points at the buffer's own memory, so the buffer must stay held until the stream has
  // finished writing.
  MemoryToken_Init(token, data, buffer->GetMappingHandle(), bytes);
  return buffer;
}

HRESULT ReadNative(IQzReadVideoStream* stream, CImageBufferPool* pool, int64_t position,
                   const MediaNativeFormatRequest& native, CImageBuffer** out) {
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  request.compression = native.compression;
  request.bitCount = native.bitCount;
  QzFrameRecord record{};
  HRESULT hr = stream->GetFrameInfo(position, &request, &record);
  if (FAILED(hr)) return hr;
  // The stream may answer with another compression than the one asked for. The result 1 tells this
  // apart from S_OK with no buffer, which means no frame.
  if (record.header.biCompression != native.compression) return 1;
  // A size given by the caller spares a call to the stream; 0 means it is not known and the stream
  // is asked.
  int32_t bytes = static_cast<int32_t>(native.header.biSizeImage);
  if (bytes == 0) {
    hr = stream->GetFrameBufferSize(position, &request, &bytes);
    if (FAILED(hr)) return hr;
  }
  if (bytes <= 0) return E_UNEXPECTED;
  _qzmemorytoken token{};
  CImageBuffer* buffer = AcquireForRead(pool, static_cast<uint32_t>(bytes), &native.header, &token);
  if (!buffer) return E_OUTOFMEMORY;
  int32_t written = 0;
  hr = stream->ReadFrame(position, &request, token, &record, &written);
  // Past this test the written count is positive, and it, not the allocated size, becomes the raw
  // buffer's length.
  if (hr != S_OK || written <= 0) {
    pool->Release(buffer);
    return FAILED(hr) ? hr : S_OK;  // past the end: no frame
  }
  // The raw buffer holds what the stream wrote, described by what it delivered.
  buffer->SetRaw(static_cast<uint32_t>(written), &record.header);
  *out = buffer;
  return S_OK;
}

// The delivered frame in the wanted type and gamma at the level: converted,
// reduced, or kept. Takes the caller's use of `read`.
HRESULT ConvertDelivered(CImageBufferPool* pool, CImageBuffer* read, const QzFrameRecord& record, int32_t pixelType,
                         double gamma, int32_t shift, int32_t quality, CImageBuffer** out) {
  const BITMAPINFOHEADER& h = record.header;
  BYTE* pixels = read->GetData(0);
  if (!pixels) {
    pool->Release(read);
    return E_OUTOFMEMORY;
  }
  // A YUV frame is still in the raw buffer, described just by the record's header. One call
  // converts and reduces it straight into the wanted type, so the steps below are not needed for
  // it.
  if (VideoFrame_IsYUVFourCC(h.biCompression)) {
    // Each shift step halves both sides: 1920 x 1080 with shift 2 becomes 480 x 270.
    const int32_t width = h.biWidth >> shift, height = std::abs(h.biHeight) >> shift;
    CImageBuffer* rgb = width > 0 && height > 0 ? pool->Acquire(width, height, pixelType, gamma, 0) : nullptr;
    HRESULT hr = rgb ? S_OK : E_OUTOFMEMORY;
    if (rgb) hr = QzYUV_YUVToRGB(rgb->GetHeader(), rgb->GetData(0), rgb->GetStride(0), &h, pixels, shift,
                                 quality, 0);
    pool->Release(read);
    if (FAILED(hr)) {
      if (rgb) pool->Release(rgb);
      return hr;
    }
    *out = rgb;
    return S_OK;
  }
  const int32_t delivered = read->GetPixelType();
  // Reducing first leaves fewer pixels to convert: a shift of 1 cuts them to a quarter.
  if (shift > 0) {
    // Reduced in the delivered layout (24-bit becomes 32-bit), then converted.
    const int32_t reducedType = delivered == QZPIXEL_RGBAFLOAT ? QZPIXEL_RGBAFLOAT
                                : delivered == QZPIXEL_BGRA32_MASKS ? QZPIXEL_BGRA32_MASKS
                                                                    : QZPIXEL_BGRA32;
    CImageBuffer* reduced = pool->Acquire(read->GetWidth() >> shift, read->GetHeight() >> shift, reducedType,
                                          read->GetGamma(), 0);
    if (!reduced) {
      pool->Release(read);
      return E_OUTOFMEMORY;
    }
    const HRESULT hr = Frame_ReduceBox(reduced->GetHeader(), reduced->GetData(0), reduced->GetStride(0),
                                       read->GetHeader(), pixels, read->GetStride(0), shift);
    reduced->SetAlpha(read->GetAlpha());
    pool->Release(read);
    if (FAILED(hr)) {
      pool->Release(reduced);
      return hr;
    }
    // From here on the reduced buffer stands in for the delivered one, which has been released.
    read = reduced;
  }
  // Type, gamma and stride must all match for the buffer to be handed on as it is. One with padded
  // rows is copied too, so that the result has the natural stride.
  if (read->GetPixelType() == pixelType && read->GetGamma() == gamma &&
      QzDib_DefaultStride(read->GetHeader(), 0) == read->GetStride(0)) {
    *out = read;
    return S_OK;
  }
  CImageBuffer* converted = pool->ConvertCopy(read, pixelType, gamma, kPlainCopy);
  if (!converted) return E_OUTOFMEMORY;
  *out = converted;
  return S_OK;
}

// The frame the stream lends when it holds it in the very layout the read
// would end in (not YUV, the wanted pixel type and gamma, the natural stride,
// no reduction left to make): a lent buffer showing the stream's picture, so
// that nothing is copied. S_FALSE (nothing held) when the stream lends
// nothing or not this frame: the caller reads it.
HRESULT LendFrame(IQzReadVideoStream* stream, CImageBufferPool* pool, const MediaFrameReadRequest& request,
                  int32_t pixelType, double gamma, int64_t position, CImageBuffer** out) {
  IQzReadVideoLend* lend = nullptr;
  // Lending is optional: a stream without this interface gives S_FALSE and is read the normal way.
  if (FAILED(stream->QueryInterface(IID_IQzReadVideoLend, reinterpret_cast<void**>(&lend))) || !lend) return S_FALSE;
  IQzLentPicture* picture = nullptr;
  QzFrameRecord record{};
  HRESULT hr = lend->LendFrame(position, AsRequest(request), &picture, &record);
  lend->Release();
  // A picture that came with a result other than S_OK still carries a reference, which must be
  // dropped. A failure is passed on and ends the whole read, while S_FALSE lets the caller go on
  // to read the frame.
  if (hr != S_OK || !picture) {
    if (picture) picture->Release();
    return FAILED(hr) ? hr : S_FALSE;
  }
  const BITMAPINFOHEADER& h = record.header;
  // YUV is given type 0, so that it does not match the RGB type wanted and is not lent.
  const int32_t deliveredType = VideoFrame_IsYUVFourCC(h.biCompression) ? 0 : QzGetPixelType(&h);
  // Float pictures carry their gamma in the record's extension; byte pictures count as 0. A caller
  // wanting a byte type therefore has to pass gamma 0 for a frame to be lent.
  const double deliveredGamma = deliveredType == QZPIXEL_RGBAFLOAT ? record.extension.reserved3 : 0.0;
  CImageBuffer* frame = nullptr;
  if (deliveredType == pixelType && deliveredGamma == gamma &&
      FrameRead_ReductionShift(request.mipLevel, record.scale, request.quality) == 0)
    frame = pool->AcquireLent(picture, h.biWidth, h.biHeight, deliveredType, deliveredGamma,
                              static_cast<int32_t>(record.stride));
  picture->Release();  // the buffer holds its own reference
  // The stride is tested on the finished buffer, because the record may give 0 for the natural
  // one.
  if (frame && QzDib_DefaultStride(frame->GetHeader(), 0) != frame->GetStride(0)) {
    pool->Release(frame);
    frame = nullptr;
  }
  if (!frame) return S_FALSE;
  frame->SetAlpha(AlphaMode_IsNone(VideoExtension_AlphaMode(record.extension)) ? 0 : 1);
  *out = frame;
  return S_OK;
}

}  // namespace

// Works out how many halvings are left after the stream's own reduction. For mip level 2 and a
// delivered scale of 0.5, log2 gives -1 and one halving remains; at 0.25 none does. A scale of 0
// or less is ignored, and the full mip level applies.
int32_t FrameRead_ReductionShift(int32_t mipLevel, double deliveredScale, int32_t quality) {
  int32_t shift = mipLevel;
  if (deliveredScale > 0.0 && deliveredScale != 1.0) shift += Math_RoundToInt(Math_Log2(deliveredScale));
  // A frame delivered smaller than asked for gives a negative shift and is left as it is, not
  // enlarged. Above the quality limit no reduction is made here at all.
  if (quality > kFrameReadReduceQuality || shift < 0) return 0;
  return shift > kFrameReadMaxShift ? kFrameReadMaxShift : shift;
}

// Without a stream or the policy interface the answer is 0, so the frame's alpha mark stays. Just
// an exact 1 from the policy counts as yes.
int MediaStream_IgnoresAlpha(IQzReadVideoStream* stream, int32_t a, int32_t b) {
  if (!stream) return 0;
  IQzStreamAlphaPolicy* policy = nullptr;
  if (FAILED(stream->QueryInterface(IID_IQzStreamAlphaPolicy, reinterpret_cast<void**>(&policy))) || !policy)
    return 0;
  const int answer = policy->IgnoresAlpha(a, b);
  policy->Release();
  return answer == 1 ? 1 : 0;
}

// Passes on word of a coming read and reports nothing back. A missing stream, a negative position
// or a stream without the interface is silently skipped, so reading must not depend on this call.
void MediaStream_PrepareFrame(IQzReadVideoStream* stream, int64_t position, int64_t dueIn) {
  if (!stream || position < 0) return;
  IQzReadVideoPlaces* places = nullptr;
  if (FAILED(stream->QueryInterface(IID_IQzReadVideoPlaces, reinterpret_cast<void**>(&places))) || !places) return;
  places->PrepareFrame(position, dueIn);
  places->Release();
}

HRESULT MediaStream_ReadFrame(IQzReadVideoStream* stream, CImageBufferPool* pool, int32_t pixelType, double gamma,
                              int32_t mipLevel, const RECT* region, int32_t quality, CImageBuffer** out,
                              void* /*reserved*/, int64_t position, uint32_t flags,
                              const MediaNativeFormatRequest* native) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream || !pool) return E_INVALIDARG;
  // Native reads leave out the rest of the function: pixel type, gamma, mip level, region and
  // quality have no effect on them.
  if (flags & kFrameReadNative) {
    if (!native) return E_UNEXPECTED;
    return ReadNative(stream, pool, position, *native, out);
  }
  MediaFrameReadRequest request{};
  request.flags = flags;
  // A caller wanting 24-bit pixels still asks the stream for 32-bit ones; ConvertDelivered makes
  // the final layout.
  request.bitCount = static_cast<uint16_t>(pixelType == QZPIXEL_RGBAFLOAT ? kFloatBits : kByteBits);
  request.gamma = pixelType == QZPIXEL_RGBAFLOAT ? gamma : 0.0;
  request.mipLevel = mipLevel;
  request.quality = quality;
  // The mip level as a factor: level 2 gives 0.25. The stream may reduce by itself and reports
  // what it did in the record's scale.
  request.scale = std::ldexp(1.0, -mipLevel);
  if (region) {
    request.hasRegion = 1;
    request.region = *region;
  }
  {
    CImageBuffer* lent = nullptr;
    const HRESULT lendResult = LendFrame(stream, pool, request, pixelType, gamma, position, &lent);
    // S_FALSE is not a failure and falls through with a null buffer, so the normal read follows.
    if (FAILED(lendResult)) return lendResult;
    if (lent) {
      // The policy is asked just for frames marked as having alpha, as it can do no more than
      // clear that mark.
      if (lent->GetAlpha() && MediaStream_IgnoresAlpha(stream, -1, -1) == 1) lent->SetAlpha(0);
      lent->SetSourceInfo(0);
      *out = lent;
      return S_OK;
    }
  }
  // The flag goes on a copy, because the same request is used again for the real read and must not
  // ask for a size there.
  MediaFrameReadRequest sizeQuery = request;
  sizeQuery.flags |= kFrameReadSizeQuery;
  int32_t bytes = 0;
  HRESULT hr = stream->GetFrameBufferSize(position, AsRequest(sizeQuery), &bytes);
  if (FAILED(hr)) return hr;
  if (bytes <= 0) return E_UNEXPECTED;
  _qzmemorytoken token{};
  // No header is given, since the layout is not known until the stream returns its record.
  CImageBuffer* read = AcquireForRead(pool, static_cast<uint32_t>(bytes), nullptr, &token);
  if (!read) return E_OUTOFMEMORY;
  QzFrameRecord record{};
  int32_t written = 0;
  hr = stream->ReadFrame(position, AsRequest(request), token, &record, &written);
  // Nothing written is treated like S_FALSE: the buffer goes back and the caller gets S_OK with a
  // null pointer.
  if (FAILED(hr) || hr == S_FALSE || written <= 0) {
    pool->Release(read);
    return FAILED(hr) ? hr : S_OK;  // no frame: the caller shows an empty one
  }
  const BITMAPINFOHEADER& h = record.header;
  const bool yuv = VideoFrame_IsYUVFourCC(h.biCompression);
  // YUV skips the shaping, as ConvertDelivered reads it through the record's header.
  if (!yuv) {
    // A picture that would not fit the buffer the stream wrote it into is
    // refused: shaping the buffer for it would put fresh memory in place of
    // the decoded picture.
    if (!DeliveredFrame_FitsBuffer(record, bytes)) {
      pool->Release(read);
      return QZ_E_MALFORMED;
    }
    const int32_t deliveredType = QzGetPixelType(&h);
    const double deliveredGamma = deliveredType == QZPIXEL_RGBAFLOAT ? record.extension.reserved3 : 0.0;
    // Shapes the buffer the stream has already written into, so that type, size and stride
    // describe the decoded pixels.
    const HRESULT shaped = read->Init(h.biWidth, h.biHeight, deliveredType, deliveredGamma, 0,
                                      static_cast<int32_t>(record.stride));
    if (FAILED(shaped) || !read->HasPixels()) {
      pool->Release(read);
      return FAILED(shaped) ? shaped : E_OUTOFMEMORY;
    }
  }
  // Kept in a variable because it is needed again after the conversion.
  const int32_t alpha = AlphaMode_IsNone(VideoExtension_AlphaMode(record.extension)) ? 0 : 1;
  read->SetAlpha(alpha);
  // Kept only by a frame handed on as it was read; a conversion's buffer is fresh.
  read->SetKnownOpaque(!yuv && (record.flags & QZFRAMERECORD_OPAQUE) && QzPixelType_IsBgra32(read->GetPixelType()));
  CImageBuffer* frame = nullptr;
  hr = ConvertDelivered(pool, read, record, pixelType, gamma,
                        FrameRead_ReductionShift(mipLevel, record.scale, quality), quality, &frame);
  // ConvertDelivered has released the read buffer by now, so there is nothing to give back here.
  if (FAILED(hr)) return hr;
  // Set again because a YUV frame ends in a new buffer that did not get the mark. This has to come
  // before the policy test, which may clear it.
  frame->SetAlpha(alpha);
  if (frame->GetAlpha() && MediaStream_IgnoresAlpha(stream, -1, -1) == 1) frame->SetAlpha(0);
  frame->SetSourceInfo(0);
  *out = frame;
  return S_OK;
}
