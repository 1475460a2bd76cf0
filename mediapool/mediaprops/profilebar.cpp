/*
 * Builds a text-only toolbar and answers the notification that asks for its button's tooltip.
 * Creation looks up the Stream list on the page, because that list gives the bar both its place
 * and its position in the tab order. The button carries kMediaPageSaveProfile, and the notify
 * handler recognises its own tooltip request by that same id.
 */
#include "mediapool/mediaprops/profilebar.h"

#include <commctrl.h>

#include "kernel/text/qzlang.h"
#include "mediapool/mediaprops/mediaproperties.h"

namespace {

constexpr UINT IDS_SAVE_PROFILE_TIP = 1815;
constexpr wchar_t kSaveProfileText[] = L"Save Profile";
constexpr wchar_t kSaveProfileTipFallback[] = L"Save the stream's settings as a video profile";
constexpr int kGapToList = 1;  // pixels between the Stream list and the toolbar

}  // namespace

HWND ProfileBar_Create(HWND page) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  HWND list = GetDlgItem(page, kMediaPageStream);
  HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS |
                                 CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                             0, 0, 0, 0, page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMediaPageProfileBar)),
                             GetModuleHandleW(nullptr), nullptr);
  if (!bar) return nullptr;
  // The toolbar must know the structure size before TB_ADDBUTTONSW, as it tells the TBBUTTON
  // layout by it.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(bar, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
  // A zero image size keeps the button from reserving room for a picture.
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  TBBUTTON button{};
  button.iBitmap = I_IMAGENONE;
  button.idCommand = kMediaPageSaveProfile;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  button.iString = reinterpret_cast<INT_PTR>(kSaveProfileText);
  SendMessageW(bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  SIZE size{};
  SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  RECT r{};
  if (list) {
    // A drop-down list's window is its closed part.
    GetWindowRect(list, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  }
  // A bar taller than the list starts above it: list top 10, list height 21 and bar height 23 give
  // 10 + (21 - 23) / 2 = 9.
  const int top = r.top + ((r.bottom - r.top) - size.cy) / 2;
  // Placed behind the list in the z-order, the bar follows it in the tab order.
  SetWindowPos(bar, list ? list : HWND_TOP, r.right + kGapToList, top, size.cx, size.cy, SWP_NOACTIVATE);
  return bar;
}

bool ProfileBar_OnNotify(const NMHDR* header) {
  if (!header || header->code != TTN_GETDISPINFOW || header->idFrom != kMediaPageSaveProfile) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
  const wchar_t* text = QzGetString(nullptr, IDS_SAVE_PROFILE_TIP);
  info->lpszText = const_cast<wchar_t*>(text && *text ? text : kSaveProfileTipFallback);
  // A null instance marks lpszText as a string address, not a resource id.
  info->hinst = nullptr;
  return true;
}
