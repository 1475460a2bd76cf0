#include "preview/trimmer/trimmersnapshot.h"

#include <cwchar>

#include "framework/appprefs.h"
#include "preview/previewobject/previewsnapshot.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"

namespace {

// Marks the request as the trimmer's and shows the frame at the cursor again
// on output 1, whose processing takes it.
void Issue(TrimmerPane* pane) {
  SnapshotRequest& r = g_snapshotRequest;
  r.fromTrimmer = 1;
  if (r.copyToClipboard) Snapshot_EmptyClipboard();
  Trimmer_Relayout();
  if (!pane->playing) TrimmerPlayback_ShowCursorFrame(pane);
}

}  // namespace

bool TrimmerSnapshot_Available(const TrimmerPane* pane) {
  if (!pane || !pane->area.media || !VideoPreview_Get()) return false;
  if (!g_trimmerSettings.videoPreviewOn && !g_appPrefs.trimmer.showVideoMonitor) return false;
  MediaStream* video = nullptr;
  return Trimmer_GetRowStreams(pane, nullptr, &video) && video != nullptr;
}

bool TrimmerSnapshot_Command(TrimmerPane* pane, UINT id, bool shift) {
  if (id != kPreviewCmdSnapshotClipboard && id != kPreviewCmdSnapshotFile) return false;
  // Without a frame on output 1 a request would wait for one that never comes.
  if (!TrimmerSnapshot_Available(pane)) {
    MessageBeep(MB_ICONWARNING);
    return true;
  }
  SnapshotRequest& r = g_snapshotRequest;
  if (id == kPreviewCmdSnapshotClipboard) {
    r.fromTrimmer = 1;  // before what is asked: a timeline frame on its way must not take it
    r.copyToClipboard = 1;
    Issue(pane);
    return true;
  }
  wchar_t folder[MAX_PATH];
  VideoPreview_SnapshotFolder(App_CurrentProject, folder, MAX_PATH);
  if (folder[0]) CreateDirectoryW(folder, nullptr);
  wchar_t path[MAX_PATH];
  VideoPreview_NextSnapshotName(folder, path, MAX_PATH);
  if (!shift) {
    bool png = g_snapshotPrefs.savePng != 0;
    if (!VideoPreview_AskSnapshotPath(pane->strip, path, MAX_PATH, folder, &png)) return true;
    VideoPreview_RememberSnapshotFolder(App_CurrentProject, path);
    // A name typed with its extension says the kind, whatever filter the list shows.
    g_snapshotPrefs.savePng = VideoPreview_SnapshotIsPng(path, png) ? 1 : 0;
  }
  wcsncpy(r.path, path, MAX_PATH - 1);
  r.path[MAX_PATH - 1] = 0;
  r.box[0] = r.box[1] = POINT{0, 0};
  r.fromTrimmer = 1;
  r.saveToFile = 1;
  VideoPreview_SetSnapshotAddsToMedia(1);
  Issue(pane);
  return true;
}
