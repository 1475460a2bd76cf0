// The preview window's snapshot commands: copy the frame at the cursor to the
// clipboard, save it to a file (the save dialog, or Shift for the proposed
// name), the render code's thumbnail beside a rendered file, and the
// completion the preview object reports.
#pragma once

#include <windows.h>

#include <cstdint>

struct VideoPreviewWindow;
struct QZPROJECT;

// Prepares and triggers the snapshot the request describes.
void VideoPreview_TakeSnapshot();
// A file snapshot into `path` with the picture box 0, 0, width, height; JPEG, not added to the media.
HRESULT VideoPreview_SaveSnapshotAs(int32_t width, int32_t height, int32_t centre, int32_t cameraThumbnail,
                                    const wchar_t* path);
// The first free "<folder>Image<n>.png" (or .jpg), n = 1, 2, ...
void VideoPreview_NextSnapshotName(const wchar_t* folder, wchar_t* out, int capacity);
// The toolbar's commands; true when `id` was one of them. `shift`: save under the proposed name.
bool PreviewSnapshot_Command(VideoPreviewWindow* w, UINT id, bool shift);
// WM_VIDEOPREVIEW_SNAPSHOT_DONE at the output window.
void PreviewSnapshot_OnDone(WPARAM ok, LPARAM pathBlock);
// The format of a file snapshot saved at the path the user gave: the name's
// own extension (.png, .jpg or .jpeg) decides, so that a file never holds
// another format than its name says; other names take the dialog's filter.
bool VideoPreview_SnapshotIsPng(const wchar_t* path, bool filterPng);
// What answers in place of the save dialog while it is installed (tests):
// fills `path` and `png`, false when cancelled. The program installs none.
struct IPreviewSnapshotDialog {
  virtual bool Ask(HWND owner, wchar_t* path, int capacity, const wchar_t* folder, bool* png) = 0;

 protected:
  ~IPreviewSnapshotDialog() = default;
};
// Installs the answers (null takes them back); returns the ones replaced.
IPreviewSnapshotDialog* VideoPreview_InstallSnapshotDialog(IPreviewSnapshotDialog* dialog);
// The snapshot folder when the project gives none (tests set it).
void VideoPreview_SetSnapshotFolder(const wchar_t* folder);
// The project's snapshot folder (the fallback without one) with a trailing backslash.
void VideoPreview_SnapshotFolder(QZPROJECT* project, wchar_t* out, int capacity);
// The save dialog for a snapshot file (or its replacement): `path` holds the
// proposed name and gets the chosen one; `png` the format either way. False
// when cancelled.
bool VideoPreview_AskSnapshotPath(HWND owner, wchar_t* path, int capacity, const wchar_t* folder, bool* png);
// The folder of a file chosen in the save dialog becomes the project's snapshot folder.
void VideoPreview_RememberSnapshotFolder(QZPROJECT* project, const wchar_t* chosenFile);
// Whether the next file snapshot goes into the project media when it is done.
void VideoPreview_SetSnapshotAddsToMedia(int32_t adds);
// Whether the window switched the quality for the pending snapshot.
int32_t PreviewSnapshot_RestoreQualityPending();
