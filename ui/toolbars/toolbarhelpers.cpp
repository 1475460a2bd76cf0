#include "ui/toolbars/toolbarhelpers.h"

#include <new>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "ui/skinlook.h"
#include "ui/skinrestyle.h"
#include "ui/toolbars/toolbarwrapper.h"
#include "ui/wnd.h"

namespace {

constexpr HRESULT kNoToolbar = QZ_E_NOTCREATED;
constexpr int kMaxStringLength = 257;
constexpr int kMaxKeptButtons = 87;
constexpr INT_PTR kNoString = -1;
constexpr UINT kRecreatePlacement = SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER;

struct SharedLists {
  HIMAGELIST normal = nullptr, hot = nullptr, disabled = nullptr;
};
SharedLists g_lists;
// The last lists that were not null: what toolbars may still show.
SharedLists g_shown;

HQZLANG ToolbarHelpersLanguage() { return QzLang_GetCurrent(); }

void AttachLists(HWND toolbar, HIMAGELIST normal, HIMAGELIST hot, HIMAGELIST disabled) {
  SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
  SendMessageW(toolbar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
  SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
}

HWND PrepareTooltip(HWND toolbar, HWND* tooltipOut) {
  HWND tooltip = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
  if (tooltip) {
    SetWindowLongW(tooltip, GWL_STYLE, GetWindowLongW(tooltip, GWL_STYLE) | TTS_ALWAYSTIP);
    Skin_ApplyToWindow(tooltip);
  }
  if (tooltipOut) *tooltipOut = tooltip;
  return tooltip;
}

// The text of a string id, or of nothing when the language has none.
std::wstring LoadText(UINT id) {
  wchar_t buffer[kMaxStringLength + 1] = {};
  QzLoadString(ToolbarHelpersLanguage(), id, buffer, kMaxStringLength + 1);
  return buffer;
}

}  // namespace

HRESULT Toolbar_NoToolbar() { return kNoToolbar; }

HWND QzCreateToolbarEmpty(HQZLANG, HWND parent, DWORD style, UINT id) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), Toolkit_Instance(), nullptr);
  if (toolbar) SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return toolbar;
}

namespace {

struct ListSwap {
  SharedLists from, to;
};

BOOL CALLBACK SwapToolbarLists(HWND window, LPARAM data) {
  const auto* swap = reinterpret_cast<const ListSwap*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpiW(name, TOOLBARCLASSNAMEW) != 0) return TRUE;
  auto list = [window](UINT message) { return reinterpret_cast<HIMAGELIST>(SendMessageW(window, message, 0, 0)); };
  if (list(TB_GETIMAGELIST) == swap->from.normal) {
    AttachLists(window, swap->to.normal, swap->to.hot, swap->to.disabled);
    InvalidateRect(window, nullptr, TRUE);
  }
  return TRUE;
}

BOOL CALLBACK SwapInTopLevel(HWND window, LPARAM data) {
  SwapToolbarLists(window, data);
  EnumChildWindows(window, &SwapToolbarLists, data);
  return TRUE;
}

}  // namespace

void Toolbar_SetSharedImageLists(HIMAGELIST normal, HIMAGELIST hot, HIMAGELIST disabled) {
  g_lists = SharedLists{normal, hot, disabled};
  if (!normal) return;
  if (g_shown.normal && g_shown.normal != normal) {
    const ListSwap swap{g_shown, g_lists};
    EnumThreadWindows(GetCurrentThreadId(), &SwapInTopLevel, reinterpret_cast<LPARAM>(&swap));
  }
  g_shown = g_lists;
}

HIMAGELIST Toolbar_GetSharedImageList() { return g_lists.normal; }

HWND Toolbar_Create(HWND parent, UINT id, const TBBUTTON* buttons, int count, HWND* tooltipOut) {
  if (tooltipOut) *tooltipOut = nullptr;
  HWND toolbar = QzCreateToolbarEmpty(ToolbarHelpersLanguage(), parent, kToolbarStyle, id);
  if (!toolbar) return nullptr;
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, kToolbarExStyle);
  if (buttons && count > 0) {
    std::vector<TBBUTTON> copy(buttons, buttons + count);
    for (TBBUTTON& button : copy) {
      if (button.iString == 0 || button.iString == kNoString) continue;
      const std::wstring text = LoadText(static_cast<UINT>(button.iString));
      std::wstring doubleNul = text;
      doubleNul.push_back(L'\0');
      button.iString = SendMessageW(toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(doubleNul.c_str()));
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(copy.data()));
  }
  PrepareTooltip(toolbar, tooltipOut);
  AttachLists(toolbar, g_lists.normal, g_lists.hot, g_lists.disabled);
  return toolbar;
}

