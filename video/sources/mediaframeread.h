// Reading one frame of a media video stream into a frame buffer of the
// render engine: the frame is asked for at the reduction the caller can use
// (a mip level: 2^-level of the full size), read straight into pool memory
// through a memory token, turned into the wanted pixel type (YUV layouts
// converted, other layouts copied) and reduced to the level when the stream
// delivered it larger. A stream that holds the frame already in the layout
// the read would end in lends it (IQzReadVideoLend): the buffer then shows
// the stream's picture in place, with no copy, until its last use ends. The
// compositor, the prefetch readers and the
// pass-through path read frames this way; the native path hands a frame's
// stored bytes on unchanged.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

class CImageBuffer;
class CImageBufferPool;

// The frame request as the engine fills it: the reader's 56-byte request
// (flags, compression, bit count, quality, scale), with the gamma, the mip
// level and the region to read in the bytes readers keep for the caller.
#pragma pack(push, 4)
struct MediaFrameReadRequest {
  uint32_t flags;        // the caller's flags (bit 4 added for the size query)
  uint32_t compression;  // 0: any
  uint16_t bitCount;     // 32 for 8-bit pixel types, 128 for float
  uint16_t reserved0;
  int32_t quality;       // 0 to 15
  double scale;          // 2^-mip
  double gamma;          // only for float
  int32_t mipLevel;
  int32_t hasRegion;     // 1 when `region` names the part of the frame wanted
  RECT region;
};
#pragma pack(pop)
static_assert(sizeof(MediaFrameReadRequest) == sizeof(QzFrameRequest), "the reader's request record");
static_assert(offsetof(MediaFrameReadRequest, quality) == offsetof(QzFrameRequest, quality));
static_assert(offsetof(MediaFrameReadRequest, scale) == offsetof(QzFrameRequest, scale));

// Flag added to the request for the stream's size question.
constexpr uint32_t kFrameReadSizeQuery = 0x10;
// Flag of a native-format read: the frame in the stream's own coding.
constexpr uint32_t kFrameReadNative = 0x2;
// The deepest reduction a read makes on its own (three halvings).
constexpr int32_t kFrameReadMaxShift = 3;
// Qualities above this read full size; the fitting copy scales instead.
constexpr int32_t kFrameReadReduceQuality = 2;

// A frame wanted in the stream's native format: the compression and bit
// count to ask for, and the frame's header (a size of 0 asks the stream).
struct MediaNativeFormatRequest {
  uint32_t compression;
  uint16_t bitCount;
  BITMAPINFOHEADER header;
};

// Reads frame `position` of the stream. Normal path: a buffer of `pixelType`
// (27, 28, 29 or 32) and gamma holding the frame at 2^-mip of its size where
// the quality allows (see kFrameReadReduceQuality), 0. Native path (flags
// bit 1 with a native request): a raw buffer holding the stream's bytes, 0;
// 1 without a buffer when the stream's compression is not the one asked;
// E_UNEXPECTED for the flag without a request. A read that delivers no frame
// (past the end) answers 0 with a null buffer. Stream failures come back
// unchanged, allocation failures as E_OUTOFMEMORY, a delivered picture whose
// rows lie outside the buffer it was read into as QZ_E_MALFORMED; nothing is
// held then.
// `region` (or null) and `reserved` are passed on / not read.
// Asks a stream that offers it (IQzReadVideoPlaces) to make frame `position`
// quick to read for a read `dueIn` 100-ns units from now; streams without it
// are left alone.
void MediaStream_PrepareFrame(IQzReadVideoStream* stream, int64_t position, int64_t dueIn);

HRESULT MediaStream_ReadFrame(IQzReadVideoStream* stream, CImageBufferPool* pool, int32_t pixelType, double gamma,
                              int32_t mipLevel, const RECT* region, int32_t quality, CImageBuffer** out,
                              void* reserved, int64_t position, uint32_t flags,
                              const MediaNativeFormatRequest* native);

// {D904442D-DC79-4072-8FDE-44911AB584E6}: a stream's answer whether its alpha
// is to be ignored.
extern const IID IID_IQzStreamAlphaPolicy;
struct IQzStreamAlphaPolicy : public IUnknown {
  virtual int STDMETHODCALLTYPE IgnoresAlpha(int32_t a, int32_t b) = 0;
};
// 1 when the stream offers the alpha policy and it answers 1.
int MediaStream_IgnoresAlpha(IQzReadVideoStream* stream, int32_t a, int32_t b);

// The reduction shift of a delivered frame: the mip level less the halvings
// the stream already made (log2 of the delivered scale), 0 above quality 2
// or when negative, at most 3.
int32_t FrameRead_ReductionShift(int32_t mipLevel, double deliveredScale, int32_t quality);
