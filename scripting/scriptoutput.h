// Where scripts print (the root's WriteOutput and ClearOutput): the script
// editor's output pane, installed at start-up (it prints while an editor is open).
#pragma once

#include <windows.h>

class IScriptOutput {
 public:
  virtual HRESULT Write(const wchar_t* text) = 0;
  virtual HRESULT Clear() = 0;

 protected:
  ~IScriptOutput() = default;
};

// Installs the pane (null takes it back); returns the previous one.
IScriptOutput* ScriptOutput_Install(IScriptOutput* output);
// S_FALSE while no pane is installed or none is open.
HRESULT ScriptOutput_Write(const wchar_t* text);
HRESULT ScriptOutput_Clear();
