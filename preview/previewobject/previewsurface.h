// The picture a preview output window shows, kept in a DIB section of the
// window's size: the preview objects draw each frame into it and copy the
// drawn rectangle to the window, the window repaints from it, and tests read
// the displayed pixels back from it. One lock per surface; the workers draw,
// the GUI thread attaches, paints and detaches.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Gives the window a surface (GUI thread); S_OK when it has one already.
HRESULT PreviewSurface_Attach(HWND window);
// Takes the window's surface away; no worker may draw into it afterwards.
void PreviewSurface_Detach(HWND window);
bool PreviewSurface_Has(HWND window);

// Draws into the surface with `draw` (given the surface's memory DC), then
// copies `rect` to the window. Without a surface `draw` gets the window's DC.
template <class Fn>
HRESULT PreviewSurface_Draw(HWND window, const RECT& rect, Fn draw);

// Copies the surface's `rect` to `dc` at the same place; false without surface.
bool PreviewSurface_Paint(HWND window, HDC dc, const RECT& rect);
// The surface's pixels inside `rect`, top row first, 0x00RRGGBB per pixel.
HRESULT PreviewSurface_ReadPixels(HWND window, const RECT& rect, std::vector<uint32_t>* pixels);

namespace preview_surface_detail {
// Locks the window's surface, sized to hold `rect`; the memory DC or null (no surface).
HDC Begin(HWND window, const RECT& rect, void** token);
void End(HWND window, const RECT& rect, void* token);
}  // namespace preview_surface_detail

template <class Fn>
HRESULT PreviewSurface_Draw(HWND window, const RECT& rect, Fn draw) {
  void* token = nullptr;
  if (HDC dc = preview_surface_detail::Begin(window, rect, &token)) {
    const HRESULT hr = draw(dc);
    preview_surface_detail::End(window, rect, token);
    return hr;
  }
  HDC dc = GetDC(window);
  if (!dc) return E_FAIL;
  const HRESULT hr = draw(dc);
  ReleaseDC(window, dc);
  return hr;
}
