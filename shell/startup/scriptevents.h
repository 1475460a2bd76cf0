// Argument objects of the application events raised to scripts. They live on
// the caller's stack for the duration of the call and count no references.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace Ulvo_Tavro {

// {84941C2F-572B-4001-9A55-82E27A027BE6}
extern const IID IID_IRenderStatusEventArgs;

struct IRenderStatusEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_PercentComplete(LONG* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResultCode(HRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrorText(BSTR* text) = 0;
};

}  // namespace Ulvo_Tavro

namespace Scripting {

// Render status values as scripts see them.
enum : LONG {
  RENDER_STATUS_COMPLETE = 4,
  RENDER_STATUS_INCOMPLETE = 2,
  RENDER_STATUS_CANCELLED = 5,
  RENDER_STATUS_FAILED = 6,
};

class EventArgs : public IUnknown {
 public:
  virtual ~EventArgs() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
};

class RenderStatusEventArgs : public EventArgs, public Ulvo_Tavro::IRenderStatusEventArgs {
 public:
  RenderStatusEventArgs(LONG percent, HRESULT result) : percent_(percent), result_(result) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE get_PercentComplete(LONG* percent) override;
  HRESULT STDMETHODCALLTYPE get_Status(LONG* status) override;
  HRESULT STDMETHODCALLTYPE get_ResultCode(HRESULT* result) override;
  HRESULT STDMETHODCALLTYPE get_ErrorText(BSTR* text) override;

 private:
  LONG percent_;
  HRESULT result_;
};

}  // namespace Scripting
