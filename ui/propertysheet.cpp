#include "ui/propertysheet.h"

#include <new>

#include "framework/application.h"
#include "ui/skinrestyle.h"

namespace {

constexpr wchar_t kSheetProperty[] = L"TavroPropertySheet";
constexpr int kButtonTypeOk = 3;
constexpr int kButtonTypeCancel = 5;

// The sheet being started: set just before the system sheet runs and taken
// when its window initialises (one sheet starts at a time on the GUI thread).
CQzPropertySheet* g_sheetStarting = nullptr;

HMODULE LanguageModule() {
  HMODULE module = nullptr;
  if (g_pQzApp && g_pQzApp->Language()) module = QzLang_GetModule(g_pQzApp->Language());
  return module ? module : Toolkit_Instance();
}

const DLGTEMPLATE* LockTemplate(HMODULE module, UINT dialogId) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(LOWORD(dialogId)), MAKEINTRESOURCEW(5));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

// Page switching keys (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown, Ctrl+PageUp)
// of a running sheet go to the sheet's own dialog-message handling before
// anything else sees them, whichever loop runs the sheet.
LRESULT CALLBACK SheetKeysHook(int code, WPARAM removing, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removing == PM_REMOVE && message->message == WM_KEYDOWN &&
      (message->wParam == VK_TAB || message->wParam == VK_NEXT || message->wParam == VK_PRIOR) &&
      GetKeyState(VK_CONTROL) < 0) {
    HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
    if (root && GetPropW(root, kSheetProperty) &&
        SendMessageW(root, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(message)))
      message->message = WM_NULL;
  }
  return CallNextHookEx(nullptr, code, removing, lParam);
}

}  // namespace

// ---- pages ----

HPROPSHEETPAGE CQzPropertyPage::CreatePage(DWORD flags, UINT) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.dwFlags = flags;
  page.hInstance = (flags & PSP_DLGINDIRECT) ? nullptr : Toolkit_Instance();
  if (flags & PSP_DLGINDIRECT)
    page.pResource = template_;
  else
    page.pszTemplate = MAKEINTRESOURCEW(LOWORD(dialogId_));
  page.pfnDlgProc = &CQzPropertyPage::SharedPageProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return CreatePropertySheetPageW(&page);
}

INT_PTR CQzPropertyPage::DlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HRESULT CQzPropertyPage::GetDialogId(UINT* dialogId) {
  if (!dialogId) return E_INVALIDARG;
  *dialogId = dialogId_;
  return S_OK;
}

void CQzPropertyPage::SetInfo(UINT dialogId, const DLGTEMPLATE* dialogTemplate, UINT userData,
                              CQzPropertySheet* sheet) {
  dialogId_ = dialogId;
  template_ = dialogTemplate;
  userData_ = userData;
  sheet_ = sheet;
}

INT_PTR CALLBACK CQzPropertyPage::SharedPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<CQzPropertyPage*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG: {
      const auto* description = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      SetWindowLongPtrW(dialog, GWLP_USERDATA, description ? description->lParam : 0);
      page = reinterpret_cast<CQzPropertyPage*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
      if (!page) return TRUE;
      page->pageWindow_ = dialog;
      page->window_ = dialog;
      page->skin_.reset(QzDialogSkin_Create());
      if (page->skin_) page->skin_->DialogProc(dialog, message, wParam, lParam);
      const INT_PTR result = page->DlgProc(dialog, message, wParam, lParam);
      Skin_ApplyToChildWindows(dialog);
      return result;
    }
    case WM_DESTROY: {
      if (!page) return 0;
      if (page->skin_) page->skin_->DialogProc(dialog, message, wParam, lParam);
      const INT_PTR result = page->DlgProc(dialog, message, wParam, lParam);
      page->skin_.reset();
      page->pageWindow_ = nullptr;
      page->window_ = nullptr;
      SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
      return result;
    }
  }
  if (!page) return 0;
  if (page->skin_) {
    if (const INT_PTR skinned = page->skin_->DialogProc(dialog, message, wParam, lParam)) return skinned;
  }
  return page->DlgProc(dialog, message, wParam, lParam);
}

