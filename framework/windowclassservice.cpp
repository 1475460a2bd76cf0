#include "framework/windowclassservice.h"

#include <atomic>

#include "framework/application.h"

namespace {

HINSTANCE AppInstance() {
  HINSTANCE instance = g_pQzApp ? g_pQzApp->Instance() : nullptr;
  return instance ? instance : GetModuleHandleW(nullptr);
}

// Classes with the system's default procedure, for a program without the toolkit.
class PlainWindowClasses final : public IQzWindowClassService {
 public:
  HRESULT RegisterWindowClass(const WNDCLASSW* windowClass) override {
    if (!windowClass || !windowClass->lpszClassName) return E_INVALIDARG;
    WNDCLASSW wc = *windowClass;
    if (!wc.hInstance) wc.hInstance = AppInstance();
    wc.lpfnWndProc = &DefWindowProcW;
    return RegisterClassW(&wc) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT UnregisterWindowClass(const wchar_t* className) override {
    if (!className) return E_INVALIDARG;
    return UnregisterClassW(className, AppInstance()) ? S_OK : E_INVALIDARG;
  }
};

PlainWindowClasses g_plainClasses;
std::atomic<IQzWindowClassService*> g_installed{nullptr};

}  // namespace

IQzWindowClassService* QzWindowClassService_Install(IQzWindowClassService* service) {
  return g_installed.exchange(service);
}

IQzWindowClassService& QzWindowClassService_Get() {
  IQzWindowClassService* service = g_installed.load();
  return service ? *service : static_cast<IQzWindowClassService&>(g_plainClasses);
}
