/*
 * Creates, copies and frees DIB sections and fills them from encoded images. The loaders form a
 * chain: the resource loader finds the bytes and hands them to the memory loader, which decodes
 * through the Windows Imaging Component into a DIB made by QzDib_Create. Functions with an out
 * parameter clear it before their other checks, so a failed call leaves null there. On success the
 * caller owns the DIB and frees it with QzDib_Destroy.
 */
#include "kernel/dib/qzdib.h"

#include <objbase.h>
#include <wincodec.h>

#include <new>

#include "kernel/vocabulary/results.h"

HRESULT QzDib_Create(int width, int height, int bitsPerPixel, QZDIB** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) return E_INVALIDARG;
  auto* dib = new (std::nothrow) QZDIB{};
  if (!dib) return E_OUTOFMEMORY;
  const BITMAPINFO info = QzDib_TopDownInfo(width, height, bitsPerPixel);
  dib->header = info.bmiHeader;
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  dib->stride = ((width * bitsPerPixel + 31) / 32) * 4;
  dib->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dib->bits, nullptr, 0);
  if (!dib->bitmap) {
    delete dib;
    return QZ_E_SYSOBJECT;
  }
  ZeroMemory(dib->bits, static_cast<size_t>(dib->stride) * height);
  *out = dib;
  return S_OK;
}

void QzDib_Destroy(QZDIB* dib) {
  if (!dib) return;
  if (dib->bitmap) DeleteObject(dib->bitmap);
  delete dib;
}

int QzDib_Width(const QZDIB* dib) { return dib ? dib->header.biWidth : 0; }
// The header keeps the negative height of a top-down DIB, so the sign is dropped here.
int QzDib_Height(const QZDIB* dib) { return dib ? (dib->header.biHeight < 0 ? -dib->header.biHeight : dib->header.biHeight) : 0; }

HRESULT QzDib_Copy(const QZDIB* source, QZDIB** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!source) return E_INVALIDARG;
  HRESULT hr = QzDib_Create(QzDib_Width(source), QzDib_Height(source), source->header.biBitCount, copy);
  if (FAILED(hr)) return hr;
  // GDI batches its drawing, so pending calls must reach the source's memory before its bytes are
  // read.
  GdiFlush();
  CopyMemory((*copy)->bits, source->bits, static_cast<size_t>(source->stride) * QzDib_Height(source));
  return S_OK;
}

HRESULT QzDib_LoadFromMemory(const void* data, DWORD size, QZDIB** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data || !size) return E_INVALIDARG;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
  // The stream reads the caller's memory rather than a copy, so data must stay valid until
  // CopyPixels is done.
  if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), size);
  if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  QZDIB* dib = nullptr;
  if (SUCCEEDED(hr)) hr = QzDib_Create(static_cast<int>(width), static_cast<int>(height), 32, &dib);
  if (SUCCEEDED(hr)) {
    hr = converter->CopyPixels(nullptr, static_cast<UINT>(dib->stride), static_cast<UINT>(dib->stride) * height,
                               static_cast<BYTE*>(dib->bits));
    if (FAILED(hr)) {
      QzDib_Destroy(dib);
      dib = nullptr;
    }
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  // Undone just when the start above succeeded, and after the interfaces are released. On a thread
  // already in another apartment mode the start fails, yet COM is usable there and decoding has
  // gone ahead.
  if (SUCCEEDED(init)) CoUninitialize();
  *out = dib;
  return hr;
}

HRESULT QzDib_LoadFromResource(HMODULE module, UINT id, int kind, QZDIB** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const wchar_t* types[2] = {nullptr, nullptr};
  if (kind == QZIMAGE_JPEG) {
    types[0] = L"JPEG";
    types[1] = L"JPG";
  } else if (kind == QZIMAGE_PNG) {
    types[0] = L"PNG";
  } else {
    return QZ_E_SYSOBJECT;
  }
  HRSRC resource = nullptr;
  for (const wchar_t* type : types) {
    // Empty slots are skipped; for a JPEG the type "JPEG" is tried before "JPG".
    if (type && (resource = FindResourceW(module, MAKEINTRESOURCEW(id), type))) break;
  }
  if (!resource) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  HGLOBAL handle = LoadResource(module, resource);
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data) return HRESULT_FROM_WIN32(GetLastError());
  return QzDib_LoadFromMemory(data, SizeofResource(module, resource), out);
}
