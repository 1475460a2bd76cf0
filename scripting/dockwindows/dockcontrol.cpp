/*
 * Calls the members of a script's control object by name and turns their answers into the results
 * the window's code needs. The window's events go through CallMember, which checks that the engine
 * is still open, looks the name up, runs it, reports a script error and reduces the result to one
 * LONG. The wrappers then decide what that number and a missing member mean. From Create to the
 * last Release the object holds the root, the control and the engine.
 */
#include "scripting/dockwindows/dockcontrol.h"

#include <dispex.h>

#include <new>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "scripting/activescript/scriptengine.h"
#include "scripting/application.h"
#include "scripting/objectbase.h"
#include "scripting/scriptoutput.h"

namespace {

constexpr int kErrorTextChars = 1024;
// IDispatchEx's interface id (the import library here does not carry it).
constexpr IID kDispatchExId = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};
constexpr LONG kVetoAnswer = 1;  // MayClose's answer that keeps the window open

// What PreferredSize hands the control to fill in.
class DockSizeObject final : public ScriptObject {
 public:
  DockSizeObject() : ScriptObject(nullptr) {}
  int width = 0;
  int height = 0;

 protected:
  enum : DISPID { kWidth = kFirstMemberId, kHeight };
  const ScriptMember* Members(int* count) const override {
    static constexpr ScriptMember kMembers[] = {{L"Width", kWidth}, {L"Height", kHeight}};
    *count = 2;
    return kMembers;
  }
  // A put converts its value before storing it, so a value that does not convert leaves the field
  // as it was; other flags read the field.
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override {
    int& field = id == kWidth ? width : height;
    if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, field);
    LONG value = 0;
    const HRESULT hr = args.Long(0, &value);
    if (SUCCEEDED(hr)) field = static_cast<int>(value);
    return hr;
  }
};

// The engine's own code goes before hr, and the code's text stands in for an empty message. A line
// number of 0 or less is left out.
void WriteScriptError(const wchar_t* member, const ScriptEngineError& error, HRESULT hr) {
  wchar_t text[kErrorTextChars];
  const std::wstring code = QzErrorHandler_CodeText(error.code != S_OK ? error.code : hr);
  const std::wstring& message = error.message.empty() ? code : error.message;
  if (error.line > 0) {
    QzCchPrintF(text, kErrorTextChars, 0, L"Script window %s, line %d: %s\r\n", member, error.line, message.c_str());
  } else {
    QzCchPrintF(text, kErrorTextChars, 0, L"Script window %s: %s\r\n", member, message.c_str());
  }
  ScriptOutput_Write(text);
}

// Outside a run, an undo step that a member opened and left open (it threw
// between BeginUndo and EndUndo) is closed after it, keeping its changes.
class UndoLeftOpenGuard {
 public:
  // Notes whether a step was open already, so that one opened before the call is left to whoever
  // opened it.
  explicit UndoLeftOpenGuard(ScriptRoot* root) : root_(root), wasOpen_(root->UndoOpen()) {}
  ~UndoLeftOpenGuard() {
    if (!wasOpen_ && !root_->Running() && root_->UndoOpen()) root_->EndUndoBlock(false);
  }

 private:
  ScriptRoot* root_;
  bool wasOpen_;
};

}  // namespace

ScriptDockControl::ScriptDockControl(ScriptRoot* root, IDispatch* control, ScriptEngineLife* life)
    : root_(root), control_(control), life_(life) {
  root_->AddRef();
  control_->AddRef();
}

// The control is released while its engine is still held; the root goes last.
ScriptDockControl::~ScriptDockControl() {
  control_->Release();
  ScriptEngine_Release(life_);
  root_->Release();
}

// The constructor adds its own references to the root and the control but takes over the engine
// hold as it is, so the hold is released here only when no object was made.
HRESULT ScriptDockControl::Create(ScriptRoot* root, IDispatch* control, ScriptDockControl** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!control || !root) return E_INVALIDARG;
  ScriptEngineLife* life = ScriptEngine_HoldCurrent();
  auto* made = new (std::nothrow) ScriptDockControl(root, control, life);
  if (!made) {
    ScriptEngine_Release(life);
    return E_OUTOFMEMORY;
  }
  *out = made;
  return S_OK;
}

void ScriptDockControl::AddRef() { InterlockedIncrement(&references_); }

void ScriptDockControl::Release() {
  if (InterlockedDecrement(&references_) == 0) delete this;
}

