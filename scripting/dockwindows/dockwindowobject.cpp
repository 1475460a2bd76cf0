/*
 * Gives a script the members through which it works its dock window, and forwards them to the
 * program's site for that window. The base class is given the names and ids by Members, and Call
 * acts on an id. The site pointer is the only state: Detach clears it when the window is gone, and
 * Call tests it before each use.
 */
#include "scripting/dockwindows/dockwindowobject.h"

#include <new>

#include "scripting/bstr.h"

namespace {

enum : DISPID {
  kSetChildWindow = kFirstMemberId,
  kClearChildWindow,
  kSetText,
  kActivate,
  kSetActiveWindow,
  kFocusTimeline,
  kWindow,
  kIsOpen,
};

constexpr ScriptMember kDockWindowObjectMembers[] = {
    {L"SetChildWindow", kSetChildWindow}, {L"ClearChildWindow", kClearChildWindow},
    {L"SetText", kSetText},               {L"Activate", kActivate},
    {L"SetActiveWindow", kSetActiveWindow}, {L"FocusTimeline", kFocusTimeline},
    {L"Window", kWindow},                 {L"IsOpen", kIsOpen},
};

// A window handle as scripts pass it: a number.
HRESULT WindowArg(const ScriptArgs& args, UINT index, HWND* out) {
  int64_t value = 0;
  // Read as 64 bits so that a handle keeps its full width; on failure *out is not written.
  const HRESULT hr = args.Int64(index, &value);
  if (FAILED(hr)) return hr;
  *out = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
  return S_OK;
}

}  // namespace

// Null when memory runs out. The site is held as a plain pointer with no reference, so Detach must
// be called before the site goes away.
ScriptDockWindowObject* ScriptDockWindowObject::Create(ScriptRoot* root, IScriptDockSite* site) {
  return new (std::nothrow) ScriptDockWindowObject(root, site);
}

const ScriptMember* ScriptDockWindowObject::Members(int* count) const {
  *count = static_cast<int>(std::size(kDockWindowObjectMembers));
  return kDockWindowObjectMembers;
}

HRESULT ScriptDockWindowObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  // No member can be assigned to. The two reads come before the site test below because they still
  // have an answer without a site: false for IsOpen and 0 for Window.
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  if (id == kIsOpen) return ScriptResult_Bool(result, site_ != nullptr);
  if (id == kWindow) {
    const HWND window = site_ ? site_->Window() : nullptr;
    return ScriptResult_Int64(result, static_cast<int64_t>(reinterpret_cast<INT_PTR>(window)));
  }
  if (!site_) return S_FALSE;
  switch (id) {
    case kSetChildWindow: {
      HWND child = nullptr;
      const HRESULT hr = WindowArg(args, 0, &child);
      if (FAILED(hr)) return hr;
      return site_->SetChildWindow(child);
    }
    case kClearChildWindow:
      return site_->ClearChildWindow();
    case kSetText: {
      BSTR text = nullptr;
      const HRESULT hr = args.Text(0, &text);
      if (FAILED(hr)) return hr;
      const BstrBuffer buffer(text);
      SysFreeString(text);
      return site_->SetText(buffer.Text());
    }
    case kActivate:
      return site_->Activate();
    case kSetActiveWindow: {
      HWND window = nullptr;
      const HRESULT hr = WindowArg(args, 0, &window);
      if (FAILED(hr)) return hr;
      return site_->SetActiveWindow(window);
    }
    case kFocusTimeline:
      return site_->FocusTimeline();
  }
  return DISP_E_MEMBERNOTFOUND;
}
