#include "scripting/host.h"

#include <string>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "scripting/activescript/scriptengine.h"
#include "scripting/application.h"

namespace {

constexpr DWORD kMaxScriptFileBytes = 16u << 20;
constexpr int kDetailChars = 1024;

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
}

// The file's text: UTF-16 with its byte-order mark, else UTF-8 (with or
// without its mark), else the system code page.
HRESULT ReadScriptFile(const wchar_t* path, std::wstring* text) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  LARGE_INTEGER size{};
  HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  if (SUCCEEDED(hr) && size.QuadPart > kMaxScriptFileBytes) hr = E_OUTOFMEMORY;
  std::vector<char> bytes;
  if (SUCCEEDED(hr)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      if (SUCCEEDED(hr)) hr = E_FAIL;
    }
  }
  CloseHandle(file);
  if (FAILED(hr)) return hr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t count = bytes.size();
  if (count >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    text->assign(reinterpret_cast<const wchar_t*>(data + 2), (count - 2) / 2);
    return S_OK;
  }
  size_t skip = count >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  const char* start = bytes.data() + skip;
  const int length = static_cast<int>(count - skip);
  if (length == 0) {
    text->clear();
    return S_OK;
  }
  UINT codePage = CP_UTF8;
  int chars = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, start, length, nullptr, 0);
  if (chars <= 0) {
    codePage = CP_ACP;
    chars = MultiByteToWideChar(codePage, 0, start, length, nullptr, 0);
  }
  if (chars <= 0) return HRESULT_FROM_WIN32(GetLastError());
  text->resize(static_cast<size_t>(chars));
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, start, length, text->data(), chars);
  return S_OK;
}

HRESULT RunOnEngine(const wchar_t* text, const LanguageRow& language, bool compileOnly, const wchar_t* arguments,
                    const wchar_t* name) {
  if (!language.runsHere) return NotAvailable(language.name);
  ScriptRoot* root = ScriptRoot::Create();
  if (!root) return E_OUTOFMEMORY;
  root->SetArguments(arguments);
  // The run's one undo step carries the script's name.
  wchar_t stepName[kScriptUndoNameChars + 1];
  QzCchPrintF(stepName, kScriptUndoNameChars + 1, 0, L"Run Script %s", name && *name ? name : L"");
  HRESULT hr = compileOnly ? S_OK : root->BeginScriptRun(stepName);
  if (SUCCEEDED(hr)) {
    ScriptEngineError error;
    hr = ScriptEngine_Run(language.engine, text, root, kScriptRootName, compileOnly, &error);
    if (FAILED(hr)) {
      if (error.code == S_OK) error.code = hr;
      AddErrorDetail(name && *name ? name : language.name, error);
    }
    // What the script finished before it failed stays, in the run's one step.
    if (!compileOnly) {
      const HRESULT ended = root->EndScriptRun();
      if (SUCCEEDED(hr) && FAILED(ended)) hr = ended;
    }
    if (SUCCEEDED(hr) && root->ErrorReported()) hr = kScriptReportedError;
  }
  root->Release();
  return hr;
}

}  // namespace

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
  const HRESULT hr = ReadScriptFile(path, &text);
  if (FAILED(hr)) return hr;
  return RunOnEngine(text.c_str(), *row, false, arguments, FileNameOf(path));
}
