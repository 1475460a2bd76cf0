// The plug-in's own parameter window: the actions of its window interact
// entry. Creating the window first tells the entry of the instance, disposing
// of it ends with the entry's destroy-instance action.
#include <windows.h>

#include "plumeengine/plumeofxactionargs.h"
#include "plumeengine/plumeofxapi.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeplugin.h"

namespace {

OfxPluginEntryPoint* InteractEntry(const CPlumePlugIn* p) {
  return p->binding != nullptr ? reinterpret_cast<OfxPluginEntryPoint*>(p->hwnd_interact_entry) : nullptr;
}

// Argument sets log their property reads into the plug-in's log when it is logged.
void LogInto(const CPlumePlugIn* p, CPlumePropertySetBase* set) {
  if (p->property_logging) set->log = p->plugin_log;
}

HRESULT Send(CPlumePlugIn* p, const char* action, CPlumePropertySetBase* in, CPlumePropertySetBase* out) {
  return PlumeStatus_ToHResult(p->binding->CallEntry(InteractEntry(p), action, p, in ? in->Handle() : nullptr,
                                                     out ? out->Handle() : nullptr, p->plugin_log));
}

}  // namespace

HRESULT CPlumePlugIn::CreateInteractWindow(HWND parent, SIZE* min_size, SIZE* preferred_size) {
  if (InteractEntry(this) == nullptr) return E_FAIL;
  HRESULT hr = Send(this, kOfxActionCreateInstance, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  CPlumePropertySetHWndInteractCreateInOutArg args(parent);
  LogInto(this, &args);
  hr = Send(this, kOfxHWndInteractActionCreateWindow, &args, &args);
  if (FAILED(hr)) {
    // The entry lets go of what its create-instance took.
    Send(this, kOfxActionDestroyInstance, nullptr, nullptr);
    return hr;
  }
  if (min_size) *min_size = SIZE{args.min_size[0], args.min_size[1]};
  if (preferred_size) *preferred_size = SIZE{args.preferred_size[0], args.preferred_size[1]};
  return hr;
}

HRESULT CPlumePlugIn::MoveInteractWindow(const RECT& rect) {
  if (InteractEntry(this) == nullptr) return E_FAIL;
  CPlumePropertySetHWndInteractMoveInArg args(rect);
  LogInto(this, &args);
  return Send(this, kOfxHWndInteractActionMoveWindow, &args, nullptr);
}

HRESULT CPlumePlugIn::ShowInteractWindow() {
  if (InteractEntry(this) == nullptr) return E_FAIL;
  return Send(this, kOfxHWndInteractActionShowWindow, nullptr, nullptr);
}

HRESULT CPlumePlugIn::DisposeInteractWindow() {
  if (InteractEntry(this) == nullptr) return E_FAIL;
  Send(this, kOfxHWndInteractActionDisposeWindow, nullptr, nullptr);
  return Send(this, kOfxActionDestroyInstance, nullptr, nullptr);
}
