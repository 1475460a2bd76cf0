// The control of a script dock window: an object of the script's own (a
// JScript object, a VBScript class instance) whose members the program calls
// by name as the window lives. Every member is optional; a missing one gives
// its default answer. The control holds its script's engine open, so that it
// still answers once the run that made it has ended.
//
// Members: Attach(dockWindow), ParentChanged(window), WindowCreated(),
// Selected(), Deselected(), PreferredSize(size) (size.Width and size.Height
// set by the control), Moved(), MayClose() (1 keeps the window open) and
// Destroyed(). A script error in a member is written to the script output,
// and an undo step a member opened and left open is closed after it (what
// it changed stays, as after a run).
#pragma once

#include <windows.h>

#include <oaidl.h>

struct ScriptEngineLife;
class ScriptRoot;

class ScriptDockControl {
 public:
  // Holds the control, the root it was made through and the engine of the
  // run or call going on (count 1).
  static HRESULT Create(ScriptRoot* root, IDispatch* control, ScriptDockControl** out);
  void AddRef();
  void Release();

  // Hands the control its dock window object; a failure ends the window's creation.
  HRESULT Attach(IDispatch* dockWindow);
  void ParentChanged(HWND parent);
  // A negative answer makes the window's creation fail.
  HRESULT WindowCreated();
  void Selected();
  void Deselected();
  // S_OK with the sizes the control set, 1 for the large size, or a failure (nothing asked).
  HRESULT PreferredSize(int* width, int* height);
  void Moved();
  // The control keeps its window open (its MayClose answered 1).
  bool VetoesClose();
  void Destroyed();

  IDispatch* Object() const { return control_; }

 private:
  ScriptDockControl(ScriptRoot* root, IDispatch* control, ScriptEngineLife* life);
  ~ScriptDockControl();
  // The member called as a method with the arguments in the script's order;
  // DISP_E_UNKNOWNNAME when the control has no such member.
  HRESULT CallMember(const wchar_t* name, VARIANT* args, UINT count, LONG* answer);

  LONG references_ = 1;
  ScriptRoot* root_;
  IDispatch* control_;
  ScriptEngineLife* life_;
};
