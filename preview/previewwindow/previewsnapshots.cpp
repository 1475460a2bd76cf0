/*
 * Turns the snapshot commands into a filled g_snapshotRequest and a redraw of the current frame,
 * which the preview object then captures. The commands set path, box and format first and the
 * saveToFile or copyToClipboard flag last, then call VideoPreview_TakeSnapshot, which may raise
 * the preview's quality for the capture. PreviewSnapshot_OnDone finishes the job: it puts the
 * quality back, adds the file to the media or reports the failure. g_restoreQualityAfter and
 * g_addToMedia carry what it needs from the command to that later message.
 */
#include "preview/previewwindow/previewsnapshots.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <cstdio>

#include "audio/transportclient.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/folderpaths.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsnapshot.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/previewwindow/snapshotoverwrite.h"

namespace {

constexpr int kSnapshotFolderKind = 11;
constexpr int32_t kQualityGood = 3, kQualityBest = 4;
constexpr int32_t kQualityBits = 0xF;
constexpr int32_t kSizeAuto = 1, kSizeFull = 0;

// Set when VideoPreview_TakeSnapshot switched quality or size, cleared when a successful snapshot
// is reported.
int32_t g_restoreQualityAfter = 0;
int32_t g_addToMedia = 1;
QzService<IPreviewSnapshotDialog> g_dialog;
wchar_t g_fallbackFolder[MAX_PATH] = {};

// An Explorer-style dialog hands its hook a child window, so the box to move is the parent. It is
// centred on its owner: with an owner from 100 to 900 and a box 400 wide, left is (100 + 900 -
// 400) / 2 = 300.
UINT_PTR CALLBACK CentreHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<OFNOTIFYW*>(lParam)->hdr.code == CDN_INITDONE) {
    HWND box = GetParent(dialog);
    HWND owner = GetParent(box);
    RECT o{}, b{};
    if (owner && GetWindowRect(owner, &o) && GetWindowRect(box, &b))
      SetWindowPos(box, nullptr, (o.left + o.right - (b.right - b.left)) / 2, (o.top + o.bottom - (b.bottom - b.top)) / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  return 0;
}

}  // namespace

bool VideoPreview_AskSnapshotPath(HWND owner, wchar_t* path, int capacity, const wchar_t* folder, bool* png) {
  if (g_dialog) return g_dialog->Ask(owner, path, capacity, folder, png);
  PathRemoveExtensionW(path);
  static const wchar_t kFilter[] =
      L"Joint Picture Experts Group (*.jpg)\0*.jpg\0Portable Network Graphics (*.png)\0*.png\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  // Filter indexes count from 1 in the order of kFilter: 1 is JPEG, 2 is PNG.
  ofn.nFilterIndex = *png ? 2 : 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = capacity;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = L"Save Snapshot to File";
  ofn.lpstrDefExt = *png ? L"png" : L"jpg";
  ofn.lpfnHook = &CentreHook;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN |
              OFN_EXPLORER | OFN_ENABLESIZING;
  if (!GetSaveFileNameW(&ofn)) return false;
  *png = ofn.nFilterIndex != 1;
  return true;
}

// With the JPEG filter, "a.png" still gives true; "a.bmp" follows the filter.
bool VideoPreview_SnapshotIsPng(const wchar_t* path, bool filterPng) {
  const wchar_t* extension = path ? PathFindExtensionW(path) : L"";
  if (lstrcmpiW(extension, L".png") == 0) return true;
  if (lstrcmpiW(extension, L".jpg") == 0 || lstrcmpiW(extension, L".jpeg") == 0) return false;
  return filterPng;
}

void VideoPreview_SnapshotFolder(QZPROJECT* project, wchar_t* out, int capacity) {
  out[0] = 0;
  if (project) Project_GetFolderPath(out, capacity, project, TRUE, kSnapshotFolderKind);
  if (!out[0]) wcsncpy(out, g_fallbackFolder, capacity - 1);
  const size_t n = wcslen(out);
  // VideoPreview_NextSnapshotName joins folder and name without a separator, so the backslash is
  // needed here. It is added only where it and the terminator fit.
  if (n && out[n - 1] != L'\\' && n + 1 < static_cast<size_t>(capacity)) {
    out[n] = L'\\';
    out[n + 1] = 0;
  }
}

