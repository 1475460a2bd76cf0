// The module of "Tavro Test Gain" (kernel/audio/tests/testgaindmo.h): a
// self-registering in-process server. DllRegisterServer writes the class's
// keys (this module, threading model Both) and lists the object in the audio
// effect category; DllUnregisterServer takes both away.
#include <windows.h>
#include <dmoreg.h>

#include "kernel/audio/tests/testgaindmo.h"

namespace {

// {F3602B3F-0592-48DF-A4CD-674721E7EBEB}
const GUID kCategoryAudioEffect = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};
// The class id as text. DllGetClassObject compares against testgain::kClassId, so both have to
// name the same class.
constexpr wchar_t kClassKey[] = L"CLSID\\{7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}";
constexpr wchar_t kServerKey[] = L"CLSID\\{7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}\\InprocServer32";

// Kept from DllMain so that DllRegisterServer can ask for the path of this module and not of the
// process that loaded it.
HMODULE g_module;
LONG g_locks;

class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The one factory is a static object that is never deleted, so the counts are constants and
  // QueryInterface can hand out the pointer without counting.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    testgain::Options options;
    wchar_t gate[4] = {};
    // An unset variable returns length 0 and leaves the option off; a value of "1" turns it on.
    // The environment is read at every creation, so a change affects the next object only.
    options.beatGate = GetEnvironmentVariableW(testgain::kBeatGateVariable, gate, 4) && gate[0] == L'1';
    wchar_t crash[4] = {};
    options.crashTempo = GetEnvironmentVariableW(testgain::kCrashTempoVariable, crash, 4) && crash[0] == L'1';
    auto* object = new (std::nothrow) testgain::Object(options);
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    // Drops the creator's reference. After a successful query the caller's reference keeps the
    // object alive; after a failed one this frees it.
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) InterlockedIncrement(&g_locks);
    else InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

HRESULT SetValue(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
  // The size is in bytes and includes the terminating zero: L"Both" takes (4 + 1) * 2 = 10.
  const LSTATUS status = RegSetKeyValueW(HKEY_CLASSES_ROOT, key, name, REG_SZ, value,
                                         DWORD((lstrlenW(value) + 1) * sizeof(wchar_t)));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(id, testgain::kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_locks ? S_FALSE : S_OK; }

extern "C" HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer size, so this keeps a
  // truncated path out of the registry.
  if (!length || length >= MAX_PATH) return E_FAIL;
  // A null name writes the key's default value. Each step runs only if the last succeeded, and
  // keys already written stay in place after a later failure.
  HRESULT hr = SetValue(kClassKey, nullptr, testgain::kName);
  if (SUCCEEDED(hr)) hr = SetValue(kServerKey, nullptr, path);
  if (SUCCEEDED(hr)) hr = SetValue(kServerKey, L"ThreadingModel", L"Both");
  DMO_PARTIAL_MEDIATYPE types[2] = {{testgain::kMediaTypeAudio, testgain::kSubtypeFloat},
                                    {testgain::kMediaTypeAudio, testgain::kSubtypePcm}};
  if (SUCCEEDED(hr))
    hr = DMORegister(testgain::kName, testgain::kClassId, kCategoryAudioEffect, 0, 2, types, 2, types);
  return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  DMOUnregister(testgain::kClassId, kCategoryAudioEffect);
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
  // A key that is already gone counts as success, so unregistering twice does not fail.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}
