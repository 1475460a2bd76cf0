// The start-up step of the hosted .NET runtime: the program's one runtime
// host (scripting/clrhost.h) brought up with the program's host object.
// Managed objects are not made in its domains yet, so the managed components
// (start page, media database, explorers, video effects interface) have
// nothing to start in.
#pragma once

#include <windows.h>

#include "kernel/base/ketrionunknown.h"
#include "kernel/vocabulary/results.h"
#include "scripting/clrhost.h"

enum : UINT {
  IDS_STARTUP_CLR = 44672,        // initialising the .NET runtime
  IDS_CLR_NOT_INITIALISED = 18004,  // install the .NET Framework
};

constexpr UINT kClrErrorOperation = 53;

// The program's host object handed to managed code. Its scripting
// interfaces come with the scripting host.
class TavroHostApp : public Ulvo_Ketrion::FTMUnknown {};

// Start-up's step: splash status, the runtime host and the program's host
// object. On failure the splash closes, the error box for QZ_E_CLRSTART tells
// why (with the runtime's own failure in its details), everything made is
// released and the failure is returned.
HRESULT App_StartClrHost();
// The start-up sequence's step: where the runtime's loader library is not
// there at all (no .NET runtime on the machine) the program goes on without a
// runtime and shows nothing, as nothing it installs is managed; a runtime
// that is there but does not start shows the box of `App_StartClrHost` and
// the program goes on without it. Always S_OK.
HRESULT App_StartHostedRuntime();
// Releases the host object and the runtime host (at exit).
void App_StopClrHost();
CCLRHost* App_GetClrHost();
IUnknown* App_GetHostAppObject();
