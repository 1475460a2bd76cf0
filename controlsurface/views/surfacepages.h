// The property pages of a driver, as both its control views and its device
// configuration show them: the page list of its ISpecifyPropertyPages (page 0
// the configuration, the others views), a page made by the driver's page
// factory or as a registered class, the page's information, and a site that
// answers a page as a plain container does. Every call into the driver or
// its page goes through the guard.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>

// The driver's page list (freed by the caller with CoTaskMemFree).
HRESULT SurfacePages_List(IUnknown* driver, CAUUID* pages);
// Page `page` of the driver: S_OK, S_FALSE (and null) when it has fewer pages.
HRESULT SurfacePages_Create(IUnknown* driver, int page, IPropertyPage** out);
// The page's title and size (size 0 x 0 when it gives none).
struct SurfacePageInfo {
  std::wstring title;
  SIZE size;
};
SurfacePageInfo SurfacePages_Info(IPropertyPage* page);

// A page's site: status changes and keys are the page's own business (a
// view's site hands them to the program).
class SurfacePageSite : public IPropertyPageSite {
 public:
  virtual ~SurfacePageSite() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
  STDMETHODIMP GetLocaleID(LCID* locale) override;
  STDMETHODIMP GetPageContainer(IUnknown** out) override;
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ULONG refs_ = 0;
};
