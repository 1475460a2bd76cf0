#include "prefs/validate/prefsfolders.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "framework/appprefs.h"
#include "kernel/fileio/qzdirectory.h"
#include "mediapool/prefs/prefsupport.h"

namespace {

// The program's own folder under a hidden special folder: its product and
// version, as the settings key names them.
constexpr wchar_t kProductFolder[] = L"Tavro Raz\\10.0";

bool IsFolder(const wchar_t* path) { return path && path[0] && QzIsDirectory(path); }

// The special folder `csidl`, created; false when the system has none.
bool SpecialFolder(int csidl, wchar_t* out) {
  out[0] = L'\0';
  return SUCCEEDED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, out)) &&
         IsFolder(out);
}

// Copies `folder` into `path` when it fits.
bool Take(wchar_t* path, int size, const wchar_t* folder) {
  if (lstrlenW(folder) >= size) return false;
  lstrcpynW(path, folder, size);
  return true;
}

// The first of the fallbacks every folder rule ends in: the local application
// data folder, then the system temp folder.
void LastResort(wchar_t* path, int size) {
  wchar_t folder[MAX_PATH] = {};
  if (SpecialFolder(CSIDL_LOCAL_APPDATA, folder) && Take(path, size, folder)) return;
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length > 0 && length < MAX_PATH) Take(path, size, folder);
}

}  // namespace

void Folder_EnsureDefault(wchar_t* path, int size, int csidl) {
  if (!path || size <= 0) return;
  path[size - 1] = L'\0';
  if (IsFolder(path)) return;
  wchar_t folder[MAX_PATH] = {};
  if (SpecialFolder(csidl, folder)) {
    // The local application data is hidden: the program keeps its own folder in it.
    if (csidl == CSIDL_LOCAL_APPDATA) {
      wchar_t own[MAX_PATH] = {};
      if (PathCombineW(own, folder, kProductFolder) && SUCCEEDED(QzCreateDirectory(own)) && IsFolder(own) &&
          Take(path, size, own)) {
        return;
      }
    } else if (Take(path, size, folder)) {
      return;
    }
  }
  LastResort(path, size);
}

void Folder_ProjectRoot(wchar_t* path, int size) {
  if (!path || size <= 0) return;
  wchar_t folder[MAX_PATH] = {};
  if (SpecialFolder(CSIDL_PERSONAL, folder) && Take(path, size, folder)) return;
  path[0] = L'\0';
}

void Folder_EnsureOrFallback(wchar_t* path, int size) {
  if (!path || size <= 0) return;
  path[size - 1] = L'\0';
  if (IsFolder(path)) return;
  wchar_t folder[MAX_PATH] = {};
  Folder_ProjectRoot(folder, MAX_PATH);
  if (IsFolder(folder) && Take(path, size, folder)) return;
  const DWORD length = GetModuleFileNameW(nullptr, folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH && PathRemoveFileSpecW(folder) && IsFolder(folder) && Take(path, size, folder)) {
    return;
  }
  const DWORD temp = GetTempPathW(MAX_PATH, folder);
  if (temp > 0 && temp < MAX_PATH) Take(path, size, folder);
}

void AppPrefs_ValidateFolders(AppPrefs* block) {
  if (!block) return;
  // Undo, preview and recovery files.
  Folder_EnsureDefault(block->startup.tempFolder, MAX_PATH, CSIDL_LOCAL_APPDATA);
  // The folders new projects take for prerendered and recorded files: an empty
  // one means the project's own folder and stays; one named that is gone goes
  // to the program's folder under the local application data and to the
  // user's documents.
  const struct {
    wchar_t* path;
    int csidl;
  } newProjectFolders[] = {{block->prerenderFolderPath, CSIDL_LOCAL_APPDATA}, {block->recordPath, CSIDL_PERSONAL}};
  for (const auto& folder : newProjectFolders) {
    folder.path[MAX_PATH - 1] = L'\0';
    if (folder.path[0]) Folder_EnsureDefault(folder.path, MAX_PATH, folder.csidl);
  }

  // The projects folder: the project root when empty, then a folder that exists.
  wchar_t* projects = block->startup.projectsFolder;
  projects[MAX_PATH - 1] = L'\0';
  if (!projects[0]) Folder_ProjectRoot(projects, MAX_PATH);
  Folder_EnsureOrFallback(projects, MAX_PATH);
  // One the program cannot write in (a read-only share or disc, say): the
  // project root unless the legacy path behaviour is on, the program's
  // folder, the system's temporary folder, the first of them that takes a file.
  if (!Folder_IsWritable(projects)) {
    PrefsPageSettings settings;
    settings.legacyPathBehavior = block->editing.legacyPathBehavior;
    wchar_t root[MAX_PATH] = {}, program[MAX_PATH] = {};
    Folder_ProjectRoot(root, MAX_PATH);
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !PathRemoveFileSpecW(program)) program[0] = L'\0';
    Prefs_ValidateProjectsFolder(projects, MAX_PATH, settings, root[0] ? root : nullptr, program);
  }

  // The folder the project dialogs start in: the project root when it is gone.
  wchar_t* lastProject = block->editing.lastProjectFolder;
  lastProject[MAX_PATH - 1] = L'\0';
  if (!IsFolder(lastProject)) Folder_ProjectRoot(lastProject, MAX_PATH);

  // Folders under the user's documents.
  wchar_t* documentsFolders[] = {lastProject, block->makeMovie.discStreamFolder, block->editing.lastMediaFolder};
  for (wchar_t* folder : documentsFolders) Folder_EnsureDefault(folder, MAX_PATH, CSIDL_PERSONAL);
}
