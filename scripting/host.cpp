#include "scripting/host.h"

#include <string>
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
  QzErrorHandler_DetailsAddString(kScriptNeedsRuntime, detail);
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
  QzErrorHandler_DetailsAddString(error.code, detail);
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
      AddErrorDetail(name && *name ? name : language.name, error);
    }
    // What the script finished before it failed stays, in the run's one step.
    if (!compileOnly) {
      const HRESULT ended = root->EndScriptRun();
      if (SUCCEEDED(hr) && FAILED(ended)) hr = ended;
      ActAfterRun(root->PostRunActions(), playedAtStart);
    }
    if (SUCCEEDED(hr) && root->ErrorReported()) hr = kScriptReportedError;
  }
  root->Release();
  return hr;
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
  const int language = ScriptingHost_LanguageOfPath(path);
  if (language == -1) return NotAvailable(L"Compiled");
  if (language == 0) {
    wchar_t detail[kDetailChars];
    QzCchPrintF(detail, kDetailChars, 0, L"%s is not a script file (.js, .vbs, .cs or .vb).", FileNameOf(path));
    QzErrorHandler_DetailsAddString(E_INVALIDARG, detail);
    return E_INVALIDARG;
  }
  const LanguageRow* row = FindLanguage(language);
  if (!row->runsHere) return NotAvailable(row->name);
  std::wstring text;
  const HRESULT hr = ScriptFile_Read(path, &text);
  if (FAILED(hr)) return hr;
  return RunOnEngine(text.c_str(), *row, false, arguments, FileNameOf(path));
}
