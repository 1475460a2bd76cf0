#include "plumeengine/tests/testtransform/testtransform.h"

#include <objbase.h>
#include <ocidl.h>

#include <cstdint>
#include <cwchar>
#include <new>

namespace {

HMODULE g_module = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;

// The stored state: a tag and the strength.
constexpr uint32_t kStateTag = 0x54535454;  // "TTST"

class Transform final : public IPersistStreamInit, public ITestTransformSetting {
 public:
  Transform() { InterlockedIncrement(&g_objects); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStreamInit))
      *out = static_cast<IPersistStreamInit*>(this);
    else if (IsEqualIID(iid, IID_ITestTransformSetting))
      *out = static_cast<ITestTransformSetting*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG count = InterlockedDecrement(&refs_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_TestTransform;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_OK; }
  STDMETHODIMP Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint32_t words[2] = {};
    ULONG read = 0;
    const HRESULT hr = stream->Read(words, sizeof(words), &read);
    if (FAILED(hr)) return hr;
    if (read != sizeof(words) || words[0] != kStateTag) return E_FAIL;
    strength_ = static_cast<int32_t>(words[1]);
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    const uint32_t words[2] = {kStateTag, static_cast<uint32_t>(strength_)};
    return stream->Write(words, sizeof(words), nullptr);
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 8;
    return S_OK;
  }
  STDMETHODIMP InitNew() override {
    strength_ = kTestTransformDefaultStrength;
    return S_OK;
  }
  int32_t STDMETHODCALLTYPE Strength() override { return strength_; }
  void STDMETHODCALLTYPE SetStrength(int32_t strength) override { strength_ = strength; }

 private:
  ~Transform() { InterlockedDecrement(&g_objects); }
  LONG refs_ = 1;
  int32_t strength_ = 0;
};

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
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }   // one static factory
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) Transform();
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    lock ? InterlockedIncrement(&g_locks) : InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

// "CLSID\{...}" of the classes root.
void ClassKey(wchar_t* key, int size) {
  wchar_t clsid[40] = {};
  StringFromGUID2(CLSID_TestTransform, clsid, 40);
  _snwprintf(key, static_cast<size_t>(size) - 1, L"CLSID\\%ls", clsid);
  key[size - 1] = 0;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

extern "C" HRESULT WINAPI TestTransform_DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_TestTransform)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI TestTransform_DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI TestTransform_DllRegisterServer() {
  wchar_t key[128], path[MAX_PATH];
  ClassKey(key, 128);
  if (!GetModuleFileNameW(g_module, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
  HKEY server = nullptr;
  wchar_t serverKey[160];
  _snwprintf(serverKey, 159, L"%ls\\InprocServer32", key);
  serverKey[159] = 0;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, serverKey, 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = RegSetValueExW(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                          static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
  const wchar_t model[] = L"Both";
  if (status == ERROR_SUCCESS)
    status = RegSetValueExW(server, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof(model));
  RegCloseKey(server);
  return HRESULT_FROM_WIN32(status);
}

extern "C" HRESULT WINAPI TestTransform_DllUnregisterServer() {
  wchar_t key[128];
  ClassKey(key, 128);
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
  return status == ERROR_FILE_NOT_FOUND ? S_FALSE : HRESULT_FROM_WIN32(status);
}

extern "C" LONG WINAPI TestTransform_LiveObjects() { return g_objects; }
