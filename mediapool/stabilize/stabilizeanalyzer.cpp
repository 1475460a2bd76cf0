/*
 * Runs one analysis at a time through Begin, repeated AnalyzeNextFrame calls, Finish and
 * StoreResult. Begin opens the reader, sizes the buffers from frame 0 and fixes the parameter
 * block and field code that go along with each frame. Finish gives up the reader and the layer's
 * analysis whether it succeeds or not, and leaves only the result block for StoreResult. A new
 * Begin drops whatever the previous run still holds.
 */
#include "mediapool/stabilize/stabilizeanalyzer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzyuv.h"
#include "kernel/stabilizer/qzstabilizer.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/stabilizedata.h"
#include "mediapool/stabilize/stabilizefields.h"

namespace {

constexpr uint16_t kFrameBits = 32;
constexpr int32_t kRequestModeWhole = 3;  // the reader's mode word: the frame as it is, at full size
constexpr int32_t kFinishCommand = 3;

bool Unavailable(const MediaStream* stream) { return (stream->flags & MEDIASTREAM_F_NOTOPENED) != 0; }

// The frame request of the analysis: 32-bit frames, whole, at full size.
QzFrameRequest AnalysisRequest() {
  QzFrameRequest r{};
  r.bitCount = kFrameBits;
  r.quality = kRequestModeWhole;
  r.scale = 1.0;
  return r;
}

}  // namespace

Stabilization_ProDADMercalliAnalyzer::~Stabilization_ProDADMercalliAnalyzer() { Release(); }

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity of a
// full-size frame.
void Stabilization_ProDADMercalliAnalyzer::FreeReading() {
  if (reader_) reader_->Release();
  reader_ = nullptr;
  std::vector<uint8_t>().swap(frame_);
  std::vector<uint8_t>().swap(rgb_);
}

// Leaves finished_ and result_ alone: a block completed by Finish can still be stored after this,
// until the next Begin resets finished_.
void Stabilization_ProDADMercalliAnalyzer::Release() {
  FreeReading();
  QzStabilizer_DestroyAnalysis(analysis_);
  analysis_ = nullptr;
  ready_ = 0;
}

HRESULT Stabilization_ProDADMercalliAnalyzer::Begin(MediaStream* stream, const StabilizeSettings& settings) {
  Release();
  finished_ = 0;
  nextFrame_ = 0;
  if (!stream || !stream->media || (stream->media->flags & QZMEDIA_F_OFFLINE) || Unavailable(stream) ||
      stream->type != kMediaStreamVideo)
    return E_FAIL;
  HRESULT hr = MediaStream_GetVideoStream(stream, &reader_);
  if (FAILED(hr) || !reader_) {
    // Nulled so that a later FreeReading does not release a pointer from a failed open.
    reader_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  int64_t frames = 0;
  hr = reader_->GetFrameCount(&frames);
  if (FAILED(hr) || frames <= 0) {
    Release();
    return E_FAIL;
  }
  request_ = AnalysisRequest();
  hr = reader_->GetFrameInfo(0, &request_, &format_);
  int32_t bytes = 0;
  if (SUCCEEDED(hr)) hr = reader_->GetFrameBufferSize(0, &request_, &bytes);
  if (SUCCEEDED(hr) && bytes <= 0) hr = E_FAIL;
  if (FAILED(hr)) {
    Release();
    return hr;
  }
  try {
    // The size frame 0 needs is the limit for the whole run; AnalyzeNextFrame refuses a later
    // frame that needs more.
    frame_.assign(static_cast<size_t>(bytes), 0);
    // Only YUV formats need the second buffer. A DIB height may be negative for top-down rows, so
    // -1080 counts as 1080 rows.
    if (QzYUV_IsKnownFourCC(format_.header.biCompression))
      rgb_.assign(static_cast<size_t>(QzFrameStride(32, format_.header.biWidth)) * std::abs(format_.header.biHeight), 0);
  } catch (const std::bad_alloc&) {
    Release();
    return E_OUTOFMEMORY;
  }
  settings_ = settings;
  hr = StabilizeSettings_ToKitBlock(&settings_, &params_);
  if (FAILED(hr)) {
    Release();
    return hr;
  }
  fieldCode_ = Stabilize_FieldCode(stream->fieldOrder);
  if (fieldCode_ < 0) {
    Release();
    return E_FAIL;
  }
  // Any field code other than progressive makes the layer's analysis an interlaced one.
  analysis_ = QzStabilizer_CreateAnalysis(0, frames, fieldCode_ != kQzStabProgressive);
  if (!analysis_) {
    Release();
    return E_OUTOFMEMORY;
  }
  stream_ = stream;
  frameCount_ = frames;
  // Set last, so GetFrameCount reports 0 and AnalyzeNextFrame fails until every part is in place.
  ready_ = 1;
  return S_OK;
}

HRESULT Stabilization_ProDADMercalliAnalyzer::AnalyzeNextFrame() {
  if (!ready_ || !reader_ || !analysis_) return E_FAIL;
  // Advanced before anything can fail: if frame 7 cannot be read, the next call goes on with frame
  // 8 instead of trying 7 again.
  const int64_t index = nextFrame_++;
  int32_t bytes = 0;
  HRESULT hr = reader_->GetFrameBufferSize(index, &request_, &bytes);
  if (FAILED(hr)) return hr;
  if (bytes <= 0 || static_cast<size_t>(bytes) > frame_.size()) return E_FAIL;
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, frame_.data(), static_cast<uint32_t>(frame_.size()));
  QzFrameRecord info{};
  int32_t written = 0;
  hr = reader_->ReadFrame(index, &request_, token, &info, &written);
  if (FAILED(hr)) return hr;
  // A success code other than S_OK, or no bytes written, also counts as a failed read, so an
  // unfilled buffer never reaches the layer.
  if (hr != S_OK || written <= 0) return E_FAIL;
  const BITMAPINFOHEADER& h = info.header;
  QzStabFrameDesc d{};
  // Sizes go over in 16.16 fixed point: a width of 1920 becomes 1920 * 65536 = 125,829,120.
  d.width16 = h.biWidth << 16;
  d.height16 = std::abs(h.biHeight) << 16;
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount != 24 && h.biBitCount != 32) return E_FAIL;
    d.pixelCode = h.biBitCount == 32 ? kQzStabPixelBGRA32 : kQzStabPixelBGR24;
    d.stride = static_cast<int32_t>(QzFrameStride(h.biBitCount, h.biWidth));
    // RGB frames are handed over straight from the read buffer, without a copy.
    d.pixels = frame_.data();
  } else if (QzYUV_IsKnownFourCC(h.biCompression)) {
    BITMAPINFOHEADER out{};
    QzDibInfo(QZPIXEL_BGRA32, h.biWidth, std::abs(h.biHeight), nullptr, 0, &out, nullptr, nullptr);
    const int stride = static_cast<int>(QzFrameStride(32, h.biWidth));
    // The format is taken from each frame's own header, so it may differ from frame 0. If that one
    // was RGB, rgb_ is empty and a YUV frame stops here.
    if (rgb_.size() < static_cast<size_t>(stride) * std::abs(h.biHeight)) return E_FAIL;
    hr = QzYUV_YUVToRGB(&out, rgb_.data(), stride, &h, frame_.data(), 0, 2, 0);
    if (FAILED(hr)) return hr;
    d.pixelCode = kQzStabPixelBGRA32;
    d.stride = stride;
    d.pixels = rgb_.data();
  } else {
    return E_NOTIMPL;
  }
  d.fieldCode = fieldCode_;
  std::memcpy(d.params, params_.values, sizeof(d.params));
  return QzStabilizer_AddFrame(analysis_, &d, index);
}

