// Running scripts: a file or a text in one of the script languages, inside
// a run that covers the frame with the busy overlay and gathers the
// script's changes into one undo step. JScript and VBScript run on the
// system's script engines; C# and VB.NET need the .NET runtime, which is
// not available here, and answer so without starting anything.
#pragma once

#include <windows.h>

#include <string>

// Language codes of script texts.
enum : int {
  kScriptLanguageCSharp = 1,
  kScriptLanguageVBScript = 2,
  kScriptLanguageJScript = 5,
  kScriptLanguageVBNet = 6,
};
// C# and VB.NET (and compiled scripts) need the runtime.
constexpr HRESULT kScriptNeedsRuntime = E_NOTIMPL;
// The name the root object has in scripts.
constexpr const wchar_t* kScriptRootName = L"Tavro";

// The language of a script file by its extension (".js", ".vbs", ".cs",
// ".vb"), or 0.
int ScriptingHost_LanguageOfPath(const wchar_t* path);

// Runs the file: E_POINTER for a null path, the file's read failure, the
// language's answer (E_INVALIDARG for an unknown extension), or the
// script's result. A failing script's line and the engine's text go into
// the error details under the file's name.
// A run while another script runs gives E_FAIL.
HRESULT ScriptingHost_RunScriptPath(const wchar_t* path, const wchar_t* arguments);
// Runs (or only compiles) the text: E_INVALIDARG for language 0, 4,
// negative codes and codes above 6 before anything starts; `name` names
// the run's undo step and the error details (may be null); E_FAIL while
// another script runs.
HRESULT ScriptingHost_RunScriptText(const wchar_t* text, int language, bool compileOnly, const wchar_t* arguments,
                                    const wchar_t* name);
class ScriptRoot;
// The same from a script through its root: while the root's run goes on,
// the file or text runs inside it (its changes in the run's one undo step,
// its own arguments while it runs, nested 8 deep at most: E_FAIL beyond),
// its failure the calling script's error; a root not running starts a run
// as above.
HRESULT ScriptingHost_RunScriptPathInRun(ScriptRoot* root, const wchar_t* path, const wchar_t* arguments);
HRESULT ScriptingHost_RunScriptTextInRun(ScriptRoot* root, const wchar_t* text, int language, bool compileOnly,
                                         const wchar_t* arguments);
// The last run's failure as the error details name it ("name, line N:
// text (code)"); empty after a run that succeeded.
const std::wstring& ScriptingHost_LastErrorText();
