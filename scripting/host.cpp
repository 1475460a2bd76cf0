#include "scripting/host.h"

#include <string>
#include <utility>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "scripting/activescript/scriptengine.h"
#include "scripting/application.h"
#include "scripting/rootview.h"
#include "scripting/scriptfile.h"

namespace {

constexpr int kDetailChars = 1024;
// How deep scripts run from running scripts may nest: a script that runs
// itself stops there with an error rather than exhausting the stack.
constexpr int kScriptNestingLimit = 8;

int g_nestedDepth = 0;  // scripts now running inside another script's run
// What the scripts run inside the run said of their failures: the error box
// shows it only when the run fails too (a failure the calling script caught
// is no error of the run's).
std::vector<std::pair<HRESULT, std::wstring>> g_nestedDetails;

void AddDetail(HRESULT code, const wchar_t* text) {
  if (g_nestedDepth > 0) {
    g_nestedDetails.emplace_back(code, text);
  } else {
    QzErrorHandler_DetailsAddString(code, text);
  }
}

// Lives while a script runs inside a run.
class NestedRunScope {
 public:
  NestedRunScope() { ++g_nestedDepth; }
  ~NestedRunScope() { --g_nestedDepth; }
  NestedRunScope(const NestedRunScope&) = delete;
  NestedRunScope& operator=(const NestedRunScope&) = delete;
};

std::wstring g_lastError;  // the last run's failure as the user reads it

struct LanguageRow {
  int code;
  const wchar_t* extension;
  const wchar_t* name;
  bool runsHere;
  ScriptEngineKind engine;
};

// The languages a script can be written in, and where it runs.
constexpr LanguageRow kLanguages[] = {
    {kScriptLanguageCSharp, L".cs", L"C#", false, ScriptEngineKind::JScript},
    {kScriptLanguageVBScript, L".vbs", L"VBScript", true, ScriptEngineKind::VBScript},
    {kScriptLanguageJScript, L".js", L"JScript", true, ScriptEngineKind::JScript},
    {kScriptLanguageVBNet, L".vb", L"VB.NET", false, ScriptEngineKind::JScript},
    {0, L".dll", L"Compiled", false, ScriptEngineKind::JScript},
};

const LanguageRow* FindLanguage(int code) {
  for (const LanguageRow& row : kLanguages) {
    if (row.code == code && code != 0) return &row;
  }
  return nullptr;
}

const wchar_t* FileNameOf(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

HRESULT NotAvailable(const wchar_t* languageName) {
  wchar_t detail[kDetailChars];
  QzCchPrintF(detail, kDetailChars, 0, L"%s scripts are not available here: they need the .NET runtime.",
              languageName);
  AddDetail(kScriptNeedsRuntime, detail);
  g_lastError = detail;
  return kScriptNeedsRuntime;
}

void AddErrorDetail(const wchar_t* name, const ScriptEngineError& error) {
  wchar_t detail[kDetailChars];
  const std::wstring code = QzErrorHandler_CodeText(error.code);
  const std::wstring& text = error.message.empty() ? code : error.message;
  if (error.line > 0) {
    QzCchPrintF(detail, kDetailChars, 0, L"%s, line %d: %s (0x%08X)", name, error.line, text.c_str(),
                static_cast<unsigned>(error.code));
  } else {
    QzCchPrintF(detail, kDetailChars, 0, L"%s: %s (0x%08X)", name, text.c_str(), static_cast<unsigned>(error.code));
  }
  AddDetail(error.code, detail);
  g_lastError = detail;
}

// What the script asked for its run's end, done once the run has ended (a
// failed or stopped run too): playback again when the timeline played as the
// run began, then File > Exit as the menu posts it.
void ActAfterRun(LONG actions, bool playedAtStart) {
  if ((actions & kScriptAfterRunResumePlayback) && playedAtStart) ScriptRootView_PostCommand(CMD_TRANSPORT_PLAY);
  if (actions & kScriptAfterRunExit) ScriptRootView_PostCommand(CMD_FILE_EXIT);
}

HRESULT RunOnEngine(const wchar_t* text, const LanguageRow& language, bool compileOnly, const wchar_t* arguments,
                    const wchar_t* name) {
  g_lastError.clear();
  g_nestedDetails.clear();
  if (!language.runsHere) return NotAvailable(language.name);
  // One run at a time: a run started while another waits for a save or a job
  // would share its undo step.
  if (!compileOnly && ScriptRoot::RunningCount() > 0) {
    QzErrorHandler_DetailsAddString(E_FAIL, L"Another script is running.");
    return E_FAIL;
  }
  ScriptRoot* root = ScriptRoot::Create();
  if (!root) return E_OUTOFMEMORY;
  root->SetArguments(arguments);
  // The run's one undo step carries the script's name.
  wchar_t stepName[kScriptUndoNameChars + 1];
  QzCchPrintF(stepName, kScriptUndoNameChars + 1, 0, L"Run Script %s", name && *name ? name : L"");
  // A script runs with the timeline stopped; its end may start it again.
  const bool playedAtStart = ScriptRootView_TimelinePlaying();
  if (playedAtStart) ScriptRootView_StopTimeline();
  HRESULT hr = compileOnly ? S_OK : root->BeginScriptRun(stepName);
  if (SUCCEEDED(hr)) {
    ScriptEngineError error;
    hr = ScriptEngine_Run(language.engine, text, root, kScriptRootName, compileOnly, &error);
    // A run the user stopped with Esc needs no explanation.
    if (FAILED(hr) && hr != QZ_E_CANCELLED) {
      if (error.code == S_OK) error.code = hr;
      // The failures of scripts it ran that led to its own first.
      for (const auto& [code, text] : g_nestedDetails) QzErrorHandler_DetailsAddString(code, text.c_str());
      AddErrorDetail(name && *name ? name : language.name, error);
    }
    g_nestedDetails.clear();
    // What the script finished before it failed stays, in the run's one step.
    if (!compileOnly) {
      const HRESULT ended = root->EndScriptRun();
      if (SUCCEEDED(hr) && FAILED(ended)) hr = ended;
      ActAfterRun(root->PostRunActions(), playedAtStart);
    }
    if (SUCCEEDED(hr) && root->ErrorReported()) hr = kScriptReportedError;
    if (SUCCEEDED(hr)) g_lastError.clear();  // a failure a script caught is not the run's
  }
  root->Release();
  return hr;
}

// A script run from a running script goes on in that run: on its root (so
// its changes join the run's one undo step, its post-run actions and
// reported errors the run's), with its own arguments while it runs.
HRESULT RunInsideRun(ScriptRoot* root, const wchar_t* text, const LanguageRow& language, bool compileOnly,
                     const wchar_t* arguments, const wchar_t* name) {
  if (!language.runsHere) return NotAvailable(language.name);
  if (g_nestedDepth > kScriptNestingLimit) {
    wchar_t detail[kDetailChars];
    QzCchPrintF(detail, kDetailChars, 0, L"%s: scripts run from scripts nest %d deep at most.",
                name && *name ? name : language.name, kScriptNestingLimit);
    AddDetail(E_FAIL, detail);
    return E_FAIL;
  }
  const std::wstring outerArguments = root->Arguments();
  root->SetArguments(arguments);
  ScriptEngineError error;
  HRESULT hr = ScriptEngine_Run(language.engine, text, root, kScriptRootName, compileOnly, &error);
  root->SetArguments(outerArguments.c_str());
  if (FAILED(hr) && hr != QZ_E_CANCELLED) {
    if (error.code == S_OK) error.code = hr;
    AddErrorDetail(name && *name ? name : language.name, error);
    // The calling script sees the failure's own code, not the engine's wrapper.
    hr = error.code;
  }
  return hr;
}

// The language and text of a script file: E_INVALIDARG (with the details
// saying why) for a file that is not a script, the runtime's answer for C#,
// VB.NET and compiled scripts, or the file's read failure.
HRESULT ReadScriptFile(const wchar_t* path, const LanguageRow** row, std::wstring* text) {
  const int language = ScriptingHost_LanguageOfPath(path);
  if (language == -1) return NotAvailable(L"Compiled");
  if (language == 0) {
    wchar_t detail[kDetailChars];
    QzCchPrintF(detail, kDetailChars, 0, L"%s is not a script file (.js, .vbs, .cs or .vb).", FileNameOf(path));
    AddDetail(E_INVALIDARG, detail);
    return E_INVALIDARG;
  }
  *row = FindLanguage(language);
  if (!(*row)->runsHere) return NotAvailable((*row)->name);
  return ScriptFile_Read(path, text);
}

}  // namespace

const std::wstring& ScriptingHost_LastErrorText() { return g_lastError; }

int ScriptingHost_LanguageOfPath(const wchar_t* path) {
  if (!path) return 0;
  const wchar_t* dot = nullptr;
  for (const wchar_t* p = FileNameOf(path); *p; ++p) {
    if (*p == L'.') dot = p;
  }
  if (!dot) return 0;
  for (const LanguageRow& row : kLanguages) {
    if (lstrcmpiW(dot, row.extension) == 0) return row.code ? row.code : -1;
  }
  return 0;
}

HRESULT ScriptingHost_RunScriptText(const wchar_t* text, int language, bool compileOnly, const wchar_t* arguments,
                                    const wchar_t* name) {
  if (language <= 0 || language == 4 || language > kScriptLanguageVBNet) return E_INVALIDARG;
  if (!text) return E_POINTER;
  const LanguageRow* row = FindLanguage(language);
  // Code 3 names a language the runtime's host would take: not available here either.
  if (!row) return NotAvailable(L"These");
  return RunOnEngine(text, *row, compileOnly, arguments, name);
}

HRESULT ScriptingHost_RunScriptPath(const wchar_t* path, const wchar_t* arguments) {
  if (!path) return E_POINTER;
  const LanguageRow* row = nullptr;
  std::wstring text;
  const HRESULT hr = ReadScriptFile(path, &row, &text);
  if (FAILED(hr)) return hr;
  return RunOnEngine(text.c_str(), *row, false, arguments, FileNameOf(path));
}

HRESULT ScriptingHost_RunScriptPathInRun(ScriptRoot* root, const wchar_t* path, const wchar_t* arguments) {
  if (!root) return E_POINTER;
  if (!root->Running()) return ScriptingHost_RunScriptPath(path, arguments);
  if (!path) return E_POINTER;
  const NestedRunScope nested;
  const LanguageRow* row = nullptr;
  std::wstring text;
  const HRESULT hr = ReadScriptFile(path, &row, &text);
  if (FAILED(hr)) return hr;
  return RunInsideRun(root, text.c_str(), *row, false, arguments, FileNameOf(path));
}

HRESULT ScriptingHost_RunScriptTextInRun(ScriptRoot* root, const wchar_t* text, int language, bool compileOnly,
                                         const wchar_t* arguments) {
  if (!root) return E_POINTER;
  if (!root->Running()) return ScriptingHost_RunScriptText(text, language, compileOnly, arguments, nullptr);
  if (language <= 0 || language == 4 || language > kScriptLanguageVBNet) return E_INVALIDARG;
  if (!text) return E_POINTER;
  const NestedRunScope nested;
  const LanguageRow* row = FindLanguage(language);
  if (!row) return NotAvailable(L"These");
  return RunInsideRun(root, text, *row, compileOnly, arguments, nullptr);
}
