// Property pages of the tests' own, named by a plug-in class of the tests:
// each shows its name in a static child, tells the size it wants and the help
// file it names, and can ask its site for another size when it is shown.
#pragma once

#include <ocidl.h>

#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzpropertypagesite.h"

namespace fx_test {

struct TestPageClass {
  CLSID id;
  const wchar_t* name;
  SIZE size;
  const wchar_t* helpFile;  // null: the page names none
  DWORD helpContext;
  SIZE askOnActivate;       // asked of the site when shown; 0: nothing
  HRESULT askAnswer;        // what the site answered
};

class TestPage final : public IPropertyPage {
 public:
  explicit TestPage(TestPageClass* c) : class_(c) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
      *out = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
    window_ = CreateWindowExW(0, L"STATIC", class_->name, WS_CHILD | SS_CENTER | WS_BORDER, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (class_->askOnActivate.cx && site_) {
      IQzPropertyPageSiteEx* ex = nullptr;
      if (SUCCEEDED(site_->QueryInterface(IID_IQzPropertyPageSiteEx, reinterpret_cast<void**>(&ex)))) {
        class_->askAnswer = ex->RequestPageSize(class_->askOnActivate.cx, class_->askOnActivate.cy);
        ex->Release();
      }
    }
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    *info = PROPPAGEINFO{};
    info->cb = sizeof *info;
    info->pszTitle = Copy(class_->name);
    info->size = class_->size;
    info->pszHelpFile = class_->helpFile ? Copy(class_->helpFile) : nullptr;
    info->dwHelpContext = class_->helpContext;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
  STDMETHODIMP Show(UINT show) override {
    if (window_) ShowWindow(window_, show);
    return S_OK;
  }
  STDMETHODIMP Move(LPCRECT r) override {
    if (window_) MoveWindow(window_, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
  HWND window() const { return window_; }

 private:
  ~TestPage() {
    Deactivate();
    SetPageSite(nullptr);
  }
  static LPOLESTR Copy(const wchar_t* text) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (out) memcpy(out, text, bytes);
    return out;
  }
  ULONG refs_ = 1;
  TestPageClass* class_;
  IPropertyPageSite* site_ = nullptr;
  HWND window_ = nullptr;
};

// The two page classes the tests register (up to two; their makers are fixed functions).
inline TestPageClass g_testPages[2];
template <int N>
HRESULT MakeTestPage(const IID& iid, void** out) {
  auto* page = new TestPage(&g_testPages[N]);
  const HRESULT hr = page->QueryInterface(iid, out);
  page->Release();
  return hr;
}
inline void RegisterTestPages() {
  QzPlugIn_RegisterObjectClass(g_testPages[0].id, &MakeTestPage<0>);
  QzPlugIn_RegisterObjectClass(g_testPages[1].id, &MakeTestPage<1>);
}

}  // namespace fx_test
