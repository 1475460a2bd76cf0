// The object a script dock window's control is given (its Attach argument):
// through it the control sets the window's content, activates the window and
// hands the focus to the timeline. Once the window is gone every call
// answers S_FALSE (false for the reads).
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// The program's side of one script dock window.
class IScriptDockSite {
 public:
  // The window that fills the tool window's client area (its child), or none.
  virtual HRESULT SetChildWindow(HWND child) = 0;
  virtual HRESULT ClearChildWindow() = 0;
  // A line of text shown in the window while it has no child window of the control's.
  virtual HRESULT SetText(const wchar_t* text) = 0;
  virtual HRESULT Activate() = 0;
  // The keyboard goes to the window (one of the tool window's own); E_INVALIDARG for another.
  virtual HRESULT SetActiveWindow(HWND window) = 0;
  // S_OK; the main timeline's first pane takes the focus when there is one.
  virtual HRESULT FocusTimeline() = 0;
  virtual HWND Window() = 0;

 protected:
  ~IScriptDockSite() = default;
};

class ScriptDockWindowObject final : public ScriptObject {
 public:
  static ScriptDockWindowObject* Create(ScriptRoot* root, IScriptDockSite* site);  // count 1
  // The window is gone: later calls answer S_FALSE.
  void Detach() { site_ = nullptr; }

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptDockWindowObject(ScriptRoot* root, IScriptDockSite* site) : ScriptObject(root), site_(site) {}
  IScriptDockSite* site_;
};
