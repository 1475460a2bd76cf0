// The hosted .NET runtime: loads the runtime through its hosting interface
// (mscoree's CorBindToRuntimeEx and ICorRuntimeHost), keeps its default
// application domain and up to six domains made for managed components.
// The shell's start-up step makes the program's one host
// (shell/startup/clrhost.h).
#pragma once

#include <windows.h>

struct ICorRuntimeHost;

constexpr wchar_t kClrRuntimeVersion[] = L"v2.0.50727";
// The library that binds the runtime.
constexpr wchar_t kClrRuntimeLibrary[] = L"mscoree.dll";
// The most domains made at a time; the default domain takes no slot.
constexpr int kClrDomainSlots = 6;

class CCLRHost {
 public:
  // `library` binds the runtime: the system's unless a machine without it is
  // played (a name that does not load, or a library without the binding).
  explicit CCLRHost(const wchar_t* library = kClrRuntimeLibrary) : libraryName_(library) {}
  // Unloads the domains in the slots, stops the runtime, frees the library.
  ~CCLRHost();
  CCLRHost(const CCLRHost&) = delete;
  CCLRHost& operator=(const CCLRHost&) = delete;

  // Loads the runtime's library ("mscoree.dll"), binds the runtime version and starts it: E_UNEXPECTED
  // without the library or its binding function, else the runtime's failure.
  HRESULT Start(const wchar_t* version);
  // The runtime host already bound (referenced by the host): starts it and
  // takes its default domain, as Start does after binding.
  HRESULT StartRuntime(ICorRuntimeHost* runtime);
  // The default domain (no reference added), null before a start.
  IUnknown* GetAppDomain() const { return defaultDomain_; }
  bool Started() const { return started_; }

  // A new domain of that friendly name in the first free slot: the slot owns
  // it (the caller adds no release). E_OUTOFMEMORY when the six slots are
  // taken, E_UNEXPECTED before a start, else the runtime's failure.
  HRESULT CreateDomain(const wchar_t* name, IUnknown** domain);
  // Unloads a domain of a slot: the caller's pointer is cleared and the slot
  // freed. E_UNEXPECTED for a pointer in no slot (the default domain, say).
  HRESULT UnloadDomain(IUnknown** domain);
  int DomainCount() const;

 private:
  const wchar_t* libraryName_;
  bool started_ = false;
  HMODULE library_ = nullptr;
  ICorRuntimeHost* host_ = nullptr;
  IUnknown* defaultDomain_ = nullptr;
  IUnknown* domains_[kClrDomainSlots] = {};
};
