#include "shell/app/appservices.h"

#include <shellapi.h>
#include <shlobj.h>

#include <float.h>

#include "audio/hostmixerfxbypass.h"
#include "controlsurface/controlsurface.h"
#include "framework/threads.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzexception.h"
#include "kernel/base/qzmetric.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/crashreport.h"
#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"
#include "shell/app/shellprefs.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

constexpr DWORD kShellExecuteSucceededAbove = 32;
constexpr DWORD kWaitForInputIdleMs = 10000;
constexpr DWORD kPassOnExceptionCode = 0x80000002;
constexpr uint32_t kProjectFxBypassChanged = 0x4000;
constexpr wchar_t kProductVersionFolder[] = L"10.0";

volatile LONG g_renderCount = 0;
// Whether the control surfaces were last told that renders run (GUI thread only).
bool g_surfacesHeldForRenders = false;

// Brings the surfaces' modal state in line with the count as it stands now,
// so that notices arriving in any order leave them right: held while a
// render runs, given back after the last one.
void MatchSurfacesToRenders() {
  const bool rendering = App_GetRenderCount() > 0;
  if (rendering == g_surfacesHeldForRenders) return;
  g_surfacesHeldForRenders = rendering;
  ControlSurface_SetModalDialog(rendering ? 1 : 0, 0);
}

LRESULT MatchSurfacesOnGui(WPARAM) {
  MatchSurfacesToRenders();
  return 0;
}

// The surfaces belong to the GUI thread: a start or an end on another thread
// is posted to the frame. Without a frame (before it is made, after it is
// gone) nothing is posted; a post the ended message loop never takes holds
// nothing and keeps nothing waiting.
void TellSurfacesOfRenders() {
  if (App_IsGuiThread()) {
    MatchSurfacesToRenders();
    return;
  }
  HWND frame = Frame_GetWindow();
  if (frame && IsWindow(frame)) PostMessageW(frame, FRAME_MSG_RUN_ON_GUI, 0, reinterpret_cast<LPARAM>(&MatchSurfacesOnGui));
}

void SetBypassFlag(bool on) {
  App_SetFlag(APPF_AUDIO_FX_BYPASS, on);
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], REFRESH_UI_COMMAND_STATE);
}

// The one filter of every thread of the process: the GUI thread, the job
// worker "ProgMan" and the framework's named threads report under their names.
LONG WINAPI ProcessFilter(EXCEPTION_POINTERS* pointers) {
  const char* name = Thread_GetName();
  if (!name || !name[0]) name = App_IsGuiThread() ? "GUI" : "worker";
  return App_ReportThreadException(pointers, name);
}

}  // namespace

BOOL App_ShellOpen(const wchar_t* path) {
  if (!path || !path[0]) return FALSE;
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, path, MAX_PATH);
  for (wchar_t* p = folder + lstrlenW(folder); p > folder; --p) {
    if (p[-1] == L'\\' || p[-1] == L'/') {
      p[-1] = L'\0';
      break;
    }
    if (p - 1 == folder) folder[0] = L'\0';
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(Frame_GetWindow(), nullptr, path, nullptr, folder[0] ? folder : nullptr, SW_SHOWDEFAULT));
  return result > static_cast<INT_PTR>(kShellExecuteSucceededAbove);
}

BOOL App_ShellExplore(const wchar_t* folder) {
  if (!folder || !folder[0]) return FALSE;
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(Frame_GetWindow(), L"explore", folder, nullptr, nullptr, SW_SHOWDEFAULT));
  return result > static_cast<INT_PTR>(kShellExecuteSucceededAbove);
}

BOOL App_RunProgram(const wchar_t* commandLine, BOOL wait) {
  if (!commandLine || !commandLine[0]) return FALSE;
  std::wstring line(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      &process)) {
    return FALSE;
  }
  if (wait) WaitForInputIdle(process.hProcess, kWaitForInputIdleMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}

BOOL App_IsStandardDialog(HWND window) {
  wchar_t name[16];
  return window && GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0;
}

// While renders run the control surfaces are in their modal state, as under
// a modal dialog; they are told at the first start and the last finish, so
// that one of two renders ending does not give them back while the other runs.
LONG App_RenderStarted() {
  const LONG count = InterlockedIncrement(&g_renderCount);
  if (count == 1) TellSurfacesOfRenders();
  return count;
}

// Only a counted render is taken off: a surplus finish leaves 0 as it is,
// and never takes away a start another thread makes meanwhile.
LONG App_RenderFinished(const HRESULT*) {
  LONG count = InterlockedCompareExchange(&g_renderCount, 0, 0);
  while (count > 0) {
    const LONG seen = InterlockedCompareExchange(&g_renderCount, count - 1, count);
    if (seen == count) {
      --count;
      break;
    }
    count = seen;
  }
  if (count <= 0) TellSurfacesOfRenders();
  return count;
}