int Toolbar_Recreate(HWND* toolbar, HWND* tooltipOut, HWND newParent) {
  if (!toolbar || !*toolbar) return 0;
  HWND old = *toolbar;
  const int count = std::min(static_cast<int>(SendMessageW(old, TB_BUTTONCOUNT, 0, 0)), kMaxKeptButtons);
  std::vector<TBBUTTON> buttons(static_cast<size_t>(std::max(count, 0)));
  std::vector<std::wstring> texts(buttons.size());
  for (int i = 0; i < count; ++i) {
    SendMessageW(old, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&buttons[i]));
    const LRESULT length = SendMessageW(old, TB_GETBUTTONTEXTW, buttons[i].idCommand, 0);
    if (length > 0) {
      texts[i].assign(static_cast<size_t>(length) + 1, L'\0');
      SendMessageW(old, TB_GETBUTTONTEXTW, buttons[i].idCommand, reinterpret_cast<LPARAM>(texts[i].data()));
      texts[i].resize(static_cast<size_t>(length));
    }
    buttons[i].iString = kNoString;
  }
  auto list = [old](UINT message) { return reinterpret_cast<HIMAGELIST>(SendMessageW(old, message, 0, 0)); };
  HIMAGELIST disabled = list(TB_GETDISABLEDIMAGELIST), hot = list(TB_GETHOTIMAGELIST), normal = list(TB_GETIMAGELIST);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(old, GWL_STYLE));
  const UINT id = static_cast<UINT>(GetDlgCtrlID(old));
  const LRESULT rows = SendMessageW(old, TB_GETROWS, 0, 0);
  RECT place;
  GetWindowRect(old, &place);
  MapWindowPoints(nullptr, newParent, reinterpret_cast<POINT*>(&place), 2);

  Toolbar_Destroy(old);
  HWND fresh = QzCreateToolbarEmpty(ToolbarHelpersLanguage(), newParent, style, id);
  *toolbar = fresh;
  if (!fresh) {
    if (tooltipOut) *tooltipOut = nullptr;
    return 0;
  }
  Skin_RestyleCommonControl(fresh);
  SendMessageW(fresh, TB_SETEXTENDEDSTYLE, 0, kToolbarExStyle);
  if (count > 0) SendMessageW(fresh, TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons.data()));
  for (int i = 0; i < count; ++i) {
    if (texts[i].empty()) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = texts[i].data();
    SendMessageW(fresh, TB_SETBUTTONINFOW, buttons[i].idCommand, reinterpret_cast<LPARAM>(&info));
  }
  PrepareTooltip(fresh, tooltipOut);
  AttachLists(fresh, normal, hot, disabled);
  RECT unused{};
  SendMessageW(fresh, TB_SETROWS, MAKEWPARAM(rows, TRUE), reinterpret_cast<LPARAM>(&unused));
  SetWindowPos(fresh, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               kRecreatePlacement);
  return 1;
}

int Toolbar_Destroy(HWND toolbar) {
  if (!toolbar) return 0;
  AttachLists(toolbar, nullptr, nullptr, nullptr);
  return DestroyWindow(toolbar);
}

HRESULT Toolbar_GetButtonRect(HWND toolbar, UINT command, RECT* rect) {
  if (!rect) return E_INVALIDARG;
  *rect = RECT{};
  if (!toolbar) return kNoToolbar;
  const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0);
  if (index >= 0) SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
  return IsRectEmpty(rect) ? E_INVALIDARG : S_OK;
}

HRESULT Toolbar_GetButtonRectOfWindow(HWND docked, UINT command, RECT* rect) {
  if (!rect) return E_INVALIDARG;
  HWND toolbar = docked ? FindWindowExW(docked, nullptr, TOOLBARCLASSNAMEW, nullptr) : nullptr;
  if (docked && !toolbar) {
    HWND wrapper = FindWindowExW(docked, nullptr, kToolbarWrapperClass, nullptr);
    if (wrapper) toolbar = FindWindowExW(wrapper, nullptr, TOOLBARCLASSNAMEW, nullptr);
  }
  return Toolbar_GetButtonRect(toolbar, command, rect);
}

void ToolbarButton_SetStateKeepPressed(HWND toolbar, UINT command, UINT state) {
  const LRESULT pressed = SendMessageW(toolbar, TB_GETSTATE, command, 0) & TBSTATE_PRESSED;
  SendMessageW(toolbar, TB_SETSTATE, command, MAKELPARAM(static_cast<WORD>(pressed | (state & 0xFFFF)), 0));
}

void ToolbarButton_SetText(HWND toolbar, UINT command, const wchar_t* text) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STYLE;
  SendMessageW(toolbar, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
  const bool shown = text && *text;
  info.fsStyle = static_cast<BYTE>(shown ? (info.fsStyle | BTNS_SHOWTEXT) : (info.fsStyle & ~BTNS_SHOWTEXT));
  info.dwMask = TBIF_STYLE | TBIF_TEXT;
  info.pszText = const_cast<wchar_t*>(text ? text : L"");
  SendMessageW(toolbar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}

void ToolbarButton_SetTextId(HWND toolbar, UINT command, UINT stringId) {
  const std::wstring text = stringId ? LoadText(stringId) : std::wstring();
  ToolbarButton_SetText(toolbar, command, text.c_str());
}
