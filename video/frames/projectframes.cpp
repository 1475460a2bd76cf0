/*
 * Makes finished project frames in a caller's bitmap format, either at once or ahead of time on
 * the render threads. Both routes set up a renderer from a copy of the active video context's
 * settings, and their result ends in one shared copy step that converts it, pads it and writes
 * black where there is no picture. For work ahead, queueing hands out a key that the caller later
 * gives to either the collect or the drop call, and both use up its reference. A collected frame
 * that has left the cache is rendered on the spot, so queueing affects speed and not whether a
 * frame can be had. The calls without a view are the mono case, view 0 of 1.
 */
#include "video/frames/projectframes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/rounding.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzvideolevels.h"
#include "model/video/videocontext.h"
#include "video/frames/frameentry.h"
#include "video/frames/frameentryshared.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/renderer.h"
#include "video/frames/renderservices.h"

namespace {

constexpr int kActiveContext = 0;
constexpr int32_t kPixelType24 = 27;
constexpr int32_t kPixelFormat32 = 28;
constexpr DWORD kCopyQuality = 3;
// In units of 100 ns, added before the frame time is cut to an integer: a quotient that floating
// point leaves a hair under a whole unit would otherwise lose that unit.
constexpr double kFrameTimeTolerance = 0.00001;
constexpr int32_t kPixelFormat32Alpha = 29;
constexpr int32_t kPixelFormatFloat = 32;
constexpr int32_t kAlphaWord = 2;
constexpr DWORD kFloatCompression = 0x42445A51;  // "QZDB"
constexpr int kFloatBits = 128;
// Frames a render stream keeps queued ahead: enough to keep every render
// thread busy while the writer encodes a batch, fewer than the services
// hold for pick-up.
constexpr int32_t kLookAheadPerThread = 4;
// With four frames per thread, one thread asks for 4 and gets 8, three threads get 12, and eight
// ask for 32 and get 20.
constexpr int32_t kMinLookAhead = 8;
constexpr int32_t kMaxLookAhead = 20;

// Bytes of a whole picture, row padding included, since it multiplies the stride and not the
// width: 1080 rows with a stride of 5760 take 6,220,800 bytes. The buffer check and the black fill
// both use this size.
uint32_t ImageSize(int bits, int32_t width, int32_t height) {
  return QzFrameStride(bits, width) * static_cast<uint32_t>(height > 0 ? height : 0);
}

}  // namespace

// Compression and depth are judged as a pair: 128 bits pass only with the float code, and 24 or 32
// bits only with BI_RGB.
bool VideoEngine_MakesFormat(DWORD compression, int bitCount) {
  if (compression == BI_RGB) return bitCount == 24 || bitCount == 32;
  return compression == kFloatCompression && bitCount == kFloatBits;
}

HRESULT VideoEngine_GetProjectFrameFormat(QZPROJECT* project, BITMAPINFOHEADER* header,
                                          tQZVIDEOEXTENSION* extension) {
  if (!project || !header || !extension) return E_POINTER;
  int32_t pixelFormat = 0, rotation = 0, stereo = 0;
  int32_t size[2] = {0, 0};
  tQZVIDEOEXTENSION ext{};
  Project_GetVideoFormat(project, kActiveContext, &pixelFormat, &ext, size, &rotation, &stereo, nullptr);
  // Pixel formats not named below fall back to 24 bits.
  int bits = 24;
  if (pixelFormat == kPixelFormat32 || pixelFormat == kPixelFormat32Alpha) bits = 32;
  if (pixelFormat == kPixelFormatFloat) bits = kFloatBits;
  ext.size = sizeof(tQZVIDEOEXTENSION);
  // The project's own value of this field survives only for float frames.
  if (bits != kFloatBits) ext.reserved3 = 0;
  // Goes into the first four bytes of the reserved area: 2 for 32-bit and float frames, 0 for
  // 24-bit ones, overwriting what the project supplied there.
  const int32_t alpha = bits == 32 || bits == kFloatBits ? kAlphaWord : 0;
  std::memcpy(ext.reserved, &alpha, sizeof(alpha));
  double aspect = ext.pixelAspect;
  // Has to come before the header is filled, as width, height and image size are all taken from
  // the turned size.
  ApplyRotationToFrameSize(Project_GetActiveRotation(project), size, &aspect);
  ext.pixelAspect = aspect;
  std::memset(header, 0, sizeof(*header));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = size[0];
  header->biHeight = size[1];
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = bits > 32 ? kFloatCompression : BI_RGB;
  header->biSizeImage = ImageSize(bits, size[0], size[1]);
  *extension = ext;
  // Header and extension are written even when this returns E_FAIL, so a caller must go by the
  // result and not by their contents.
  return size[0] > 0 && size[1] > 0 && ext.frameRate > 0 ? S_OK : E_FAIL;
}

