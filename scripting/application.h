// The root object scripts see as "Tavro": the run's frame (busy overlay and
// one undo step per run), the switch for edits outside undo, saving the
// project, the run's argument text and the project object.
#pragma once

#include <windows.h>

#include <string>

#include "kernel/vocabulary/results.h"
#include "scripting/objectbase.h"
#include "scripting/rootservices.h"
#include "scripting/slotface.h"

// SaveProject's modes: under its own name (the save dialog only while the
// project is untitled and no path is named), always through the save dialog,
// and only under the path named.
enum : LONG { kScriptSaveInPlace = 0, kScriptSaveChosen = 1, kScriptSaveNamedPath = 2 };

// Undo operations of a script's step: unnamed ("Run Script") and named.
constexpr int kUndoOpScriptRun = 1175;
constexpr int kUndoOpScriptNamed = 1176;
constexpr int kScriptUndoNameChars = 128;
// What the root answers for its interface version.
constexpr LONG kScriptInterfaceVersion = 128;
// The code under which a script's own reported error reaches the error box
// (the program's code for a failure raised outside the program's own code).
constexpr HRESULT kScriptReportedError = QZ_E_THREADEXCEPTION;

// What a run asks to happen once it has ended (SetPostRunActions): start
// again a script domain of its own (every run here has a root of its own, so
// nothing is kept to start again), play again when the timeline played as
// the run began, and leave the program.
enum : LONG {
  kScriptAfterRunFreshDomain = 0x1,
  kScriptAfterRunResumePlayback = 0x2,
  kScriptAfterRunExit = 0x4,
};

// Application event codes a script may subscribe to: 0 to 24.
constexpr LONG kScriptAppEventCodes = 25;

class ScriptRoot final : public ScriptObject {
 public:
  static ScriptRoot* Create();  // count 1; null when out of memory

  // IUnknown and IDispatch, and the faces of scripting/rootslots.h.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

  // A run: busy overlay and the run's undo step (named by `name`, may be
  // null). E_UNEXPECTED while a run is active or without a frame.
  HRESULT BeginScriptRun(const wchar_t* name);
  // S_FALSE without a run; closes the step (kept as one undo step).
  HRESULT EndScriptRun();
  bool Running() const { return running_; }
  // The script's undo step: E_FAIL when open already, E_INVALIDARG for a
  // name over 128 characters, E_UNEXPECTED without a project.
  HRESULT BeginUndoBlock(const wchar_t* name);
  // S_FALSE when none is open; rollback restores what the step recorded.
  HRESULT EndUndoBlock(bool rollback);
  bool UndoOpen() const { return undoOpen_; }
  // Every change of a script object ends here: S_OK inside the undo step or
  // while edits outside undo are allowed, E_UNEXPECTED otherwise.
  HRESULT MarkModified();
  bool ErrorReported() const { return errorReported_; }
  // The audio engine held (its streams stopped, the transport suspended)
  // for the script, one level a call; a resume releases only a level the
  // script took (S_FALSE when none is left), and the run's end every level
  // it left.
  HRESULT SuspendEngine();
  HRESULT ResumeEngine();
  LONG PostRunActions() const { return postRunActions_; }
  // One counter per application event code, cleared when a run begins and
  // ends. A step of +1 subscribes, -1 unsubscribes (never below 0);
  // E_INVALIDARG for a code outside 0 to 24.
  HRESULT ChangeSubscription(LONG code, LONG step);
  // S_FALSE while nothing subscribes to the code, S_OK otherwise.
  HRESULT IsEventIgnored(LONG code) const;

  void SetArguments(const wchar_t* arguments) { arguments_ = arguments ? arguments : L""; }
  const std::wstring& Arguments() const { return arguments_; }
  // Runs in progress on every root.
  static LONG RunningCount();

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptRoot();
  HRESULT SaveProject(const ScriptArgs& args, VARIANT* result);
  HRESULT SaveProjectAs(const ScriptArgs& args, VARIANT* result);
  HRESULT NewProject(const ScriptArgs& args, VARIANT* result);
  HRESULT RunScript(DISPID id, const ScriptArgs& args);
  void ClearSubscriptions();

  bool running_ = false;
  bool errorReported_ = false;
  bool undoOpen_ = false;
  bool modified_ = false;
  bool saved_ = false;
  LONG postRunActions_ = 0;
  LONG engineSuspensions_ = 0;  // the levels SuspendEngine took and no resume released
  LONG subscriptions_[kScriptAppEventCodes] = {};
  ScriptRootServicesState services_;
  std::wstring arguments_;
  ScriptSlotFace tavroCom_;
  ScriptSlotFace fileUtilities_;
};
