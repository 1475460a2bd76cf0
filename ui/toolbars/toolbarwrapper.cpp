#include "ui/toolbars/toolbarwrapper.h"

#include <algorithm>
#include <vector>

#include "framework/application.h"
#include "kernel/ui/qzuifont.h"
#include "ui/skinlook.h"
#include "ui/skinrestyle.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/wnd.h"

namespace {

constexpr int kMaxLayoutButtons = 1024;
constexpr int kClassNameLength = 64;
constexpr int kToolbarFont = 145;
constexpr UINT kFirstToolbarMessage = WM_USER;

struct WrapperRecord {
  HWND toolbar;
  HWND tooltip;
  LONG systemFace;
  LONG secondFlag;
};

BOOL g_keepFocus = FALSE;

WrapperRecord* Record(HWND window) { return reinterpret_cast<WrapperRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void ApplySkinColours(HWND toolbar) {
  if (!Skin_IsOn(QZSKIN_ON) || !toolbar) return;
  Skin_VisualStyleOff(toolbar);
  COLORSCHEME scheme{};
  scheme.dwSize = sizeof(scheme);
  scheme.clrBtnHighlight = Skin_GetColor(QZSKINCOLOR_HIGHLIGHT);
  scheme.clrBtnShadow = Skin_GetColor(QZSKINCOLOR_SHADOW);
  SendMessageW(toolbar, CCM_SETCOLORSCHEME, 0, reinterpret_cast<LPARAM>(&scheme));
}

LRESULT SkinnedCustomDraw(NMTBCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT:
      SetBkColor(draw->nmcd.hdc, Skin_GetColor(QZSKINCOLOR_FACE));
      SetTextColor(draw->nmcd.hdc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
      if (Skin_IsOn(QZSKIN_CLASSIC)) return CDRF_NEWFONT;
      if (HFONT font = QzGetUIFont(kToolbarFont)) SelectObject(draw->nmcd.hdc, font);
      draw->clrText = Skin_GetColor(QZSKINCOLOR_FACETEXT);
      draw->clrTextHighlight = Skin_GetColor(QZSKINCOLOR_HIGHLIGHTTEXT);
      draw->clrBtnFace = Skin_GetColor(QZSKINCOLOR_FACE);
      draw->clrBtnHighlight = Skin_GetColor(QZSKINCOLOR_HIGHLIGHT);
      draw->clrHighlightHotTrack = Skin_GetColor(QZSKINCOLOR_HOTTRACK);
      return CDRF_NEWFONT | TBCDRF_HILITEHOTTRACK;
    default:
      return 0;
  }
}

LRESULT OnNotify(HWND window, WrapperRecord* record, LPARAM lParam) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return 0;
  if (Skin_IsOn(QZSKIN_ON) && Skin_IsOn(QZSKIN_CUSTOMDRAW) && record && !record->systemFace &&
      header->code == static_cast<UINT>(NM_CUSTOMDRAW) && header->hwndFrom == record->toolbar)
    return SkinnedCustomDraw(reinterpret_cast<NMTBCUSTOMDRAW*>(header));
  if (header->code == static_cast<UINT>(TTN_SHOW))
    SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  // While the toolbar is being made its notices come before the record knows it.
  const bool fromToolbar =
      record && (header->hwndFrom == record->toolbar || (!record->toolbar && GetParent(header->hwndFrom) == window));
  HWND from = header->hwndFrom;
  if (fromToolbar) header->hwndFrom = window;
  const LRESULT result = SendMessageW(GetParent(window), WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(window)), lParam);
  if (fromToolbar) header->hwndFrom = from;
  return result;
}

LRESULT SetFlag(HWND window, LONG* flag, WPARAM value) {
  const LONG fresh = value ? 1 : 0;
  if (*flag != fresh) {
    *flag = fresh;
    InvalidateRect(window, nullptr, TRUE);
  }
  return 0;
}

