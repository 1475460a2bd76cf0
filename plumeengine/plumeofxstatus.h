// The two conversions between OpenFX status codes and HRESULTs, and the
// status names of the call logs. Statuses and HRESULTs meet only here.
#pragma once

#include <windows.h>

#include "plumeengine/plumeofxapi.h"

HRESULT PlumeStatus_ToHResult(OfxStatus status);
OfxStatus PlumeHResult_ToStatus(HRESULT hr);
// "kOfxStatOK" to "kOfxStatReplyDefault" for 0 to 14, "UnknownOfxStatus" otherwise.
const char* PlumeStatus_Name(OfxStatus status);
