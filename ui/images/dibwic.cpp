/*
 * Reads images from files or memory through the Windows Imaging Component and translates between
 * its GUIDs and the program's pixel types and container kinds. Loading and querying share
 * OpenFrame, which picks a decoder by the image's first bytes, or lets the factory search, and
 * returns frame 0. DecodeFrame then turns that frame into a bottom-up DIB, while FrameInfo only
 * reads its size and format. Both routes need the shared factory, so QzInitWIC has to succeed
 * first; the GUID and file name lookups work without it.
 */
#include "ui/images/dibwic.h"

#include <cstring>
#include <cwchar>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/vocabulary/results.h"
#include "ui/images/wicdecoders.h"

namespace {

constexpr HRESULT kNoFactory = QZ_E_NOTCREATED;
constexpr HRESULT kNoPixelType = QZ_E_UNKNOWNFORMAT;
constexpr HRESULT kNothingDone = QZ_S_NOTRUN;

// Owned reference, set by QzInitWIC and dropped by QzDeInitWIC. While it is null, OpenFrame fails
// with kNoFactory.
IWICImagingFactory* g_factory = nullptr;

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

struct FormatRow {
  const GUID* format;
  int type;
  UINT bits;
};

// Several formats can share one type, and Wic_FormatFromPixelType takes the first match, so row
// order matters: QZPIXEL_RGBAFLOAT gives the plain RGBA float format, not the premultiplied one
// below it.
const FormatRow kFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, QZPIXEL_MONO1, 1},
    {&GUID_WICPixelFormat2bppGray, QZPIXEL_GRAY2, 2},
    {&GUID_WICPixelFormat4bppGray, QZPIXEL_GRAY4, 4},
    {&GUID_WICPixelFormat8bppGray, QZPIXEL_GRAY8, 8},
    {&GUID_WICPixelFormat16bppGray, QZPIXEL_GRAY16, 16},
    {&GUID_WICPixelFormat32bppGrayFloat, QZPIXEL_GRAYFLOAT, 32},
    {&GUID_WICPixelFormat4bppIndexed, QZPIXEL_INDEXED4, 4},
    {&GUID_WICPixelFormat8bppIndexed, QZPIXEL_INDEXED8, 8},
    {&GUID_WICPixelFormat16bppBGR555, QZPIXEL_BGR555, 16},
    {&GUID_WICPixelFormat16bppBGR565, QZPIXEL_BGR565, 16},
    {&GUID_WICPixelFormat24bppBGR, QZPIXEL_BGR24, 24},
    {&GUID_WICPixelFormat24bppRGB, QZPIXEL_BGR24, 24},
    {&GUID_WICPixelFormat32bppBGR, QZPIXEL_BGR24, 32},
    {&GUID_WICPixelFormat32bppBGRA, QZPIXEL_BGRA32, 32},
    {&GUID_WICPixelFormat32bppBGR101010, QZPIXEL_BGR101010, 32},
    {&GUID_WICPixelFormat64bppRGBA, QZPIXEL_RGBA64, 64},
    {&GUID_WICPixelFormat128bppRGBAFloat, QZPIXEL_RGBAFLOAT, 128},
    {&GUID_WICPixelFormat128bppPRGBAFloat, QZPIXEL_RGBAFLOAT, 128},
};

// Indexed by container kind, so the order must follow the QZIMGKIND_ values. Index 0 is the
// "unknown" result of the lookups and has no GUID.
const GUID* const kContainers[] = {
    nullptr,
    &GUID_ContainerFormatBmp,
    &GUID_ContainerFormatPng,
    &GUID_ContainerFormatIco,
    &GUID_ContainerFormatJpeg,
    &GUID_ContainerFormatGif,
    &GUID_ContainerFormatTiff,
    &GUID_ContainerFormatWmp,
};

HRESULT ContainerKind(IWICBitmapDecoder* decoder, QZIMG_INFO* info) {
  if (!info) return kNothingDone;
  GUID container{};
  HRESULT hr = decoder->GetContainerFormat(&container);
  if (SUCCEEDED(hr)) info->containerKind = Wic_ContainerKindFromGuid(container);
  return hr;
}

