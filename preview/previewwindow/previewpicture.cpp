/*
 * Gathers the preview's state and two renderings of the same frame into one byte record, so that
 * the pixels on screen can be compared with the engine's. VideoPreview_DescribePicture checks its
 * conditions, fills the header, reads the surface back, then has EngineFrame render the frame the
 * preview shows, which need not be the one at the cursor. EngineFrame reaches the engine through
 * StereoPreview_GetFrame, which is given EngineView as its callback. The record gets its bytes
 * only at the end, so a failure after the null check leaves it empty.
 */
#include "preview/previewwindow/previewpicture.h"

#include <cstring>
#include <cwctype>

#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewobject.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewwindow.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"
#include "video/frames/stereopreview.h"

namespace {

constexpr int32_t kPixelBgra = 28;
constexpr uint32_t kRgbMask = 0xFFFFFFu;
// As the window's pass asks: the take grid while multicamera editing is on.
constexpr int32_t kWindowPassGrid = 1;

// One view of the engine's frame.
HRESULT EngineView(int64_t n, VideoFrameContextRef* ref, BITMAPINFOHEADER* header, double*, BYTE** pixels,
                   int32_t* stride, double*, CImageBuffer** frame, float*, int32_t*, int32_t*, int32_t view,
                   int32_t viewCount, int32_t, int32_t*) {
  return VideoFrame_Get(n, ref, header, nullptr, pixels, stride, nullptr, frame, nullptr, nullptr, 0, nullptr, 1,
                        kSecondPassNone, nullptr, 0, 0, 0, view, viewCount, kWindowPassGrid, nullptr);
}

// The engine's frame n (a stereoscopic project's views combined in its
// mode) resampled to w x h and made computer RGB, as the preview's
// resampled display draws it.
HRESULT EngineFrame(QZPROJECT* project, int64_t n, int32_t w, int32_t h, std::vector<uint32_t>* out) {
  // The services and their pool are checked first, because the resampled copy is drawn into a pool
  // buffer. Without them `out` is left as it was, which the caller sees as a size that does not
  // match.
  CVideoServices* services = GetVideoServices();
  CImageBufferPool* pool = services ? services->GetImageBufferPool() : nullptr;
  if (!pool) return E_UNEXPECTED;
  VideoFrameContextRef ref{project, 0};
  CImageBuffer* frame = nullptr;
  BITMAPINFOHEADER header{};
  BYTE* pixels = nullptr;
  int32_t stride = 0, swap = 0;
  float crosstalk = 0.0f;
  const int32_t mode = StereoPreview_Mode(&ref, &swap, &crosstalk);
  HRESULT hr = StereoPreview_GetFrame(&EngineView, mode, swap, crosstalk, n, &ref, &header, nullptr, &pixels, &stride,
                                      nullptr, &frame, nullptr, nullptr, nullptr, kWindowPassGrid, nullptr);
  // S_OK without a frame is turned into E_FAIL, so the caller never reads success where there is
  // no picture.
  if (hr != S_OK || !frame) return hr == S_OK ? E_FAIL : hr;
  CImageBuffer* scaled = pool->Acquire(w, h, kPixelBgra, 0.0, 0);
  BYTE* dst = scaled ? scaled->GetData(0) : nullptr;
  if (dst) {
    // Both rectangles are in fixed point, whole pixels times QZDIB_FIXED_ONE. The source height is
    // taken without its sign, since a DIB header uses a negative height for top-down rows.
    const RECT dstRect{0, 0, w * QZDIB_FIXED_ONE, h * QZDIB_FIXED_ONE};
    const RECT srcRect{0, 0, header.biWidth * QZDIB_FIXED_ONE, std::abs(header.biHeight) * QZDIB_FIXED_ONE};
    hr = QzDibCopyFixedPoint(scaled->GetHeader(), dst, &dstRect, scaled->GetStride(0), &header, pixels, &srcRect,
                             stride, QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0);
    if (SUCCEEDED(hr)) {
      // A stride of 0 falls back to w * 4, the bytes in a row of 32-bit pixels: 2560 for a width
      // of 640.
      PreviewDisplay_ToScreen(dst, scaled->GetStride(0) ? scaled->GetStride(0) : w * 4, w, h, header.biBitCount);
      out->clear();
      for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(scaled->GetData(1) + ptrdiff_t(y) * scaled->GetStride(1));
        for (int x = 0; x < w; ++x) out->push_back(row[x] & kRgbMask);
      }
    }
  } else {
    hr = E_OUTOFMEMORY;
  }
  if (scaled) pool->Release(scaled);
  // Released only after the copy has read the engine's pixels, and whether or not the copy
  // succeeded.
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, frame);
  return hr;
}

