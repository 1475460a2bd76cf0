#include "shell/files/filedropmediapool.h"

#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/files/filedrop.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/openlist.h"
#include "shell/app/programstate.h"

namespace {

constexpr UINT kOpenOrImportOperation = 22;

bool IsMedia(int type) { return type >= OPEN_TYPE_MEDIA && type <= OPEN_TYPE_MEDIA_AUDIO_VIDEO; }

bool HasMedia(const OpenList* list) {
  if (!list) return false;
  for (const OpenListEntry& e : list->entries) {
    if (IsMedia(e.type)) return true;
  }
  return false;
}

HRESULT AddToCurrentBin(QZPROJECT* project, const wchar_t* path) {
  QZMEDIA* media = nullptr;
  int added = 0;
  HRESULT hr = project->mediaList.FindOrCreate(path, nullptr, &media, 0, &added, 0);
  if (FAILED(hr)) return hr;
  if (added) Project_SetMediaChangedFlag(project, TRUE);
  hr = MediaPool_AddMediaToCurrentBin(project, media);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

LRESULT FileDrop_ProjectMediaPaneHandler(HWND pane, OpenList* list, int, int, int mode) {
  switch (mode) {
    case DROP_MODE_OVER:
      return HasMedia(list) || !list ? kDropCursorAccept : kDropCursorRefused;
    case DROP_MODE_LEAVE:
      return 0;
    case DROP_MODE_QUERY:
      return 1;
    default:
      break;
  }
  QZPROJECT* project = App_CurrentProject;
  if (!project || !list) return 0;
  // The media list changes on the GUI thread with no job running over the project.
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  bool reported = false;
  for (const OpenListEntry& e : list->entries) {
    if (!IsMedia(e.type)) continue;
    const HRESULT hr = AddToCurrentBin(project, e.path);
    if (FAILED(hr) && !reported) {
      reported = true;
      QzErrorHandler_MsgBox(pane ? GetAncestor(pane, GA_ROOT) : Frame_GetWindow(), MB_ICONERROR,
                            kOpenOrImportOperation, hr, e.path, 0);
    }
  }
  return 1;
}
