#include "render/renderstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "kernel/audio/qzaudioresample.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/dib/qzyuv.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzfilelessstream.h"
#include "kernel/maths/qzexactvideo.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "render/captions/rendercaptions.h"
#include "render/captions/captionframes.h"
#include "render/rendervideocontext.h"
#include "video/frames/projectframes.h"
#include "video/output/stereooutput.h"

namespace {

constexpr int32_t kCombineQuality = 3;

DWORD FourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// Holds the stream's frame lock for a scope.
class FrameLock {
 public:
  explicit FrameLock(HANDLE semaphore) : semaphore_(semaphore) { WaitForSingleObject(semaphore_, INFINITE); }
  ~FrameLock() { ReleaseSemaphore(semaphore_, 1, nullptr); }

 private:
  HANDLE semaphore_;
};

class RenderStream final : public QzFilelessStream<IQzReadVideoRenderStream, QZSTREAM_VIDEO,
                                                   IID_IQzReadVideoRenderStream, IID_IQzReadStream> {
 public:
  RenderStream(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension, int64_t first,
               int64_t count, const RenderStreamOptions& options)
      : project_(project), header_(header), extension_(extension), first_(first), count_(count), options_(options) {
    lock_ = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (extension_.size == 0) extension_.size = sizeof(tQZVIDEOEXTENSION);
    // The file's frames are timed at the exact rate a near-standard one stands for.
    extension_.frameRate = QzVideo_ApproxFrameRateToExact(extension_.frameRate);
    frameExtension_ = extension_;
    if (options_.framePixelAspect > 0) frameExtension_.pixelAspect = options_.framePixelAspect;
    header_.biHeight = std::abs(header_.biHeight);
    header_.biSizeImage = VideoFrame_GetImageSize(header_);
    lookAhead_ = VideoEngine_RenderLookAhead();
    // The views the engine renders: one for a mono output or one view of a
    // pair, both for an output that combines them (each at the view's size).
    const int32_t mode = options_.stereoMode;
    viewCount_ = mode == kStereoOff ? 1 : 2;
    combine_ = mode != kStereoOff && mode != kStereoLeftOnly && mode != kStereoRightOnly && mode != kStereoBothOutputs;
    firstView_ = mode == kStereoRightOnly ? 1 : 0;
    viewHeader_ = header_;
    if (combine_) {
      SIZE size{header_.biWidth, header_.biHeight};
      Stereo3D_ReduceFrameSize(mode, &size);
      viewHeader_.biWidth = size.cx;
      viewHeader_.biHeight = size.cy;
    }
    viewHeader_.biSizeImage = VideoFrame_GetImageSize(viewHeader_);
    out_ = header_;
    if (options_.captions) {
      options_.captions->AddRef();
      captionSource_ = RenderCaptions_Source(options_.captions);
    }
  }
  bool Ok() const { return lock_ != nullptr; }
  // The first frames are asked for as the stream is made, so that they are
  // under way when the writer starts.
  void QueueFirstFrames() {
    if (lookAhead_ <= 0) return;
    FrameLock hold(lock_);
    nextQueued_ = 0;
    QueueUpTo(lookAhead_);
  }

  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length || extension_.frameRate <= 0) return E_FAIL;
    *length = int64_t(double(count_) * 1e7 / extension_.frameRate + 0.5);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = count_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    FrameLock hold(lock_);
    HRESULT hr = QzFio_SetStreamFormatInfo(format, &out_, &extension_, 0);
    format->length = count_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // The writer's choice at the stream's size: uncompressed RGB of 24 or 32
  // bits, or a YUV layout ("UYVY", "YUYV", "v210", "I420") made from the
  // engine's 24-bit frames.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const BITMAPINFOHEADER& h = format->format.header;
    const bool rgb = h.biCompression == BI_RGB && (h.biBitCount == 24 || h.biBitCount == 32);
    const bool yuv = VideoFrame_IsYUVFourCC(h.biCompression) || h.biCompression == QZFOURCC_YUY2;
    if (format->type != QZSTREAM_VIDEO || !(rgb || yuv) || h.biWidth != header_.biWidth ||
        std::abs(h.biHeight) != header_.biHeight)
      return QZ_E_UNKNOWNFORMAT;
    FrameLock hold(lock_);
    // Frames queued ahead are converted when they are taken.
    const WORD renderBits = rgb ? h.biBitCount : 24;
    header_.biBitCount = renderBits;
    header_.biSizeImage = VideoFrame_GetImageSize(header_);
    viewHeader_.biBitCount = renderBits;
    viewHeader_.biSizeImage = VideoFrame_GetImageSize(viewHeader_);
    out_ = header_;
    if (yuv) {
      out_.biCompression = h.biCompression;
      out_.biBitCount = h.biBitCount ? h.biBitCount : 16;
      out_.biSizeImage = QzYUV_FrameBytes(h.biCompression, out_.biWidth, out_.biHeight);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedG(DWORD, DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE LockFrame(int64_t frame, _qzmemorytoken* buffer, void** handle, QzFrameRecord* record,
                                      int32_t* bytes) override {
    if (buffer) *buffer = _qzmemorytoken{};
    if (handle) *handle = nullptr;
    if (record) std::memset(record, 0, sizeof(*record));
    if (bytes) *bytes = 0;
    if (frame < 0 || frame >= count_) return S_FALSE;
    WaitForSingleObject(lock_, INFINITE);  // held until UnlockFrame
    const uint32_t size = out_.biSizeImage;
    HRESULT hr = S_OK;
    try {
      pixels_.resize(size);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) hr = RenderInto(frame, pixels_.data());
    if (FAILED(hr)) {
      ReleaseSemaphore(lock_, 1, nullptr);
      return hr;
    }
    if (buffer) QzMemoryToken_Init(buffer, pixels_.data(), size);
    if (handle) *handle = pixels_.data();
    if (bytes) *bytes = int32_t(size);
    Describe(frame, record);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockFrame(void* handle) override {
    if (!handle || handle != pixels_.data()) return E_INVALIDARG;
    ReleaseSemaphore(lock_, 1, nullptr);
    return S_OK;
  }
  // The frame rendered straight into the caller's buffer (no copy of the
  // stream's own).
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2*, _qzmemorytoken target,
                                      QzFrameRecord* record, int32_t* written) override {
    if (written) *written = 0;
    if (record) std::memset(record, 0, sizeof(*record));
    if (frame < 0 || frame >= count_) return S_FALSE;
    CMappingOfQzMemoryToken map(target, QZTOKEN_ACCESS_WRITE);
    FrameLock hold(lock_);
    const uint32_t size = out_.biSizeImage;
    if (!map.Pointer() || target.size < size) return E_INVALIDARG;
    const HRESULT hr = RenderInto(frame, static_cast<uint8_t*>(map.Pointer()));
    if (FAILED(hr)) return hr;
    Describe(frame, record);
    if (written) *written = int32_t(size);
    return S_OK;
  }

 private:
  ~RenderStream() override {
    if (shownFrames_) Render_EndRenderedFrames();
    DropQueued();
    if (lock_) CloseHandle(lock_);
    if (options_.captions) options_.captions->Release();
  }
  // Under the frame lock: the frame with its captions into `pixels` (the
  // writer's size of image). A YUV frame is made from the engine's RGB frame;
  // a 4:2:2 frame's captions are drawn after into its own rows (the line-21
  // waveform's samples as they are, not taken through an RGB row and back),
  // an I420 frame's into the RGB frame first, so that the chroma rows line 21
  // shares with the picture rows beside it keep the picture's half.
  HRESULT RenderInto(int64_t frame, uint8_t* pixels) {
    const bool yuv = out_.biCompression != BI_RGB;
    uint8_t* rendered = pixels;
    if (yuv) {
      try {
        rgb_.resize(header_.biSizeImage);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      rendered = rgb_.data();
    }
    HRESULT hr = RenderViews(frame, rendered);
    if (SUCCEEDED(hr) && options_.showsProgress) {
      Render_ShowRenderedFrame(first_ + frame, header_, rendered, frame == count_ - 1);
      shownFrames_ = true;
    }
    const bool captionsAfter = yuv && out_.biCompression != QZFOURCC_I420;
    if (SUCCEEDED(hr) && captionSource_ && !captionsAfter)
      hr = InsertCaptions(frame, header_, rendered, QzFrameStride(header_.biBitCount, header_.biWidth));
    if (SUCCEEDED(hr) && yuv) hr = QzYUV_RGBToYUV(&out_, pixels, out_.biSizeImage, &header_, rendered, 0);
    if (SUCCEEDED(hr) && captionSource_ && captionsAfter)
      hr = InsertCaptions(frame, out_, pixels, QzYUV_RowBytes(out_.biCompression, out_.biWidth));
    return hr;
  }
  HRESULT InsertCaptions(int64_t frame, const BITMAPINFOHEADER& header, uint8_t* pixels, uint32_t stride) {
    const int64_t time = int64_t(std::floor(double(frame) * 1e7 / extension_.frameRate + 0.5));
    return Line21_InsertCaptions(captionSource_, time, &header, pixels, int32_t(stride), &extension_, nullptr,
                                 &captionField2_);
  }
  void Describe(int64_t frame, QzFrameRecord* record) const {
    if (!record) return;
    record->frame = frame;
    record->scale = 1.0;
    record->imageSize = out_.biSizeImage;
    record->extension = extension_;
    record->header = out_;
    record->stride = out_.biCompression == BI_RGB ? QzFrameStride(out_.biBitCount, out_.biWidth)
                                                  : QzYUV_RowBytes(out_.biCompression, out_.biWidth);
  }
  // Under the frame lock: the frame's views into the output pixels, each
  // from its queued job or rendered here, combined when the output combines them.
  HRESULT RenderViews(int64_t frame, uint8_t* pixels) {
    Keys keys = TakeQueued(frame);
    if (!combine_) {
      return VideoEngine_CollectProjectFrameView(project_, first_ + frame, keys.view[0], header_, &frameExtension_,
                                                 firstView_, viewCount_, pixels, header_.biSizeImage);
    }
    HRESULT hr = S_OK;
    for (int v = 0; v < 2; ++v) {
      try {
        views_[v].resize(viewHeader_.biSizeImage);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
      if (SUCCEEDED(hr))
        hr = VideoEngine_CollectProjectFrameView(project_, first_ + frame, keys.view[v], viewHeader_, &frameExtension_, v,
                                                 viewCount_, views_[v].data(), viewHeader_.biSizeImage);
      else
        VideoEngine_DropProjectFrame(keys.view[v]);
      keys.view[v] = nullptr;
    }
    if (FAILED(hr)) return hr;
    const StereoImage left{&viewHeader_, views_[0].data(), 0}, right{&viewHeader_, views_[1].data(), 0};
    const StereoImage out{&header_, pixels, 0};
    const StereoParams params{options_.stereoSwap, options_.stereoCrosstalk};
    if (Stereo3D_CancelsOnViews(options_.stereoMode, params.crosstalk, kCombineQuality))
      Stereo3D_CancelCrosstalk(left, right, params.crosstalk);
    return Stereo3D_CombineImages(options_.stereoMode, params, left, right, out, kCombineQuality, 0, 0, 0);
  }
  // The queued jobs of a frame's views (null: none, the caller renders it).
  struct Keys {
    IHash* view[2] = {nullptr, nullptr};
  };
  void Drop(Keys& keys) {
    for (IHash*& k : keys.view) {
      VideoEngine_DropProjectFrame(k);
      k = nullptr;
    }
  }
  // Under the frame lock: keeps the frames after `frame` queued on the
  // engine's render threads up to the look-ahead, and hands out the keys of
  // `frame`'s own jobs. A jump out of order gives up what was queued.
  Keys TakeQueued(int64_t frame) {
    if (lookAhead_ <= 0) return Keys{};
    while (!queued_.empty() && queued_.front().first < frame) {
      Drop(queued_.front().second);
      queued_.pop_front();
    }
    if ((queued_.empty() && nextQueued_ != frame) || (!queued_.empty() && queued_.front().first != frame)) {
      DropQueued();
      nextQueued_ = frame;
    }
    QueueUpTo(frame + lookAhead_);
    if (queued_.empty() || queued_.front().first != frame) return Keys{};
    const Keys keys = queued_.front().second;
    queued_.pop_front();
    return keys;
  }
  // Asks for the frames from the next one not asked for up to `last`.
  void QueueUpTo(int64_t last) {
    const BITMAPINFOHEADER& h = combine_ ? viewHeader_ : header_;
    while (nextQueued_ < count_ && nextQueued_ <= last) {
      Keys keys;
      for (int v = 0; v < (combine_ ? 2 : 1); ++v) {
        const int32_t view = combine_ ? v : firstView_;
        if (FAILED(VideoEngine_QueueProjectFrameView(project_, first_ + nextQueued_, h, &frameExtension_, view, viewCount_,
                                                     &keys.view[v])))
          keys.view[v] = nullptr;
      }
      try {
        queued_.emplace_back(nextQueued_, keys);
      } catch (const std::bad_alloc&) {
        Drop(keys);
        return;
      }
      ++nextQueued_;
    }
  }
  void DropQueued() {
    for (auto& [frame, keys] : queued_) Drop(keys);
    queued_.clear();
    nextQueued_ = -1;
  }
  QZPROJECT* project_;
  BITMAPINFOHEADER header_;  // what the engine renders (RGB)
  BITMAPINFOHEADER out_{};   // what the writer gets: header_, or a YUV layout of its size
  std::vector<uint8_t> rgb_; // the engine's frame a YUV frame is made from
  tQZVIDEOEXTENSION extension_;       // the file's
  tQZVIDEOEXTENSION frameExtension_;  // the engine's frames (the options' pixel aspect)
  int64_t first_;
  int64_t count_;
  HANDLE lock_ = nullptr;
  std::vector<uint8_t> pixels_;
  int32_t lookAhead_ = 0;
  std::deque<std::pair<int64_t, Keys>> queued_;  // frames asked for ahead, in order
  int64_t nextQueued_ = -1;
  RenderStreamOptions options_;
  int32_t viewCount_ = 1;
  int32_t firstView_ = 0;
  bool combine_ = false;
  bool shownFrames_ = false;  // a frame went to the preview: its end is told as the stream goes
  BITMAPINFOHEADER viewHeader_{};  // the size each view renders at
  std::vector<uint8_t> views_[2];
  const CaptionFrameSource* captionSource_ = nullptr;
  BOOL captionField2_ = FALSE;
};

}  // namespace

bool VideoFrame_IsYUVFourCC(DWORD fourcc) {
  return fourcc == FourCC('U', 'Y', 'V', 'Y') || fourcc == FourCC('Y', 'U', 'Y', 'V') ||
         fourcc == FourCC('v', '2', '1', '0') || fourcc == FourCC('I', '4', '2', '0');
}

uint32_t VideoFrame_GetImageSize(const BITMAPINFOHEADER& header) {
  const uint32_t width = uint32_t(header.biWidth), height = uint32_t(std::abs(header.biHeight));
  const DWORD c = header.biCompression;
  if (c == FourCC('U', 'Y', 'V', 'Y') || c == FourCC('Y', 'U', 'Y', 'V')) return width * 2 * height;
  if (c == FourCC('I', '4', '2', '0')) return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
  if (c == FourCC('v', '2', '1', '0')) return ((width + 47) / 48) * 128 * height;
  return ((uint32_t(header.biBitCount) * width + 31) / 32) * 4 * height;
}

HRESULT RenderStream_Create(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                            int64_t firstFrame, int64_t frameCount, IQzReadVideoRenderStream** stream) {
  return RenderStream_CreateEx(project, header, extension, firstFrame, frameCount, RenderStreamOptions{}, stream);
}

HRESULT RenderStream_CreateEx(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                              int64_t firstFrame, int64_t frameCount, const RenderStreamOptions& options,
                              IQzReadVideoRenderStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!project || extension.frameRate <= 0 || header.biWidth <= 0 || header.biHeight == 0) return E_INVALIDARG;
  if (frameCount <= 0)
    frameCount = int64_t(std::floor(double(Project_GetLength(project)) * 1e-7 *
                                    QzVideo_ApproxFrameRateToExact(extension.frameRate) + 0.5));
  if (options.stereoMode < kStereoOff || options.stereoMode > kStereoBothOutputs) return E_INVALIDARG;
  RenderStream* s = new (std::nothrow) RenderStream(project, header, extension, firstFrame, frameCount, options);
  if (!s) return E_OUTOFMEMORY;
  if (!s->Ok()) {
    s->Release();
    return E_OUTOFMEMORY;
  }
  s->QueueFirstFrames();
  *stream = s;
  return S_OK;
}
