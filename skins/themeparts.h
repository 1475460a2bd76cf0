// The visual-styles theme as the skin elements use it: the skin's theme class
// numbers (1 button, 3 toolbar, 6 header, 7 progress bar, 8 tab, 9 trackbar,
// 11 tree view, 13 scroll bar, 14 edit box, 15 combo box) opened by their
// class names, and the drawing and measuring calls with the classic drawing
// of the same part when the theme is off or has no such part.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/ui/qzxptheme.h"

enum : int32_t {
  WSKYN_THEME_BUTTON = 1,
  WSKYN_THEME_TOOLBAR = 3,
  WSKYN_THEME_HEADER = 6,
  WSKYN_THEME_PROGRESS = 7,
  WSKYN_THEME_TAB = 8,
  WSKYN_THEME_TRACKBAR = 9,
  WSKYN_THEME_TREEVIEW = 11,
  WSKYN_THEME_SCROLLBAR = 13,
  WSKYN_THEME_EDIT = 14,
  WSKYN_THEME_COMBOBOX = 15,
};

// The class name of a theme class number; null for a number without one.
const wchar_t* WSkyn_ThemeClassName(int32_t themeClass);
// Draws the part; S_FALSE when the classic drawing stood in for the theme.
HRESULT WSkyn_DrawThemePart(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                            const RECT& rect, const RECT* clip);
HRESULT WSkyn_ThemeContentRect(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                               const RECT& bounds, RECT* out);
HRESULT WSkyn_ThemeExtentRect(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                              const RECT& content, RECT* out);
BOOL WSkyn_ThemePartTranslucent(const tXPTHEME* theme, int32_t themeClass, int32_t part, int32_t state);
HRESULT WSkyn_DrawThemePartText(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                                const wchar_t* text, int count, DWORD flags, const RECT& rect);
HRESULT WSkyn_ThemePartTextExtent(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                                  const wchar_t* text, int count, DWORD flags, const RECT* bounds, RECT* out);
HRESULT WSkyn_ThemePartFont(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                            LOGFONTW* out);
