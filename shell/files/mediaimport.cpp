// File.ImportMedia: the chosen file becomes a media record of the current
// project's media list. A file that does not open gives the error box and
// leaves the project as it was.
#include <shlobj.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/files/mediaimport.h"

#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"

namespace {

constexpr int kLastMediaFolderMetric = 10356;
wchar_t g_importPath[MAX_PATH];
constexpr int kImportSelectionCapacity = 32768;  // room for many names after the folder

// The last media folder when it still exists, else the user's documents.
void StartFolder(wchar_t* folder) {
  FileDialog_StoredFolder(kLastMediaFolderMetric, folder);
  if (!folder[0]) SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder);
}

void RememberFolder(const wchar_t* path) { FileDialog_RememberFolder(kLastMediaFolderMetric, path); }

}  // namespace

HRESULT FileCommand_ImportMedia(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  wchar_t folder[MAX_PATH];
  StartFolder(folder);
  std::vector<wchar_t> chosen(kImportSelectionCapacity, 0);
  FileDialogOpenAs openAs{};
  const HRESULT result = FileDialog_ChooseWithPage(call->frame ? call->frame->frame : Frame_GetWindow(),
                                                   FILEDIALOG_IMPORT_MEDIA, folder, chosen.data(),
                                                   kImportSelectionCapacity, &openAs);
  if (result != S_OK) return result;
  std::vector<std::wstring> paths = FileDialog_SplitSelection(chosen.data(), kImportSelectionCapacity);
  if (openAs.imageSequence && !paths.empty()) {
    // One still asked to open with the files numbered after it: one media.
    wchar_t sequence[MAX_PATH];
    const HRESULT named = FileDialog_ImageSequencePath(paths.front().c_str(), openAs, sequence, MAX_PATH);
    lstrcpynW(g_importPath, paths.front().c_str(), MAX_PATH);
    call->extraText = g_importPath;
    if (FAILED(named)) return named;
    const HRESULT hr = MediaImport_AddToProject(sequence);
    if (SUCCEEDED(hr)) RememberFolder(paths.front().c_str());
    return hr;
  }
  // Every chosen file is added; the first that fails is named in the error box.
  HRESULT first = S_OK;
  for (const std::wstring& path : paths) {
    const HRESULT hr = MediaImport_AddToProject(path.c_str());
    if (FAILED(hr)) {
      if (SUCCEEDED(first)) {
        first = hr;
        lstrcpynW(g_importPath, path.c_str(), MAX_PATH);
        call->extraText = g_importPath;
      }
      continue;
    }
    RememberFolder(path.c_str());
  }
  return first;
}

HRESULT MediaImport_AddToProject(const wchar_t* path) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  if (!path || !path[0]) return E_INVALIDARG;
  // The list is changed on the GUI thread with no job running over the project.
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  QZMEDIA* media = nullptr;
  int added = 0;
  const HRESULT hr = project->mediaList.FindOrCreate(path, nullptr, &media, 0, &added, 0);
  if (FAILED(hr)) return hr;
  if (added) Project_SetMediaChangedFlag(project, TRUE);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return S_OK;
}