// ---- the sheet ----

CQzPropertySheet::~CQzPropertySheet() { DeletePages(); }

void CQzPropertySheet::DeletePages() {
  for (CQzPropertyPage* page : pages_) delete page;
  pages_.clear();
}

HRESULT CQzPropertySheet::AddPagesWithTemplates(const QzPropertyPageRow* rows, int rowCount, bool loadTemplates) {
  if (rowCount < 0 || (rowCount > 0 && !rows)) return E_INVALIDARG;
  const HMODULE module = LanguageModule();
  for (int i = 0; i < rowCount; ++i) {
    CQzPropertyPage* page = rows[i].factory ? rows[i].factory(rows[i].userData) : nullptr;
    if (!page) return E_OUTOFMEMORY;
    const DLGTEMPLATE* dialogTemplate = loadTemplates ? LockTemplate(module, rows[i].dialogId) : nullptr;
    page->SetInfo(rows[i].dialogId, dialogTemplate, rows[i].userData, this);
    try {
      pages_.push_back(page);
    } catch (const std::bad_alloc&) {
      delete page;
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT CQzPropertySheet::AddPages(const QzPropertyPageRow* rows, int rowCount) {
  return AddPagesWithTemplates(rows, rowCount, false);
}

HRESULT CQzPropertySheet::PrepareHeader(PROPSHEETHEADERW*) { return S_OK; }

HRESULT CQzPropertySheet::DoModal(HWND parent, const wchar_t* caption, const QzPropertyPageRow* rows, int rowCount,
                                  DWORD flags, UINT startPage) {
  HRESULT hr = AddPagesWithTemplates(rows, rowCount, true);
  if (FAILED(hr)) {
    DeletePages();  // no sheet: the pages made so far go too
    return hr;
  }
  return Run(parent, caption, flags, startPage);
}

HRESULT CQzPropertySheet::DoModalFromModule(HWND parent, const wchar_t* caption, const QzPropertyPageRow* rows,
                                            int rowCount, DWORD flags, UINT startPage) {
  HRESULT hr = AddPages(rows, rowCount);
  if (FAILED(hr)) {
    DeletePages();
    return hr;
  }
  return Run(parent, caption, flags, startPage);
}

HRESULT CQzPropertySheet::Run(HWND parent, const wchar_t* caption, DWORD flags, UINT startPage) {
  HRESULT hr = S_OK;
  std::vector<HPROPSHEETPAGE> handles;
  try {
    handles.reserve(pages_.size());
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  for (CQzPropertyPage* page : pages_) {
    if (FAILED(hr)) break;
    HPROPSHEETPAGE handle = page->CreatePage(page->Template() ? PSP_DLGINDIRECT : 0, page->UserData());
    if (!handle) {
      hr = E_OUTOFMEMORY;
      break;
    }
    handles.push_back(handle);
  }
  if (SUCCEEDED(hr)) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = flags | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.hInstance = Toolkit_Instance();
    header.pszCaption = caption;
    header.nPages = static_cast<UINT>(handles.size());
    header.nStartPage = startPage;
    header.phpage = handles.data();
    header.pfnCallback = &CQzPropertySheet::SheetCallback;
    PrepareHeader(&header);
    g_sheetStarting = this;
    HHOOK keys = SetWindowsHookExW(WH_GETMESSAGE, &SheetKeysHook, nullptr, GetCurrentThreadId());
    const INT_PTR result = PropertySheetW(&header);
    if (keys) UnhookWindowsHookEx(keys);
    g_sheetStarting = nullptr;
    hr = result == -1 ? E_OUTOFMEMORY : S_OK;  // which button ended the sheet is the pages' business
    handles.clear();                          // the system destroyed the pages it was given
  }
  for (HPROPSHEETPAGE handle : handles) DestroyPropertySheetPage(handle);
  DeletePages();
  hwnd_ = nullptr;
  previousProc_ = nullptr;
  return hr;
}

int CALLBACK CQzPropertySheet::SheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message != PSCB_INITIALIZED || !sheet || !g_sheetStarting) return 0;
  CQzPropertySheet* self = g_sheetStarting;
  g_sheetStarting = nullptr;
  SetPropW(sheet, kSheetProperty, self);
  Skin_ApplyToWindow(sheet);
  // The sheet's skin attaches now that its window exists, then sees its messages.
  self->skin_.reset(QzDialogSkin_Create());
  LRESULT ignored = 0;
  if (self->skin_) self->skin_->HandleMessage(sheet, WM_CREATE, 0, 0, &ignored);
  self->previousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CQzPropertySheet::SubclassProc)));
  self->hwnd_ = sheet;
  return 0;
}

