#include "skins/themeparts.h"

#include <uxtheme.h>
#include <vssym32.h>

namespace {

// Pairs a class number with the name OpenThemeData takes. The numbers have gaps (1, 3, 6), so the
// table is searched by number and never indexed.
struct ThemeClass {
  int32_t number;
  const wchar_t* name;
};
const ThemeClass kThemeClasses[] = {
    {WSKYN_THEME_BUTTON, L"BUTTON"},     {WSKYN_THEME_TOOLBAR, L"TOOLBAR"},    {WSKYN_THEME_HEADER, L"HEADER"},
    {WSKYN_THEME_PROGRESS, L"PROGRESS"}, {WSKYN_THEME_TAB, L"TAB"},            {WSKYN_THEME_TRACKBAR, L"TRACKBAR"},
    {WSKYN_THEME_TREEVIEW, L"TREEVIEW"}, {WSKYN_THEME_SCROLLBAR, L"SCROLLBAR"}, {WSKYN_THEME_EDIT, L"EDIT"},
    {WSKYN_THEME_COMBOBOX, L"COMBOBOX"},
};

// The theme data of the class while the theme is on; null otherwise.
class OpenClass {
 public:
  // The handle stays null when the theme is missing or off, the number has no name, or
  // OpenThemeData fails. Callers test Get() and treat these cases alike.
  OpenClass(const tXPTHEME* theme, int32_t themeClass) {
    const wchar_t* name = WSkyn_ThemeClassName(themeClass);
    if (theme && theme->themed && name) data_ = OpenThemeData(nullptr, name);
  }
  ~OpenClass() {
    if (data_) CloseThemeData(data_);
  }
  // A copy would close the same handle a second time.
  OpenClass(const OpenClass&) = delete;
  OpenClass& operator=(const OpenClass&) = delete;
  HTHEME Get() const { return data_; }

 private:
  HTHEME data_ = nullptr;
};

// The classic look of a part: push buttons and check boxes as frame
// controls, scroll-bar arrows as scroll frame controls (states 1 to 16 four
// arrows each normal, hot, pressed and disabled, then the four hot arrows
// again), the rest a raised button-face panel; progress and edit backgrounds
// sunken.
void DrawClassic(HDC dc, int32_t themeClass, int32_t part, int32_t state, const RECT& rect) {
  // DrawFrameControl and DrawEdge take a writable RECT, so they get a copy of the caller's.
  RECT r = rect;
  const bool pressed = state == PBS_PRESSED;
  const bool disabled = state == PBS_DISABLED;
  if (themeClass == WSKYN_THEME_BUTTON && part == BP_CHECKBOX) {
    // The checked states run from 5 to 8: state 6 gets the tick, state 2 does not.
    const UINT checked = state >= CBS_CHECKEDNORMAL && state <= CBS_CHECKEDDISABLED ? DFCS_CHECKED : 0;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | checked);
    return;
  }
  if (themeClass == WSKYN_THEME_SCROLLBAR && part == SBP_ARROWBTN) {
    static const UINT kArrows[4] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
    constexpr int32_t kLastOfFourLooks = 16, kLastHotArrow = 20;
    // A state outside 1 to 20 keeps these defaults and draws the up arrow in its normal look.
    UINT look = 0;
    int group = 0;
    if (state >= 1 && state <= kLastOfFourLooks) {
      // State 7 gives (7 - 1) / 4 = 1, the down arrow, and (7 - 1) % 4 = 2, the pushed look.
      group = (state - 1) / 4;
      look = (state - 1) % 4 == 2 ? DFCS_PUSHED : (state - 1) % 4 == 3 ? DFCS_INACTIVE : 0;
    } else if (state > kLastOfFourLooks && state <= kLastHotArrow) {
      // State 18 gives 18 - 16 - 1 = 1, the down arrow again, with the normal look.
      group = state - kLastOfFourLooks - 1;
    }
    DrawFrameControl(dc, &r, DFC_SCROLL, kArrows[group] | look);
    return;
  }
  if (themeClass == WSKYN_THEME_PROGRESS || themeClass == WSKYN_THEME_EDIT) {
    // The fill comes first, as it covers the whole rectangle and would wipe out the sunken edge.
    FillRect(dc, &r, GetSysColorBrush(themeClass == WSKYN_THEME_EDIT ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    return;
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
}

}  // namespace

const wchar_t* WSkyn_ThemeClassName(int32_t themeClass) {
  for (const ThemeClass& c : kThemeClasses) {
    if (c.number == themeClass) return c.name;
  }
  return nullptr;
}

HRESULT WSkyn_DrawThemePart(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                            const RECT& rect, const RECT* clip) {
  if (!dc) return E_INVALIDARG;
  // Nothing to draw counts as success, with or without a theme.
  if (IsRectEmpty(&rect)) return S_OK;
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(DrawThemeBackground(data.Get(), dc, part, state, &rect, clip))) return S_OK;
  // The theme call takes the clip as an argument, but the classic calls obey only the DC's clip
  // region. That region is narrowed for the drawing and then restored; without a clip the DC is
  // not saved at all.
  const int saved = clip ? SaveDC(dc) : 0;
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  DrawClassic(dc, themeClass, part, state, rect);
  if (saved) RestoreDC(dc, saved);
  return S_FALSE;
}

HRESULT WSkyn_ThemeContentRect(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                               const RECT& bounds, RECT* out) {
  if (!out) return E_POINTER;
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(GetThemeBackgroundContentRect(data.Get(), dc, part, state, &bounds, out))) return S_OK;
  // The classic frame controls keep a two-pixel edge.
  *out = bounds;
  // Bounds of (0, 0, 100, 20) give a content rectangle of (2, 2, 98, 18).
  InflateRect(out, -2, -2);
  return S_FALSE;
}

