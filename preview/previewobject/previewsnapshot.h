// Snapshots: the program-wide request that the preview window, the trimmer or
// a script fills, and the capture the preview object performs on the next
// frame it processes: a copy on the clipboard (CF_DIB), a PNG or JPEG file, or
// a camera thumbnail (a small JPEG with its EXIF block). The object reports
// with WM_VIDEOPREVIEW_SNAPSHOT_DONE (ok, path in a global block the receiver
// frees, or 0; a file that could not be written is named too).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The GUI thread fills the path, box, centre and thumbnail fields first and
// sets what is asked (the copy, the file) last; the preview object's worker
// reads them once it has taken what is asked. The three flags are shared by
// both threads while a frame is on its way.
struct SnapshotRequest {
  std::atomic<int32_t> fromTrimmer;
  std::atomic<int32_t> copyToClipboard;
  std::atomic<int32_t> saveToFile;
  wchar_t path[MAX_PATH];
  POINT box[2];  // {0, 0} and {width, height} of the picture, or all 0
  int32_t centre;
  int32_t cameraThumbnail;
};
extern SnapshotRequest g_snapshotRequest;

// What a request asks of the preview object: its copy and its file.
struct SnapshotOutputs {
  int32_t copyToClipboard;
  int32_t saveToFile;
};
// Takes what the request asks, each flag cleared as it is read: what the
// caller now owns. The worker's capture and the GUI thread's withdraw both
// take this way, so each thing asked goes to one of them once.
SnapshotOutputs Snapshot_TakeRequest();
// Asks again what a withdraw took (what it did not take stays as it is).
void Snapshot_GiveBack(const SnapshotOutputs& taken);

// The snapshot preferences; the program keeps them between runs (preview/previewwindow/previewviewstore.h).
struct SnapshotPrefs {
  int32_t correctAspect = 1;   // the width follows the pixel aspect ratio
  int32_t savePng = 0;         // PNG rather than JPEG
  int32_t jpegQuality = 95;
  int32_t externalRouting = 0;
  int32_t trimmerOpen = 0;
};
extern SnapshotPrefs g_snapshotPrefs;

// The camera make written into thumbnails.
constexpr char kSnapshotCameraMake[] = "ULVO";

// Performs a pending request with one processed frame (8-bit, 24 or 32 bits
// a pixel, rows in memory order bottom-up as the DIB header says). `output`
// is the preview object's output index, `window` its output window. True
// when a request was taken.
bool Snapshot_Perform(HWND window, int32_t output, const BITMAPINFOHEADER* header, const BYTE* pixels,
                      int32_t stride, double pixelAspect, int32_t fieldWord);
// The reason the last file that could not be written was not: the failure a
// WM_VIDEOPREVIEW_SNAPSHOT_DONE of 0 with a path reports (E_FAIL before any).
HRESULT Snapshot_LastWriteFailure();

// Empties the clipboard for a copy on its way, so that a paste before it
// lands finds nothing old. The clipboard is left to no window: were it a
// window of this thread's, the preview object's copy (on its own thread)
// would hand the clipboard over to it, a message this thread answers only
// once it is not waiting for that object (as it does while it asks it to show
// the frame that the copy is made of).
void Snapshot_EmptyClipboard();

// The picture size of a frame for a request (the box fitted, or the aspect
// corrected); false when the frame is kept as it is. `placed` is where the
// frame goes inside the picture.
bool Snapshot_PictureGeometry(int32_t width, int32_t height, double pixelAspect, const POINT box[2], bool centre,
                              bool correctAspect, SIZE* picture, RECT* placed);

// An EXIF APP1 segment (marker included) with make, model, software and the two date-time fields.
std::vector<uint8_t> Snapshot_ExifSegment(const char* make, const char* model, const char* software,
                                          const char* dateTime);
// The local time as EXIF date-time text, "YYYY:MM:DD HH:MM:SS".
void Snapshot_LocalDateTime(char out[20]);