LRESULT CALLBACK CQzPropertySheet::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = window ? static_cast<CQzPropertySheet*>(GetPropW(window, kSheetProperty)) : nullptr;
  if (!self) return 1;
  const WNDPROC previous = self->previousProc_;
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
    HWND page = PropSheet_GetCurrentPageHwnd(window);
    // A page answering 0 keeps the sheet out of help mode.
    if (page && SendMessageW(page, WM_SYSCOMMAND, wParam, lParam) == 0) return 0;
  }
  if (self->skin_ && message != WM_NCDESTROY) {
    LRESULT result = 0;
    if (self->skin_->HandleMessage(window, message, wParam, lParam, &result)) return result;
  }
  if (message == WM_NCDESTROY) {
    self->skin_.reset();
    RemovePropW(window, kSheetProperty);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    self->hwnd_ = nullptr;
  }
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam) : 1;
}

const DLGTEMPLATE* CQzPropertySheet::GetPageTemplate(UINT dialogId) const {
  const CQzPropertyPage* page = FindPage(dialogId, nullptr);
  return page ? page->Template() : nullptr;
}

int CQzPropertySheet::IndexOfPage(UINT dialogId) const {
  int index = -1;
  FindPage(dialogId, &index);
  return index;
}

CQzPropertyPage* CQzPropertySheet::FindPage(UINT dialogId, int* index) const {
  if (index) *index = -1;
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->DialogId() == dialogId) {
      if (index) *index = static_cast<int>(i);
      return pages_[i];
    }
  return nullptr;
}

BOOL CQzPropertySheet::IsPageVisible(HWND, UINT dialogId) const {
  const CQzPropertyPage* page = FindPage(dialogId, nullptr);
  return page && page->PageWindow() && IsWindowVisible(page->PageWindow());
}

HRESULT CQzPropertySheet::GetTabRect(int pageIndex, RECT* rect) const {
  if (!rect) return E_INVALIDARG;
  HWND tabs = hwnd_ ? PropSheet_GetTabControl(hwnd_) : nullptr;
  if (!hwnd_ || !tabs) return E_UNEXPECTED;
  if (pageIndex < 0 || pageIndex >= GetPageCount()) return E_INVALIDARG;
  if (!SendMessageW(tabs, TCM_GETITEMRECT, pageIndex, reinterpret_cast<LPARAM>(rect))) return E_FAIL;
  MapWindowPoints(tabs, hwnd_, reinterpret_cast<POINT*>(rect), 2);
  return S_OK;
}

HRESULT CQzPropertySheet::GetButtonRect(HWND dialog, int type, RECT* rect) {
  if (!rect || (type != kButtonTypeOk && type != kButtonTypeCancel)) return E_INVALIDARG;
  HWND button = dialog ? GetDlgItem(dialog, type == kButtonTypeOk ? IDOK : IDCANCEL) : nullptr;
  if (!button || !GetWindowRect(button, rect)) return E_FAIL;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
  return S_OK;
}
