// Script dock windows: the root's CreateDockWindow(control, title, kind,
// modal) asks the program around the objects to make a tool window of the
// kind (17, the script window, or 500 to 599) whose control is the script's
// object. The shell implements the host (shell/frame/scriptdockwindows.cpp).
#pragma once

#include <windows.h>

#include <oaidl.h>

class ScriptArgs;
class ScriptDockControl;
class ScriptRoot;

constexpr int kScriptDockKindScriptWindow = 17;
constexpr int kScriptDockFirstKind = 500;
constexpr int kScriptDockLastKind = 599;

class IScriptDockHost {
 public:
  // Makes the window (modal: runs it as a dialog and returns when it has
  // closed). S_OK; S_FALSE when a window of the kind is open already (it is
  // activated); E_OUTOFMEMORY when it cannot be made; E_FAIL when the
  // control refused it or a modal dialog could not run.
  virtual HRESULT Create(ScriptRoot* root, ScriptDockControl* control, const wchar_t* title, int kind, bool modal) = 0;

 protected:
  ~IScriptDockHost() = default;
};

// Installs the host (null takes it back); returns the previous one. Without
// one, windows cannot be made (E_UNEXPECTED).
IScriptDockHost* ScriptDockHost_Install(IScriptDockHost* host);

// The root's CreateDockWindow: E_INVALIDARG for a missing control or title,
// a title over 63 characters or a kind outside 17 and 500 to 599.
HRESULT ScriptDockWindows_Create(ScriptRoot* root, const ScriptArgs& args, VARIANT* result);
