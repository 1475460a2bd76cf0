/*
 * Hosts a driver's property page in a modal dialog whose template is built in memory.
 * DeviceProperties_Show creates the page, gives it a site and the driver object, then runs the
 * dialog with a DialogState from its own stack. DialogProc picks that state up at WM_INITDIALOG,
 * fits the controls to the page through LayOut and activates it. Once the dialog has returned, the
 * page is unbound and released, even when binding it failed.
 */
#include "controlsurface/views/devicepropertydialog.h"

#include <new>
#include <string>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/views/surfacepages.h"
#include "ui/controls/colorpicker.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr int kConfigurationPage = 0;
constexpr wchar_t kCaptionFormat[] = L"Configure %ls";
constexpr int kCaptionChars = 256;
// The layout in dialog units before the page's size is known, then the gaps in pixels.
constexpr short kAreaWidth = 253, kAreaHeight = 151, kLineY = 152, kButtonX = 203, kButtonY = 157;
constexpr short kButtonWidth = 50, kButtonHeight = 14, kDialogHeight = 175;
constexpr int kGap = 8;

struct DialogState {
  IPropertyPage* page;
  std::wstring caption;
  SIZE pageSize;
};

// The page area, the line and OK laid out under a page of the size; the dialog grown to hold them.
void LayOut(HWND dialog, SIZE size) {
  HWND area = GetDlgItem(dialog, kDevicePropertiesPageArea);
  HWND line = GetDlgItem(dialog, kDevicePropertiesLine);
  HWND ok = GetDlgItem(dialog, IDOK);
  // OK keeps the size the template gave it, so it follows the dialog's font; only its width and
  // height are used, not its screen position.
  RECT button{};
  GetWindowRect(ok, &button);
  const int buttonWidth = button.right - button.left, buttonHeight = button.bottom - button.top;
  MoveWindow(area, 0, 0, size.cx, size.cy, FALSE);
  const int lineY = size.cy + kGap;
  MoveWindow(line, kGap, lineY, size.cx - 2 * kGap, 1, FALSE);
  const int buttonY = lineY + kGap;
  MoveWindow(ok, size.cx - kGap - buttonWidth, buttonY, buttonWidth, buttonHeight, FALSE);
  // For a page of 300 x 200 the line lands at y 208 and OK at y 216; with a button 23 high the
  // client area is 300 x 247. AdjustWindowRectEx adds the caption and borders and can make left
  // and top negative, hence the differences below.
  RECT frame{0, 0, size.cx, buttonY + buttonHeight + kGap};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores it; messages can arrive before that, which is why WM_DESTROY
  // tests it.
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      SetWindowTextW(dialog, state->caption.c_str());
      LayOut(dialog, state->pageSize);
      RECT area{0, 0, state->pageSize.cx, state->pageSize.cy};
      if (SUCCEEDED(DriverGuard_Call([&] { return state->page->Activate(dialog, &area, TRUE); })))
        DriverGuard_Call([&] { return state->page->Show(SW_SHOW); });
      QzWndCenter(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Compared with S_OK rather than tested with SUCCEEDED, so a page that answers S_FALSE
        // also keeps the dialog open.
        if (DriverGuard_Call([&] { return state->page->Apply(); }) == S_OK) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed, so the page can still take
      // down its own windows here.
      if (state) DriverGuard_Call([&] { return state->page->Deactivate(); });
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HRESULT DeviceProperties_Show(HWND parent, IUnknown* driver, const wchar_t* deviceName) {
  if (!driver) return E_POINTER;
  IPropertyPage* page = nullptr;
  HRESULT hr = SurfacePages_Create(driver, kConfigurationPage, &page);
  // Too few pages (S_FALSE) and a driver without a page list (E_NOINTERFACE) both count as having
  // nothing to configure.
  if (hr != S_OK) return hr == S_FALSE || hr == E_NOINTERFACE ? S_FALSE : hr;
  auto* site = new (std::nothrow) SurfacePageSite;
  if (!site) {
    page->Release();
    return E_OUTOFMEMORY;
  }
  // The site starts with a count of zero; this reference keeps it alive until the page has been
  // told to drop it below.
  site->AddRef();
  hr = DriverGuard_Call([&] { return page->SetPageSite(site); });
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return page->SetObjects(1, &driver); });
  if (SUCCEEDED(hr)) {
    const SurfacePageInfo info = SurfacePages_Info(page);
    wchar_t caption[kCaptionChars];
    swprintf(caption, kCaptionChars, kCaptionFormat,
             !info.title.empty() ? info.title.c_str() : deviceName ? deviceName : L"");
    DialogState state{page, caption, info.size.cx > 0 ? info.size : SIZE{kAreaWidth, kAreaHeight}};
    DialogTemplateBuilder layout(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, kAreaWidth, kDialogHeight, L"");
    layout.Add(L"Static", L"", kDevicePropertiesPageArea, 0, 0, 0, kAreaWidth, kAreaHeight);
    layout.Add(L"Static", L"", kDevicePropertiesLine, SS_ETCHEDHORZ | WS_VISIBLE, 5, kLineY, kAreaWidth - 5, 1);
    layout.Add(L"Button", L"OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, kButtonX, kButtonY, kButtonWidth,
               kButtonHeight);
    hr = layout.Failed() ? E_OUTOFMEMORY : S_OK;
    if (SUCCEEDED(hr) &&
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Template(), parent, &DialogProc,
                                reinterpret_cast<LPARAM>(&state)) == -1)
      hr = HRESULT_FROM_WIN32(GetLastError());
  }
  // Objects go before the site, and both before the last Release; the results are ignored so that
  // hr still reports the binding or the dialog.
  DriverGuard_Call([&] { return page->SetObjects(0, nullptr); });
  DriverGuard_Call([&] { return page->SetPageSite(nullptr); });
  page->Release();
  site->Release();
  return hr;
}
