#include "shell/startup/clrhost.h"

#include <mscoree.h>

#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "shell/app/splashscreen.h"

namespace {

constexpr wchar_t kRuntimeLibrary[] = L"mscoree.dll";
constexpr wchar_t kBuildFlavour[] = L"wks";
constexpr DWORD kStartupFlags = 6;  // multi-domain loader optimisation, no concurrent collection
const CLSID kCorRuntimeHostClsid = {0xCB2F6723, 0xAB3A, 0x11D2, {0x9C, 0x40, 0x00, 0xC0, 0x4F, 0xA3, 0x0A, 0x3E}};
const IID kCorRuntimeHostIid = {0xCB2F6722, 0xAB3A, 0x11D2, {0x9C, 0x40, 0x00, 0xC0, 0x4F, 0xA3, 0x0A, 0x3E}};
const IID kAppDomainIid = {0x05F696DC, 0x2B29, 0x3663, {0xAD, 0x8B, 0xC4, 0x38, 0x9C, 0xF2, 0xA7, 0x13}};

typedef HRESULT(STDAPICALLTYPE* CorBindToRuntimeExProc)(LPCWSTR version, LPCWSTR flavour, DWORD flags,
                                                        REFCLSID clsid, REFIID iid, void** out);

CCLRHost* g_clrHost = nullptr;
IUnknown* g_hostApp = nullptr;

}  // namespace

CCLRHost::~CCLRHost() {
  if (defaultDomain_) defaultDomain_->Release();
  if (host_) {
    host_->Stop();
    host_->Release();
  }
  if (library_) FreeLibrary(library_);
}

HRESULT CCLRHost::Start(const wchar_t* version) {
  if (started_) return S_OK;
  if (!library_) library_ = LoadLibraryW(kRuntimeLibrary);
  if (!library_) return E_UNEXPECTED;
  auto bind = reinterpret_cast<CorBindToRuntimeExProc>(
      reinterpret_cast<void*>(GetProcAddress(library_, "CorBindToRuntimeEx")));
  if (!bind) {
    FreeLibrary(library_);
    library_ = nullptr;
    return E_UNEXPECTED;
  }
  if (!host_) {
    HRESULT hr = bind(version, kBuildFlavour, kStartupFlags, kCorRuntimeHostClsid, kCorRuntimeHostIid,
                      reinterpret_cast<void**>(&host_));
    if (FAILED(hr) || !host_) {
      host_ = nullptr;
      FreeLibrary(library_);
      library_ = nullptr;
      return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    hr = host_->Start();
    if (FAILED(hr)) {
      host_->Release();
      host_ = nullptr;
      FreeLibrary(library_);
      library_ = nullptr;
      return hr;
    }
  }
  IUnknown* domain = nullptr;
  HRESULT hr = host_->GetDefaultDomain(&domain);
  if (SUCCEEDED(hr) && domain) {
    hr = domain->QueryInterface(kAppDomainIid, reinterpret_cast<void**>(&defaultDomain_));
    domain->Release();
  } else if (SUCCEEDED(hr)) {
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    defaultDomain_ = nullptr;
    host_->Stop();
    return hr;
  }
  started_ = true;
  return S_OK;
}

HRESULT App_StartClrHost() {
  Splash_SetStatusText(IDS_STARTUP_CLR);
  HRESULT hr = S_OK;
  CCLRHost* host = new (std::nothrow) CCLRHost;
  if (!host) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    hr = host->Start(kClrRuntimeVersion);
    if (FAILED(hr)) QzErrorHandler_DetailsAddString(hr, QzGetString(nullptr, IDS_CLR_NOT_INITIALISED));
  }
  IUnknown* hostApp = nullptr;
  if (SUCCEEDED(hr)) {
    auto* app = new (std::nothrow) TavroHostApp;
    if (!app) {
      hr = E_OUTOFMEMORY;
    } else {
      hr = app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&hostApp));
      app->Release();  // the creation reference
    }
  }
  if (FAILED(hr)) {
    Splash_Close();
    QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, kClrErrorOperation, QZ_E_CLRSTART, nullptr, 0);
    delete host;
    if (hostApp) hostApp->Release();
    return hr;
  }
  g_clrHost = host;
  g_hostApp = hostApp;
  return S_OK;
}

void App_StopClrHost() {
  if (g_hostApp) g_hostApp->Release();
  g_hostApp = nullptr;
  delete g_clrHost;
  g_clrHost = nullptr;
}

CCLRHost* App_GetClrHost() { return g_clrHost; }
IUnknown* App_GetHostAppObject() { return g_hostApp; }
