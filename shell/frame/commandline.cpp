#include "shell/frame/commandline.h"

#include <cwctype>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/frame/frame.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/framemessages.h"
#include "shell/app/notifywindow.h"
#include "shell/app/programstate.h"
#include "shell/app/unattendedreport.h"
#include "interchange/open/openfiletype.h"
#include "interchange/open/openlist.h"
#include "shell/files/timetext.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/scriptjob.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/projectaccessors.h"
#include "persistence/projectsave.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "shell/files/render/interchangerender.h"
#include "shell/files/render/renderjob.h"
#include "shell/frame/timeformatnames.h"
#include "timeline/timequantize.h"

namespace {

constexpr size_t kMaxOptionName = 62;
constexpr size_t kMaxModulePath = 260;
constexpr LONGLONG kMaxResponseFileBytes = 1 << 20;
constexpr wchar_t kByteOrderMark = 0xFEFF;

struct OptionRow {
  const wchar_t* name;
  int option;
  bool takesValue;
  const wchar_t* defaultValue;
};

const OptionRow kOptions[] = {
    {L"NOWINDOW", CMDOPT_NOWINDOW, false, nullptr},
    {L"NOLOGO", CMDOPT_NOLOGO, false, nullptr},
    {L"LOGO", CMDOPT_LOGO, false, nullptr},
    {L"REGSERVER", CMDOPT_REGSERVER, false, nullptr},
    {L"OPEN", CMDOPT_OPEN, true, nullptr},
    {L"EXIT", CMDOPT_EXIT, false, nullptr},
    {L"ONETIMEINIT", CMDOPT_ONETIMEINIT, true, L""},
    {L"SAVEAS", CMDOPT_SAVEAS, true, nullptr},
    {L"RENDERAS", CMDOPT_RENDERAS, true, nullptr},
    {L"SCRIPT", CMDOPT_SCRIPT, true, nullptr},
    {L"RUNSCRIPT", CMDOPT_SCRIPT, true, nullptr},
    {L"SCRIPTARGS", CMDOPT_SCRIPTARGS, true, nullptr},
    {L"QUESCRIPT", CMDOPT_QUESCRIPT, true, nullptr},
    {L"CMDMODULE", CMDOPT_CMDMODULE, true, nullptr},
    {L"OPENPROJ", CMDOPT_OPENPROJ, true, nullptr},
    {L"SOLOTRACK", CMDOPT_SOLOTRACK, true, nullptr},
    {L"TIMESELECT", CMDOPT_TIMESELECT, true, nullptr},
    {L"TIMEFORMAT", CMDOPT_TIMEFORMAT, true, L"SEC"},
    {L"NOTIFYWINDOW", CMDOPT_NOTIFYWINDOW, true, nullptr},
    {L"NODXGROVEL", CMDOPT_NODXGROVEL, false, nullptr},
    {L"NOVSTGROVEL", CMDOPT_NOVSTGROVEL, false, nullptr},
    {L"COLORS", CMDOPT_COLORS, true, nullptr},
};

std::vector<std::wstring> g_modules;

bool IsOptionStart(wchar_t c) { return c == L'-' || c == L'/'; }

const OptionRow* FindOption(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxOptionName) return nullptr;
  for (const OptionRow& row : kOptions) {
    if (lstrcmpiW(row.name, name.c_str()) == 0) return &row;
  }
  return nullptr;
}

// An option or response-file item rather than the program's name (which,
// given as a path with forward slashes, also begins with '/').
bool IsOptionItem(const std::wstring& a) {
  if (a.empty()) return false;
  if (a[0] == L'@' || a[0] == L'-') return true;
  if (a[0] != L'/') return false;
  const size_t colon = a.find(L':');
  return FindOption(a.substr(1, colon == std::wstring::npos ? std::wstring::npos : colon - 1)) != nullptr;
}

// The notify window as "hex[;timeout]".
void ApplyNotifyWindow(const std::wstring& value) {
  wchar_t* end = nullptr;
  const unsigned long long handle = wcstoull(value.c_str(), &end, 16);
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
  if (end && end != value.c_str() && IsWindow(window)) NotifyWindow_Set(window);
  if (end && end[0] == L';' && iswdigit(end[1])) {
    NotifyWindow_SetTimeout(static_cast<DWORD>(wcstoul(end + 1, nullptr, 10)));
  } else if (NotifyWindow_Timeout() == 0) {
    NotifyWindow_SetTimeout(kNotifyDefaultTimeoutMs);
  }
}