void VideoPreview_RememberSnapshotFolder(QZPROJECT* project, const wchar_t* chosenFile) {
  if (!project || !chosenFile) return;
  wchar_t chosen[MAX_PATH] = {};
  // One character less than the zeroed buffer holds is copied, so the text stays terminated.
  wcsncpy(chosen, chosenFile, MAX_PATH - 1);
  PathRemoveFileSpecW(chosen);
  Project_SetFolderPathRaw(chosen, project, kFolderPathForced, kSnapshotFolderKind);
}

namespace {

bool Playing() { return (TransportClient_GetState() & (kTransportPlaying | kTransportPreviewPlaying)) != 0; }

}  // namespace

IPreviewSnapshotDialog* VideoPreview_InstallSnapshotDialog(IPreviewSnapshotDialog* dialog) {
  return g_dialog.Install(dialog);
}
void VideoPreview_SetSnapshotFolder(const wchar_t* folder) {
  wcsncpy(g_fallbackFolder, folder ? folder : L"", MAX_PATH - 1);
}
int32_t PreviewSnapshot_RestoreQualityPending() { return g_restoreQualityAfter; }
void VideoPreview_SetSnapshotAddsToMedia(int32_t adds) { g_addToMedia = adds ? 1 : 0; }

void VideoPreview_NextSnapshotName(const wchar_t* folder, wchar_t* out, int capacity) {
  // Only the current format's extension is tried: with Image1.jpg and Image2.jpg present the next
  // JPEG is Image3.jpg, while a PNG may still be Image1.png. A missing folder also ends the
  // search, at 1.
  for (int n = 1;; ++n) {
    swprintf(out, capacity, g_snapshotPrefs.savePng ? L"%ls%ls%d.png" : L"%ls%ls%d.jpg", folder, L"Image", n);
    if (GetFileAttributesW(out) == INVALID_FILE_ATTRIBUTES) return;
  }
}

namespace {

// The quality and size the capture switches to; false when the preview's own will do.
bool CaptureSwitch(VideoPreviewWindow* w, int32_t* quality, int32_t* sizeMode) {
  QZPROJECT* project = w->ownerRecords[0].project;
  if (!project || !w->outputWindow) return false;
  int32_t pixel = 0, rotation = 0, stereo = 0, frame[2] = {0, 0}, preview[2] = {0, 0};
  tQZVIDEOEXTENSION ext{}, previewExt{};
  Project_GetVideoFormat(project, 0, &pixel, &ext, frame, &rotation, &stereo, nullptr);
  VideoPreview_GetPreviewFormat(project, 0, &pixel, &previewExt, preview);
  // Smaller in either direction counts: a 960 x 540 preview of a 1920 x 1080 frame is reduced.
  // Sizes of 0 do not count.
  const bool reduced = preview[0] > 0 && frame[0] > 0 && (preview[0] < frame[0] || preview[1] < frame[1]);
  if (g_previewPrefs.sizeMode == kSizeAuto && reduced) {
    *quality = kQualityBest;
    *sizeMode = kSizeFull;
    return true;
  }
  // Only the low four bits hold the quality level. A level of 3 or more is captured as it is, and
  // a lower one is raised to 3 with the size mode kept.
  if ((Project_GetPreviewQuality(project, 0, TRUE) & kQualityBits) < kQualityGood) {
    *quality = kQualityGood;
    *sizeMode = g_previewPrefs.sizeMode;
    return true;
  }
  return false;
}

}  // namespace

void VideoPreview_TakeSnapshot() {
  g_snapshotRequest.fromTrimmer = 0;
  VideoPreviewWindow* w = VideoPreview_Get();
  if (w && !w->prerendering && !Playing()) {
    if (g_snapshotRequest.copyToClipboard) Snapshot_EmptyClipboard();
    int32_t quality = 0, sizeMode = 0;
    if (CaptureSwitch(w, &quality, &sizeMode)) {
      // The preview object does not see the request while the preview
      // switches: a frame already on its way (one a change of size has just
      // asked for) would be captured at the quality the switch is there to
      // leave. The frame shown after the switch takes it.
      const SnapshotOutputs asked = Snapshot_TakeRequest();
      g_restoreQualityAfter = 1;
      // Sent, not posted, so the window has handled the switch before the request is given back.
      SendMessageW(w->outputWindow, WM_VIDEOPREVIEW_FALLING_BEHIND, quality, sizeMode);
      Snapshot_GiveBack(asked);
    }
  }
  // Showing the frame again is what triggers the capture, so this also runs when no switch was
  // needed. During playback, or while refresh is suspended, no redraw is asked for.
  if (VideoPreview_GetOutputObject(0) && !(w && w->refreshSuspended) && !Playing())
    VideoPreview_ShowFrameAt(-1, 0, 0, 1);
}

