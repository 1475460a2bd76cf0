/*
 * Brings up the runtime host and the program's host object, and publishes both in globals only
 * when every step succeeded, so the getters give either both or null. App_StartHostedRuntime first
 * probes for the loader library and drops the result of the start.
 */
#include "shell/startup/clrhost.h"

#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "shell/app/splashscreen.h"

namespace {

CCLRHost* g_clrHost = nullptr;
IUnknown* g_hostApp = nullptr;

}  // namespace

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
      // QueryInterface took its own reference, so hostApp keeps the object alive; had it failed,
      // this release would end it.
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

HRESULT App_StartHostedRuntime() {
  HMODULE loader = LoadLibraryW(kClrRuntimeLibrary);
  if (!loader) return S_OK;
  // The load was only a test of presence, so its reference is given back at once.
  FreeLibrary(loader);
  App_StartClrHost();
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