// Copies the bytes as they lie in memory, so a reader of the record needs the same structure
// layout and byte order.
void Append(std::vector<uint8_t>* record, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  record->insert(record->end(), bytes, bytes + size);
}

// The number the status bar's Frame value was painted with (its busy dots
// left out).
int64_t StatusFrame(const VideoPreviewWindow* w) {
  // Parsing stops at the first character that is not a digit, so "120.." gives 120. Empty text, or
  // text starting with anything but a digit, gives -1.
  const wchar_t* text = w->statusText[kPreviewStatusFrameValue];
  if (!text[0] || !iswdigit(text[0])) return -1;
  return _wcstoi64(text, nullptr, 10);
}

}  // namespace

HRESULT VideoPreview_DescribePicture(std::vector<uint8_t>* record, int32_t* answer) {
  int32_t missed = 0;
  // A null `answer` is pointed at a local, so the code below can write through it without testing
  // it again.
  if (!answer) answer = &missed;
  if (!record) return E_POINTER;
  record->clear();
  VideoPreviewWindow* w = VideoPreview_Get();
  IQzAXVideoPreview* output = VideoPreview_GetOutputObject(0);
  QZPROJECT* project = w ? w->ownerRecords[0].project : nullptr;
  *answer = !w || !w->outputWindow ? kPreviewPictureNoWindow
            : !output              ? kPreviewPictureNoOutput
            : !project             ? kPreviewPictureNoProject
                                   : kPreviewPictureMade;
  if (*answer != kPreviewPictureMade) return E_FAIL;
  PreviewPictureHeader head{};
  head.cursor = VideoPreview_Timeline()->CursorTime();
  uint32_t format = 1;
  head.transportPosition = TransportClient_GetPositionAs(&format);
  output->GetPosition(&head.shownPosition);
  head.frameRate = Project_GetVideoFrameRate(project, 0);
  // Without a positive frame rate no frame number can be worked out, and frame 0 stands in.
  head.shownFrame = head.frameRate > 0.0 ? PreviewTime_ToFrame(head.shownPosition, head.frameRate) : 0;
  head.playing = (TransportClient_GetState() & kTransportPlaying) ? 1 : 0;
  // Both decoder counts are read before EngineFrame runs, so whatever its own request adds to them
  // stays out of the record.
  head.decodersReadyAhead = QzMfSourceReader_PreparedReadyCount();
  head.readSeeks = QzMfSourceReader_ReadSeekCount();
  head.statusFrame = StatusFrame(w);
  head.activeOutput = w->activeOutput;
  head.mediaSources = w->mediaDepth;
  const RECT picture = PreviewOutputArea_PictureRect(w);
  std::vector<uint32_t> shown;
  // A failed read leaves `shown` empty, which the size check below reports as
  // kPreviewPictureOffSurface.
  if (FAILED(PreviewSurface_ReadPixels(w->outputWindow, picture, &shown))) shown.clear();
  head.width = picture.right - picture.left;
  head.height = picture.bottom - picture.top;
  POINT corner{picture.left, picture.top};
  ClientToScreen(w->outputWindow, &corner);
  head.screenLeft = corner.x;
  head.screenTop = corner.y;
  // This test has to come before the size check: an area of width 0 expects 0 pixels, which an
  // empty `shown` would match.
  if (head.width <= 0 || head.height <= 0) {
    *answer = kPreviewPictureNoArea;
    return E_FAIL;
  }
  if (shown.size() != size_t(head.width) * head.height) {
    *answer = kPreviewPictureOffSurface;
    return E_FAIL;
  }
  // The top byte is cleared here as it is in EngineFrame, so that equal colours compare equal.
  for (uint32_t& p : shown) p &= kRgbMask;
  std::vector<uint32_t> engine;
  // An engine failure does not fail the record: its result goes into the header, and the engine's
  // half is filled with zeros to keep the length a reader expects. A 640 x 360 picture has 230400
  // pixels, 921600 bytes in each half.
  head.engineResult = EngineFrame(project, head.shownFrame, head.width, head.height, &engine);
  if (engine.size() != shown.size()) engine.assign(shown.size(), 0);
  Append(record, &head, sizeof(head));
  Append(record, shown.data(), shown.size() * sizeof(uint32_t));
  Append(record, engine.data(), engine.size() * sizeof(uint32_t));
  return S_OK;
}
