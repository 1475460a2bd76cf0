#include "kernel/fileio/writers/mpeg2writer.h"

#include <cmath>
#include <new>
#include <vector>

#include "kernel/fileio/writers/mpegmux.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

namespace {

struct LevelRow {
  int32_t widest, tallest;
  int64_t bitRate;
  uint32_t vbvBufferBits;
  uint8_t profileLevel;
};
// Main profile at Main, High-1440 and High level; the rate is what a disc of
// the size plays (a DVD's video, HDV's and a Blu-ray disc's MPEG-2 stream).
constexpr LevelRow kLevels[] = {
    {720, 576, 8000000, 1835008, 0x48},
    {1440, 1152, 25000000, 7340032, 0x46},
    {1920, 1152, 25000000, 9781248, 0x44},
};
// The multiplex runs this much faster than the video it carries.
constexpr double kMuxHeadroom = 1.25;
constexpr int64_t kPtsClock = 90000;

class Mpeg2Writer final : public QzRenderFileBase {
 public:
  explicit Mpeg2Writer(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override {
    if (video_.size() != 1) return E_UNEXPECTED;
    IQzMpeg2CodecService* codec = QzFio_GetMpeg2CodecService();
    if (!codec) return QZ_E_NOCODEC;
    const QzMpeg2VideoSettings settings = QzMpeg2_TemplateSettings(template_);
    if (settings.profileLevel == 0) return E_INVALIDARG;
    int64_t frames = 0;
    HRESULT hr = PrepareVideo(video_[0], 24, &frames);
    if (FAILED(hr)) return hr;
    void* encoder = nullptr;
    hr = codec->CreateEncoder(settings, &encoder);
    if (FAILED(hr)) return hr;
    QzOutFile out;
    hr = out.Create(path);
    if (progress) progress->Begin(0, uint64_t(frames));
    QzMpegMuxer muxer(QzMpeg_ContainerForPath(path_),
                      int64_t(double(settings.bitRate) * kMuxHeadroom), &out);
    std::vector<uint8_t> coded;
    for (int64_t f = 0; SUCCEEDED(hr) && f < frames; ++f) {
      const uint8_t* pixels = nullptr;
      int32_t stride = 0;
      void* handle = nullptr;
      hr = LockFrame(video_[0], f, &pixels, &stride, &handle);
      if (FAILED(hr)) break;
      coded.clear();
      // Bottom-up rows: the top row is the last.
      const uint8_t* top = pixels + int64_t(stride) * (template_.height - 1);
      hr = codec->EncodeFrame(encoder, top, -stride, 24, &coded);
      video_[0]->UnlockFrame(handle);
      if (SUCCEEDED(hr)) hr = muxer.AddPicture(coded, int64_t(std::llround(double(f) * kPtsClock / settings.frameRate)));
      if (SUCCEEDED(hr)) hr = Report(progress, uint64_t(f + 1));
    }
    if (SUCCEEDED(hr)) {
      coded.clear();
      hr = codec->EndStream(encoder, &coded);
      if (SUCCEEDED(hr)) hr = muxer.AddPicture(coded, -1);
      if (SUCCEEDED(hr)) hr = muxer.Finish();
    }
    codec->DestroyEncoder(encoder);
    const HRESULT closed = out.Close();
    return FAILED(hr) ? hr : closed;
  }
};

}  // namespace

QzMpeg2VideoSettings QzMpeg2_TemplateSettings(const QZTEMPLATE& format) {
  QzMpeg2VideoSettings s;
  s.width = format.width;
  s.height = format.height;
  s.frameRate = format.videoExtension.frameRate;
  s.pixelAspect = format.videoExtension.pixelAspect > 0 ? format.videoExtension.pixelAspect : 1.0;
  s.fieldWord = format.videoExtension.fieldWord;
  for (const LevelRow& row : kLevels)
    if (format.width <= row.widest && format.height <= row.tallest) {
      s.bitRate = row.bitRate;
      s.vbvBufferBits = row.vbvBufferBits;
      s.profileLevel = row.profileLevel;
      break;
    }
  return s;
}

HRESULT QzMpeg2Writer_CheckEncoder() { return QzFio_GetMpeg2CodecService() ? S_OK : QZ_E_NOCODEC; }

HRESULT QzMpeg2Writer_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = nullptr;
  if (!QzFio_GetMpeg2CodecService()) return QZ_E_NOCODEC;
  *file = new (std::nothrow) Mpeg2Writer(*format);
  return *file ? S_OK : E_OUTOFMEMORY;
}
