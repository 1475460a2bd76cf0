/*
 * Keeps a 32-bit copy of what each attached window shows, in a record hung on the window as a
 * property and found again by each call. Begin returns with the record's lock held and End
 * releases it after copying to the window, so a Begin that gave a DC needs its End on the same
 * thread. Paint and ReadPixels take the same lock and so wait for a drawing in progress. Attach
 * has to come first; Detach destroys the record together with its lock.
 */
#include "preview/previewobject/previewsurface.h"

#include <algorithm>
#include <new>

namespace {

constexpr wchar_t kSurfaceProperty[] = L"Tavro.PreviewSurface";

struct Surface {
  CRITICAL_SECTION lock;
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int width = 0;
  int height = 0;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};

Surface* Of(HWND window) { return window ? static_cast<Surface*>(GetPropW(window, kSurfaceProperty)) : nullptr; }

// The caller holds the lock. The DC's first bitmap is selected back before anything is deleted,
// because GDI does not delete a bitmap still selected into a DC.
void FreeBitmap(Surface* s) {
  if (s->dc) {
    SelectObject(s->dc, s->previous);
    DeleteDC(s->dc);
  }
  if (s->bitmap) DeleteObject(s->bitmap);
  s->dc = nullptr;
  s->bitmap = nullptr;
  s->bits = nullptr;
  s->width = s->height = 0;
}

// Grows the bitmap to hold the window's client area and the rectangle.
bool Ensure(Surface* s, HWND window, const RECT& rect) {
  RECT client{};
  GetClientRect(window, &client);
  const int w = std::max<int>(client.right, rect.right), h = std::max<int>(client.bottom, rect.bottom);
  if (s->bitmap && w <= s->width && h <= s->height) return true;
  // Neither side ever shrinks: a 640 by 480 surface asked for 320 by 600 becomes 640 by 600.
  const int nw = std::max(w, s->width), nh = std::max(h, s->height);
  if (nw <= 0 || nh <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = nw;
  // A negative height puts the top row first in memory, which the indexing in ReadPixels relies
  // on.
  info.bmiHeader.biHeight = -nh;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return false;
  }
  // The old bitmap is released only after the new one and its DC exist, so a failure above leaves
  // the surface usable at its old size.
  HGDIOBJ previous = SelectObject(dc, bitmap);
  if (s->dc) BitBlt(dc, 0, 0, s->width, s->height, s->dc, 0, 0, SRCCOPY);  // keep what was shown
  FreeBitmap(s);
  s->bitmap = bitmap;
  s->bits = bits;
  s->width = nw;
  s->height = nh;
  s->dc = dc;
  s->previous = previous;
  return true;
}

}  // namespace

HRESULT PreviewSurface_Attach(HWND window) {
  if (!window) return E_INVALIDARG;
  if (Of(window)) return S_OK;
  Surface* s = new (std::nothrow) Surface;
  if (!s) return E_OUTOFMEMORY;
  InitializeCriticalSection(&s->lock);
  if (!SetPropW(window, kSurfaceProperty, s)) {
    DeleteCriticalSection(&s->lock);
    delete s;
    return E_FAIL;
  }
  return S_OK;
}

void PreviewSurface_Detach(HWND window) {
  Surface* s = Of(window);
  if (!s) return;
  // The property goes first so that later lookups find no surface; taking the lock then waits for
  // a drawing in progress to end.
  RemovePropW(window, kSurfaceProperty);
  EnterCriticalSection(&s->lock);
  FreeBitmap(s);
  LeaveCriticalSection(&s->lock);
  DeleteCriticalSection(&s->lock);
  delete s;
}

bool PreviewSurface_Has(HWND window) { return Of(window) != nullptr; }

HDC preview_surface_detail::Begin(HWND window, const RECT& rect, void** token) {
  Surface* s = Of(window);
  *token = s;
  if (!s) return nullptr;
  EnterCriticalSection(&s->lock);
  if (!Ensure(s, window, rect)) {
    // With no DC returned the caller does not call End, so the lock must be released here.
    LeaveCriticalSection(&s->lock);
    *token = nullptr;
    return nullptr;
  }
  return s->dc;
}

void preview_surface_detail::End(HWND window, const RECT& rect, void* token) {
  Surface* s = static_cast<Surface*>(token);
  if (!s) return;
  // GDI batches calls per thread, and the flush in ReadPixels covers only the reading thread.
  // Drawing must therefore be finished here, before the lock is released.
  GdiFlush();
  if (HDC dc = GetDC(window)) {
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, s->dc, rect.left, rect.top,
           SRCCOPY);
    ReleaseDC(window, dc);
  }
  LeaveCriticalSection(&s->lock);
}

bool PreviewSurface_Paint(HWND window, HDC dc, const RECT& rect) {
  Surface* s = Of(window);
  if (!s) return false;
  EnterCriticalSection(&s->lock);
  // Painting never grows the surface; a rectangle reaching past it copies nothing and answers
  // false.
  const bool ok = s->dc && rect.right <= s->width && rect.bottom <= s->height;
  if (ok) BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, s->dc, rect.left, rect.top, SRCCOPY);
  LeaveCriticalSection(&s->lock);
  return ok;
}

HRESULT PreviewSurface_ReadPixels(HWND window, const RECT& rect, std::vector<uint32_t>* pixels) {
  Surface* s = Of(window);
  if (!s || !pixels) return E_FAIL;
  EnterCriticalSection(&s->lock);
  HRESULT hr = S_OK;
  if (!s->bits || rect.left < 0 || rect.top < 0 || rect.right > s->width || rect.bottom > s->height ||
      rect.right <= rect.left || rect.bottom <= rect.top) {
    hr = E_INVALIDARG;
  } else {
    GdiFlush();
    pixels->clear();
    pixels->reserve(size_t(rect.right - rect.left) * size_t(rect.bottom - rect.top));
    // Rows lie end to end, so in a 640-wide surface pixel (3, 2) is at 2 * 640 + 3 = 1283. The
    // mask clears the unused top byte.
    const uint32_t* base = static_cast<const uint32_t*>(s->bits);
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) pixels->push_back(base[size_t(y) * s->width + x] & 0xFFFFFFu);
  }
  LeaveCriticalSection(&s->lock);
  return hr;
}