HRESULT VideoEngine_GetProjectFrameInfo(QZPROJECT* project, int64_t frame, const QzFrameRequest* request,
                                        QzFrameRecord* record) {
  if (!record) return E_POINTER;
  // Cleared before any check, so a failed call leaves a zeroed record and no stale fields.
  std::memset(record, 0, sizeof(*record));
  BITMAPINFOHEADER header{};
  tQZVIDEOEXTENSION extension{};
  if (!project || frame < 0 || FAILED(VideoEngine_GetProjectFrameFormat(project, &header, &extension)))
    return E_FAIL;
  // The request changes depth and compression only, never the frame size. The image size is worked
  // out again here because the one from the project's format belongs to the old depth; the stride
  // below follows the new depth too.
  if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT)) {
    if (!VideoEngine_MakesFormat(request->compression, request->bitCount)) return E_FAIL;
    header.biCompression = request->compression;
    header.biBitCount = request->bitCount;
    header.biSizeImage = ImageSize(header.biBitCount, header.biWidth, header.biHeight);
  }
  record->frame = frame;
  record->scale = 1.0;
  record->imageSize = header.biSizeImage;
  record->extension = extension;
  record->header = header;
  record->stride = QzFrameStride(header.biBitCount, header.biWidth);
  return S_OK;
}

HRESULT VideoEngine_RenderProjectFrame(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                       void* pixels, uint32_t bytes) {
  // Without an output the render keeps the context's own size, so a header of another size gets
  // the picture cut or padded, not scaled to fit.
  return VideoEngine_RenderProjectFrameAs(project, frame, header, nullptr, pixels, bytes);
}

