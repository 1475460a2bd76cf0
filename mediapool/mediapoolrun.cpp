// The commands of the media pool window's toolbar, keys and menus.
#include <commctrl.h>

#include "disc/cdaddfiles.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapoolexplore.h"
#include "mediapool/mediapoolmediafx.h"
#include "mediapool/mediapoolmulticam.h"
#include "mediapool/mediapoolreplace.h"
#include "mediapool/explorer/sourceproject.h"
#include "mediapool/mediapoolsearchdialog.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolgridview.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/frametiming.h"
#include "mediapool/imageview/redeye.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/stabilize/stabilizecommand.h"
#include "mediapool/stereopair.h"
#include "media/mediarecord.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/trimmer/trimmerpane.h"

namespace {
constexpr wchar_t kPoolRedEyeStep[] = L"mediapool_redeye";
constexpr UINT IDS_NO_MEDIA_MATCHED = 1803, IDS_SEARCH_TITLE = 1856;
constexpr int32_t kFrameTimingQualityBits = 0xF;
// "Video Preview Stretch" values that read the frames smaller.
constexpr int32_t kPreviewStretchHalf = 3;
constexpr int32_t kPreviewStretchQuarter = 4;

// The frame-timing report reads frames as the preview asks for them: the
// active video context's quality and pixel format, at the preview's stretch.
HRESULT WriteFrameTimingAsPreviewed(QZPROJECT* project, bool combined) {
  const int context = Project_GetActiveVideoContext(project, FALSE);
  // Only the low four bits are passed on: 0x23 becomes 3.
  const int32_t quality = Project_GetPreviewQuality(project, context, FALSE) & kFrameTimingQualityBits;
  int32_t pixelFormat = 0;
  Project_GetVideoFormat(project, context, &pixelFormat, nullptr, nullptr, nullptr, nullptr, nullptr);
  const int32_t stretch = g_previewPrefs.sizeMode;
  // Stretch 3 reads the frames at half size and 4 at a quarter; every other value reads them at
  // full size.
  const double scale = stretch == kPreviewStretchHalf ? 0.5 : stretch == kPreviewStretchQuarter ? 0.25 : 1.0;
  return MediaPool_WriteFrameTiming(project, quality, scale, pixelFormat, 0, combined);
}

// Removes the media no event uses, in one undo step; with Ctrl, Alt and
// Shift held the frame-timing report of the project's video media instead.
HRESULT RemoveUnused(MediaPoolWindow* pool) {
  // GetKeyState is negative while a key is down. All three keys must be held, and this branch
  // returns before anything is removed. A Windows key held as well asks for the combined form of
  // the report.
  if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) < 0 && GetKeyState(VK_SHIFT) < 0) {
    const bool combined = GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0;
    return WriteFrameTimingAsPreviewed(pool->project, combined);
  }
  HRESULT hr = MediaPool_RemoveUnusedMediaUndoable(pool->project);
  // The list is rebuilt whatever hr says, here and in the other commands that change the media.
  MediaPool_RefreshList(pool);
  return hr;
}

// The selected media leave the bin shown (or `fromBin`), else the project.
HRESULT RemoveSelected(MediaPoolWindow* pool, bool fromBin) {
  const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
  MediaBinNode* node = MediaPool_SelectedNode(pool);
  HRESULT hr = S_FALSE;
  if (fromBin || (node && node->kind == kBinNodeBin)) {
    hr = MediaPool_RemoveFromBin(pool->project, node, selected);
  } else {
    // Media leaving the project must not go on playing, and lastPreviewed must not keep pointing
    // at a record that may be gone. The bin branch does neither, as its media stay in the project.
    MediaPool_StopPreview(pool);
    pool->lastPreviewed = nullptr;
    hr = MediaPool_RemoveMediaFromProject(pool->project, pool->window, selected);
  }
  MediaPool_RefreshList(pool);
  return hr;
}

// The paths of the selected media that are online.
std::vector<const wchar_t*> OnlineSelectedPaths(MediaPoolWindow* pool) {
  // The pointers are borrowed from the media records, so the list has to be used before any of
  // those records can be released.
  std::vector<const wchar_t*> paths;
  for (QZMEDIA* m : MediaPool_GetSelectedMedia(pool))
    if (m && !(m->flags & QZMEDIA_F_OFFLINE)) paths.push_back(m->path);
  return paths;
}