HRESULT FrameInfo(IWICBitmapFrameDecode* frame, QZIMG_INFO* info) {
  UINT w = 0, h = 0;
  HRESULT hr = frame->GetSize(&w, &h);
  if (FAILED(hr)) return hr;
  WICPixelFormatGUID format{};
  hr = frame->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  info->width = w;
  info->height = h;
  // This is the type of the stored frame, not of the DIB a load would give: an 8-bit grey image
  // reports QZPIXEL_GRAY8 but loads as BGRA. A format missing from the table gives 0 and still
  // succeeds, whereas DecodeFrame refuses it.
  info->pixelType = Wic_PixelTypeFromFormat(format, nullptr);
  return S_OK;
}

// A decoder of the kind the image's first bytes name, made from its kept
// class; null when they name none or that decoder cannot read the image (the
// imaging factory then looks through every decoder, as it always could).
IWICBitmapDecoder* DecoderOfKind(IStream* stream, int kind) {
  IWICBitmapDecoder* decoder = nullptr;
  if (kind && FAILED(Wic_CreateDecoderOfKind(kind, stream, &decoder))) decoder = nullptr;
  return decoder;
}

// Frame 0 of a decoder made from a file or from memory; the decoder's container
// kind goes into info when it is given.
HRESULT OpenFrame(const wchar_t* path, const void* data, UINT size, IWICBitmapFrameDecode** frame, QZIMG_INFO* info) {
  *frame = nullptr;
  if (!g_factory) return kNoFactory;
  IWICBitmapDecoder* decoder = nullptr;
  IWICStream* stream = nullptr;
  HRESULT hr;
  if (path) {
    // Failures on this route are not reported. The decoder stays null, the factory opens the path
    // itself, and hr comes from that attempt.
    if (SUCCEEDED(g_factory->CreateStream(&stream)) && SUCCEEDED(stream->InitializeFromFilename(path, GENERIC_READ)))
      decoder = DecoderOfKind(stream, Wic_ContainerKindOfStream(stream));
    SafeRelease(stream);
    hr = decoder ? S_OK
                 : g_factory->CreateDecoderFromFilename(path, &GUID_VendorMicrosoft, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, &decoder);
  } else {
    hr = g_factory->CreateStream(&stream);
    // The WIC stream reads the caller's buffer without copying it, so the buffer must stay valid
    // until decoding ends. Load and Info finish with the frame before they return.
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), size);
    if (SUCCEEDED(hr)) {
      decoder = DecoderOfKind(stream, Wic_ContainerKindFromSignature(static_cast<const BYTE*>(data), size));
      if (!decoder)
        hr = g_factory->CreateDecoderFromStream(stream, &GUID_VendorMicrosoft, WICDecodeMetadataCacheOnDemand,
                                                &decoder);
    }
  }
  if (SUCCEEDED(hr) && info) hr = ContainerKind(decoder, info);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame);
  SafeRelease(decoder);
  SafeRelease(stream);
  return hr;
}