// The flags that every pass applies the same way.
bool ApplyFlag(const CommandLineItem& item) {
  switch (item.option) {
    case CMDOPT_NOWINDOW:
      App_SetFlag(APPF_NO_WINDOW, true);
      return true;
    case CMDOPT_NOLOGO:
      App_SetFlag(APPF_SHOW_SPLASH, false);
      App_SetFlag(APPF_SPLASH_FROM_COMMAND_LINE, true);
      return true;
    case CMDOPT_LOGO:
      App_SetFlag(APPF_SHOW_SPLASH | APPF_SPLASH_FROM_COMMAND_LINE, true);
      return true;
    case CMDOPT_NODXGROVEL:
      App_SetFlag(APPF_SKIP_DX_SCAN, true);
      return true;
    case CMDOPT_NOVSTGROVEL:
      App_SetFlag(APPF_SKIP_VST_SCAN, true);
      return true;
    case CMDOPT_EXIT:
      App_SetFlag(APPF_EXIT_WHEN_DONE, true);
      return true;
    case CMDOPT_NOTIFYWINDOW:
      ApplyNotifyWindow(item.value);
      return true;
    case CMDOPT_REGSERVER:
    case CMDOPT_SOLOTRACK:
      return true;  // accepted; nothing to do in these passes
  }
  return false;
}

// What the last command line found when it began: the project then current
// and whether it held changes of the user's own; and how the line ended.
QZPROJECT* g_projectBeforeLine = nullptr;
bool g_userChangesBeforeLine = false;
HRESULT g_lineResult = S_OK;

// The exit the line asked for ends the program without asking about the
// project the line made (the media it opened into a new project): nothing of
// the user's is in it. Changes the user made before the line still get the
// question.
void ForgetTheLinesOwnChanges() {
  QZPROJECT* project = App_CurrentProject;
  if (!project || (project == g_projectBeforeLine && g_userChangesBeforeLine)) return;
  App_MarkProjectClean(project);
}

// The job that runs after the jobs a command line started: tells the notify
// window and, with the exit flag, closes the program; a line that failed ends
// it with the job manager's failure code.
HRESULT CommandLineDoneJob(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return (job->flags & JOB_F_CANCELLED) ? QZ_E_CANCELLED : S_OK;
  if (FAILED(job->result)) return job->result;
  HWND frame = Frame_GetWindow();
  NotifyWindow_SendData(frame, NOTIFY_COMMAND_LINE_DONE, nullptr, 0);
  if (App_HasFlag(APPF_EXIT_WHEN_DONE)) {
    // The program's exit code is the line's outcome, not that of a job before it
    // (a render the user cancelled in an earlier line).
    JobManager_RecordResult(job, g_lineResult);
    ForgetTheLinesOwnChanges();
    if (frame) {
      PostMessageW(frame, WM_CLOSE, 0, 0);
    } else {
      PostQuitMessage(JobManager_GetExitCode());
    }
  }
  return S_OK;
}

HRESULT QueueDoneJob() {
  Job* job = Job_Alloc(sizeof(Job));
  if (!job) return E_OUTOFMEMORY;
  job->procedure = &CommandLineDoneJob;
  job->flags = JOB_F_QUIET;
  const HRESULT hr = JobManager_Queue(job);
  if (FAILED(hr)) Job_Free(job);
  return hr;
}


constexpr int kMaxResponseFileDepth = 8;
constexpr UINT IDS_COMMAND_LINE_FAILED = 45213;  // "... could not carry out its command line."
constexpr UINT IDS_BAD_OPTION = 45214;        // detail: the option that did not parse
constexpr UINT IDS_NO_LINKED_PROJECT = 17116;  // detail: the file %s could not be opened
constexpr int64_t kTicksPerSecond = 10000000;   // 100-ns units

bool ParseTime(const std::wstring& text, int code, int64_t* time) {
  return TimeText_Parse(text.c_str(), code, App_CurrentProject, time);
}

}  // namespace

