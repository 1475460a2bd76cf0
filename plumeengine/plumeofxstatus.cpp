/*
 * Translates between OpenFX status codes and COM's HRESULTs, and names a status for logging.
 * Several statuses share one HRESULT, so the two switches are not inverses: kOfxStatErrBadIndex
 * goes out as E_INVALIDARG and comes back as kOfxStatErrValue. Codes without a case of their own
 * become the general failure on either side.
 */
#include "plumeengine/plumeofxstatus.h"

HRESULT PlumeStatus_ToHResult(OfxStatus status) {
  switch (status) {
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyDefault:
      return S_OK;
    case kOfxStatErrFatal:
      return E_ABORT;
    case kOfxStatErrMissingHostFeature:
      return E_NOINTERFACE;
    case kOfxStatErrUnsupported:
      return E_NOTIMPL;
    case kOfxStatErrExists:
    // S_FALSE passes SUCCEEDED, so a caller that must notice a "no" has to compare with S_OK.
    case kOfxStatReplyNo:
      return S_FALSE;
    case kOfxStatErrMemory:
      return E_OUTOFMEMORY;
    case kOfxStatErrBadHandle:
      return E_HANDLE;
    case kOfxStatErrBadIndex:
    case kOfxStatErrValue:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

OfxStatus PlumeHResult_ToStatus(HRESULT hr) {
  switch (hr) {
    case S_OK:
      return kOfxStatOK;
    case E_NOTIMPL:
      return kOfxStatErrUnsupported;
    case E_NOINTERFACE:
      return kOfxStatErrMissingHostFeature;
    case E_HANDLE:
      return kOfxStatErrBadHandle;
    case E_OUTOFMEMORY:
      return kOfxStatErrMemory;
    case E_INVALIDARG:
      return kOfxStatErrValue;
    default:
      return kOfxStatFailed;
  }
}

const char* PlumeStatus_Name(OfxStatus status) {
  static const char* const kNames[] = {
      "kOfxStatOK",          "kOfxStatFailed",        "kOfxStatErrFatal",  "kOfxStatErrUnknown",
      "kOfxStatErrMissingHostFeature", "kOfxStatErrUnsupported", "kOfxStatErrExists", "kOfxStatErrFormat",
      "kOfxStatErrMemory",   "kOfxStatErrBadHandle",  "kOfxStatErrBadIndex", "kOfxStatErrValue",
      "kOfxStatReplyYes",    "kOfxStatReplyNo",       "kOfxStatReplyDefault",
  };
  // The status is itself the index, so the names must stay in numeric order.
  if (status < 0 || status >= static_cast<OfxStatus>(sizeof(kNames) / sizeof(kNames[0]))) {
    return "UnknownOfxStatus";
  }
  return kNames[status];
}
