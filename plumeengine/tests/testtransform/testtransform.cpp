#include "plumeengine/tests/testtransform/testtransform.h"

#include <objbase.h>
#include <ocidl.h>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <new>
#include <stdexcept>

#include "kernel/videofx/qzvideotransform.h"

namespace {

HMODULE g_module = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;
// Written through by a filter that faults on purpose.
int* volatile g_nowhere = nullptr;

// The stored state: a tag and the strength.
constexpr uint32_t kStateTag = 0x54535454;  // "TTST"

constexpr int kPixelBytes = 4;
constexpr int32_t kFullStrength = 100;
constexpr DWORD kStrengthTextChars = 16;

int StrideOf(const QZVIDEOFXIMAGE& image) {
  return image.stride ? image.stride : image.header->biWidth * kPixelBytes;
}
RECT RectOf(const QZVIDEOFXIMAGE& image) {
  if (image.rect) return *image.rect;
  const LONG height = image.header->biHeight < 0 ? -image.header->biHeight : image.header->biHeight;
  return RECT{0, 0, image.header->biWidth, height};
}
BYTE* PixelAt(const QZVIDEOFXIMAGE& image, int x, int y) {
  const RECT r = RectOf(image);
  return static_cast<BYTE*>(image.pixels) + static_cast<ptrdiff_t>(r.top + y) * StrideOf(image) +
         static_cast<ptrdiff_t>(r.left + x) * kPixelBytes;
}
bool IsBgra(const QZVIDEOFXIMAGE& image) {
  return image.header && image.pixels && image.header->biBitCount == 32 &&
         (image.header->biCompression == BI_RGB || image.header->biCompression == BI_BITFIELDS);
}

// How many objects the process has started from their defaults.
LONG g_starts = 0;

// A number the environment gives (-1 when it gives none).
int32_t EnvironmentNumber(const wchar_t* name) {
  wchar_t text[kStrengthTextChars] = {};
  const DWORD chars = GetEnvironmentVariableW(name, text, kStrengthTextChars);
  if (chars == 0 || chars >= kStrengthTextChars) return -1;
  return static_cast<int32_t>(wcstol(text, nullptr, 10));
}

// A started object's strength: the environment's, when a program that makes
// filters for a test is started with one (and past the starts it keeps
// sound), else the default.
int32_t StartingStrength() {
  const LONG start = InterlockedIncrement(&g_starts);
  wchar_t text[kStrengthTextChars] = {};
  const DWORD chars = GetEnvironmentVariableW(kTestTransformStrengthVariable, text, kStrengthTextChars);
  if (chars == 0 || chars >= kStrengthTextChars) return kTestTransformDefaultStrength;
  if (start <= EnvironmentNumber(kTestTransformSoundStartsVariable)) return kTestTransformDefaultStrength;
  return static_cast<int32_t>(wcstol(text, nullptr, 10));
}

class Transform final : public IPersistStreamInit,
                        public ITestTransformSetting,
                        public IQzVideoTransform,
                        public IQzVideoTransformEffect,
                        public IQzVideoTransformOutputSize,
                        public IQzVideoTransformDuration,
                        public IQzVideoTransformOption,
                        public IQzVideoTransformTimeContext,
                        public IQzVideoTransformFormat,
                        public IQzFilterNamedSettings {
 public:
  Transform() : named_(GetEnvironmentVariableW(kTestTransformNamedSettingsVariable, nullptr, 0) > 0) {
    InterlockedIncrement(&g_objects);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStreamInit))
      *out = static_cast<IPersistStreamInit*>(this);
    else if (IsEqualIID(iid, IID_ITestTransformSetting))
      *out = static_cast<ITestTransformSetting*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransform))
      *out = static_cast<IQzVideoTransform*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformEffect))
      *out = static_cast<IQzVideoTransformEffect*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformOutputSize))
      *out = static_cast<IQzVideoTransformOutputSize*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformDuration))
      *out = static_cast<IQzVideoTransformDuration*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformOption))
      *out = static_cast<IQzVideoTransformOption*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformTimeContext))
      *out = static_cast<IQzVideoTransformTimeContext*>(this);
    else if (IsEqualIID(iid, IID_IQzVideoTransformFormat))
      *out = static_cast<IQzVideoTransformFormat*>(this);
    else if (named_ && IsEqualIID(iid, IID_IQzFilterNamedSettings))
      *out = static_cast<IQzFilterNamedSettings*>(this);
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
    if (count == 0) {
      const int32_t strength = strength_;
      delete this;  // gone first, so that a fault after it leaks nothing
      MisbehaveAs(strength, kTestTransformFaultsWhenReleased, kTestTransformThrowsWhenReleased);
    }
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
    Misbehave(kTestTransformFaultsWhenLoaded, kTestTransformThrowsWhenLoaded);
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    Misbehave(kTestTransformFaultsWhenSaved, kTestTransformThrowsWhenSaved);
    const uint32_t words[2] = {kStateTag, static_cast<uint32_t>(strength_)};
    return stream->Write(words, sizeof(words), nullptr);
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 8;
    return S_OK;
  }
  STDMETHODIMP InitNew() override {
    strength_ = StartingStrength();
    Misbehave(kTestTransformFaultsWhenStarted, kTestTransformThrowsWhenStarted);
    return S_OK;
  }
  int32_t STDMETHODCALLTYPE Strength() override { return strength_; }
  void STDMETHODCALLTYPE SetStrength(int32_t strength) override { strength_ = strength; }
  SIZE STDMETHODCALLTYPE OutputSize() override { return outputSize_; }
  int64_t STDMETHODCALLTYPE Duration() override { return duration_; }
  LPARAM STDMETHODCALLTYPE Option() override { return option_; }
  int64_t STDMETHODCALLTYPE ContextDuration() override { return contextDuration_; }
  int32_t STDMETHODCALLTYPE ContextWidth() override { return contextWidth_; }
  int32_t STDMETHODCALLTYPE FormatWidth() override { return formatWidth_; }

  HRESULT STDMETHODCALLTYPE Execute(const QZVIDEOFXIMAGE* output, const QZVIDEOFXIMAGE* inputs, ULONG count,
                                    DWORD) override {
    if (!output || !inputs || (count != 1 && count != 2)) return E_INVALIDARG;
    if (!IsBgra(*output) || !IsBgra(inputs[0]) || (count == 2 && !IsBgra(inputs[1]))) return E_NOTIMPL;
    if (strength_ == kTestTransformFails) return E_FAIL;
    if (strength_ == kTestTransformNoImage) return S_FALSE;
    const RECT r = RectOf(*output);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int32_t strength = strength_ > kFullStrength ? kFullStrength : strength_ < 0 ? 0 : strength_;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        BYTE* out = PixelAt(*output, x, y);
        const BYTE* a = PixelAt(inputs[0], x, y);
        if (strength_ == kTestTransformOutOfRange) {
          out[0] = out[1] = out[2] = 255;
          out[3] = 0;
        } else if (count == 2) {
          const BYTE* b = PixelAt(inputs[1], x, y);
          for (int c = 0; c < kPixelBytes; ++c)
            out[c] = static_cast<BYTE>(std::lround(a[c] + (b[c] - a[c]) * static_cast<double>(progress_)));
        } else {
          for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>((a[c] * strength + kFullStrength / 2) / kFullStrength);
          out[3] = a[3];
        }
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgress(float progress) override {
    progress_ = progress;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProgress(float* progress) override {
    if (!progress) return E_POINTER;
    *progress = progress_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOutputSize(SIZE size, BOOL) override {
    MisbehaveWhenTold();
    outputSize_ = size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDuration(int64_t duration, LPARAM, LPARAM) override {
    MisbehaveWhenTold();
    duration_ = duration;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CallOption(LPARAM a, LPARAM) override {
    MisbehaveWhenTold();
    option_ = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTimeContext(int64_t duration, int32_t width, int32_t, double) override {
    MisbehaveWhenTold();
    contextDuration_ = duration;
    contextWidth_ = width;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVideoFormat(int32_t width, int32_t, double, double) override {
    MisbehaveWhenTold();
    formatWidth_ = width;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int32_t>(std::size(kTestTransformNamedSettings));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(int32_t index, wchar_t name[kQzFilterSettingNameChars]) override {
    if (!name) return E_POINTER;
    if (index < 0 || index >= static_cast<int32_t>(std::size(kTestTransformNamedSettings))) return E_INVALIDARG;
    wcsncpy(name, kTestTransformNamedSettings[index].name, kQzFilterSettingNameChars - 1);
    name[kQzFilterSettingNameChars - 1] = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Select(int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(std::size(kTestTransformNamedSettings))) return E_INVALIDARG;
    strength_ = kTestTransformNamedSettings[index].strength;
    return S_OK;
  }

 private:
  ~Transform() { InterlockedDecrement(&g_objects); }
  const bool named_;
  LONG refs_ = 1;
  int32_t strength_ = 0;
  float progress_ = 0.0f;
  SIZE outputSize_ = {};
  int64_t duration_ = 0;
  LPARAM option_ = 0;
  int64_t contextDuration_ = 0;
  int32_t contextWidth_ = 0;
  int32_t formatWidth_ = 0;

  void MisbehaveWhenTold() const { Misbehave(kTestTransformFaultsWhenTold, kTestTransformThrowsWhenTold); }
  void Misbehave(int32_t faults, int32_t throws) const { MisbehaveAs(strength_, faults, throws); }
  static void MisbehaveAs(int32_t strength, int32_t faults, int32_t throws) {
    if (strength == faults) *g_nowhere = 1;
    if (strength == throws) throw std::runtime_error("test transform misbehaves");
  }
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