HRESULT DecodeFrame(IWICBitmapFrameDecode* frame, CQzPtr<CQzDib>* out) {
  UINT w = 0, h = 0;
  HRESULT hr = frame->GetSize(&w, &h);
  if (FAILED(hr)) return hr;
  WICPixelFormatGUID format{};
  hr = frame->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  int type = Wic_PixelTypeFromFormat(format, nullptr);
  // Even a format the converter could handle is refused when kFormats does not list it,
  // premultiplied 32bppPBGRA for example.
  if (!type) return kNoPixelType;
  IWICBitmapSource* source = frame;
  // source gets its own reference, so it can be released the same way whether it is the frame or a
  // converter; the caller still owns frame.
  source->AddRef();
  // Frames whose bytes already are BGR or BGRA are copied as they are; 24-bit
  // RGB and every other format go through the converter so colours keep their order.
  const bool opaque32 = IsEqualGUID(format, GUID_WICPixelFormat32bppBGR);
  const bool direct = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ||
                      IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) || opaque32;
  if (!direct) {
    IWICFormatConverter* converter = nullptr;
    hr = g_factory->CreateFormatConverter(&converter);
    BOOL can = FALSE;
    if (SUCCEEDED(hr)) hr = converter->CanConvert(format, GUID_WICPixelFormat32bppBGRA, &can);
    // CanConvert can succeed and still answer no, which has to become an error of its own.
    if (SUCCEEDED(hr) && !can) hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(hr))
      hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                 WICBitmapPaletteTypeCustom);
    // Drops only the extra reference taken above.
    SafeRelease(source);
    if (FAILED(hr)) {
      SafeRelease(converter);
      return hr;
    }
    source = converter;
    type = QZPIXEL_BGRA32;
  }
  // 32bppBGR frames carry a fourth byte: they become 32-bit BGRA made opaque.
  if (opaque32) type = QZPIXEL_BGRA32;
  CQzPtr<CQzDib> dib(CQzDib::Create(type, static_cast<int>(w), static_cast<int>(h)));
  if (!dib) {
    SafeRelease(source);
    return E_OUTOFMEMORY;
  }
  // DIB rows are padded to whole DWORDs: 5 pixels of 24 bits take 15 bytes but occupy 16. WIC has
  // to be given the padded length to place each row correctly.
  const UINT stride = static_cast<UINT>(Dib_GetStride(dib->Header()));
  WICRect whole{0, 0, static_cast<INT>(w), static_cast<INT>(h)};
  hr = source->CopyPixels(&whole, stride, stride * h, dib->GetBits());
  SafeRelease(source);
  if (FAILED(hr)) {
    *out = nullptr;
    return hr;
  }
  if (opaque32) {
    BYTE* p = dib->GetBits();
    // 32-bit rows have no padding, so the pixels can be walked as one run of w * h.
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) p[i * 4 + 3] = 255;
  }
  // CopyPixels delivers the top row first, while the DIB keeps its bottom row first.
  hr = Dib_FlipRowsInPlace(dib.Get());
  if (FAILED(hr)) return hr;
  *out = dib.Get();
  return S_OK;
}

HRESULT Load(const wchar_t* path, const void* data, UINT size, CQzPtr<CQzDib>* dib) {
  IWICBitmapFrameDecode* frame = nullptr;
  HRESULT hr = OpenFrame(path, data, size, &frame, nullptr);
  if (SUCCEEDED(hr)) hr = DecodeFrame(frame, dib);
  SafeRelease(frame);
  return hr;
}

HRESULT Info(const wchar_t* path, const void* data, UINT size, QZIMG_INFO* info) {
  IWICBitmapFrameDecode* frame = nullptr;
  HRESULT hr = OpenFrame(path, data, size, &frame, info);
  if (SUCCEEDED(hr)) hr = FrameInfo(frame, info);
  SafeRelease(frame);
  return hr;
}

}  // namespace

// COM must already be initialised on the calling thread. Repeated calls return S_FALSE and are not
// counted, so a single QzDeInitWIC undoes them all.
HRESULT QzInitWIC() {
  if (g_factory) return S_FALSE;
  return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<void**>(&g_factory));
}

void QzDeInitWIC() {
  Wic_ReleaseDecoderClasses();
  IWICImagingFactory* factory = g_factory;
  // The global is cleared before the release, so it never points to a factory already given up
  // here. Later loads fail with kNoFactory until QzInitWIC runs again.
  g_factory = nullptr;
  if (factory) factory->Release();
}

HRESULT QzGetImageInfoFromDisk(const wchar_t* path, QZIMG_INFO* info) {
  if (!path || !info) return E_POINTER;
  return Info(path, nullptr, 0, info);
}

HRESULT QzGetImageInfoFromMemory(const void* data, UINT size, QZIMG_INFO* info) {
  if (!data || !info) return E_POINTER;
  // An empty buffer is turned away before any stream is made.
  if (size == 0) return E_INVALIDARG;
  return Info(nullptr, data, size, info);
}

