/*
 * Turns a driver object into a usable property page. SurfacePages_Create fetches the driver's list
 * of page class ids through SurfacePages_List, picks one by index and has it made by the driver's
 * factory or by COM. The caller then owns the page, can read its title and size with
 * SurfacePages_Info and gives it a SurfacePageSite before use.
 */
#include "controlsurface/views/surfacepages.h"

#include <objbase.h>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/host/surfacedriverapi.h"

namespace {
constexpr LCID kUserDefaultLocale = 1024;
}  // namespace

HRESULT SurfacePages_List(IUnknown* driver, CAUUID* pages) {
  *pages = {};
  if (!driver) return E_POINTER;
  ISpecifyPropertyPages* specify = nullptr;
  HRESULT hr = DriverGuard_Call(
      [&] { return driver->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)); });
  if (FAILED(hr) || !specify) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = DriverGuard_Call([&] { return specify->GetPages(pages); });
  DriverGuard_Call([&] { return static_cast<HRESULT>(specify->Release()); });
  // A failed GetPages may leave a partial array; freeing and clearing it here lets callers free
  // the list whatever the result.
  if (FAILED(hr)) {
    CoTaskMemFree(pages->pElems);
    *pages = {};
  }
  return hr;
}

HRESULT SurfacePages_Create(IUnknown* driver, int page, IPropertyPage** out) {
  *out = nullptr;
  CAUUID pages{};
  HRESULT hr = SurfacePages_List(driver, &pages);
  // The sign is tested before the cast, which would turn -1 into a huge index. With two pages,
  // index 1 passes and index 2 gives S_FALSE.
  if (SUCCEEDED(hr) && (page < 0 || static_cast<ULONG>(page) >= pages.cElems)) hr = S_FALSE;
  if (hr == S_OK) {
    const CLSID id = pages.pElems[page];
    ISurfacePageFactory* factory = nullptr;
    // A driver with a factory is the sole source of its pages: when CreatePage fails, the
    // registered class is not tried.
    if (SUCCEEDED(DriverGuard_Call(
            [&] { return driver->QueryInterface(IID_ISurfacePageFactory, reinterpret_cast<void**>(&factory)); })) &&
        factory) {
      hr = DriverGuard_Call([&] { return factory->CreatePage(id, out); });
      DriverGuard_Call([&] { return static_cast<HRESULT>(factory->Release()); });
    } else {
      hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC, IID_IPropertyPage, reinterpret_cast<void**>(out));
    }
    if (SUCCEEDED(hr) && !*out) hr = E_FAIL;
  }
  CoTaskMemFree(pages.pElems);
  return hr;
}

SurfacePageInfo SurfacePages_Info(IPropertyPage* page) {
  PROPPAGEINFO info{};
  info.cb = sizeof info;
  SurfacePageInfo result{L"", {0, 0}};
  if (page && SUCCEEDED(DriverGuard_Call([&] { return page->GetPageInfo(&info); }))) {
    if (info.pszTitle) result.title = info.pszTitle;
    // Both sides must be positive: a page reporting 300 x 0 is treated as having no size.
    if (info.size.cx > 0 && info.size.cy > 0) result.size = info.size;
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  return result;
}

STDMETHODIMP SurfacePageSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPageSite)) return E_NOINTERFACE;
  *out = static_cast<IPropertyPageSite*>(this);
  AddRef();
  return S_OK;
}

// The count begins at zero, so the creator must call AddRef before handing the site out, or the
// page's first Release would delete it.
STDMETHODIMP_(ULONG) SurfacePageSite::Release() {
  const ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

STDMETHODIMP SurfacePageSite::GetLocaleID(LCID* locale) {
  if (!locale) return E_POINTER;
  *locale = kUserDefaultLocale;
  return S_OK;
}

STDMETHODIMP SurfacePageSite::GetPageContainer(IUnknown** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}