namespace {

// TIMESELECT's "start;length" in the group's time format.
bool ParseTimeSelection(const std::wstring& text, int code, int64_t* start, int64_t* length) {
  const size_t separator = text.find(L';');
  if (separator == std::wstring::npos) return false;
  return ParseTime(text.substr(0, separator), code, start) && ParseTime(text.substr(separator + 1), code, length) &&
         *length >= 0;
}

// An interchange path's "|flavour": none or "Edit Protocol" (the AAF of the
// edit protocol, media referenced), "Embed" (that AAF with its WAVE and AIFC
// media inside), "Legacy" (the legacy AAF); an EDL takes none. False for any
// other text.
bool InterchangeFlags(DWORD kind, const std::wstring& flavour, int32_t* flags) {
  *flags = 0;
  if (flavour.empty()) return true;
  if (kind != RENDER_KIND_AAF) return false;
  if (_wcsicmp(flavour.c_str(), L"Edit Protocol") == 0) return true;
  if (_wcsicmp(flavour.c_str(), L"Embed") == 0) *flags = RENDER_INTERCHANGE_EMBED;
  else if (_wcsicmp(flavour.c_str(), L"Legacy") == 0) *flags = RENDER_INTERCHANGE_LEGACY;
  else return false;
  return true;
}

// RENDERAS's "path" or "path|template name": the format of the path's
// extension with the project's settings or the named template; over the time
// selection when one was given, the video stretched over the output's frame
// when the render dialogs' remembered choice says so; waits for the render so
// that EXIT follows it.
// A ".txt" or ".edl" path exports the timeline as an EDL table, an ".aaf"
// path as an AAF file (its flavour after the '|'), also waited for.
HRESULT RenderAs(const std::wstring& value, bool selected, int64_t start, int64_t length) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return E_FAIL;
  std::wstring path = value, templateName;
  const size_t bar = value.find(L'|');
  if (bar != std::wstring::npos) {
    path = value.substr(0, bar);
    templateName = value.substr(bar + 1);
  }
  RenderTarget target;
  RenderTarget_Init(&target);
  if (const DWORD kind = RenderTarget_InterchangeKindForPath(path.c_str())) {
    if (!InterchangeFlags(kind, templateName, &target.interchangeFlags)) return E_INVALIDARG;
    // The job writes the file later: the path is made whole now.
    const DWORD full = GetFullPathNameW(path.c_str(), MAX_PATH, target.path, nullptr);
    if (full == 0 || full >= MAX_PATH) return E_INVALIDARG;
    target.kinds = kind;
    return InterchangeRender_Start(project, &target, App_HasFlag(APPF_NO_WINDOW) ? nullptr : Frame_GetWindow(), TRUE);
  }
  HRESULT hr = RenderTarget_ForPath(&target, project, path.c_str(), templateName.empty() ? nullptr : templateName.c_str());
  if (SUCCEEDED(hr)) {
    target.loopRegionOnly = selected && length > 0;
    target.start = start;
    target.length = length;
    target.multichannelRouting = Render_ProjectRoutesBuses(project);  // the project's switch
    target.stretchToFrame = g_appPrefs.makeMovie.stretchToFrame;  // the render dialogs' remembered choice
    hr = RenderJob_Start(project, &target, TRUE);
  }
  RenderTarget_Free(&target);
  return hr;
}

std::wstring LongPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

void AddDetail(HRESULT code, UINT format, const std::wstring& subject) {
  std::wstring text = QzGetString(nullptr, format);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, subject);
  QzErrorHandler_DetailsAddString(code, text.c_str());
}

bool IsOutputOption(int option) {
  return option == CMDOPT_SAVEAS || option == CMDOPT_RENDERAS || option == CMDOPT_SCRIPT;
}

// Each file with the output options after it forms one group: a separator
// goes in front of every file that follows an output option. A list that
// already holds separators is left alone.
HRESULT InsertSeparators(std::vector<CommandLineItem>* items) {
  for (const CommandLineItem& item : *items) {
    if (item.option == CMDOPT_SEPARATOR) return E_UNEXPECTED;
  }
  std::vector<CommandLineItem> grouped;
  bool outputSeen = false;
  for (const CommandLineItem& item : *items) {
    if (item.option == CMDOPT_OPEN && outputSeen) {
      grouped.push_back(CommandLineItem{CMDOPT_SEPARATOR, false, L""});
      outputSeen = false;
    }
    grouped.push_back(item);
    if (IsOutputOption(item.option)) outputSeen = true;
  }
  items->swap(grouped);
  return S_OK;
}

HRESULT ApplyArguments(const std::vector<std::wstring>& arguments, size_t first, int depth);

