/*
 * Encodes one picture into a byte vector by running a WIC encoder over a memory stream, and tells
 * whether such an encoder can be made at all. Both entry points enter COM first and carry one
 * HRESULT through a chain of steps, so the first failure skips the rest and still reaches the
 * releases at the end. Those releases come before the COM scope closes.
 */
#include "kernel/fileio/writers/wicencode.h"

#include <objbase.h>
#include <propidl.h>
#include <wincodec.h>

#include "kernel/vocabulary/results.h"

namespace {

// COM on the calling thread for the call's length (worker threads of a
// parallel encode have none of their own).
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    // Entering COM again on a thread that has it also succeeds and must be balanced; a thread
    // already in another apartment model gives a failure, and then there is nothing to undo.
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

const GUID& Container(QzStillCoding coding) {
  return coding == QzStillCoding::kPng ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg;
}

}  // namespace

HRESULT QzStill_Encode(QzStillCoding coding, const uint8_t* top, int stride, int width, int height, int quality,
                       std::vector<uint8_t>* out) {
  if (!top || !out) return E_POINTER;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  ComScope com;
  IWICImagingFactory* factory = nullptr;
  IStream* memory = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &memory);
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(Container(coding), nullptr, &encoder);
  // A stream without an encoder means that CreateEncoder was the step that failed; a failed
  // factory or stream keeps its own error.
  if (FAILED(hr) && encoder == nullptr && memory) hr = QZ_E_NOCODEC;
  if (SUCCEEDED(hr)) hr = encoder->Initialize(memory, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(hr) && options && coding == QzStillCoding::kJpeg) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = float(quality < 1 ? 1 : quality > 100 ? 100 : quality) / 100.0f;
    options->Write(1, &option, &value);  // an encoder without the option keeps its own quality
    // Full chroma where the encoder offers it: colour edges stay sharp.
    PROPBAG2 subsampling{};
    subsampling.pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    VARIANT value444;
    VariantInit(&value444);
    value444.vt = VT_UI1;
    value444.bVal = WICJpegYCrCbSubsampling444;
    options->Write(1, &subsampling, &value444);
  }
  if (SUCCEEDED(hr)) hr = frame->Initialize(options);
  if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(width), UINT(height));
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // SetPixelFormat may put the nearest format it supports into `format`. The rows below are 24-bit
  // BGR, so another layout would misread them.
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = QZ_E_NOCODEC;
  const UINT rowBytes = UINT(width) * 3;
  // WritePixels takes an unsigned stride, so rows go in singly and a negative `stride` works: at
  // -8, row 2 is read 16 bytes before `top`.
  for (int y = 0; SUCCEEDED(hr) && y < height; ++y)
    hr = frame->WritePixels(1, rowBytes, rowBytes, const_cast<BYTE*>(top + int64_t(y) * stride));
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (SUCCEEDED(hr)) {
    // The memory block may be larger than the stream, so the length comes from Stat. The handle
    // still belongs to the stream, which frees it on release; the bytes must be copied out before
    // that.
    STATSTG stat{};
    hr = memory->Stat(&stat, STATFLAG_NONAME);
    HGLOBAL global = nullptr;
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(memory, &global);
    if (SUCCEEDED(hr)) {
      const void* bytes = GlobalLock(global);
      try {
        out->assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + stat.cbSize.QuadPart);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
      GlobalUnlock(global);
    }
  }
  SafeRelease(options);
  SafeRelease(frame);
  SafeRelease(encoder);
  SafeRelease(memory);
  SafeRelease(factory);
  return hr;
}

HRESULT QzStill_CheckEncoder(QzStillCoding coding) {
  ComScope com;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(Container(coding), nullptr, &encoder);
  const HRESULT result = SUCCEEDED(hr) ? S_OK : QZ_E_NOCODEC;
  SafeRelease(encoder);
  SafeRelease(factory);
  return result;
}