namespace {

// The renderer of the project's frame at the output's size, rate, pixel
// aspect and fields (`output`; null keeps the context's), with the request
// that renders it: S_OK, kVideoFrameNone when there is nothing to show, or
// the failure.
HRESULT PrepareOutputFrame(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                           const tQZVIDEOEXTENSION* output, int32_t viewIndex, int32_t viewCount, CRenderer** renderer,
                           VideoFrameRequest* request) {
  *renderer = nullptr;
  const int index = Project_GetActiveVideoContext(project, FALSE);
  QZVIDEOCONTEXTSETTINGS settings{};
  // The settings are copied under the lock and changed only in the copy, so the overrides below
  // never reach the project. If no context can be locked they stay zero, and the size and rate
  // test turns that into "nothing to show".
  if (QZVIDEOCONTEXT* vc = Project_LockVideoContext(project, index, QZVCLOCK_ENTER)) {
    settings = vc->settings;
    Project_UnlockVideoContext(project, vc, QZVCLOCK_ENTER, FALSE);
  }
  if (!(settings.format.frameRate > 0.0) || settings.width <= 0 || settings.height <= 0) return kVideoFrameNone;
  // The whole frame, not the preview's reduced size.
  if (output) {
    settings.width = header.biWidth;
    settings.height = std::abs(header.biHeight);
    // A rate or pixel aspect of zero or less means "not given" and leaves the context's value,
    // while the field word is taken over as it is, zero included.
    if (output->frameRate > 0) settings.format.frameRate = output->frameRate;
    if (output->pixelAspect > 0) settings.format.pixelAspect = output->pixelAspect;
    settings.format.fieldWord = output->fieldWord;
  }
  // Must follow the output's size: with a 1920x1080 header the preview size becomes 1920x1080 too,
  // at scale 1.
  settings.scaleX = settings.scaleY = 1;
  settings.previewWidth = settings.width;
  settings.previewHeight = settings.height;
  // Whole frames for a file come in the project's rendering quality, not the preview's.
  settings.effectiveQuality =
      RenderQuality_IsValid(settings.renderQuality) ? settings.renderQuality : kRenderQualityGood;
  // Uses the rate after the override, so the same number means another instant at another rate:
  // frame 50 is 20,000,000 units (2 s) at 25 frames per second, but 1 s at 50.
  const int64_t time =
      static_cast<int64_t>(static_cast<double>(frame) * 10000000.0 / settings.format.frameRate + kFrameTimeTolerance);
  const HRESULT hr =
      VideoFrame_PrepareRenderer(renderer, project, settings, time, frame, kSecondPassNone, nullptr, 0, 1, 1);
  *request = VideoFrameRequest{};
  // The request carries no context yet; the direct render adds it. View counts below 1 become 1.
  request->viewIndex = viewIndex;
  request->viewCount = viewCount > 1 ? viewCount : 1;
  request->frameNumber = frame;
  return hr;
}

bool OutputFormatOk(const BITMAPINFOHEADER& header, int64_t frame, uint32_t bytes) {
  return frame >= 0 && VideoEngine_MakesFormat(header.biCompression, header.biBitCount) &&
         bytes >= ImageSize(header.biBitCount, header.biWidth, header.biHeight);
}

// The rendered frame (or its absence, kVideoFrameNone: black) into the
// caller's pixels in the header's format; the buffer's use is given back.
HRESULT CopyOutputFrame(HRESULT hr, CImageBuffer* buffer, const BITMAPINFOHEADER& header, void* pixels) {
  CImageBufferPool* pool = GetVideoServices()->GetImageBufferPool();
  const uint32_t size = ImageSize(header.biBitCount, header.biWidth, header.biHeight);
  // Gives the buffer back for every status but S_OK, so the early returns below have nothing left
  // to release.
  if (hr != S_OK && buffer) {
    pool->Release(buffer);
    buffer = nullptr;
  }
  // A format without alpha shows the frame over the engine's studio black
  // (kernel/dib/qzvideolevels.h): nothing at a time, what nothing covers and
  // what fades out end at luma 16. A format with alpha keeps transparent black.
  const bool opaque = header.biBitCount == 24;
  // This counts as success: the caller gets a filled picture. The failure returns after it leave
  // the caller's pixels untouched.
  if (hr == kVideoFrameNone) {
    std::memset(pixels, opaque ? kQzStudioBlack : 0, size);
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  // Reached by S_OK without a buffer, and by any other success code, whose buffer was dropped
  // above.
  if (!buffer) return E_UNEXPECTED;
  const int32_t type = header.biBitCount == 24   ? kPixelType24
                       : header.biBitCount == 32 ? kPixelFormat32
                                                 : kPixelFormatFloat;
  // A BGRA frame going to 24 bits skips the conversion, because its alpha is still needed to lay
  // it over black.
  const bool overBlack = opaque && QzPixelType_IsBgra32(buffer->GetPixelType());
  // 8-bit frames are encoded at the video gamma (0): a linear-light frame of a
  // floating-point project is encoded again, not handed out linear.
  const double gamma = type == kPixelFormatFloat ? buffer->GetGamma() : 0.0;
  // For float output the wanted gamma is the buffer's own, so only a different pixel type leads to
  // a conversion. The result replaces the buffer, and a null one ends in E_OUTOFMEMORY below.
  if (!overBlack && (buffer->GetPixelType() != type || buffer->GetGamma() != gamma))
    buffer = pool->ConvertFormat(buffer, type, gamma, kCopyQuality, 1);
  const BYTE* src = buffer ? buffer->GetData(0) : nullptr;
  if (!src) {
    if (buffer) pool->Release(buffer);
    return E_OUTOFMEMORY;
  }
  // Both bottom-up; a frame of another size is cut or padded with black.
  const uint32_t dstStride = QzFrameStride(header.biBitCount, header.biWidth);
  const uint32_t srcStride = static_cast<uint32_t>(buffer->GetStride(0));
  // A 1280x720 frame in a 1920x1080 header fills 720 rows; as row 0 is the bottom one, the 360
  // black rows lie at the top.
  const int rows = std::min<int>(std::abs(header.biHeight), std::abs(buffer->GetHeight()));
  const int width = std::min<int>(header.biWidth, buffer->GetWidth());
  // Black where the frame does not reach (and in the rows' padding); a frame
  // laid over the whole of unpadded rows needs none.
  const bool covers = overBlack && rows == std::abs(header.biHeight) && width == header.biWidth &&
                      dstStride == uint32_t(width) * 3;
  // Must run before the copy, which it would otherwise wipe out. The plain row copy always gets
  // this fill, since only a frame laid over black can count as covering.
  if (!covers) std::memset(pixels, opaque ? kQzStudioBlack : 0, size);
  if (overBlack) {
    QzLevels_OverStudioBlack(src, srcStride, static_cast<BYTE*>(pixels), dstStride, width, rows);
  } else {
    // The smaller stride bounds each copy, so a row neither reads past the source row nor runs
    // into the next output row.
    for (int y = 0; y < rows; ++y)
      std::memcpy(static_cast<BYTE*>(pixels) + size_t(y) * dstStride, src + size_t(y) * srcStride,
                  std::min(dstStride, srcStride));
  }
  pool->Release(buffer);
  return S_OK;
}

}  // namespace

HRESULT VideoEngine_RenderProjectFrameAs(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                         const tQZVIDEOEXTENSION* output, void* pixels, uint32_t bytes) {
  return VideoEngine_RenderProjectFrameView(project, frame, header, output, 0, 1, pixels, bytes);
}

HRESULT VideoEngine_QueueProjectFrameAs(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                        const tQZVIDEOEXTENSION* output, IHash** key) {
  return VideoEngine_QueueProjectFrameView(project, frame, header, output, 0, 1, key);
}

HRESULT VideoEngine_CollectProjectFrameAs(QZPROJECT* project, int64_t frame, IHash* key, const BITMAPINFOHEADER& header,
                                          const tQZVIDEOEXTENSION* output, void* pixels, uint32_t bytes) {
  return VideoEngine_CollectProjectFrameView(project, frame, key, header, output, 0, 1, pixels, bytes);
}

HRESULT VideoEngine_RenderProjectFrameView(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                           const tQZVIDEOEXTENSION* output, int32_t viewIndex, int32_t viewCount,
                                           void* pixels, uint32_t bytes) {
  if (!project || !pixels) return E_POINTER;
  if (!OutputFormatOk(header, frame, bytes)) return E_INVALIDARG;
  CImageBuffer* buffer = nullptr;
  CRenderer* renderer = nullptr;
  VideoFrameRequest request{};
  // Anything but S_OK skips the render and goes to the copy step, which turns "nothing to show"
  // into black and passes failures on.
  HRESULT hr = PrepareOutputFrame(project, frame, header, output, viewIndex, viewCount, &renderer, &request);
  if (hr == S_OK) {
    // Lives on this stack frame and is only pointed to by the request, so it has to outlast both
    // renderer calls.
    VideoFrameContextRef context{project, Project_GetActiveVideoContext(project, FALSE)};
    request.context = &context;
    renderer->PrefetchSources(request);
    hr = renderer->RenderFrame(&buffer, request, 0);
    // The renderer can go before the pixels are copied: the buffer is held separately and given
    // back by the copy step.
    GetVideoServices()->ReleaseRenderer(renderer);
  }
  return CopyOutputFrame(hr, buffer, header, pixels);
}

HRESULT VideoEngine_QueueProjectFrameView(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                          const tQZVIDEOEXTENSION* output, int32_t viewIndex, int32_t viewCount,
                                          IHash** key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  if (!project) return E_POINTER;
  // There is no pixel buffer yet, so the check gets the exact size needed and in effect tests only
  // the frame number and the format.
  if (!OutputFormatOk(header, frame, ImageSize(header.biBitCount, header.biWidth, header.biHeight)))
    return E_INVALIDARG;
  CVideoServices* services = GetVideoServices();
  if (!services || services->GetThreadCount() <= 0) return S_FALSE;
  CRenderer* renderer = nullptr;
  VideoFrameRequest request{};
  HRESULT hr = PrepareOutputFrame(project, frame, header, output, viewIndex, viewCount, &renderer, &request);
  // A status that is neither S_OK nor a failure becomes S_FALSE, which tells the caller to render
  // the frame itself.
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  hr = S_FALSE;
  // An instant with nothing to show, or an effect that must render on the
  // caller's thread, is not queued.
  if (renderer->CountActiveSubFrames(0) > 0 && renderer->AreEffectsThreadSafe()) {
    // The key is made from the same request that is queued, as the later lookup goes by the key
    // alone. Without a key nothing is queued, because the result could not be found again.
    FrameEntry_SetCacheBudget(renderer);
    *key = renderer->GetFrameKey(request);
    if (*key) {
      services->QueueRender(renderer, request);
      hr = S_OK;
    }
  }
  services->ReleaseRenderer(renderer);
  return hr;
}

HRESULT VideoEngine_CollectProjectFrameView(QZPROJECT* project, int64_t frame, IHash* key,
                                            const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION* output,
                                            int32_t viewIndex, int32_t viewCount, void* pixels, uint32_t bytes) {
  // A caller can pass on the null key of an S_FALSE from queueing without a special case.
  if (!key) return VideoEngine_RenderProjectFrameView(project, frame, header, output, viewIndex, viewCount, pixels, bytes);
  // The key is used up on failure as well: dropping it gives up the job, and the caller must not
  // release it again.
  if (!project || !pixels) {
    VideoEngine_DropProjectFrame(key);
    return E_POINTER;
  }
  if (!OutputFormatOk(header, frame, bytes)) {
    VideoEngine_DropProjectFrame(key);
    return E_INVALIDARG;
  }
  CImageBuffer* buffer = nullptr;
  // The lookup uses only the key. Frame, output and view matter if the frame must be rendered
  // again, so they have to match those it was queued with.
  const HRESULT hr = GetVideoServices()->FindFrame(key, &buffer);
  key->Release();
  // Gone from the cache before it was picked up: rendered here.
  if (hr == kFrameNotFound)
    return VideoEngine_RenderProjectFrameView(project, frame, header, output, viewIndex, viewCount, pixels, bytes);
  return CopyOutputFrame(hr, buffer, header, pixels);
}

void VideoEngine_DropProjectFrame(IHash* key) {
  if (!key) return;
  // The key is needed to name the frame, so its reference goes last; without services only the
  // reference is released.
  if (CVideoServices* services = GetVideoServices()) services->ForgetFrame(key);
  key->Release();
}

int32_t VideoEngine_RenderLookAhead() {
  CVideoServices* services = GetVideoServices();
  const int32_t threads = services ? services->GetThreadCount() : 0;
  // Zero tells the stream not to queue at all; without this test the clamp would raise it to 8.
  if (threads <= 0) return 0;
  return std::clamp(threads * kLookAheadPerThread, kMinLookAhead, kMaxLookAhead);
}