// A response file holds more of the command line as UTF-16 text.
HRESULT ReadResponseFile(const wchar_t* path, int depth) {
  if (depth >= kMaxResponseFileDepth) return E_INVALIDARG;  // a file that names itself
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_FILEMISSING;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > kMaxResponseFileBytes) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  std::wstring text;
  try {
    text.resize(static_cast<size_t>(size.QuadPart) / sizeof(wchar_t));
  } catch (...) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  DWORD read = 0;
  const BOOL ok = text.empty() || ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
  CloseHandle(file);
  if (!ok) return QZ_E_FILEMISSING;
  text.resize(read / sizeof(wchar_t));
  text.resize(wcsnlen(text.c_str(), text.size()));
  if (!text.empty() && text[0] == kByteOrderMark) text.erase(0, 1);
  const std::vector<std::wstring> arguments = CommandLine_Split(text.c_str());
  if (arguments.empty()) return 1;
  return ApplyArguments(arguments, 0, depth + 1);
}

// One group: flags, response files and the files to open first, then, once
// the files are open and the jobs are done, the outputs in order.
// A list whose last entry opened still tells of the others that did not: one
// box names the first of them, with every such entry's line (a project that
// did not open before others was named in a box of its own at once). A run
// that ends with its line has nobody to answer a box.
void ReportEntriesThatDidNotOpen(const OpenList& list) {
  if (App_HasFlag(APPF_NO_WINDOW) || App_HasFlag(APPF_EXIT_WHEN_DONE)) return;
  for (const OpenListEntry& e : list.entries) {
    if (FAILED(e.status) && e.status != QZ_E_CANCELLED && e.type != OPENTYPE_PROJECT) {
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, e.status, e.path, 0);
      return;
    }
  }
}

HRESULT ApplyGroup(const std::vector<CommandLineItem>& items, size_t* position, int depth) {
  HRESULT result = S_FALSE;
  bool secondPass = false;
  OpenList* openList = nullptr;
  const size_t begin = *position;
  size_t end = begin;
  for (; end < items.size() && items[end].option != CMDOPT_SEPARATOR; ++end) {
    const CommandLineItem& item = items[end];
    if (ApplyFlag(item)) continue;
    switch (item.option) {
      case CMDOPT_RESPONSE_FILE:
        result = ReadResponseFile(item.value.c_str(), depth);
        if (FAILED(result)) {
          // The box names the response file that could not be read.
          QzErrorHandler_DetailsAddString(result, item.value.c_str());
          *position = items.size();
          OpenList_Free(openList);
          return result;
        }
        break;
      case CMDOPT_OPEN:
        result = OpenList_Add(&openList, item.value.c_str());
        break;
      case CMDOPT_OPENPROJ: {
        const std::wstring path = LongPath(item.value);
        result = GetFileOpenType(path.c_str()) == OPENTYPE_PROJECT ? OpenList_Add(&openList, path.c_str())
                                                                    : OpenList_AddLinkedProject(&openList, path.c_str());
        if (FAILED(result)) {
          AddDetail(result, IDS_NO_LINKED_PROJECT, path);
          *position = items.size();
          OpenList_Free(openList);
          return result;
        }
        break;
      }
      case CMDOPT_TIMESELECT:
      case CMDOPT_TIMEFORMAT:
      case CMDOPT_SCRIPTARGS:
      case CMDOPT_QUESCRIPT:
      case CMDOPT_SAVEAS:
      case CMDOPT_RENDERAS:
      case CMDOPT_SCRIPT:
        secondPass = true;
        break;
      default:
        break;  // start-up applied the early options
    }
  }
  *position = end < items.size() ? end + 1 : end;
  if (openList) {
    // A file that does not open stops its group: its outputs would be made of
    // the project that was open before.
    const HRESULT opened = OpenList_OpenFiles(openList);
    if (SUCCEEDED(opened)) ReportEntriesThatDidNotOpen(*openList);
    OpenList_Free(openList);
    if (FAILED(opened)) return opened;
  }
  if (!secondPass) return result;
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  std::wstring scriptArguments;
  int timeFormat = TimeFormat_CodeFromName(L"SEC");
  bool selected = false;
  int64_t selectionStart = 0, selectionLength = 0;
  for (size_t i = begin; i < end; ++i) {
    const CommandLineItem& item = items[i];
    switch (item.option) {
      case CMDOPT_TIMEFORMAT: {
        // For the selections and renders that follow.
        const int code = TimeFormat_CodeFromName(item.value.c_str());
        if (code < 0) {
          AddDetail(E_INVALIDARG, IDS_BAD_OPTION, item.value);
          return E_INVALIDARG;
        }
        timeFormat = code;
        break;
      }
      case CMDOPT_TIMESELECT:
        if (!ParseTimeSelection(item.value, timeFormat, &selectionStart, &selectionLength)) {
          AddDetail(E_INVALIDARG, IDS_BAD_OPTION, item.value);
          return E_INVALIDARG;
        }
        selected = true;
        Timeline_SetTimeSelection(selectionStart, selectionLength);
        break;
      case CMDOPT_RENDERAS:
        result = RenderAs(item.value, selected, selectionStart, selectionLength);
        if (FAILED(result)) {
          QzErrorHandler_DetailsAddString(result, item.value.c_str());
          return result;
        }
        break;
      case CMDOPT_SCRIPTARGS:
        scriptArguments = item.value;  // for the scripts that follow
        break;
      case CMDOPT_SCRIPT:
        result = ScriptJob_RunNow(item.value.c_str(), scriptArguments.c_str());
        if (FAILED(result)) {
          QzErrorHandler_DetailsAddString(result, item.value.c_str());
          return result;
        }
        break;
      case CMDOPT_QUESCRIPT:
        result = FileCommand_QueueScript(nullptr, item.value.c_str(), scriptArguments.c_str());
        if (FAILED(result)) {
          QzErrorHandler_DetailsAddString(result, item.value.c_str());
          return result;
        }
        break;
      case CMDOPT_SAVEAS:
        result = App_SaveProjectAs(item.value.c_str());
        if (FAILED(result)) {
          QzErrorHandler_DetailsAddString(result, item.value.c_str());
          return result;
        }
        break;
      default:
        break;  // the first pass took it
    }
  }
  return result;
}