LRESULT CALLBACK WrapperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WrapperRecord* record = Record(window);
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      const auto* data = static_cast<const QZTOOLBARWRAPPER_CREATE*>(create->lpCreateParams);
      record = static_cast<WrapperRecord*>(GlobalAlloc(GPTR, sizeof(WrapperRecord)));
      if (!record) return -1;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
      record->toolbar = Toolbar_Create(window, data ? data->id : 0, data ? data->buttons : nullptr,
                                       data ? data->count : 0, &record->tooltip);
      if (!record->toolbar) return -1;
      if (data && data->tooltipOut) *data->tooltipOut = record->tooltip;
      record->systemFace = 0;
      ApplySkinColours(record->toolbar);
      return 0;
    }
    case WM_DESTROY:
      if (record) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        GlobalFree(record);
      }
      return 0;
    case WM_SIZE:
      if (record && record->toolbar)
        SetWindowPos(record->toolbar, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_SHOWWINDOW | SWP_NOZORDER);
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      const bool systemFace = Skin_IsOn(QZSKIN_ON) && record && record->systemFace;
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               systemFace ? GetSysColorBrush(COLOR_BTNFACE) : Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    case WM_MOUSEACTIVATE:
      if (!g_keepFocus && g_pQzApp)
        if (HWND main = g_pQzApp->GetMainWnd()) SetFocus(main);
      return MA_ACTIVATE;
    case WM_NOTIFY:
      return OnNotify(window, record, lParam);
    case WM_COMMAND:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    case QZTBW_SETSYSTEMFACE:
      return record ? SetFlag(window, &record->systemFace, wParam) : 0;
    case QZTBW_SETSECONDFLAG:
      return record ? SetFlag(window, &record->secondFlag, wParam) : 0;
    case QZTBW_GETTOOLBARLONG:
      return record && record->toolbar ? GetWindowLongW(record->toolbar, static_cast<int>(wParam)) : 0;
    case QZTBW_SETTOOLBARLONG:
      return record && record->toolbar ? SetWindowLongW(record->toolbar, static_cast<int>(wParam), static_cast<LONG>(lParam)) : 0;
    default:
      if (message >= kFirstToolbarMessage)
        return record && record->toolbar ? SendMessageW(record->toolbar, message, wParam, lParam) : 0;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool EnsureClass() {
  WNDCLASSW existing{};
  if (GetClassInfoW(Toolkit_Instance(), kToolbarWrapperClass, &existing)) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &WrapperProc;
  wc.hInstance = Toolkit_Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kToolbarWrapperClass;
  return RegisterClassW(&wc) != 0;
}

bool IsWrapper(HWND window) {
  wchar_t name[kClassNameLength] = {};
  return window && GetClassNameW(window, name, kClassNameLength) && lstrcmpW(name, kToolbarWrapperClass) == 0;
}

}  // namespace

HWND ToolbarWrapper_Create(HWND parent, UINT id, const TBBUTTON* buttons, int count, HWND* tooltipOut) {
  if (tooltipOut) *tooltipOut = nullptr;
  if (!EnsureClass()) return nullptr;
  QZTOOLBARWRAPPER_CREATE data{parent, id, buttons, count, tooltipOut};
  return CreateWindowExW(WS_EX_CONTROLPARENT, kToolbarWrapperClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                         0, 0, 0, 0, parent, nullptr, Toolkit_Instance(), &data);
}

HWND ToolbarWrapper_CreateFromLayout(HWND parent, UINT id, const UINT* layout, int count, ToolbarButtonLookup lookup,
                                     HWND* tooltipOut) {
  std::vector<TBBUTTON> buttons;
  const int n = layout ? std::min(count, kMaxLayoutButtons) : 0;
  for (int i = 0; i < n && lookup; ++i) {
    TBBUTTON button{};
    if (lookup(layout[i], &button)) buttons.push_back(button);
  }
  return ToolbarWrapper_Create(parent, id, buttons.data(), static_cast<int>(buttons.size()), tooltipOut);
}

HWND ToolbarWrapper_CreateEmpty(HWND parent, DWORD, DWORD extendedStyle, UINT id, const TBBUTTON* buttons, int count,
                                HIMAGELIST normal, HIMAGELIST hot, HIMAGELIST disabled, HWND* tooltipOut) {
  HWND tooltip = nullptr;
  HWND wrapper = ToolbarWrapper_Create(parent, id, nullptr, 0, &tooltip);
  if (!wrapper) {
    if (tooltipOut) *tooltipOut = nullptr;
    return nullptr;
  }
  if (extendedStyle) SendMessageW(wrapper, TB_SETEXTENDEDSTYLE, 0, extendedStyle);
  SendMessageW(wrapper, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
  SendMessageW(wrapper, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
  SendMessageW(wrapper, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
  if (buttons && count > 0)
    SendMessageW(wrapper, TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
  if (tooltip) {
    SetWindowLongW(tooltip, GWL_STYLE, GetWindowLongW(tooltip, GWL_STYLE) | TTS_ALWAYSTIP);
    Skin_ApplyToWindow(tooltip);
  }
  if (tooltipOut) *tooltipOut = tooltip;
  return wrapper;
}

HWND ToolbarWrapper_GetToolbar(HWND wrapper) {
  if (!IsWrapper(wrapper)) return nullptr;
  WrapperRecord* record = Record(wrapper);
  return record ? record->toolbar : nullptr;
}

int ToolbarWrapper_SetParent(HWND* windowInOut, HWND* tooltipOut, HWND newParent) {
  if (!windowInOut || !*windowInOut) return 0;
  HWND window = *windowInOut;
  if (!IsWrapper(window)) {
    // A bare toolbar is re-made under its new parent; the old window is gone.
    Toolbar_Recreate(windowInOut, tooltipOut, newParent);
    return 1;
  }
  if (WrapperRecord* record = Record(window)) {
    Toolbar_Recreate(&record->toolbar, &record->tooltip, window);
    ApplySkinColours(record->toolbar);
    if (tooltipOut) *tooltipOut = record->tooltip;
  }
  SetParent(window, newParent);
  return 1;
}

void ToolbarWrapper_UnregisterClass() { UnregisterClassW(kToolbarWrapperClass, Toolkit_Instance()); }

BOOL ToolbarWrapper_SetKeepFocus(BOOL keep) {
  const BOOL previous = g_keepFocus;
  g_keepFocus = keep;
  return previous;
}