HRESULT ScriptDockControl::CallMember(const wchar_t* name, VARIANT* args, UINT count, LONG* answer) {
  *answer = 0;
  // An engine that has closed (its run failed to start) answers nothing any more.
  if (life_ && !ScriptEngine_IsOpen(life_)) return E_UNEXPECTED;
  // The scope has the script error that is read after the call, so it must outlive the call. The
  // guard is declared after it and so closes a step left open before the scope ends.
  ScriptEngineCallScope scope(life_);
  const UndoLeftOpenGuard undo(root_);
  // The engines' objects answer by name through IDispatchEx (VBScript's class
  // instances only there); other objects through IDispatch.
  IDispatchEx* extended = nullptr;
  if (FAILED(control_->QueryInterface(kDispatchExId, reinterpret_cast<void**>(&extended)))) extended = nullptr;
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = E_NOTIMPL;
  if (extended) {
    BSTR memberName = SysAllocString(name);
    hr = memberName ? extended->GetDispID(memberName, fdexNameCaseInsensitive, &id) : E_OUTOFMEMORY;
    SysFreeString(memberName);
  }
  if (FAILED(hr)) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  }
  // A lookup that fails for whatever reason counts as a missing member, which the callers turn
  // into its default.
  if (FAILED(hr)) {
    if (extended) extended->Release();
    return DISP_E_UNKNOWNNAME;
  }
  // The script wrote them first to last; IDispatch takes them last first.
  VARIANT reversed[2];
  // Two arguments {a, b} become {b, a}. The array has room for two, so count must not be above 2.
  // The entries are plain copies and stay the caller's to clear.
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params{count ? reversed : nullptr, nullptr, count, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  if (extended) {
    hr = extended->InvokeEx(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, nullptr);
    extended->Release();
  } else {
    hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, nullptr);
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  // The scope can hold a script error although the call itself succeeded, so both are checked. The
  // exception's description is used only when the scope's message is empty.
  if (FAILED(hr) || scope.Error().code != S_OK) {
    ScriptEngineError error = scope.Error();
    if (error.message.empty() && exception.bstrDescription) error.message = exception.bstrDescription;
    SysFreeString(exception.bstrDescription);
    WriteScriptError(name, error, hr);
    VariantClear(&result);
    return FAILED(hr) ? hr : error.code;
  }
  SysFreeString(exception.bstrDescription);
  // An empty or null result, or one that does not convert, leaves the answer at 0; the text "12"
  // gives 12.
  if (result.vt != VT_EMPTY && result.vt != VT_NULL && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4))) {
    *answer = result.lVal;
  }
  VariantClear(&result);
  return S_OK;
}

// Only a negative answer is a failure: 0 and 5 both give S_OK, as does a missing member.
HRESULT ScriptDockControl::Attach(IDispatch* dockWindow) {
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = dockWindow;
  LONG answer = 0;
  const HRESULT hr = CallMember(L"Attach", &arg, 1, &answer);
  if (hr == DISP_E_UNKNOWNNAME) return S_OK;
  if (FAILED(hr)) return hr;
  return answer < 0 ? static_cast<HRESULT>(answer) : S_OK;
}

void ScriptDockControl::ParentChanged(HWND parent) {
  VARIANT arg;
  arg.vt = VT_I8;
  arg.llVal = static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(parent));
  LONG answer = 0;
  CallMember(L"ParentChanged", &arg, 1, &answer);
}

// The answer is passed on unchanged, so 1 comes back as S_FALSE.
HRESULT ScriptDockControl::WindowCreated() {
  LONG answer = 0;
  const HRESULT hr = CallMember(L"WindowCreated", nullptr, 0, &answer);
  if (hr == DISP_E_UNKNOWNNAME) return S_OK;
  if (FAILED(hr)) return hr;
  return static_cast<HRESULT>(answer);
}

void ScriptDockControl::Selected() {
  LONG answer = 0;
  CallMember(L"Selected", nullptr, 0, &answer);
}

void ScriptDockControl::Deselected() {
  LONG answer = 0;
  CallMember(L"Deselected", nullptr, 0, &answer);
}

HRESULT ScriptDockControl::PreferredSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  auto* size = new (std::nothrow) DockSizeObject();
  if (!size) return E_OUTOFMEMORY;
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = size;
  LONG answer = 0;
  const HRESULT hr = CallMember(L"PreferredSize", &arg, 1, &answer);
  *width = size->width;
  *height = size->height;
  size->Release();
  // A missing member becomes E_NOTIMPL, which tells it apart from a control that left both sizes
  // at 0.
  if (FAILED(hr)) return hr == DISP_E_UNKNOWNNAME ? E_NOTIMPL : hr;
  return static_cast<HRESULT>(answer);
}

void ScriptDockControl::Moved() {
  LONG answer = 0;
  CallMember(L"Moved", nullptr, 0, &answer);
}

bool ScriptDockControl::VetoesClose() {
  LONG answer = 0;
  // A control that fails to answer does not keep its window: the user can always close it.
  return SUCCEEDED(CallMember(L"MayClose", nullptr, 0, &answer)) && answer == kVetoAnswer;
}

void ScriptDockControl::Destroyed() {
  LONG answer = 0;
  CallMember(L"Destroyed", nullptr, 0, &answer);
}