HRESULT ApplyArguments(const std::vector<std::wstring>& arguments, size_t first, int depth) {
  std::vector<CommandLineItem> items;
  size_t failedAt = first;
  HRESULT hr = CommandLine_Parse(&items, arguments, first, &failedAt);
  if (FAILED(hr)) {
    if (failedAt < arguments.size()) AddDetail(hr, IDS_BAD_OPTION, arguments[failedAt]);
    return hr;
  }
  hr = InsertSeparators(&items);
  if (FAILED(hr)) return hr;
  HRESULT result = S_FALSE;
  size_t position = 0;
  while (position < items.size()) {
    const size_t before = position;
    result = ApplyGroup(items, &position, depth);
    if (FAILED(result)) return result;
    if (position == before) return E_UNEXPECTED;
  }
  return result;
}

}  // namespace

std::vector<std::wstring> CommandLine_Split(const wchar_t* text) {
  std::vector<std::wstring> out;
  if (!text) return out;
  const wchar_t* p = text;
  for (;;) {
    while (*p && iswspace(*p)) ++p;
    if (!*p) break;
    std::wstring argument;
    bool quoted = false;
    for (; *p; ++p) {
      if (*p == L'"') {
        if (quoted && p[1] == L'"') {
          argument += L'"';
          ++p;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (!quoted && iswspace(*p)) break;
      argument += *p;
    }
    out.push_back(argument);
  }
  return out;
}

HRESULT CommandLine_Parse(std::vector<CommandLineItem>* items, const std::vector<std::wstring>& arguments,
                          size_t first, size_t* failedAt) {
  if (!items) return E_POINTER;
  if (failedAt) *failedAt = first;
  std::vector<CommandLineItem> parsed;
  for (size_t i = first; i < arguments.size(); ++i) {
    const std::wstring& a = arguments[i];
    if (failedAt) *failedAt = i;
    if (!a.empty() && IsOptionStart(a[0])) {
      const size_t colon = a.find(L':');
      const std::wstring name = a.substr(1, colon == std::wstring::npos ? std::wstring::npos : colon - 1);
      const OptionRow* row = FindOption(name);
      if (!row) return E_INVALIDARG;
      CommandLineItem item{row->option, row->takesValue, L""};
      if (row->takesValue) {
        if (colon != std::wstring::npos) {
          item.value = a.substr(colon + 1);
        } else if (row->defaultValue) {
          item.value = row->defaultValue;
        } else if (i + 1 < arguments.size() && !arguments[i + 1].empty() && !IsOptionStart(arguments[i + 1][0])) {
          item.value = arguments[++i];
        } else {
          return E_INVALIDARG;
        }
      }
      parsed.push_back(item);
    } else if (!a.empty() && a[0] == L'@') {
      CommandLineItem item{CMDOPT_RESPONSE_FILE, true, a.substr(1)};
      if (item.value.empty()) {
        if (i + 1 < arguments.size() && !arguments[i + 1].empty() && !IsOptionStart(arguments[i + 1][0])) {
          item.value = arguments[++i];
        } else {
          return E_INVALIDARG;
        }
      }
      parsed.push_back(item);
    } else {
      parsed.push_back(CommandLineItem{CMDOPT_OPEN, true, a});
    }
  }
  if (parsed.empty()) return E_INVALIDARG;
  items->swap(parsed);
  return S_OK;
}

bool CommandLine_HasArguments(const wchar_t* text) { return CommandLine_Split(text).size() > 1; }

bool CommandLine_AsksForJobs(const wchar_t* text) {
  std::vector<CommandLineItem> items;
  if (FAILED(CommandLine_Parse(&items, CommandLine_Split(text), 1))) return false;
  for (const CommandLineItem& item : items) {
    switch (item.option) {
      case CMDOPT_SAVEAS:
      case CMDOPT_RENDERAS:
      case CMDOPT_SCRIPT:
      case CMDOPT_QUESCRIPT:
      case CMDOPT_RESPONSE_FILE:
      case CMDOPT_EXIT:
      case CMDOPT_NOWINDOW:
      case CMDOPT_ONETIMEINIT:
        return true;
    }
  }
  return false;
}

void CommandLine_ApplyEarlyFlags(const wchar_t* text) {
  std::vector<CommandLineItem> items;
  if (FAILED(CommandLine_Parse(&items, CommandLine_Split(text), 1))) return;
  for (const CommandLineItem& item : items) {
    if (ApplyFlag(item)) continue;
    switch (item.option) {
      case CMDOPT_ONETIMEINIT:
        App_SetFlag(APPF_NO_WINDOW | APPF_EXIT_WHEN_DONE | APPF_SPLASH_FROM_COMMAND_LINE | APPF_ONE_TIME_INIT, true);
        App_SetFlag(APPF_SHOW_SPLASH, false);
        break;
      case CMDOPT_COLORS:
        App_SetFlag(APPF_COLORS_GIVEN, true);
        App_SetFlag(APPF_COLORS_NONZERO, wcstol(item.value.c_str(), nullptr, 10) != 0);
        break;
      case CMDOPT_CMDMODULE:
        CommandLine_AddModule(item.value.c_str());
        break;
    }
  }
}

void CommandLine_ReadEarlyFlags() { CommandLine_ApplyEarlyFlags(GetCommandLineW()); }

HRESULT CommandLine_ApplyAll(const std::vector<std::wstring>& arguments, size_t first) {
  return ApplyArguments(arguments, first, 0);
}

HRESULT CommandLine_ReadResponseFile(const wchar_t* path) { return ReadResponseFile(path, 0); }

HRESULT CommandLine_Execute(const wchar_t* text, BOOL skipFirst) {
  const std::vector<std::wstring> arguments = CommandLine_Split(text);
  size_t first = 0;
  if (skipFirst && !arguments.empty() && !IsOptionItem(arguments[0])) first = 1;
  HRESULT result = QZ_S_NOTRUN;
  g_projectBeforeLine = App_CurrentProject;
  g_userChangesBeforeLine = g_projectBeforeLine && Project_IsDirty(g_projectBeforeLine);
  g_lineResult = S_OK;
  if (first < arguments.size()) {
    result = CommandLine_ApplyAll(arguments, first);
    // A line that asked to exit ends even when it failed (with the failure
    // code); nobody is there to answer a box, so its text goes where the
    // caller reads it.
    if (FAILED(result) && !App_HasFlag(APPF_EXIT_WHEN_DONE)) return result;
    if (FAILED(result)) Unattended_TellError(IDS_COMMAND_LINE_FAILED, result, nullptr);
  }
  if (NotifyWindow_Get() || App_HasFlag(APPF_EXIT_WHEN_DONE)) {
    g_lineResult = FAILED(result) ? result : S_OK;
    const HRESULT queued = QueueDoneJob();
    if (FAILED(queued)) return queued;
  }
  if (FAILED(result)) return QZ_S_NOTRUN;
  return result == QZ_S_NOTRUN ? 1 : result;
}

HRESULT CommandLine_AddModule(const wchar_t* path) {
  if (!path || !path[0]) return 1;
  if (lstrlenW(path) >= static_cast<int>(kMaxModulePath)) return E_INVALIDARG;
  try {
    g_modules.emplace_back(path);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

const std::vector<std::wstring>& CommandLine_Modules() { return g_modules; }
void CommandLine_ClearModules() { g_modules.clear(); }