HRESULT VideoPreview_SaveSnapshotAs(int32_t width, int32_t height, int32_t centre, int32_t cameraThumbnail,
                                    const wchar_t* path) {
  SnapshotRequest& r = g_snapshotRequest;
  wcsncpy(r.path, path ? path : L"", MAX_PATH - 1);
  r.box[0] = POINT{0, 0};
  r.box[1] = POINT{width, height};
  r.centre = centre;
  r.cameraThumbnail = cameraThumbnail;
  // Besides keeping the file out of the media, this suppresses the failure box in
  // PreviewSnapshot_OnDone.
  g_addToMedia = 0;
  // The user's format choice is set aside for the call and put back after it.
  const int32_t png = g_snapshotPrefs.savePng;
  g_snapshotPrefs.savePng = 0;
  r.fromTrimmer = 0;  // before what is asked: a Trimmer frame on its way must not take it
  r.saveToFile = 1;
  VideoPreview_TakeSnapshot();
  g_snapshotPrefs.savePng = png;
  return S_OK;
}

bool PreviewSnapshot_Command(VideoPreviewWindow* w, UINT id, bool shift) {
  if (id == kPreviewCmdSnapshotClipboard) {
    g_snapshotRequest.fromTrimmer = 0;
    g_snapshotRequest.copyToClipboard = 1;
    VideoPreview_TakeSnapshot();
    return true;
  }
  if (id != kPreviewCmdSnapshotFile) return false;
  // The command counts as handled during playback, though nothing is saved.
  if (Playing()) return true;
  wchar_t folder[MAX_PATH];
  VideoPreview_SnapshotFolder(w ? w->ownerRecords[0].project : nullptr, folder, MAX_PATH);
  // The result is ignored because the folder usually exists already, which makes the call fail.
  CreateDirectoryW(folder, nullptr);
  SnapshotRequest& r = g_snapshotRequest;
  VideoPreview_NextSnapshotName(folder, r.path, MAX_PATH);
  // Clears the box, so the size from an earlier VideoPreview_SaveSnapshotAs does not carry over.
  r.box[0] = r.box[1] = POINT{0, 0};
  if (!shift) {
    bool png = g_snapshotPrefs.savePng != 0;
    // Cancelling returns before saveToFile is set, so no snapshot is requested.
    if (!VideoPreview_AskSnapshotPath(w ? w->toolbarHost : nullptr, r.path, MAX_PATH, folder, &png)) return true;
    if (w) VideoPreview_RememberSnapshotFolder(w->ownerRecords[0].project, r.path);
    g_snapshotPrefs.savePng = VideoPreview_SnapshotIsPng(r.path, png) ? 1 : 0;
  }
  // A file the media read is let go for the write and read again after it.
  SnapshotOverwrite_LetGo(w ? w->ownerRecords[0].project : nullptr, r.path);
  r.fromTrimmer = 0;  // before what is asked: a Trimmer frame on its way must not take it
  r.saveToFile = 1;
  // Set each time, since VideoPreview_SaveSnapshotAs leaves it at 0.
  g_addToMedia = 1;
  VideoPreview_TakeSnapshot();
  return true;
}

// Takes ownership of `pathBlock` and frees it at the end. The handle is used directly as the
// text's address, without GlobalLock, so it must be a fixed memory block.
void PreviewSnapshot_OnDone(WPARAM ok, LPARAM pathBlock) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(pathBlock);
  const wchar_t* path = static_cast<const wchar_t*>(block);
  // Comes before the result is looked at, so media let go for the write are taken up again after a
  // failure too.
  SnapshotOverwrite_TakeUp();
  VideoPreviewWindow* w = VideoPreview_Get();
  if (ok) {
    if (g_restoreQualityAfter) {
      g_restoreQualityAfter = 0;
      if (w && w->outputWindow) PostMessageW(w->outputWindow, WM_VIDEOPREVIEW_KEEPING_UP, 0, 0);
    }
    if (path && g_addToMedia) PreviewProgram_AddSnapshotToMedia(path);
  } else if (path && g_addToMedia) {
    // The user's own snapshot: the box says why the file was not written
    // (a script's snapshot reports its failure to the script).
    QzErrorHandler_MsgBox(w ? GetAncestor(w->toolbarHost, GA_ROOT) : nullptr, MB_OK | MB_ICONWARNING, 0,
                          Snapshot_LastWriteFailure(), path, 0);
  }
  if (block) GlobalFree(block);
}
