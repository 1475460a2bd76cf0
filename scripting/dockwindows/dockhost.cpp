#include "scripting/dockwindows/dockhost.h"

#include "kernel/base/qzservice.h"
#include "scripting/bstr.h"
#include "scripting/dockwindows/dockcontrol.h"
#include "scripting/objectbase.h"

namespace {

constexpr UINT kMaxTitleChars = 63;  // a tool window's caption

// No program around the objects: no windows.
struct NoDockHost final : IScriptDockHost {
  HRESULT Create(ScriptRoot*, ScriptDockControl*, const wchar_t*, int, bool, IDispatch** window) override {
    *window = nullptr;
    return E_UNEXPECTED;
  }
};

QzService<IScriptDockHost, NoDockHost> g_host;

// 17, 500 and 599 pass; 18, 499 and 600 do not.
bool KindAllowed(LONG kind) {
  return kind == kScriptDockKindScriptWindow || (kind >= kScriptDockFirstKind && kind <= kScriptDockLastKind);
}

}  // namespace

IScriptDockHost* ScriptDockHost_Install(IScriptDockHost* host) { return g_host.Install(host); }

HRESULT ScriptDockWindows_Create(ScriptRoot* root, const ScriptArgs& args, IDispatch** out) {
  *out = nullptr;
  if (args.IsNothing(0)) return E_INVALIDARG;
  IDispatch* object = nullptr;
  HRESULT hr = args.Object(0, &object);
  if (FAILED(hr)) return hr;
  BSTR title = nullptr;
  LONG kind = kScriptDockFirstKind;
  bool modal = false;
  // From here a failure skips the later steps but still reaches the releases at the end.
  hr = args.Text(1, &title);
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Long(2, &kind);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Bool(3, &modal);
  const UINT titleChars = title ? SysStringLen(title) : 0;
  if (SUCCEEDED(hr) && (titleChars == 0 || titleChars > kMaxTitleChars || !KindAllowed(kind))) hr = E_INVALIDARG;
  ScriptDockControl* control = nullptr;
  if (SUCCEEDED(hr)) hr = ScriptDockControl::Create(root, object, &control);
  if (SUCCEEDED(hr)) {
    const BstrBuffer text(title);
    IDispatch* window = nullptr;
    hr = g_host.Get().Create(root, control, text.Text(), static_cast<int>(kind), modal, &window);
    // Drops only this function's reference: a host that keeps the control must have added its own.
    control->Release();
    if (SUCCEEDED(hr)) {
      *out = window;
    } else if (window) {
      window->Release();
    }
  }
  SysFreeString(title);
  object->Release();
  // The host's S_FALSE, for a window already open, reaches the script as S_OK.
  return FAILED(hr) ? hr : S_OK;
}
