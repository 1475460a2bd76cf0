/*
 * Decides the cursor while files are dragged over the project media pane and takes the media in at
 * the drop, all in one handler that switches on the mode. The pool window, when the pane shows it,
 * settles whether a point takes a drop and which bin it means; without it the whole pane accepts.
 * A drop asks for the bin, clears the mark, waits for running jobs and only then changes the media
 * list and the bin, entry by entry.
 */
#include "shell/files/filedropmediapool.h"

#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "mediapool/mediapooldragfiles.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/files/filedrop.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "interchange/open/openlist.h"
#include "shell/app/programstate.h"

namespace {

constexpr UINT kOpenOrImportOperation = 22;

bool IsMedia(int type) { return type >= OPENTYPE_FILE && type <= OPENTYPE_AUDIOVIDEO; }

bool HasMedia(const OpenList* list) {
  if (!list) return false;
  for (const OpenListEntry& e : list->entries) {
    if (IsMedia(e.type)) return true;
  }
  return false;
}

// A file the project already holds comes back with added at 0: the changed flag is then left
// alone, but the media still goes into the bin.
HRESULT AddToBin(QZPROJECT* project, const wchar_t* path, MediaBinEntry* bin) {
  QZMEDIA* media = nullptr;
  int added = 0;
  HRESULT hr = project->mediaList.FindOrCreate(path, nullptr, &media, 0, &added, 0);
  if (FAILED(hr)) return hr;
  if (added) Project_SetMediaChangedFlag(project, TRUE);
  hr = MediaPool_AddMediaToBin(project, bin, media);
  return FAILED(hr) ? hr : S_OK;
}

// The pool window shown in the pane, if any (the handler also serves other panes).
MediaPoolWindow* PoolIn(HWND pane) {
  MediaPoolWindow* pool = MediaPool_Current();
  return pool && pool->window && pane && (pool->window == pane || IsChild(pane, pool->window)) ? pool : nullptr;
}

}  // namespace

LRESULT FileDrop_ProjectMediaPaneHandler(HWND pane, OpenList* list, int x, int y, int mode) {
  MediaPoolWindow* pool = PoolIn(pane);
  const POINT screen{x, y};
  switch (mode) {
    case DROP_MODE_OVER:
      // A null list passes this test, so the cursor then depends on the bin tree alone.
      if (list && !HasMedia(list)) return kDropCursorRefused;
      return !pool || MediaPool_FileDropOver(pool, screen, nullptr) ? kDropCursorAccept : kDropCursorRefused;
    case DROP_MODE_LEAVE:
      MediaPool_FileDropLeave(pool);
      return 0;
    case DROP_MODE_QUERY:
      return 1;
    default:
      break;
  }
  QZPROJECT* project = App_CurrentProject;
  if (!project || !list) return 0;
  // Over the bin tree the bin under the point takes the media; elsewhere the current bin.
  MediaBinEntry* bin = nullptr;
  if (pool) {
    const bool taken = MediaPool_FileDropOver(pool, screen, &bin);
    // Cleared before the check below, so that a drop the pool does not take leaves no mark behind.
    MediaPool_FileDropLeave(pool);
    if (!taken) return 1;
  }
  // The media list changes on the GUI thread with no job running over the project.
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  bool reported = false;
  for (const OpenListEntry& e : list->entries) {
    if (!IsMedia(e.type)) continue;
    const HRESULT hr = AddToBin(project, e.path, bin);
    if (FAILED(hr) && !reported) {
      reported = true;
      QzErrorHandler_MsgBox(pane ? GetAncestor(pane, GA_ROOT) : Frame_GetWindow(), MB_ICONERROR,
                            kOpenOrImportOperation, hr, e.path, 0);
    }
  }
  return 1;
}
