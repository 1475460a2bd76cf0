#include "shell/startup/scriptevents.h"

#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"

namespace Ulvo_Tavro {
const IID IID_IRenderStatusEventArgs = {0x84941C2F, 0x572B, 0x4001, {0x9A, 0x55, 0x82, 0xE2, 0x7A, 0x02, 0x7B, 0xE6}};
}  // namespace Ulvo_Tavro

namespace Scripting {

namespace {
constexpr int kErrorTextChars = 1024;
}

HRESULT EventArgs::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RenderStatusEventArgs::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == Ulvo_Tavro::IID_IRenderStatusEventArgs) {
    *out = static_cast<Ulvo_Tavro::IRenderStatusEventArgs*>(this);
    return S_OK;
  }
  return EventArgs::QueryInterface(iid, out);
}

HRESULT RenderStatusEventArgs::get_PercentComplete(LONG* percent) {
  if (!percent) return E_POINTER;
  *percent = percent_;
  return S_OK;
}

HRESULT RenderStatusEventArgs::get_Status(LONG* status) {
  if (!status) return E_POINTER;
  if (result_ == S_OK) *status = RENDER_STATUS_COMPLETE;
  else if (result_ == S_FALSE) *status = RENDER_STATUS_INCOMPLETE;
  else if (result_ == QZ_E_CANCELLED) *status = RENDER_STATUS_CANCELLED;
  else *status = RENDER_STATUS_FAILED;
  return S_OK;
}

HRESULT RenderStatusEventArgs::get_ResultCode(HRESULT* result) {
  if (!result) return E_POINTER;
  *result = result_;
  return S_OK;
}

HRESULT RenderStatusEventArgs::get_ErrorText(BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (result_ == S_OK) return S_OK;
  wchar_t buffer[kErrorTextChars] = {};
  QzErrorHandler_GetHresultString(result_, buffer, kErrorTextChars);
  *text = SysAllocString(buffer);
  return *text ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Scripting
