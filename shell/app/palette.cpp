#include "shell/app/palette.h"

namespace {

HPALETTE g_palette = nullptr;

}  // namespace

HPALETTE App_GetPalette() {
  if (g_palette) return g_palette;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  g_palette = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  return g_palette;
}

LRESULT App_OnPaletteMessage(HWND window, UINT message, WPARAM wParam) {
  if (message != WM_QUERYNEWPALETTE && message != WM_PALETTECHANGED) return 0;
  if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == window) return 0;
  HPALETTE palette = App_GetPalette();
  if (!palette || !window) return 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  const bool background = message == WM_PALETTECHANGED;
  HPALETTE old = SelectPalette(dc, palette, background ? TRUE : FALSE);
  const UINT changed = RealizePalette(dc);
  if (old) SelectPalette(dc, old, TRUE);
  ReleaseDC(window, dc);
  if (changed != GDI_ERROR && (changed > 0 || background)) InvalidateRect(window, nullptr, FALSE);
  return changed == GDI_ERROR ? 0 : static_cast<LRESULT>(changed);
}

void App_DestroyPalette() {
  if (g_palette) DeleteObject(g_palette);
  g_palette = nullptr;
}
