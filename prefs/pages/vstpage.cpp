/*
 * Embeds another component's property page in a Preferences tab. As the dialog opens, the
 * installed host is asked for a page, which is activated over the tab's client area and given a
 * site object to report through. A reported change marks the sheet's context; the next apply
 * commits the sheet, applies the hosted page and, if marked, asks for one rebuild. Destroying the
 * dialog takes the page down again. The hosted page lives in file-wide state, so one sheet at a
 * time can use it.
 */
#include "prefs/pages/vstpage.h"

#include <new>

#include "kernel/base/qzservice.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"

namespace {

// No plug-in host: no page, nothing to rebuild.
class NoVstHost final : public IVstPageHost {
 public:
  HRESULT MakePage(IPropertyPageSite*, IPropertyPage** page) override {
    if (page) *page = nullptr;
    return E_NOTIMPL;
  }
  void RebuildPluginTree() override {}
};
QzService<IVstPageHost, NoVstHost> g_host;
int g_rebuilds = 0;

// The page of the open sheet (one at a time).
IPropertyPage* g_hosted = nullptr;
bool g_shown = false;

// The site the hosted page reports through: a change lights Apply and marks the sheet.
class VstPageSite final : public IPropertyPageSite {
 public:
  // Both pointers are borrowed: the site must not be used once the tab or the sheet's context is
  // gone, which is why DropPage detaches it.
  VstPageSite(HWND page, PrefsSheetContext* context) : page_(page), context_(context) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPageSite)) return E_NOINTERFACE;
    *out = static_cast<IPropertyPageSite*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  // The status value is not looked at: any report counts as a change.
  STDMETHODIMP OnStatusChange(DWORD) override {
    PropSheet_Changed(GetParent(page_), page_);
    context_->vstMark = 1;
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ULONG refs_ = 1;
  HWND page_;
  PrefsSheetContext* context_;
};

void HostPage(HWND page, PrefsSheetContext* context) {
  g_hosted = nullptr;
  g_shown = false;
  if (!g_host.Installed()) return;
  auto* site = new (std::nothrow) VstPageSite(page, context);
  if (!site) return;
  IPropertyPage* hosted = nullptr;
  // Zeroed so that the frees at the end are harmless when GetPageInfo never ran or failed, as
  // CoTaskMemFree accepts null.
  PROPPAGEINFO info{};
  info.cb = sizeof(info);
  RECT area{};
  GetClientRect(page, &area);
  // The steps run in order and stop at the first failure. A page that was made but not activated
  // is released below, leaving the tab empty.
  if (SUCCEEDED(g_host->MakePage(site, &hosted)) && hosted && SUCCEEDED(hosted->GetPageInfo(&info)) &&
      SUCCEEDED(hosted->Activate(page, &area, FALSE))) {
    hosted->Show(SW_SHOWNORMAL);
    g_hosted = hosted;
    g_shown = true;
  } else if (hosted) {
    hosted->Release();
  }
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  site->Release();  // the hosted page keeps its own reference
}

// Hides and deactivates the page while its parent still exists, then clears its site before the
// release, so a page someone else still references cannot report to a closed tab.
void DropPage() {
  if (!g_hosted) return;
  if (g_shown) {
    g_hosted->Show(SW_HIDE);
    g_hosted->Deactivate();
  }
  g_hosted->SetObjects(0, nullptr);
  g_hosted->SetPageSite(nullptr);
  g_hosted->Release();
  g_hosted = nullptr;
  g_shown = false;
}

// The hosted page applies before the rebuild: the rebuild scans the folders it keeps.
void VstPageApply(HWND, PrefsSheetContext* context) {
  PrefsPage_Commit(context);
  if (g_hosted) g_hosted->Apply();
  // The mark is a flag, not a count: three folders added before one Apply give a single rebuild,
  // and an apply without a reported change gives none.
  if (context->vstMark) {
    ++g_rebuilds;
    g_host->RebuildPluginTree();
  }
  context->vstMark = 0;
}

}  // namespace

IVstPageHost* VstPage_InstallHost(IVstPageHost* host) { return g_host.Install(host); }
int VstPage_RebuildCount() { return g_rebuilds; }

INT_PTR CALLBACK VstPage_Proc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (context) HostPage(page, context);
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY:
      switch (PrefsPage_SheetNotification(lParam)) {
        case PSN_TRANSLATEACCELERATOR: {
          auto* message = reinterpret_cast<MSG*>(reinterpret_cast<PSHNOTIFY*>(lParam)->lParam);
          const bool handled = g_shown && g_hosted && g_hosted->TranslateAccelerator(message) == S_OK;
          // A dialog procedure's return value says whether the message was handled, so the answer
          // for the sheet goes in DWLP_MSGRESULT. When the hosted page returns S_FALSE, the sheet
          // gets PSNRET_NOERROR and processes the key itself.
          SetWindowLongPtrW(page, DWLP_MSGRESULT, handled ? PSNRET_MESSAGEHANDLED : PSNRET_NOERROR);
          return TRUE;
        }
      }
      return PrefsPage_OnSheetNotify(page, context, lParam, nullptr, &VstPageApply);
    case WM_DESTROY:
      DropPage();
      SetWindowLongPtrW(page, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