HRESULT Stabilization_ProDADMercalliAnalyzer::Finish() {
  // The reader goes before the layer completes the path, as no more frames are read;
  // AnalyzeNextFrame fails from here on.
  FreeReading();
  if (!analysis_) return E_FAIL;
  const int32_t finish[5] = {kFinishCommand, -1, params_.values[kKitPanTiltStrength], params_.values[kKitRollStrength], 0};
  HRESULT hr = QzStabilizer_Complete(analysis_, finish);
  // A size of 0 means there is no result and ends as E_FAIL below, even though the layer reported
  // success.
  const uint32_t size = SUCCEEDED(hr) ? QzStabilizer_GetResultSize(analysis_) : 0;
  if (SUCCEEDED(hr) && size) {
    try {
      result_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
      const uint32_t format = kStabilizeBlockFormat, marker = kStabilizeBlockMarker;
      std::memcpy(result_.data(), &format, 4);
      std::memcpy(result_.data() + 4, &marker, 4);
      std::memcpy(result_.data() + kStabilizeBlockParamsAt, params_.values, sizeof(params_.values));
      if (FAILED(QzStabilizer_FillResult(analysis_, result_.data(), size))) hr = E_FAIL;
    }
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;
  } else if (hr != E_OUTOFMEMORY) {
    // Other failure codes of the layer are folded into E_FAIL; only E_OUTOFMEMORY reaches the
    // caller unchanged.
    hr = E_FAIL;
  }
  QzStabilizer_DestroyAnalysis(analysis_);
  analysis_ = nullptr;
  ready_ = 0;
  if (SUCCEEDED(hr)) finished_ = 1;
  else result_.clear();
  return hr;
}

// Uses the profile from the settings copied in Begin, so later changes to the caller's settings
// have no effect. The result block stays in the analyzer.
HRESULT Stabilization_ProDADMercalliAnalyzer::StoreResult(StabilizeMediaData_ProDAD* data) const {
  if (!finished_ || !data) return E_FAIL;
  CQzPtr<CQzBlob> blob = StabilizeBlob_Create(result_.data(), static_cast<uint32_t>(result_.size()));
  if (!blob) return E_OUTOFMEMORY;
  HRESULT hr = data->SetBlob(blob);
  if (SUCCEEDED(hr)) hr = data->SetProfile(settings_.profile);
  return hr;
}

HRESULT StabilizationKit_Init() { return QzStabilizer_Init(); }

void StabilizationKit_Shutdown() { QzStabilizer_Shutdown(); }
