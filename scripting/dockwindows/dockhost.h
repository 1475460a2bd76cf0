// Script dock windows: the root's CreateDockWindow(control, title, kind,
// modal) asks the program around the objects to make a tool window of the
// kind (17, the script window, or 500 to 599) whose control is the script's
// object, and gives the script the window's object (the one its control is
// given too). The shell implements the host (shell/frame/scriptdockwindows.cpp).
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
  // closed) and hands out its window object (referenced). S_OK; S_FALSE when
  // a window of the kind is open already (it is activated, and its object
  // handed out); E_OUTOFMEMORY when it cannot be made; E_FAIL when the
  // control refused it or a modal dialog could not run (no object then).
  virtual HRESULT Create(ScriptRoot* root, ScriptDockControl* control, const wchar_t* title, int kind, bool modal,
                         IDispatch** window) = 0;

 protected:
  ~IScriptDockHost() = default;
};

// Installs the host (null takes it back); returns the previous one. Without
// one, windows cannot be made (E_UNEXPECTED).
IScriptDockHost* ScriptDockHost_Install(IScriptDockHost* host);

// The root's CreateDockWindow (a factory of scripting/scriptfactories.h):
// the window's object; E_INVALIDARG for a missing control or title, a title
// over 63 characters or a kind outside 17 and 500 to 599.
HRESULT ScriptDockWindows_Create(ScriptRoot* root, const ScriptArgs& args, IDispatch** out);
