// Crash recovery: the names of the recovery copies, the list of running
// instances of this program, and the offer to restore an orphaned copy.
#include <psapi.h>
#include <shlobj.h>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "persistence/projectsave.h"
#include "shell/app/appservices.h"
#include "shell/files/autosave.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/projectfiles.h"
#include "shell/app/questionbox.h"

namespace {

constexpr DWORD kFirstIdBufferBytes = 1024;
constexpr DWORD kMaxRestoredNames = 0x10000;

// The temporary-files folder with its trailing backslash.
BOOL TemporaryFolder(wchar_t* folder, int length) {
  wchar_t path[MAX_PATH];
  lstrcpynW(path, g_appPrefs.startup.tempFolder, MAX_PATH);
  App_ResolveDataFolder(path, MAX_PATH, CSIDL_LOCAL_APPDATA);
  int size = lstrlenW(path);
  if (size == 0) return FALSE;
  if (path[size - 1] != L'\\' && path[size - 1] != L'/') {
    if (size + 1 >= MAX_PATH) return FALSE;
    path[size++] = L'\\';
    path[size] = 0;
  }
  if (size >= length) return FALSE;
  lstrcpyW(folder, path);
  return TRUE;
}

// The main module path of a process, or empty when it cannot be opened.
void ProcessImagePath(DWORD id, wchar_t* path, DWORD length) {
  path[0] = 0;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
  if (!process) return;
  HMODULE first = nullptr;
  DWORD needed = 0;
  if (EnumProcessModules(process, &first, sizeof(first), &needed) && first) {
    if (!GetModuleFileNameExW(process, first, path, length)) path[0] = 0;
  }
  CloseHandle(process);
}

bool BelongsToOtherInstance(const wchar_t* file, const std::vector<uint32_t>& instances) {
  const DWORD self = GetCurrentProcessId();
  for (uint32_t id : instances) {
    if (id == self) continue;
    wchar_t copy[MAX_PATH];
    if (CrashRecovery_FormatName(copy, MAX_PATH, id, RECOVERY_NAME_COPY, nullptr) && lstrcmpiW(copy, file) == 0)
      return true;
  }
  return false;
}

// The first copy in the folder that no other running instance owns.
bool FindOrphanedCopy(const std::vector<uint32_t>& instances, wchar_t* candidate) {
  wchar_t folder[MAX_PATH], pattern[MAX_PATH];
  if (!TemporaryFolder(folder, MAX_PATH) ||
      !CrashRecovery_FormatName(pattern, MAX_PATH, 0, RECOVERY_NAME_PATTERN, folder))
    return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    wchar_t full[MAX_PATH];
    if (lstrlenW(folder) + lstrlenW(found.cFileName) >= MAX_PATH) continue;
    lstrcpyW(full, folder);
    lstrcatW(full, found.cFileName);
    if (BelongsToOtherInstance(full, instances)) continue;
    lstrcpyW(candidate, full);
    any = true;
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

void DeleteCopyAndBackup(const wchar_t* copy) {
  DeleteFileW(copy);
  wchar_t backup[MAX_PATH + 8];
  lstrcpynW(backup, copy, MAX_PATH);
  lstrcatW(backup, kRecoveryBackupSuffix);
  DeleteFileW(backup);
}

}  // namespace

BOOL CrashRecovery_FormatName(wchar_t* buffer, int length, DWORD number, int kind, const wchar_t* folder) {
  if (!buffer || length <= 0) return FALSE;
  buffer[0] = 0;
  wchar_t own[MAX_PATH];
  if (!folder) {
    if (!TemporaryFolder(own, MAX_PATH)) return FALSE;
    folder = own;
  }
  HRESULT written = E_FAIL;
  switch (kind) {
    case RECOVERY_NAME_COPY:
      written = QzCchPrintF(buffer, length, 0, L"%s%08x.%s", folder, number, QzGetString(nullptr, IDS_RECOVERY_COPY_NAME));
      break;
    case RECOVERY_NAME_PATTERN:
      written = QzCchPrintF(buffer, length, 0, L"%s*.%s", folder, QzGetString(nullptr, IDS_RECOVERY_COPY_NAME));
      break;
    case RECOVERY_NAME_FOLDER:
      written = QzCchPrintF(buffer, length, 0, L"%s", folder);
      break;
    case RECOVERY_NAME_RESTORED:
      written = QzCchPrintF(buffer, length, 0, L"%s%08x.%s", folder, number,
                            QzGetString(nullptr, IDS_RECOVERY_RESTORED_NAME));
      break;
    default:
      return FALSE;
  }
  return written == S_OK;
}

int CrashRecovery_DeleteOwnCopy() {
  wchar_t copy[MAX_PATH];
  if (CrashRecovery_FormatName(copy, MAX_PATH, GetCurrentProcessId(), RECOVERY_NAME_COPY, nullptr))
    DeleteCopyAndBackup(copy);
  return 0;
}

HRESULT Process_EnumerateInstances(std::vector<uint32_t>* list) {
  if (!list) return E_POINTER;
  list->clear();
  wchar_t self[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
  std::vector<DWORD> ids;
  DWORD bytes = kFirstIdBufferBytes, returned = 0;
  for (;;) {
    ids.assign(bytes / sizeof(DWORD), 0);
    if (!EnumProcesses(ids.data(), bytes, &returned)) return HRESULT_FROM_WIN32(GetLastError());
    if (returned < bytes) break;
    bytes *= 2;
  }
  ids.resize(returned / sizeof(DWORD));
  for (DWORD id : ids) {
    wchar_t path[MAX_PATH];
    ProcessImagePath(id, path, MAX_PATH);
    if (path[0] && lstrcmpiW(path, self) == 0) list->push_back(id);
  }
  // This process always counts, whatever the system tells about it.
  bool selfListed = false;
  for (uint32_t id : *list) selfListed |= id == GetCurrentProcessId();
  if (!selfListed) list->push_back(GetCurrentProcessId());
  return S_OK;
}

HRESULT CrashRecovery_Offer() {
  if (!g_appPrefs.startup.enableAutoSave) return 1;
  // An unattended run has no one to ask; the copy waits for the next start with windows.
  if (App_HasFlag(APPF_NO_WINDOW)) return 1;
  std::vector<uint32_t> instances;
  const HRESULT listed = Process_EnumerateInstances(&instances);
  if (FAILED(listed)) return listed;
  wchar_t candidate[MAX_PATH];
  if (!FindOrphanedCopy(instances, candidate)) return 1;
  HWND frame = Frame_GetWindow();
  if (App_AskQuestion(frame, IDS_RECOVERY_OFFER, MB_YESNO | MB_ICONWARNING) != IDYES) {
    DeleteCopyAndBackup(candidate);
    return 1;
  }
  wchar_t folder[MAX_PATH], restored[MAX_PATH];
  if (!TemporaryFolder(folder, MAX_PATH)) return 1;
  bool copied = false;
  for (DWORD n = 0; n < kMaxRestoredNames && !copied; ++n) {
    if (!CrashRecovery_FormatName(restored, MAX_PATH, n, RECOVERY_NAME_RESTORED, folder)) return 1;
    if (GetFileAttributesW(restored) != INVALID_FILE_ATTRIBUTES) continue;
    if (!CopyFileW(candidate, restored, TRUE)) return 1;
    copied = true;
  }
  if (!copied) return 1;
  DeleteCopyAndBackup(candidate);
  const HRESULT hr = App_OpenProjectFile(restored);
  if (FAILED(hr)) {
    // A damaged copy is reported; the current project stays as it was.
    QzErrorHandler_MsgBox(frame, MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, hr, restored, QZERRBOX_PENDING);
    return hr;
  }
  return hr == 1 ? 1 : 0;
}