HRESULT QzLoadDibFromDisk(const wchar_t* path, CQzPtr<CQzDib>* dib) {
  if (!path || !dib) return E_POINTER;
  return Load(path, nullptr, 0, dib);
}

HRESULT QzLoadDibFromMemory(const void* data, UINT size, CQzPtr<CQzDib>* dib) {
  if (!data || !dib) return E_POINTER;
  if (size == 0) return E_INVALIDARG;
  return Load(nullptr, data, size, dib);
}

// Judges by the name alone, ignoring case, and never opens the file.
int ImageKindFromFileName(const wchar_t* name) {
  if (!name) return 0;
  const wchar_t* dot = wcsrchr(name, L'.');
  // A separator after the last dot means the dot belongs to a folder. For "my.dir\photo" the whole
  // name is then compared, which matches nothing and gives 0.
  const wchar_t* slash = wcspbrk(dot ? dot : name, L"\\/");
  const wchar_t* ext = dot && !slash ? dot : name;
  if (!lstrcmpiW(ext, L".png")) return 1;
  if (!lstrcmpiW(ext, L".jpg") || !lstrcmpiW(ext, L".jpeg")) return 2;
  if (!lstrcmpiW(ext, L".bmp")) return 3;
  return 0;
}

int Wic_PixelTypeFromFormat(REFGUID format, UINT* bitsPerPixel) {
  for (const FormatRow& row : kFormats) {
    if (IsEqualGUID(format, *row.format)) {
      if (bitsPerPixel) *bitsPerPixel = row.bits;
      return row.type;
    }
  }
  if (bitsPerPixel) *bitsPerPixel = 0;
  return 0;
}

// The bit count matters only for QZPIXEL_BGR24, which WIC knows in a 24-bit and a 32-bit layout.
// QZPIXEL_BGRA32 maps to 32bppBGR, so the alpha byte is not described as alpha.
GUID Wic_FormatFromPixelType(int pixelType, UINT bitsPerPixel) {
  switch (pixelType) {
    case 0: return GUID_WICPixelFormatDontCare;
    case QZPIXEL_BGR24: return bitsPerPixel == 24 ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGR;
    case QZPIXEL_BGRA32: return GUID_WICPixelFormat32bppBGR;
    default: break;
  }
  for (const FormatRow& row : kFormats)
    if (row.type == pixelType && pixelType != QZPIXEL_BGRA32) return *row.format;
  return GUID{};
}

int Wic_ContainerKindFromGuid(REFGUID container) {
  // Starts at QZIMGKIND_BMP because the entry at index 0 is null and must not be dereferenced.
  for (int kind = QZIMGKIND_BMP; kind <= QZIMGKIND_WMP; ++kind)
    if (IsEqualGUID(container, *kContainers[kind])) return kind;
  return 0;
}

GUID Wic_ContainerGuidFromKind(int kind) {
  return kind >= QZIMGKIND_BMP && kind <= QZIMGKIND_WMP ? *kContainers[kind] : GUID{};
}

HRESULT Dib_FlipRowsInPlace(CQzDib* dib) {
  if (!dib || !dib->HasImage()) return E_INVALIDARG;
  const int stride = dib->Stride();
  const int rows = dib->Height();
  // The one-row buffer is obtained before any pixel moves, so running out of memory leaves the
  // image unchanged.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(stride));
  BYTE* temp = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!temp) {
    if (block) GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  BYTE* bits = dib->GetBits();
  // Rows are swapped in pairs from the outside in. With 5 rows, 0 and 4 change places, then 1 and
  // 3, and row 2 stays; going through all rows would undo the flip.
  for (int i = 0; i < rows / 2; ++i) {
    BYTE* a = bits + static_cast<ptrdiff_t>(i) * stride;
    BYTE* b = bits + static_cast<ptrdiff_t>(rows - 1 - i) * stride;
    std::memcpy(temp, a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, temp, stride);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return S_OK;
}
