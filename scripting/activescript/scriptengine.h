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
