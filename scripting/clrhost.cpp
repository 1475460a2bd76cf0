/*
 * Brings the common language runtime into the process and hands out application domains in it.
 * Start loads the library, finds its bind function and passes the runtime to StartRuntime, which
 * starts it and keeps host_ and the default domain; CreateDomain is refused until that has
 * succeeded. Each created domain takes a slot in domains_, which owns its reference until
 * UnloadDomain or the destructor gives it back.
 */
#include "scripting/clrhost.h"

#include <mscoree.h>

namespace {

constexpr wchar_t kBuildFlavour[] = L"wks";
constexpr DWORD kStartupFlags = 6;  // multi-domain loader optimisation, no concurrent collection
const CLSID kCorRuntimeHostClsid = {0xCB2F6723, 0xAB3A, 0x11D2, {0x9C, 0x40, 0x00, 0xC0, 0x4F, 0xA3, 0x0A, 0x3E}};
const IID kCorRuntimeHostIid = {0xCB2F6722, 0xAB3A, 0x11D2, {0x9C, 0x40, 0x00, 0xC0, 0x4F, 0xA3, 0x0A, 0x3E}};
// The runtime's application-domain interface.
const IID kAppDomainIid = {0x05F696DC, 0x2B29, 0x3663, {0xAD, 0x8B, 0xC4, 0x38, 0x9C, 0xF2, 0xA7, 0x13}};

typedef HRESULT(STDAPICALLTYPE* CorBindToRuntimeExProc)(LPCWSTR version, LPCWSTR flavour, DWORD flags,
                                                        REFCLSID clsid, REFIID iid, void** out);

}  // namespace

// The order matters: domains are unloaded while the host is still held, then the host is stopped
// and released, and the library it came from goes last.
CCLRHost::~CCLRHost() {
  for (IUnknown*& domain : domains_) {
    if (!domain) continue;
    if (host_) host_->UnloadDomain(domain);
    domain->Release();
    domain = nullptr;
  }
  if (defaultDomain_) defaultDomain_->Release();
  if (host_) {
    host_->Stop();
    host_->Release();
  }
  if (library_) FreeLibrary(library_);
}

HRESULT CCLRHost::Start(const wchar_t* version) {
  if (started_) return S_OK;
  if (!library_) library_ = LoadLibraryW(libraryName_);
  if (!library_) return E_UNEXPECTED;
  auto bind = reinterpret_cast<CorBindToRuntimeExProc>(
      reinterpret_cast<void*>(GetProcAddress(library_, "CorBindToRuntimeEx")));
  if (!bind) {
    FreeLibrary(library_);
    library_ = nullptr;
    return E_UNEXPECTED;
  }
  if (host_) return StartRuntime(nullptr);
  ICorRuntimeHost* runtime = nullptr;
  const HRESULT hr = bind(version, kBuildFlavour, kStartupFlags, kCorRuntimeHostClsid, kCorRuntimeHostIid,
                          reinterpret_cast<void**>(&runtime));
  if (FAILED(hr) || !runtime) {
    FreeLibrary(library_);
    library_ = nullptr;
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  const HRESULT started = StartRuntime(runtime);
  runtime->Release();  // the host keeps its own reference, or none after a failed start
  // host_ is set once the runtime's own Start has succeeded, and from then on the library must
  // stay loaded for it. Only a failure before that point unloads it here.
  if (FAILED(started) && !host_) {
    FreeLibrary(library_);
    library_ = nullptr;
  }
  return started;
}

HRESULT CCLRHost::StartRuntime(ICorRuntimeHost* runtime) {
  if (started_) return S_OK;
  if (runtime && !host_) {
    const HRESULT hr = runtime->Start();
    if (FAILED(hr)) return hr;
    host_ = runtime;
    host_->AddRef();
  }
  if (!host_) return E_UNEXPECTED;
  IUnknown* domain = nullptr;
  HRESULT hr = host_->GetDefaultDomain(&domain);
  if (SUCCEEDED(hr) && domain) {
    // The query adds the reference that defaultDomain_ keeps, so the plain pointer is released
    // whether or not it succeeds.
    hr = domain->QueryInterface(kAppDomainIid, reinterpret_cast<void**>(&defaultDomain_));
    domain->Release();
  } else if (SUCCEEDED(hr)) {
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    // The runtime stops; the host and the library stay until destruction.
    defaultDomain_ = nullptr;
    host_->Stop();
    return hr;
  }
  started_ = true;
  return S_OK;
}

// The pointer handed out is borrowed: the slot keeps the one reference, so the caller gives the
// domain back through UnloadDomain and does not release it. With every slot taken the call is
// refused before a domain is made.
HRESULT CCLRHost::CreateDomain(const wchar_t* name, IUnknown** domain) {
  if (!domain) return E_POINTER;
  *domain = nullptr;
  if (!started_ || !host_) return E_UNEXPECTED;
  int slot = 0;
  while (slot < kClrDomainSlots && domains_[slot]) ++slot;
  if (slot == kClrDomainSlots) return E_OUTOFMEMORY;
  IUnknown* created = nullptr;
  HRESULT hr = host_->CreateDomain(name, nullptr, &created);
  if (FAILED(hr)) return hr;
  if (!created) return E_UNEXPECTED;
  hr = created->QueryInterface(kAppDomainIid, reinterpret_cast<void**>(&domains_[slot]));
  if (FAILED(hr)) {
    domains_[slot] = nullptr;
    host_->UnloadDomain(created);
  }
  created->Release();
  if (FAILED(hr)) return hr;
  *domain = domains_[slot];
  return S_OK;
}

// The slot is found by comparing pointers, so the pointer must be the one CreateDomain gave. If
// the unload fails, the slot and the caller's pointer both stay as they were.
HRESULT CCLRHost::UnloadDomain(IUnknown** domain) {
  if (!domain || !*domain) return E_POINTER;
  for (IUnknown*& held : domains_) {
    if (held != *domain) continue;
    const HRESULT hr = host_ ? host_->UnloadDomain(held) : E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
      *domain = nullptr;
      held->Release();
      held = nullptr;
    }
    return hr;
  }
  return E_UNEXPECTED;
}

int CCLRHost::DomainCount() const {
  int count = 0;
  for (IUnknown* domain : domains_) count += domain != nullptr;
  return count;
}
