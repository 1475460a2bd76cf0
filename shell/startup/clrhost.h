// The hosted .NET runtime: the host object that loads the runtime through
// its hosting interface (mscoree's CorBindToRuntimeEx and ICorRuntimeHost)
// and keeps its default application domain, and the start-up step that
// brings it up with the program's host object.
//
// The host holds what start-up needs of it (loading and starting the
// runtime, the default domain). The scripting host's runtime host, with its
// application domains and managed object creation, replaces it; until then
// the managed components (start page, media database, explorers, video
// effects interface) have nothing to start in.
#pragma once

#include <windows.h>

#include "kernel/base/ketrionunknown.h"
#include "kernel/vocabulary/results.h"

struct ICorRuntimeHost;

enum : UINT {
  IDS_STARTUP_CLR = 44672,        // initialising the .NET runtime
  IDS_CLR_NOT_INITIALISED = 18004,  // install the .NET Framework
};

constexpr wchar_t kClrRuntimeVersion[] = L"v2.0.50727";
constexpr UINT kClrErrorOperation = 53;

class CCLRHost {
 public:
  CCLRHost() = default;
  ~CCLRHost();
  CCLRHost(const CCLRHost&) = delete;
  CCLRHost& operator=(const CCLRHost&) = delete;

  // Loads "mscoree.dll", binds the runtime version and starts it: E_UNEXPECTED
  // without the library or its binding function, else the runtime's failure.
  HRESULT Start(const wchar_t* version);
  // The default domain (no reference added), null before a start.
  IUnknown* GetAppDomain() const { return defaultDomain_; }
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  HMODULE library_ = nullptr;
  ICorRuntimeHost* host_ = nullptr;
  IUnknown* defaultDomain_ = nullptr;
};

// The program's host object handed to managed code. Its scripting
// interfaces come with the scripting host.
class TavroHostApp : public Ulvo_Ketrion::FTMUnknown {};

// Start-up's step: splash status, the runtime host and the program's host
// object. On failure the splash closes, the error box for QZ_E_CLRSTART tells
// why (with the runtime's own failure in its details), everything made is
// released and the failure is returned: start-up then ends.
HRESULT App_StartClrHost();
// Releases the host object and the runtime host (at exit).
void App_StopClrHost();
CCLRHost* App_GetClrHost();
IUnknown* App_GetHostAppObject();