HRESULT WSkyn_ThemeExtentRect(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                              const RECT& content, RECT* out) {
  if (!out) return E_POINTER;
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(GetThemeBackgroundExtent(data.Get(), dc, part, state, &content, out))) return S_OK;
  *out = content;
  // The inverse of the content rectangle's fallback: (2, 2, 98, 18) grows back to (0, 0, 100, 20).
  InflateRect(out, 2, 2);
  return S_FALSE;
}

BOOL WSkyn_ThemePartTranslucent(const tXPTHEME* theme, int32_t themeClass, int32_t part, int32_t state) {
  OpenClass data(theme, themeClass);
  // FALSE also when no theme data opens, so a classic part is reported as opaque.
  return data.Get() && IsThemeBackgroundPartiallyTransparent(data.Get(), part, state);
}

HRESULT WSkyn_DrawThemePartText(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                                const wchar_t* text, int count, DWORD flags, const RECT& rect) {
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(DrawThemeText(data.Get(), dc, part, state, text ? text : L"", count, flags, 0, &rect)))
    return S_OK;
  // DrawTextW may write to its rectangle, as with DT_CALCRECT in the flags, so it works on a copy.
  // Font and background mode are whatever the caller has set in the DC.
  RECT r = rect;
  SetTextColor(dc, GetSysColor(state == PBS_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  DrawTextW(dc, text ? text : L"", count, &r, flags);
  return S_FALSE;
}

HRESULT WSkyn_ThemePartTextExtent(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                                  const wchar_t* text, int count, DWORD flags, const RECT* bounds, RECT* out) {
  if (!out) return E_POINTER;
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(GetThemeTextExtent(data.Get(), dc, part, state, text ? text : L"", count, flags,
                                                 bounds, out)))
    return S_OK;
  // No classic measurement is made, so a caller must handle the failure itself.
  return E_FAIL;
}

HRESULT WSkyn_ThemePartFont(const tXPTHEME* theme, HDC dc, int32_t themeClass, int32_t part, int32_t state,
                            LOGFONTW* out) {
  OpenClass data(theme, themeClass);
  if (data.Get() && SUCCEEDED(GetThemeFont(data.Get(), dc, part, state, TMT_FONT, out))) return S_OK;
  return E_FAIL;
}