HRESULT OpenInTrimmer(MediaPoolWindow* pool, bool parent) {
  std::vector<const wchar_t*> paths = OnlineSelectedPaths(pool);
  // An empty or wholly offline selection ends here with S_FALSE, so the Trimmer is never handed an
  // empty list.
  if (paths.empty()) return S_FALSE;
  return Trimmer_OpenMedia(paths.data(), static_cast<int>(paths.size()), TRUE, parent ? TRUE : FALSE);
}

HRESULT AddAsCdTracks(MediaPoolWindow* pool) {
  std::vector<CdLayoutFile> files;
  for (const wchar_t* path : OnlineSelectedPaths(pool)) files.push_back({path});
  if (files.empty()) return S_FALSE;
  return CD_AddFilesToCDLayout(files);
}

// Works on the focused item alone, however many media are selected.
HRESULT ReplaceFocused(MediaPoolWindow* pool) {
  MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
  if (!focused || !focused->media) return S_FALSE;
  // Media_ReplaceByFile may release the old record, so the preview is stopped and lastPreviewed
  // cleared beforehand. This happens before the dialog opens, so a cancelled replacement also ends
  // the preview.
  MediaPool_StopPreview(pool);
  pool->lastPreviewed = nullptr;
  const HRESULT hr = MediaPool_ReplaceMedia(pool->project, pool->window, focused->media, nullptr);
  MediaPool_RefreshList(pool);
  return hr;
}

// The user's search criteria asked, then the pool shows what they find.
HRESULT Search(MediaPoolWindow* pool) {
  MediaSearchCriteria criteria;
  std::wstring label;
  // Cancelling returns before the pool is touched, so the list shown stays as it was.
  if (!MediaPoolSearch_AskCriteria(pool->window, &criteria, &label)) return QZ_E_CANCELLED;
  if (MediaPool_Search(pool, criteria, label.c_str()) > 0) return S_OK;
  // Either string may come back null or empty; the English literals below then take its place.
  const wchar_t* text = QzGetString(nullptr, IDS_NO_MEDIA_MATCHED);
  const wchar_t* title = QzGetString(nullptr, IDS_SEARCH_TITLE);
  QzErrorHandler_ShowText(pool->window, title && *title ? title : L"Search Media Bins",
                          text && *text ? text : L"No media matched the search criteria.", MB_OK | MB_ICONINFORMATION);
  return S_FALSE;
}

}  // namespace

