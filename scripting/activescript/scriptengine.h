// Running script text on the system's script engines (JScript, VBScript)
// with the root object as a global named item. The engine's own error text
// and line come back for a syntax or runtime error.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

enum class ScriptEngineKind : int { JScript, VBScript };

struct ScriptEngineError {
  HRESULT code = S_OK;  // the engine's error code or the failing call's HRESULT
  LONG line = 0;        // 1-based; 0 when the engine named none
  LONG column = 0;      // 1-based
  std::wstring message; // the engine's text (VBScript under Wine gives none for syntax errors)
  std::wstring source;  // the text of the failing line, when the engine gives it
};

// Runs (or with compileOnly only compiles) the text with `root` visible
// under `rootName`. S_OK; the engine's creation failure; or the script's
// failure with `error` filled (never S_OK then).
HRESULT ScriptEngine_Run(ScriptEngineKind kind, const wchar_t* text, IDispatch* root, const wchar_t* rootName,
                         bool compileOnly, ScriptEngineError* error);

// An engine's life past its run. A run's objects (a JScript object, a
// VBScript class instance) answer calls only while their engine is open, so
// whatever keeps such an object to call after the run (a script dock
// window's control) holds the engine: it closes when the run has ended and
// the last hold is let go.
struct ScriptEngineLife;
// The engine of the run, or of the call into a held engine, now going on
// this thread, with a hold added; null when none is going.
ScriptEngineLife* ScriptEngine_HoldCurrent();
void ScriptEngine_Release(ScriptEngineLife* life);
// Whether the engine is still open (false once its run failed to start).
bool ScriptEngine_IsOpen(const ScriptEngineLife* life);

// While it lives, calls into the held engine's objects are that engine's
// (ScriptEngine_HoldCurrent names it), and a script error they raise is
// taken, not lost: the scope's error once it is not S_OK.
class ScriptEngineCallScope {
 public:
  explicit ScriptEngineCallScope(ScriptEngineLife* life);
  ~ScriptEngineCallScope();
  ScriptEngineCallScope(const ScriptEngineCallScope&) = delete;
  ScriptEngineCallScope& operator=(const ScriptEngineCallScope&) = delete;
  const ScriptEngineError& Error() const { return error_; }

 private:
  ScriptEngineLife* life_;
  ScriptEngineLife* outer_;
  ScriptEngineError* outerError_;
  ScriptEngineError error_;
};
