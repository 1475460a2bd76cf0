/*
 * Keeps one replaceable registration for window classes in a file-wide service object, with the
 * plain classes as its fallback. Both exported functions pass straight through to that object, so
 * an install affects what later callers of the getter receive.
 */
#include "framework/windowclassservice.h"

#include "framework/application.h"
#include "kernel/base/qzservice.h"

namespace {

HINSTANCE AppInstance() {
  HINSTANCE instance = g_pQzApp ? g_pQzApp->Instance() : nullptr;
  return instance ? instance : GetModuleHandleW(nullptr);
}

// Without an installed service: classes with the system's default procedure,
// for a program without the toolkit.
class PlainWindowClasses final : public IQzWindowClassService {
 public:
  HRESULT RegisterWindowClass(const WNDCLASSW* windowClass) override {
    if (!windowClass || !windowClass->lpszClassName) return E_INVALIDARG;
    WNDCLASSW wc = *windowClass;
    if (!wc.hInstance) wc.hInstance = AppInstance();
    // The caller's procedure is replaced in the copy, so the caller's own structure stays as it
    // was.
    wc.lpfnWndProc = &DefWindowProcW;
    return RegisterClassW(&wc) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT UnregisterWindowClass(const wchar_t* className) override {
    if (!className) return E_INVALIDARG;
    return UnregisterClassW(className, AppInstance()) ? S_OK : E_INVALIDARG;
  }
};

QzService<IQzWindowClassService, PlainWindowClasses> g_service;

}  // namespace

IQzWindowClassService* QzWindowClassService_Install(IQzWindowClassService* service) {
  return g_service.Install(service);
}

IQzWindowClassService& QzWindowClassService_Get() {
  return g_service.Get();
}
