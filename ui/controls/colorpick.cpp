/*
 * Implements a colour picker window drawn into a memory bitmap: a two-axis field, a vertical bar
 * beside it and an optional alpha strip below. Mouse and arrow-key input changes the HSL value or
 * the alpha held per window, the pixel colour is worked out again from the HSL, and the parent
 * hears of it through WM_COMMAND. Painting and hit testing take their rectangles from the same
 * layout function, so what is drawn and what reacts stay aligned. The window class has to be
 * registered before such a window can be created; its state then lives from WM_NCCREATE to
 * WM_NCDESTROY.
 */
#include "ui/controls/colorpick.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

#include "ui/controls/colourhsl.h"

namespace {
constexpr int kColorPickMargin = 4;
constexpr int kGap = 6;
constexpr int kBarWidth = 14;
constexpr int kAlphaHeight = 12;
constexpr double kKeyStep = 0.01;
constexpr double kKeyPageStep = 0.1;
constexpr int kCheckSize = 4;

enum Part { kNone, kField, kBar, kAlpha };

// Holds the colour twice because HSL carries more than the pixel does: a grey has no hue, yet the
// bar still needs a place for its mark. Input edits hsl and FromHsl follows; a colour set from
// outside goes the other way through SetColour. hueMode puts hue and saturation on the field and
// lightness on the bar; otherwise the field has saturation and lightness and the bar has hue.
struct ColorPickState {
  tQZHSLF hsl{0, 0, 0};
  tQZDIBPIXEL colour{0, 0, 0, 1.0f};
  bool showAlpha = true;
  bool hueMode = false;
  Part dragging = kNone;
};

double ColorPickClamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY has cleared it.
ColorPickState* ColorPickStateOf(HWND window) {
  return reinterpret_cast<ColorPickState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Sent, not posted, so the parent's handler runs to its end before this returns, and it can query
// the new colour at once.
void Notify(HWND window, WORD code) {
  HWND parent = GetParent(window);
  if (!parent) return;
  const WORD id = static_cast<WORD>(GetDlgCtrlID(window));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(window));
}

void FromHsl(ColorPickState* state) { QZHSL_To_QZDIBPIXEL(state->hsl, &state->colour); }

// Sends no notification, so a parent may set the colour from its own change handler without
// starting a loop.
void SetColour(ColorPickState* state, const tQZDIBPIXEL& colour) {
  if (memcmp(&colour, &state->colour, sizeof colour) == 0) return;  // keeps the HSL a drag left
  // Taken before the conversion overwrites hsl. Without it, setting a grey after a blue would let
  // the bar mark jump to whatever hue the conversion gives.
  const double keptHue = state->hsl.hue;
  state->colour = colour;
  state->colour.alpha = static_cast<float>(ColorPickClamp01(colour.alpha));
  QZDIBPIXEL_To_QZHSL(state->colour, &state->hsl);
  if (state->hsl.saturation <= 0.0) state->hsl.hue = keptHue;  // a grey keeps the hue the bar shows
}

// Maps a pixel to 0..1 with high exclusive, so the last pixel inside gives exactly 1. For a field
// from 4 to 176, pixel 4 gives 0, pixel 175 gives 1 and pixel 300 is clamped to 1. A span of one
// pixel or less gives 0, which also avoids dividing by zero.
double Fraction(int value, int low, int high) {
  if (high - 1 <= low) return 0.0;
  return ColorPickClamp01(static_cast<double>(value - low) / (high - 1 - low));
}

// The colour of field point (x, y) as fractions, y = 0 at the top.
void FieldHsl(const ColorPickState& state, double x, double y, tQZHSLF* hsl) {
  *hsl = state.hsl;
  if (state.hueMode) {
    hsl->hue = x;
    hsl->saturation = 1.0 - y;
  } else {
    hsl->saturation = x;
    hsl->lightness = 1.0 - y;
  }
}

// In hue mode the bar runs through the lightness of the current hue and saturation, light at the
// top.
void BarHsl(const ColorPickState& state, double y, tQZHSLF* hsl) {
  *hsl = state.hsl;
  if (state.hueMode) {
    hsl->lightness = 1.0 - y;
  } else {
    hsl->hue = y;
    // Fixed saturation and lightness keep the hue scale vivid even while the chosen colour is grey
    // or black.
    hsl->saturation = 1.0;
    hsl->lightness = 0.5;
  }
}

// Each part reacts 2 pixels beyond its edge, which makes the extreme values easier to hit. The
// 6-pixel gap still leaves 2 dead pixels between neighbours: with the field ending at 176 and the
// bar starting at 182, x = 178 and 179 hit nothing.
Part HitPart(HWND window, const ColorPickState& state, POINT point) {
  RECT client;
  GetClientRect(window, &client);
  const ColorPickLayout layout = ColorPick_Layout(client, state.showAlpha);
  RECT field = layout.field, bar = layout.bar, alpha = layout.alpha;
  InflateRect(&field, kColorPickMargin / 2, kColorPickMargin / 2);
  InflateRect(&bar, kColorPickMargin / 2, kColorPickMargin / 2);
  InflateRect(&alpha, kColorPickMargin / 2, kColorPickMargin / 2);
  if (PtInRect(&field, point)) return kField;
  if (PtInRect(&bar, point)) return kBar;
  if (state.showAlpha && PtInRect(&alpha, point)) return kAlpha;
  return kNone;
}

// Moves the colour to the point within the part being dragged; true when it changed.
bool Track(HWND window, ColorPickState* state, POINT point) {
  RECT client;
  GetClientRect(window, &client);
  const ColorPickLayout layout = ColorPick_Layout(client, state->showAlpha);
  const tQZDIBPIXEL before = state->colour;
  const tQZHSLF hslBefore = state->hsl;
  // Goes by the part where the drag began, not by the point, so a drag that strays over another
  // part keeps changing the first one; Fraction pins it at the edge.
  switch (state->dragging) {
    case kField: {
      const double x = Fraction(point.x, layout.field.left, layout.field.right);
      const double y = Fraction(point.y, layout.field.top, layout.field.bottom);
      if (state->hueMode) {
        state->hsl.hue = x;
        state->hsl.saturation = 1.0 - y;
      } else {
        state->hsl.saturation = x;
        state->hsl.lightness = 1.0 - y;
      }
      break;
    }
    case kBar: {
      const double y = Fraction(point.y, layout.bar.top, layout.bar.bottom);
      if (state->hueMode)
        state->hsl.lightness = 1.0 - y;
      else
        state->hsl.hue = y;
      break;
    }
    case kAlpha:
      state->colour.alpha = static_cast<float>(Fraction(point.x, layout.alpha.left, layout.alpha.right));
      break;
    default:
      return false;
  }
  FromHsl(state);
  // The HSL is compared too, since moving the hue of a grey leaves the pixel colour alone but must
  // still move the mark.
  return memcmp(&before, &state->colour, sizeof before) != 0 || memcmp(&hslBefore, &state->hsl, sizeof hslBefore) != 0;
}

COLORREF ToColorRef(const tQZDIBPIXEL& colour) {
  // Clamping comes before the cast because a BYTE wraps: 1.01 would round to 258 and end up as 2.
  auto byte = [](float c) { return static_cast<BYTE>(std::lround(ColorPickClamp01(c) * 255.0)); };
  return RGB(byte(colour.red), byte(colour.green), byte(colour.blue));
}

// Writes straight into a top-down 32-bit bitmap whose stride is counted in pixels, not bytes. An
// empty or inverted rectangle writes nothing, as the loops do not run.
void FillRows(DWORD* pixels, int stride, const RECT& rect, const ColorPickState& state, Part part) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Fractions divide by size - 1, as Fraction does, so a pixel shows the very colour that a click
  // on it picks.
  for (int y = 0; y < height; ++y) {
    const double fy = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
    DWORD* row = pixels + static_cast<size_t>(rect.top + y) * stride + rect.left;
    for (int x = 0; x < width; ++x) {
      const double fx = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      tQZHSLF hsl;
      tQZDIBPIXEL colour{0, 0, 0, 1.0f};
      if (part == kField)
        FieldHsl(state, fx, fy, &hsl);
      else
        BarHsl(state, fy, &hsl);
      QZHSL_To_QZDIBPIXEL(hsl, &colour);
      if (part == kAlpha) {
        const bool white = ((x / kCheckSize) + (y / kCheckSize)) % 2 == 0;
        const double back = white ? 1.0 : 0.5;
        colour = state.colour;
        // Blends the colour over the check by the position along the strip, not by the current
        // alpha: the left end shows the bare check, the right end the solid colour. Red 1.0 over a
        // grey square halfway gives (1.0 - 0.5) * 0.5 + 0.5 = 0.75, stored as 191.
        colour.red = static_cast<float>((colour.red - back) * fx + back);
        colour.green = static_cast<float>((colour.green - back) * fx + back);
        colour.blue = static_cast<float>((colour.blue - back) * fx + back);
      }
      const COLORREF c = ToColorRef(colour);
      // COLORREF keeps red in the low byte while the bitmap wants blue there, so the channels are
      // swapped.
      row[x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
}

// A black 7 by 7 frame around a white 5 by 5 one, so the mark shows on dark and light colours
// alike.
void DrawMarker(HDC dc, int x, int y) {
  RECT outer{x - 3, y - 3, x + 4, y + 4};
  FrameRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InflateRect(&outer, -1, -1);
  FrameRect(dc, &outer, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The inverse of Fraction: 0.5 between 4 and 176 is 4 + round(85.5) = 90.
int At(double fraction, LONG low, LONG high) { return low + static_cast<int>(std::lround(fraction * (high - 1 - low))); }

void Paint(HWND window, const ColorPickState& state) {
  PAINTSTRUCT paint;
  HDC target = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  // At least 1 by 1, since CreateDIBSection fails for an empty size.
  const int width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so row 0 is the top one, as FillRows expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = bitmap ? CreateCompatibleDC(target) : nullptr;
  if (!dc) {
    if (bitmap) DeleteObject(bitmap);
    // EndPaint is needed on this path too; it closes the BeginPaint that validated the window.
    EndPaint(window, &paint);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // GDI may batch the fill above; flushing makes sure it cannot land later, over the pixels
  // written directly below.
  GdiFlush();
  const ColorPickLayout layout = ColorPick_Layout(client, state.showAlpha);
  auto* pixels = static_cast<DWORD*>(bits);
  // Width serves as the stride because 32-bit rows need no padding. The marks are drawn after the
  // fills, which would otherwise cover them.
  FillRows(pixels, width, layout.field, state, kField);
  FillRows(pixels, width, layout.bar, state, kBar);
  if (state.showAlpha) FillRows(pixels, width, layout.alpha, state, kAlpha);
  const double fx = state.hueMode ? state.hsl.hue : state.hsl.saturation;
  const double fy = 1.0 - (state.hueMode ? state.hsl.saturation : state.hsl.lightness);
  DrawMarker(dc, At(fx, layout.field.left, layout.field.right), At(fy, layout.field.top, layout.field.bottom));
  const double by = state.hueMode ? 1.0 - state.hsl.lightness : state.hsl.hue;
  const int barY = At(by, layout.bar.top, layout.bar.bottom);
  RECT barMark{layout.bar.left - 2, barY - 1, layout.bar.right + 2, barY + 2};
  FrameRect(dc, &barMark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (state.showAlpha) {
    const int alphaX = At(state.colour.alpha, layout.alpha.left, layout.alpha.right);
    RECT alphaMark{alphaX - 1, layout.alpha.top - 2, alphaX + 2, layout.alpha.bottom + 2};
    FrameRect(dc, &alphaMark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (GetFocus() == window) {
    RECT focus = client;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // The bitmap has to be out of the DC before it can be deleted.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EndPaint(window, &paint);
}

// Arrow keys move along the field's two axes and leave the bar's value alone; Shift makes the step
// ten times larger. An arrow key returns true even when the value is already at its limit, so the
// parent is told of a change then as well.
bool OnKey(ColorPickState* state, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const double step = shift ? kKeyPageStep : kKeyStep;
  double* horizontal = state->hueMode ? &state->hsl.hue : &state->hsl.saturation;
  double* vertical = state->hueMode ? &state->hsl.saturation : &state->hsl.lightness;
  switch (key) {
    case VK_LEFT: *horizontal = ColorPickClamp01(*horizontal - step); break;
    case VK_RIGHT: *horizontal = ColorPickClamp01(*horizontal + step); break;
    case VK_UP: *vertical = ColorPickClamp01(*vertical + step); break;
    case VK_DOWN: *vertical = ColorPickClamp01(*vertical - step); break;
    default: return false;
  }
  FromHsl(state);
  return true;
}

LRESULT CALLBACK ColorPickProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorPickState* state = ColorPickStateOf(window);
  if (message == WM_NCCREATE) {
    state = new (std::nothrow) ColorPickState();
    // FALSE here makes the creation of the window fail.
    if (!state) return FALSE;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  }
  // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when there is no state
  // yet.
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case QZCPM_GETCOLOR:
      if (!lParam) return 0;
      *reinterpret_cast<tQZDIBPIXEL*>(lParam) = state->colour;
      return 1;
    case QZCPM_SETCOLOR:
      if (!lParam) return 0;
      SetColour(state, *reinterpret_cast<const tQZDIBPIXEL*>(lParam));
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    case QZCPM_GETHSL: {
      if (!lParam) return 0;
      // The caller must supply room for three doubles: hue, saturation and lightness, in that
      // order.
      auto* hsl = reinterpret_cast<double*>(lParam);
      hsl[0] = state->hsl.hue;
      hsl[1] = state->hsl.saturation;
      hsl[2] = state->hsl.lightness;
      return 1;
    }
    case QZCPM_SHOWALPHA:
      state->showAlpha = wParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    case QZCPM_SETMODE:
      state->hueMode = wParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      // The casts through short keep the sign: with the mouse captured, a point left of the window
      // arrives as 0xFFFB and must read as -5, not 65531.
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (GetFocus() != window) SetFocus(window);
      state->dragging = HitPart(window, *state, point);
      if (state->dragging == kNone) return 0;
      // Capture keeps the moves and the button release coming here when the pointer leaves the
      // window.
      SetCapture(window);
      Track(window, state, point);
      InvalidateRect(window, nullptr, FALSE);
      Notify(window, QZCOLORPICK_CHANGED);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (state->dragging == kNone) return 0;
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (Track(window, state, point)) {
        InvalidateRect(window, nullptr, FALSE);
        Notify(window, QZCOLORPICK_CHANGED);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (state->dragging != kNone) {
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns, and that case normally ends
        // the drag and notifies. The second test keeps the parent from hearing of the release
        // twice.
        if (GetCapture() == window) ReleaseCapture();
        if (state->dragging != kNone) {  // no capture change came
          state->dragging = kNone;
          Notify(window, QZCOLORPICK_RELEASED);
        }
      }
      return 0;
    // Also ends the drag when another window takes the capture. dragging is cleared before the
    // parent is told, so messages its handler causes find no drag in progress.
    case WM_CAPTURECHANGED:
      if (state->dragging != kNone) {
        state->dragging = kNone;
        Notify(window, QZCOLORPICK_RELEASED);
      }
      return 0;
    case WM_KEYDOWN:
      if (OnKey(state, wParam)) {
        InvalidateRect(window, nullptr, FALSE);
        Notify(window, QZCOLORPICK_CHANGED);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_ERASEBKGND:
      // Paint covers the whole client area from its bitmap, so erasing first would merely flicker.
      return 1;
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_NCDESTROY:
      // Cleared so that a later message finds null and goes to DefWindowProcW, not to deleted
      // state.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete state;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

// Works inward from the right and bottom edges; the field takes what is left. For a 200 by 120
// client with alpha, the bar spans x 182 to 196 and y 4 to 98, the field x 4 to 176 over the same
// rows, and the strip x 4 to 196 and y 104 to 116. Without alpha the bar and field reach down to
// 116, and the alpha rectangle stays all zero.
ColorPickLayout ColorPick_Layout(const RECT& client, bool showAlpha) {
  ColorPickLayout layout{};
  const LONG bottom = client.bottom - kColorPickMargin - (showAlpha ? kAlphaHeight + kGap : 0);
  // The max calls stop a tiny client from pushing the bar's left or bottom edge above or left of
  // the margin.
  layout.bar = {std::max(client.left + kColorPickMargin, client.right - kColorPickMargin - kBarWidth), client.top + kColorPickMargin,
                client.right - kColorPickMargin, std::max(client.top + kColorPickMargin, bottom)};
  layout.field = {client.left + kColorPickMargin, client.top + kColorPickMargin, std::max(client.left + kColorPickMargin, layout.bar.left - kGap),
                  layout.bar.bottom};
  if (showAlpha)
    layout.alpha = {client.left + kColorPickMargin, layout.bar.bottom + kGap, client.right - kColorPickMargin, client.bottom - kColorPickMargin};
  return layout;
}

// Can be called repeatedly for one name: a class already registered gives S_FALSE, which still
// passes SUCCEEDED. A null or empty name is refused.
HRESULT QzColorPickInitialize(HINSTANCE instance, const wchar_t* className) {
  if (!className || !*className) return E_INVALIDARG;
  WNDCLASSEXW existing{sizeof existing};
  if (GetClassInfoExW(instance, className, &existing)) return S_FALSE;
  WNDCLASSEXW wc{sizeof wc};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ColorPickProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  if (!RegisterClassExW(&wc)) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}
