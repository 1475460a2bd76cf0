// Drivers that break, one way each (chosen when the DLL is built):
// BAD_CLASS_OBJECT fails DllGetClassObject, BAD_SIZES answers a catalogue of
// nonsense sizes and counts, BAD_THROWS throws from its sink (noting each
// throw in "<base>-bad.txt" when TAVRO_SURFACE_LOG names a file base; while
// TAVRO_SURFACE_BAD_FAULT is set it writes through a null pointer instead,
// noting "faulted" first). Each offers one
// auto-load class, so the view host tries to load it, but only while
// TAVRO_SURFACE_BAD_DRIVERS is set: otherwise its catalogue is empty, and a
// program that finds it in its folder loads nothing of it.
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <new>
#include <stdexcept>

#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/tests/drivers/driverlog.h"

namespace {

// {8D2F4C11-5A3B-4E6D-9F70-2C1E0B4A6D01} and the next two, one per way of breaking.
#if defined(BAD_CLASS_OBJECT)
constexpr CLSID kBadClass = {0x8D2F4C11, 0x5A3B, 0x4E6D, {0x9F, 0x70, 0x2C, 0x1E, 0x0B, 0x4A, 0x6D, 0x01}};
#elif defined(BAD_SIZES)
constexpr CLSID kBadClass = {0x8D2F4C11, 0x5A3B, 0x4E6D, {0x9F, 0x70, 0x2C, 0x1E, 0x0B, 0x4A, 0x6D, 0x02}};
#else
constexpr CLSID kBadClass = {0x8D2F4C11, 0x5A3B, 0x4E6D, {0x9F, 0x70, 0x2C, 0x1E, 0x0B, 0x4A, 0x6D, 0x03}};
#endif

// Volatile: the compiler cannot know it null, so the write of a fault is made.
int* volatile g_nowhere = nullptr;

class ThrowingDriver final : public ISurfaceDriverSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ISurfaceDriverSink)) return E_NOINTERFACE;
    *out = static_cast<ISurfaceDriverSink*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // Each throw is a line "threw" in "<base>-bad.txt" when TAVRO_SURFACE_LOG
  // names a file base, each fault a line "faulted".
  STDMETHODIMP OnMessage(const SurfaceDriverMessage*) override { Break(); }
  STDMETHODIMP OnTime(int64_t) override { Break(); }

 private:
  [[noreturn]] static void Break() {
    const bool fault = !driverlog::EnvironmentText(L"TAVRO_SURFACE_BAD_FAULT").empty();
    const std::wstring base = driverlog::EnvironmentText(L"TAVRO_SURFACE_LOG");
    if (!base.empty()) driverlog::AppendLine(base + L"-bad.txt", fault ? "faulted" : "threw");
    if (fault) *g_nowhere = 1;  // an access violation writing 0x0
    throw std::runtime_error("driver fault");
  }
  std::atomic<LONG> refs_{0};
};

class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override {
    auto* driver = new (std::nothrow) ThrowingDriver;
    if (!driver) return E_OUTOFMEMORY;
    driver->AddRef();
    const HRESULT hr = driver->QueryInterface(iid, out);
    driver->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;

}  // namespace

extern "C" __declspec(dllexport) int __stdcall SurfaceDriver_GetClasses(SurfaceDriverClass* classes, int capacity) {
  if (driverlog::EnvironmentText(L"TAVRO_SURFACE_BAD_DRIVERS").empty()) return 0;
#if defined(BAD_SIZES)
  if (classes && capacity >= 1) {
    classes[0].size = 0xDEADBEEF;  // not the record's size
    classes[0].clsid = kBadClass;
    classes[0].flags = kSurfaceDriverAutoLoad;
  }
  return 1000000;  // more classes than room was given
#else
  if (classes && capacity >= 1) {
    SurfaceDriverClass entry{};
    entry.size = sizeof entry;
    entry.clsid = kBadClass;
    lstrcpynW(entry.name, L"Bad Driver", kSurfaceDriverNameChars);
    entry.flags = kSurfaceDriverAutoLoad;
    classes[0] = entry;
  }
  return 1;
#endif
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
#if defined(BAD_CLASS_OBJECT)
  (void)iid;
  return E_FAIL;
#else
  return g_factory.QueryInterface(iid, out);
#endif
}
