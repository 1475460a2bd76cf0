// Still images read by the system's imaging codecs (PNG, JPEG, BMP, GIF, TIFF):
// one video stream whose one picture stands for every frame.
#include <wincodec.h>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/formats/mediasniff.h"
#include "kernel/fileio/readers/decodedfile.h"
#include "kernel/fileio/systemdecoders/wicstill.h"

namespace {

class WicSource final : public QzDecodedSource {
 public:
  HRESULT Open(const wchar_t* path) override {
    const HRESULT hr = still_.Open(path);
    if (FAILED(hr)) return hr;
    info_ = QzDecodedStreamInfo();
    info_.type = QZ_STREAMTYPE_VIDEO;
    info_.length = 1;
    info_.subtype = still_.ContainerFormat();
    info_.width = still_.Width();
    info_.height = still_.Height();
    // An image with an alpha channel of its own (a PNG cut-out) shows through
    // where it is clear: its alpha is straight, as the imaging codecs give it.
    info_.alphaType = still_.HasAlpha() ? kQzDecodedAlphaStraight : kQzDecodedAlphaUnknown;
    return S_OK;
  }
  void Close() override { still_.Close(); }
  int StreamCount() const override { return still_.IsOpen() ? 1 : 0; }
  HRESULT GetStreamInfo(int stream, QzDecodedStreamInfo* info) const override {
    if (!info) return E_POINTER;
    if (stream != 0 || !still_.IsOpen()) return E_INVALIDARG;
    *info = info_;
    return S_OK;
  }
  const wchar_t* FormatName() const override {
    const GUID c = still_.ContainerFormat();
    if (c == GUID_ContainerFormatPng) return L"PNG";
    if (c == GUID_ContainerFormatJpeg) return L"JPEG";
    if (c == GUID_ContainerFormatBmp) return L"BMP";
    if (c == GUID_ContainerFormatGif) return L"GIF";
    if (c == GUID_ContainerFormatTiff) return L"TIFF";
    return L"Still image";
  }
  bool IsStill() const override { return true; }
  HRESULT ReadAudio(int, int64_t, QzSampleLayout, void*, int64_t, int64_t* framesRead) override {
    if (framesRead) *framesRead = 0;
    return E_INVALIDARG;  // a still has no audio
  }
  HRESULT ReadVideoFrame(int stream, int64_t /*frame*/, uint8_t* bgra, size_t bytes) override {
    if (stream != 0) return E_INVALIDARG;
    const HRESULT hr = still_.ReadBgra(bgra, size_t(info_.width) * 4, bytes);
    // The still's computer RGB into the engine's studio RGB; alpha (straight) stays.
    if (SUCCEEDED(hr)) QzLevels_FullToStudio(bgra, ptrdiff_t(info_.width) * 4, info_.width, info_.height, 4);
    return hr;
  }

 private:
  QzWicStill still_;
  QzDecodedStreamInfo info_;
};

HRESULT CreateWicSource(std::unique_ptr<QzDecodedSource>* source) {
  source->reset(new (std::nothrow) WicSource());
  return *source ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateWicReader(IQzReadFile** reader) { return QzDecodedFile::Create(CreateWicSource, reader); }

int32_t ProbeWic(const BYTE* head, uint32_t bytes, int64_t fileSize) { return QzSniff_StillImage(head, bytes, fileSize); }

}  // namespace

const QzFileFormat kQzWicFormat = {&CLSID_QzWicFileClass, L"Still image",
                                   L".png;.jpg;.jpeg;.jpe;.bmp;.dib;.gif;.tif;.tiff", ProbeWic, CreateWicReader,
                                   nullptr};