// Runs one command of the toolbar, keys or menus and passes on the result of the function that
// does the work. Commands on a single media use the focused item and return S_FALSE without one;
// the others mostly take the whole selection.
HRESULT MediaPool_RunCommand(MediaPoolWindow* pool, UINT command) {
  if (!pool) return E_POINTER;
  // The grid view has first claim: a command it accepts never reaches the switch.
  if (MediaPoolGrid_RunViewCommand(pool, command)) return S_OK;
  switch (command) {
    // Steps through the three view modes and wraps around: mode 2 leads to (2 + 1) % 3 = 0.
    case kPoolCmdViews: MediaPool_SetViewMode(pool, (pool->viewMode + 1) % 3); return S_OK;
    case kPoolCmdViewThumbnails: MediaPool_SetViewMode(pool, kPoolViewThumbnails); return S_OK;
    case kPoolCmdViewList: MediaPool_SetViewMode(pool, kPoolViewList); return S_OK;
    case kPoolCmdViewDetails: MediaPool_SetViewMode(pool, kPoolViewDetails); return S_OK;
    case kPoolCmdRemoveUnused: return RemoveUnused(pool);
    case kPoolCmdImport:
      // Posted rather than sent, so the import starts later from the target's message queue. S_OK
      // therefore says nothing about its outcome, and it is also returned when there is no target.
      if (pool->commandTarget) PostMessageW(pool->commandTarget, WM_COMMAND, CMD_FILE_IMPORT_MEDIA, 0);
      return S_OK;
    case kPoolCmdRemoveSelected:
    // Both commands share one function. Only kPoolCmdRemoveFromBin forces the bin branch; the
    // plain removal takes it just when a bin is the selected node.
    case kPoolCmdRemoveFromBin: return RemoveSelected(pool, command == kPoolCmdRemoveFromBin);
    case kPoolCmdRemoveAndDeleteFiles: {
      // Same order as the project branch of RemoveSelected: stop, forget, remove, refresh. The
      // final true is what sets this call apart from the plain removal.
      MediaPool_StopPreview(pool);
      pool->lastPreviewed = nullptr;
      const HRESULT hr = MediaPool_RemoveMediaFromProject(pool->project, pool->window, MediaPool_GetSelectedMedia(pool), true);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdRename:
      MediaPool_StopPreview(pool);
      return MediaPool_RenameFocused(pool) ? S_OK : S_FALSE;
    case kPoolCmdStartPreview:
      // The function returns nothing, so S_OK also covers a request that started no preview, for
      // example while the transport plays.
      MediaPool_PreviewSelection(pool);
      return S_OK;
    case kPoolCmdStopPreview:
      MediaPool_StopPreview(pool);
      return S_OK;
    case kPoolCmdAutoPreview:
      // Flips the stored setting. MediaPool_SetAutoPreview then starts or stops the preview to
      // match and updates the buttons.
      MediaPool_SetAutoPreview(pool, !pool->autoPreview);
      return S_OK;
    case kPoolCmdRotateCounterClockwise:
    case kPoolCmdRotateClockwise: {
      HRESULT hr = MediaPool_RotateBy90Degrees(pool->project, MediaPool_GetSelectedMedia(pool),
                                               command == kPoolCmdRotateClockwise);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kMulticamLayoutByTimecode:
    // The command id goes along because it selects the reference time. The list needs no refresh
    // here, as Multicam_LayoutTracks does that itself once something was placed.
    case kMulticamLayoutByDateTime: return Multicam_LayoutTracks(pool, command);
    case CMD_MEDIAPOOL_STABILIZE: {
      // The pool's own window stands in as owner when no command target is set. The Ctrl key is
      // read at the moment the command runs.
      const HRESULT hr = MediaPool_StabilizeMedia(pool->project, pool->commandTarget ? pool->commandTarget : pool->window,
                                                  MediaPool_GetSelectedMedia(pool), GetKeyState(VK_CONTROL) < 0);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdMediaProperties:
    case CMD_MEDIAPOOL_PROPERTIES: {
      MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
      if (!focused || !focused->media) return S_FALSE;
      const HRESULT hr = MediaProperties_ShowDialog(pool->window, focused->media, TRUE, pool->project);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdMediaFx:
    // No list refresh follows, because MediaPool_OpenMediaFx sets the pool's refresh bit itself.
    case CMD_MEDIAPOOL_MEDIA_FX: return MediaPool_OpenMediaFx(pool, command == CMD_MEDIAPOOL_MEDIA_FX);
    case CMD_EVENT_RED_EYE_REDUCTION: {
      MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
      if (!focused || !focused->media) return S_FALSE;
      return RedEye_RunCommand(pool->commandTarget ? pool->commandTarget : pool->window, pool->project, focused->media,
                               kPoolRedEyeStep);
    }
    case CMD_MEDIAPOOL_OPEN_IN_TRIMMER:
    case CMD_MEDIAPOOL_OPEN_PARENT_IN_TRIMMER:
      return OpenInTrimmer(pool, command == CMD_MEDIAPOOL_OPEN_PARENT_IN_TRIMMER);
    case CMD_MEDIAPOOL_ADD_AS_CD_TRACK: return AddAsCdTracks(pool);
    case CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS:
      // Either key is enough here, unlike the three-key test in RemoveUnused.
      return MediaPool_SelectTimelineEvents(pool, GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0);
    case CMD_MEDIAPOOL_REPLACE: return ReplaceFocused(pool);
    case CMD_MEDIAPOOL_STEREO_PAIR: {
      const HRESULT hr = S3D_PairAsSubclip(pool->project, MediaPool_GetSelectedMedia(pool), nullptr);
      MediaPool_RefreshList(pool);
      return hr;
    }
    case kPoolCmdExploreFolder: {
      MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
      return focused ? MediaPool_ExploreFolder(pool->window, focused->media) : S_FALSE;
    }
    case kPoolCmdEditSourceProject: {
      MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
      return focused ? MediaPool_EditSourceProject(pool->window, focused->media) : S_FALSE;
    }
    case kPoolCmdNewBin: return MediaPoolTree_NewBin(pool, false);
    case kPoolCmdDeleteBin: return MediaPoolTree_DeleteSelected(pool);
    case kPoolCmdSearch: return Search(pool);
    case kPoolCmdSaveSearchAsBin: return MediaPoolTree_SaveSearchAsBin(pool);
    case kPoolCmdRenameBin: return MediaPoolTree_RenameSelected(pool);
  }
  // S_FALSE covers an unknown command as well as one that found nothing to act on, so a caller
  // can't tell the two apart.
  return S_FALSE;
}
