/*
 * Keeps a ring of short text lines in memory and, on request, joins them with an exception dump
 * and the project's state into one text that it also saves to disk. One critical section guards
 * the ring, its counters and the enable flag, and the functions that take it first make sure that
 * it exists, so no call has to come before the others. Lines are discarded while the flag is off,
 * which is the state before Crashnote_Initialize and after Crashnote_Shutdown.
 */
#include "shell/app/crashreport.h"

#include <cstdarg>

#include "framework/appprefs.h"
#include "kernel/text/qzexception.h"
#include "kernel/text/qzprintf.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/app/programstate.h"

namespace {

constexpr int kBreadcrumbCount = 32;
constexpr int kBreadcrumbLength = 128;
constexpr int kDumpLength = 4096;

CRITICAL_SECTION g_lock;
volatile LONG g_lockState = 0;  // 0 none, 1 being made, 2 ready
bool g_enabled = false;
wchar_t g_crumbs[kBreadcrumbCount][kBreadcrumbLength];
// The slot the next line goes into; once the ring is full it also holds the oldest line.
int g_next = 0;
int g_count = 0;

// The caller that moves the state from 0 to 1 makes the lock; others yield until they read 2, so
// none enters a half-made critical section.
void EnsureLock() {
  if (InterlockedCompareExchange(&g_lockState, 1, 0) == 0) {
    InitializeCriticalSection(&g_lock);
    InterlockedExchange(&g_lockState, 2);
  }
  while (InterlockedCompareExchange(&g_lockState, 2, 2) != 2) SwitchToThread();
}

std::wstring ProjectState() {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return L"No project was open.\r\n";
  const wchar_t* path = project->untitled ? L"" : project->path;
  const bool dirty = Project_IsDirty(project) != FALSE;
  return QzFormat(L"Project: %s\r\nUnsaved changes: %s\r\n", path[0] ? path : L"(untitled)",
                  dirty ? L"yes (the last autosaved copy holds them up to its time)" : L"no");
}

bool WriteUtf8(const std::wstring& path, const std::wstring& text) {
  // The explicit length leaves the terminator out of the count, so no zero byte ends up in the
  // file.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == utf8.size();
}

}  // namespace

void Crashnote_Initialize(int enable) {
  EnsureLock();
  EnterCriticalSection(&g_lock);
  g_enabled = enable != 0;
  g_next = g_count = 0;
  LeaveCriticalSection(&g_lock);
}

void Crashnote_Shutdown() {
  EnsureLock();
  EnterCriticalSection(&g_lock);
  g_enabled = false;
  g_next = g_count = 0;
  LeaveCriticalSection(&g_lock);
}

void Crashnote_AddText(const wchar_t* format, ...) {
  if (!format) return;
  EnsureLock();
  va_list args;
  va_start(args, format);
  // Formatted before the lock is taken, which is then held only for the copy.
  const std::wstring text = QzFormatV(format, args);
  va_end(args);
  EnterCriticalSection(&g_lock);
  if (g_enabled) {
    lstrcpynW(g_crumbs[g_next], text.c_str(), kBreadcrumbLength);
    g_next = (g_next + 1) % kBreadcrumbCount;
    if (g_count < kBreadcrumbCount) ++g_count;
  }
  LeaveCriticalSection(&g_lock);
}

std::wstring Crashnote_Breadcrumbs() {
  EnsureLock();
  std::wstring out;
  EnterCriticalSection(&g_lock);
  for (int i = 0; i < g_count; ++i) {
    // Adding the ring size keeps the dividend from going negative: with 32 lines held and g_next
    // at 5, i = 0 gives (5 - 32 + 0 + 32) % 32 = 5, the oldest line.
    const int index = (g_next - g_count + i + kBreadcrumbCount) % kBreadcrumbCount;
    out += g_crumbs[index];
    out += L"\r\n";
  }
  LeaveCriticalSection(&g_lock);
  return out;
}

std::wstring Crashnote_WriteReport(const EXCEPTION_POINTERS* pointers, const char* threadName, const wchar_t* folder,
                                   std::wstring* path) {
  char dump[kDumpLength] = {};
  if (pointers) QzErrorHandler_FormatException(pointers, threadName ? threadName : "", dump, kDumpLength);
  wchar_t wideDump[kDumpLength] = {};
  MultiByteToWideChar(CP_ACP, 0, dump, -1, wideDump, kDumpLength);
  std::wstring report = QzFormat(L"%s %s\r\n%s\r\n", kProductName, kVersionText, wideDump);
  report += ProjectState();
  const std::wstring crumbs = Crashnote_Breadcrumbs();
  if (!crumbs.empty()) report += L"Last steps:\r\n" + crumbs;

  std::wstring target = folder && folder[0] ? folder : g_appPrefs.startup.tempFolder;
  if (target.empty()) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    target = temp;
  }
  if (!target.empty() && target.back() != L'\\') target += L'\\';
  // The process id keeps programs running side by side from overwriting each other's report; a
  // second report to the same folder from one process replaces the first.
  target += QzFormat(L"%s Crash Report %u.txt", kProductName, GetCurrentProcessId());
  const bool written = WriteUtf8(target, report);
  // An empty path tells the caller that no complete file was written; the text is returned either
  // way.
  if (path) *path = written ? target : std::wstring();
  return report;
}
