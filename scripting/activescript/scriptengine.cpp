#include "scripting/activescript/scriptengine.h"

#include <initguid.h>
#include <activscp.h>

#include <new>
#include <string>

namespace {

// The engine's view of the program: the one named item and the error report,
// which goes to the run's error and, once the run has ended, to the error of
// the call into the engine going on.
class EngineSite final : public IActiveScriptSite {
 public:
  EngineSite(IDispatch* root, const wchar_t* rootName, ScriptEngineError* error)
      : root_(root), rootName_(rootName), error_(error) {
    root_->AddRef();
  }
  ~EngineSite() { root_->Release(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
      *out = static_cast<IActiveScriptSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives as long as its engine's life, which deletes it after the engine's close.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    if (!name || lstrcmpiW(name, rootName_.c_str()) != 0) return TYPE_E_ELEMENTNOTFOUND;
    if (mask & SCRIPTINFO_ITYPEINFO) return TYPE_E_ELEMENTNOTFOUND;  // the objects describe no types
    if (mask & SCRIPTINFO_IUNKNOWN) {
      if (!item) return E_POINTER;
      *item = root_;
      root_->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* report) override {
    if (!report || reported_ || !error_) return S_OK;
    reported_ = true;
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    if (SUCCEEDED(report->GetSourcePosition(&context, &line, &column))) {
      error_->line = static_cast<LONG>(line) + 1;
      error_->column = column + 1;
    }
    EXCEPINFO info{};
    if (SUCCEEDED(report->GetExceptionInfo(&info))) {
      if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
      error_->code = info.scode ? info.scode : (info.wCode ? MAKE_HRESULT(1, FACILITY_CONTROL, info.wCode) : E_FAIL);
      if (info.bstrDescription) error_->message = info.bstrDescription;
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
    } else {
      error_->code = E_FAIL;
    }
    if (error_->code == S_OK) error_->code = E_FAIL;
    BSTR text = nullptr;
    if (SUCCEEDED(report->GetSourceLineText(&text)) && text) error_->source = text;
    SysFreeString(text);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

  bool Reported() const { return reported_; }
  // Where the next error goes (null: nowhere); the next one is reported again.
  ScriptEngineError* SetErrorSink(ScriptEngineError* error) {
    ScriptEngineError* previous = error_;
    error_ = error;
    reported_ = false;
    return previous;
  }

 private:
  IDispatch* root_;
  std::wstring rootName_;
  ScriptEngineError* error_;
  bool reported_ = false;
};

const wchar_t* ProgId(ScriptEngineKind kind) { return kind == ScriptEngineKind::VBScript ? L"VBScript" : L"JScript"; }

}  // namespace

struct ScriptEngineLife {
  LONG holds = 1;  // the run's
  IActiveScript* engine = nullptr;
  IActiveScriptParse* parser = nullptr;
  EngineSite* site = nullptr;
  HRESULT apartment = E_FAIL;  // CoInitializeEx's answer for the engine's thread
  bool open = false;
};

namespace {

// The engine whose code runs now on this thread (the run, or a call into a held engine).
thread_local ScriptEngineLife* t_current = nullptr;

void CloseLife(ScriptEngineLife* life) {
  if (life->engine) {
    life->engine->Close();
    if (life->parser) life->parser->Release();
    life->engine->Release();
  }
  delete life->site;
  if (SUCCEEDED(life->apartment)) CoUninitialize();
  delete life;
}

}  // namespace

ScriptEngineLife* ScriptEngine_HoldCurrent() {
  if (!t_current) return nullptr;
  InterlockedIncrement(&t_current->holds);
  return t_current;
}

void ScriptEngine_Release(ScriptEngineLife* life) {
  if (life && InterlockedDecrement(&life->holds) == 0) CloseLife(life);
}

bool ScriptEngine_IsOpen(const ScriptEngineLife* life) { return life && life->open; }

ScriptEngineCallScope::ScriptEngineCallScope(ScriptEngineLife* life)
    : life_(life), outer_(t_current), outerError_(nullptr) {
  t_current = life;
  if (life_ && life_->site) outerError_ = life_->site->SetErrorSink(&error_);
}

ScriptEngineCallScope::~ScriptEngineCallScope() {
  if (life_ && life_->site) life_->site->SetErrorSink(outerError_);
  t_current = outer_;
}

HRESULT ScriptEngine_Run(ScriptEngineKind kind, const wchar_t* text, IDispatch* root, const wchar_t* rootName,
                         bool compileOnly, ScriptEngineError* error) {
  if (!text || !root || !rootName || !error) return E_POINTER;
  *error = ScriptEngineError{};
  CLSID engineClass{};
  HRESULT hr = CLSIDFromProgID(ProgId(kind), &engineClass);
  if (FAILED(hr)) return hr;
  auto* life = new (std::nothrow) ScriptEngineLife{};
  if (!life) return E_OUTOFMEMORY;
  // COM for this thread while the engine lives, when nobody started it.
  life->apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  hr = CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                        reinterpret_cast<void**>(&life->engine));
  if (FAILED(hr)) {
    life->engine = nullptr;
    CloseLife(life);
    return hr;
  }
  life->site = new (std::nothrow) EngineSite(root, rootName, error);
  if (!life->site) {
    CloseLife(life);
    return E_OUTOFMEMORY;
  }
  EngineSite& site = *life->site;
  hr = life->engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&life->parser));
  if (FAILED(hr)) life->parser = nullptr;
  IActiveScriptParse* parser = life->parser;
  if (SUCCEEDED(hr)) hr = life->engine->SetScriptSite(&site);
  if (SUCCEEDED(hr)) hr = parser->InitNew();
  if (SUCCEEDED(hr)) hr = life->engine->AddNamedItem(rootName, SCRIPTITEM_ISVISIBLE);
  // Started, the engine runs the text as it takes it; otherwise it only compiles it.
  if (SUCCEEDED(hr) && !compileOnly) hr = life->engine->SetScriptState(SCRIPTSTATE_STARTED);
  if (SUCCEEDED(hr)) {
    life->open = !compileOnly;
    ScriptEngineLife* outer = t_current;
    t_current = life->open ? life : outer;
    EXCEPINFO info{};
    hr = parser->ParseScriptText(text, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
    t_current = outer;
    if (FAILED(hr) && !site.Reported()) {
      error->code = info.scode ? info.scode : hr;
      if (info.bstrDescription) error->message = info.bstrDescription;
    }
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  if (site.Reported() && error->code == S_OK) error->code = E_FAIL;
  if (site.Reported() || (FAILED(hr) && error->code == S_OK)) {
    if (error->code == S_OK) error->code = hr;
    hr = error->code;
  } else if (FAILED(hr)) {
    hr = error->code;
  }
  // The run's error is the caller's and ends with the run; later ones go to the calls made then.
  site.SetErrorSink(nullptr);
  ScriptEngine_Release(life);
  return hr;
}