LONG App_GetRenderCount() { return InterlockedCompareExchange(&g_renderCount, 0, 0); }

BOOL App_IsAudioFxBypassed() { return App_HasFlag(APPF_AUDIO_FX_BYPASS) ? TRUE : FALSE; }

HRESULT App_SetAudioFxBypass(BOOL on) {
  // The kernel mixer and the engine hear it first; a refusal leaves all as it was.
  const HRESULT hr = HostMixer_SetFxBypass(on);
  if (FAILED(hr)) return hr;
  SetBypassFlag(on != FALSE);
  return S_OK;
}

HRESULT App_ToggleAudioFxBypass() {
  const HRESULT hr = App_SetAudioFxBypass(!App_HasFlag(APPF_AUDIO_FX_BYPASS));
  if (FAILED(hr)) return hr;
  InterlockedOr(&RefreshFlags[REFRESH_WORD_PROJECT], kProjectFxBypassChanged);
  return S_OK;
}

QZTIMESETTINGS App_GetTimeFormat(QZPROJECT*) { return TimeFormat_Program(); }

BOOL Path_IsDirectory(const wchar_t* path) {
  if (!path || !path[0]) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL Path_IsWritableFolder(const wchar_t* folder) {
  if (!Path_IsDirectory(folder)) return FALSE;
  wchar_t probe[MAX_PATH];
  if (!GetTempFileNameW(folder, L"MOO", 0, probe)) return FALSE;
  HANDLE file = CreateFileW(probe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const BOOL ok = file != INVALID_HANDLE_VALUE;
  if (ok) CloseHandle(file);
  DeleteFileW(probe);
  return ok;
}

void App_ResolveDataFolder(wchar_t* path, int size, int specialFolder) {
  if (!path || size <= 0) return;
  if (Path_IsWritableFolder(path)) return;
  wchar_t folder[MAX_PATH] = {};
  if (specialFolder && SHGetSpecialFolderPathW(nullptr, folder, specialFolder | CSIDL_FLAG_CREATE, TRUE) &&
      Path_IsWritableFolder(folder)) {
    lstrcpynW(path, folder, size);
    return;
  }
  if (SHGetSpecialFolderPathW(nullptr, folder, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, TRUE) &&
      Path_IsWritableFolder(folder)) {
    lstrcpynW(path, folder, size);
    return;
  }
  if (GetTempPathW(MAX_PATH, folder)) lstrcpynW(path, folder, size);
}

void App_VersionedFolder(int csidl, wchar_t* path) {
  wchar_t base[MAX_PATH] = {};
  path[0] = L'\0';
  if (!SHGetSpecialFolderPathW(nullptr, base, csidl, FALSE)) return;
  QzCchPrintF(path, MAX_PATH, 0, L"%s\\%s\\%s", base, kProductName, kProductVersionFolder);
}

HRESULT App_DeleteAllSettings(const wchar_t* productName) {
  return QzMetric_DeleteUserMetrics(productName, kProductVersion);
}

QZPROJECT* App_GetCurrentProject() { return App_CurrentProject; }

LONG App_ReportThreadException(EXCEPTION_POINTERS* pointers, const char* threadName) {
  if (!pointers || !pointers->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code == kPassOnExceptionCode) return EXCEPTION_CONTINUE_SEARCH;
  if (code == EXCEPTION_ACCESS_VIOLATION && g_shellPrefs.passOnExceptions) return EXCEPTION_CONTINUE_SEARCH;
  // Only the first crash reports; a crash inside the report ends the process at once.
  static volatile LONG reporting = 0;
  if (InterlockedExchange(&reporting, 1) != 0) ExitProcess(kExitCrashed);
  std::wstring reportPath;
  const std::wstring report = Crashnote_WriteReport(pointers, threadName, nullptr, &reportPath);
  QzErrorHandler_DetailsInit();
  QzErrorHandler_DetailsAddString(QZ_E_THREADEXCEPTION, report.c_str());
  if (!reportPath.empty()) QzErrorHandler_DetailsAddString(QZ_E_THREADEXCEPTION, reportPath.c_str());
  _fpreset();
  if (!App_HasFlag(APPF_NO_WINDOW)) {
    QzErrorHandler_MsgBox(App_IsGuiThread() ? Frame_GetWindow() : nullptr, MB_ICONERROR, 0, QZ_E_THREADEXCEPTION,
                          nullptr, 0);
  } else {
    App_NoUiMessageHook(report.c_str());
  }
  ExitProcess(kExitCrashed);
}

void App_InstallProcessExceptionFilter() { SetUnhandledExceptionFilter(&ProcessFilter); }
