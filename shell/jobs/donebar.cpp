#include "shell/jobs/donebar.h"

#include <new>

#include "kernel/ui/qzctlcustomdraw.h"

const wchar_t kDoneBarClassName[] = L"QzKrn_DoneBar_Class";

namespace {

constexpr UINT_PTR kMarqueeTimer = 1;
constexpr int kMarqueeBlockPercent = 25;

struct DoneBar {
  int low = 0;
  int high = 100;
  int position = 0;
  int style = DONEBAR_STYLE_NORMAL;
  int marqueeStep = 0;
  BOOL skinned = FALSE;
};

DoneBar* Of(HWND window) { return reinterpret_cast<DoneBar*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// The parent's painting first: the position over the range, or for the
// marquee a mark that sweeps the range.
bool ParentPaints(HWND window, HDC dc, const DoneBar* bar) {
  QZKRN_DONEBAR_CUSTOMDRAW record{};
  record.range = bar->high - bar->low;
  if (record.range <= 0) return false;
  if (bar->style == DONEBAR_STYLE_MARQUEE) {
    record.mode = kKrnDoneBarDrawMarquee;
    record.position = bar->marqueeStep % (record.range + 1);
  } else {
    record.mode = kKrnDoneBarDrawProgress;
    const int done = bar->position - bar->low;
    record.position = done < 0 ? 0 : done > record.range ? record.range : done;
  }
  GetClientRect(window, &record.bar);
  return KrnCtl_ParentDraws(window, &record.nmcd, dc, IsWindowEnabled(window) ? 0u : kKrnCtlStateDisabled);
}

void Paint(HWND window, HDC dc, DoneBar* bar) {
  if (ParentPaints(window, dc, bar)) return;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT inner = client;
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  const int width = inner.right - inner.left;
  RECT fill = inner;
  if (bar->style == DONEBAR_STYLE_MARQUEE) {
    const int block = width * kMarqueeBlockPercent / 100;
    const int span = width + block;
    fill.left = inner.left + (span > 0 ? bar->marqueeStep % span : 0) - block;
    fill.right = fill.left + block;
    if (fill.left < inner.left) fill.left = inner.left;
    if (fill.right > inner.right) fill.right = inner.right;
  } else {
    const int range = bar->high - bar->low;
    const int done = range > 0 ? MulDiv(bar->position - bar->low, width, range) : 0;
    fill.right = inner.left + (done < 0 ? 0 : done > width ? width : done);
  }
  if (fill.right > fill.left) FillRect(dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
  wchar_t text[128];
  if (GetWindowTextW(window, text, 128) > 0) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text, -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }
}

LRESULT CALLBACK DoneBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DoneBar* bar = Of(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* made = new (std::nothrow) DoneBar();
      if (!made) return FALSE;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      break;
    }
    case WM_NCDESTROY:
      delete bar;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      SetPropW(window, L"Tavro.Font", reinterpret_cast<HANDLE>(wParam));
      if (lParam) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropW(window, L"Tavro.Font"));
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      return result;
    }
    case DONEBAR_GETPOS:
      return bar ? bar->position : 0;
    case DONEBAR_SETPOS:
      if (bar && bar->position != static_cast<int>(wParam)) {
        bar->position = static_cast<int>(wParam);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case DONEBAR_SETRANGE:
      if (bar) {
        bar->low = static_cast<int>(wParam);
        bar->high = static_cast<int>(lParam);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case DONEBAR_SETSKINNED:
      if (bar) bar->skinned = wParam != 0;
      return 0;
    case WM_TIMER:
      if (wParam == kMarqueeTimer && bar) {
        bar->marqueeStep += 4;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (bar) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        Paint(window, dc, bar);
        EndPaint(window, &ps);
        return 0;
      }
      break;
    case WM_PRINTCLIENT:
      if (bar && wParam) {
        Paint(window, reinterpret_cast<HDC>(wParam), bar);
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(window, kMarqueeTimer);
      RemovePropW(window, L"Tavro.Font");
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ATOM DoneBar_Register(HINSTANCE instance) {
  WNDCLASSW existing{};
  if (GetClassInfoW(instance, kDoneBarClassName, &existing)) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DoneBarProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDoneBarClassName;
  return RegisterClassW(&wc);
}

void DoneBar_Unregister(HINSTANCE instance) { UnregisterClassW(kDoneBarClassName, instance); }

void QzDoneBar_SetStyle(HWND bar, int style, int speed) {
  DoneBar* state = bar ? Of(bar) : nullptr;
  if (!state || state->style == style) return;
  state->style = style;
  KillTimer(bar, kMarqueeTimer);
  if (style == DONEBAR_STYLE_MARQUEE) SetTimer(bar, kMarqueeTimer, speed > 0 ? static_cast<UINT>(speed) : 60, nullptr);
  InvalidateRect(bar, nullptr, FALSE);
}

int QzDoneBar_GetStyle(HWND bar) {
  DoneBar* state = bar ? Of(bar) : nullptr;
  return state ? state->style : 0;
}
