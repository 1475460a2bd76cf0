// The commands of the media pool window's toolbar, keys and menus.
#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapoolmulticam.h"
#include "mediapool/mediapoolsearchdialog.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolwindow.h"

HRESULT MediaPool_RunCommand(MediaPoolWindow* pool, UINT command) {
  if (!pool) return E_POINTER;
  switch (command) {
    case kPoolCmdViews: MediaPool_SetViewMode(pool, (pool->viewMode + 1) % 3); return S_OK;
    case kPoolCmdViewThumbnails: MediaPool_SetViewMode(pool, kPoolViewThumbnails); return S_OK;
    case kPoolCmdViewList: MediaPool_SetViewMode(pool, kPoolViewList); return S_OK;
    case kPoolCmdViewDetails: MediaPool_SetViewMode(pool, kPoolViewDetails); return S_OK;
    case kPoolCmdRemoveUnused: {
      HRESULT hr = MediaPool_RemoveUnusedMediaUndoable(pool->project);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdImport:
      if (pool->commandTarget) PostMessageW(pool->commandTarget, WM_COMMAND, CMD_FILE_IMPORT_MEDIA, 0);
      return S_OK;
    case kPoolCmdRemoveSelected:
    case kPoolCmdRemoveFromBin: {
      const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
      MediaBinNode* node = MediaPool_SelectedNode(pool);
      HRESULT hr = S_FALSE;
      if (command == kPoolCmdRemoveFromBin || (node && node->kind == kBinNodeBin))
        hr = MediaPool_RemoveFromBin(pool->project, node, selected);
      else
        hr = MediaPool_RemoveMediaFromProject(pool->project, pool->window, selected);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdRotateCounterClockwise:
    case kPoolCmdRotateClockwise: {
      HRESULT hr = MediaPool_RotateBy90Degrees(pool->project, MediaPool_GetSelectedMedia(pool),
                                               command == kPoolCmdRotateClockwise);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kMulticamLayoutByTimecode:
    case kMulticamLayoutByDateTime: return Multicam_LayoutTracks(pool, command);
    case kPoolCmdNewBin: return MediaPoolTree_NewBin(pool, false);
    case kPoolCmdDeleteBin: return MediaPoolTree_DeleteSelected(pool);
    case kPoolCmdSearch: {
      MediaSearchCriteria criteria;
      std::wstring label;
      if (!MediaPoolSearch_AskCriteria(pool->window, &criteria, &label)) return QZ_E_CANCELLED;
      MediaPool_Search(pool, criteria, label.c_str());
      return S_OK;
    }
  }
  return S_FALSE;
}
