/*
 * Creates and destroys a memory DC together with a DIB section whose pixels can be addressed
 * directly. The record is zeroed before anything is made, so DibSection_Destroy can clean up after
 * a failure at any step by testing each handle.
 */
#include "ui/images/dibsection.h"

#include <cstring>

#include "kernel/dib/qzpixeltype.h"

HRESULT DibSection_Create(tQZDIBSECTION* section, int width, int height, int pixelType) {
  if (!section) return E_INVALIDARG;
  std::memset(section, 0, sizeof(*section));
  HDC screen = GetDC(nullptr);
  if (!screen) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  section->dc = CreateCompatibleDC(screen);
  if (!section->dc) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr))
    hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&section->info), pixelType, width, height, nullptr, 0);
  if (SUCCEEDED(hr)) {
    // The section is not selected into the DC here; GDI drawing needs that done first.
    section->bitmap = CreateDIBSection(section->dc, reinterpret_cast<BITMAPINFO*>(&section->info), DIB_RGB_COLORS,
                                       &section->pixels, nullptr, 0);
    if (!section->bitmap) hr = E_OUTOFMEMORY;
  }
  ReleaseDC(nullptr, screen);
  if (FAILED(hr)) DibSection_Destroy(section);
  return hr;
}

void DibSection_Destroy(tQZDIBSECTION* section) {
  if (!section) return;
  if (section->bitmap) DeleteObject(section->bitmap);
  if (section->dc) DeleteDC(section->dc);
  std::memset(section, 0, sizeof(*section));
}
