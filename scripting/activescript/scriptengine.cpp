#include "scripting/activescript/scriptengine.h"

#include <initguid.h>
#include <activscp.h>

namespace {

// The engine's view of the program: the one named item and the error report.
class EngineSite final : public IActiveScriptSite {
 public:
  EngineSite(IDispatch* root, const wchar_t* rootName, ScriptEngineError* error)
      : root_(root), rootName_(rootName), error_(error) {}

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
  // Lives on the caller's stack for the run.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    if (!name || lstrcmpiW(name, rootName_) != 0) return TYPE_E_ELEMENTNOTFOUND;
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
    if (!report || reported_) return S_OK;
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
    BSTR text = nullptr;
    if (SUCCEEDED(report->GetSourceLineText(&text)) && text) error_->source = text;
    SysFreeString(text);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

  bool Reported() const { return reported_; }

 private:
  IDispatch* root_;
  const wchar_t* rootName_;
  ScriptEngineError* error_;
  bool reported_ = false;
};

const wchar_t* ProgId(ScriptEngineKind kind) { return kind == ScriptEngineKind::VBScript ? L"VBScript" : L"JScript"; }

// COM for this thread while the engine runs, when nobody started it.
class ApartmentScope {
 public:
  ApartmentScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ApartmentScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

}  // namespace

HRESULT ScriptEngine_Run(ScriptEngineKind kind, const wchar_t* text, IDispatch* root, const wchar_t* rootName,
                         bool compileOnly, ScriptEngineError* error) {
  if (!text || !root || !rootName || !error) return E_POINTER;
  *error = ScriptEngineError{};
  ApartmentScope apartment;
  CLSID engineClass{};
  HRESULT hr = CLSIDFromProgID(ProgId(kind), &engineClass);
  if (FAILED(hr)) return hr;
  IActiveScript* engine = nullptr;
  hr = CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                        reinterpret_cast<void**>(&engine));
  if (FAILED(hr)) return hr;
  IActiveScriptParse* parser = nullptr;
  hr = engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parser));
  EngineSite site(root, rootName, error);
  if (SUCCEEDED(hr)) hr = engine->SetScriptSite(&site);
  if (SUCCEEDED(hr)) hr = parser->InitNew();
  if (SUCCEEDED(hr)) hr = engine->AddNamedItem(rootName, SCRIPTITEM_ISVISIBLE);
  // Started, the engine runs the text as it takes it; otherwise it only compiles it.
  if (SUCCEEDED(hr) && !compileOnly) hr = engine->SetScriptState(SCRIPTSTATE_STARTED);
  if (SUCCEEDED(hr)) {
    EXCEPINFO info{};
    hr = parser->ParseScriptText(text, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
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
  engine->Close();
  if (parser) parser->Release();
  engine->Release();
  return hr;
}
