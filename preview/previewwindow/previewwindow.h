// The Video Preview window: the docked tool window in which the project's
// video is shown while editing and playing. It owns the project's two
// preview outputs (0 the timeline, 1 the trimmer's media), lays out a header
// bar with the preview toolbar, the output area, a transport bar and a status
// bar, and keeps the display options. At most one exists; every operation
// finds it through VideoPreview_Get and is a no-op that reports success
// without it. GUI thread only; the preview objects' workers reach it through
// posted messages.
#pragma once

#include <windows.h>

#include <cstdint>

#include "preview/previewobject/videopreview.h"
#include "video/compositing/rendersettings.h"  // VideoFrameContextRef

struct QZPROJECT;
struct MediaStream;

constexpr int kPreviewOutputCount = 2;
constexpr int kPreviewMediaStackSize = 16;
constexpr int kPreviewStatusCells = 8;
constexpr int kPreviewStatusFrameValue = 6;  // the cell of the Frame value
constexpr int kPreviewStatusTextLength = 260;

// Child window identifiers.
constexpr int kPreviewOutputWindowId = 100;
constexpr int kPreviewToolbarHostId = 101;
constexpr int kPreviewStripWindowId = 103;
constexpr int kPreviewStatusWindowId = 65003;
constexpr UINT_PTR kPreviewStatusTimer = 102;
constexpr UINT kPreviewStatusTimerMs = 200;
// Private messages of the frame window.
constexpr UINT WM_VIDEOPREVIEW_AUTOSCALE = 1838;
constexpr UINT WM_VIDEOPREVIEW_SIZE_TO_FIT = 1859;
// The engine's take grid changed: wParam its cell count, lParam the active take.
constexpr UINT WM_VIDEOPREVIEW_TAKE_GRID = WM_APP + 0x194;

struct PreviewOutput {
  IQzAXVideoPreview* preview;  // owned, one reference
  int32_t attached;            // Initialize succeeded
};

struct VideoPreviewWindow {
  HWND window;
  HWND parent;
  VideoFrameContextRef ownerRecords[kPreviewOutputCount];  // {project, output index}
  int32_t firstSizeDone;
  int32_t lazyPaint;
  int32_t activeOutput;  // -1 none
  PreviewOutput outputs[kPreviewOutputCount];
  int32_t headerVisible;
  RECT headerRect;
  HWND toolbarHost;
  int32_t statusVisible;
  RECT statusRect;
  HWND statusWindow;
  int32_t stripVisible;
  RECT stripRect;
  HWND stripWindow;
  int32_t outputVisible;
  HWND outputWindow;
  RECT outputRect;
  int32_t mediaDisplaySize[2];
  // Overlay state.
  int32_t overlaysOn;
  int32_t grid;
  int32_t safeAreas;
  int32_t channel;  // -1 none, 0 blue, 1 green, 2 red, 3 alpha
  int32_t grayscale;
  int32_t captionChannel;
  int32_t captionMarkerIndex;
  int32_t histogram;
  int32_t multicamCells;
  int32_t multicamActive;
  // Status texts.
  wchar_t statusText[kPreviewStatusCells][kPreviewStatusTextLength];
  int32_t statusLength[kPreviewStatusCells];
  RECT statusCells[kPreviewStatusCells];
  // The values in full, for the tooltip of a value shown shortened or cut.
  wchar_t statusFullText[kPreviewStatusCells][kPreviewStatusTextLength];
  HWND statusTip;  // owned by the status window
  int32_t valueColumnWidth;
  int32_t busyDots;
  int64_t lastSeenPosition;
  int32_t refreshSuspended;
  int32_t holdCount;
  int32_t prerendering;
  int64_t prerenderStart;
  // Trimmer media stack.
  IUnknown* mediaSources[kPreviewMediaStackSize];
  MediaStream* mediaStreams[kPreviewMediaStackSize];
  int32_t mediaSticky[kPreviewMediaStackSize];
  int32_t mediaDepth;
  // Output 1 reads the top source: set as a source is shown there, cleared
  // when its media play stops, which puts the output back on its timeline.
  int32_t mediaSourceRead;
  // The cursor time last shown on output 0 (the window follows cursor moves).
  int64_t shownCursor;
};

// What the preview window asks of the main timeline: its cursor, its
// transport keys and its loop region. The program installs the main
// timeline's answers; without them the cursor is at 0 and the keys do nothing.
struct IPreviewTimeline {
  virtual int64_t CursorTime() = 0;
  virtual void Stop() = 0;
  virtual void TogglePlay() = 0;
  virtual void LoopRegion(int64_t* start, int64_t* length) = 0;
  virtual void MoveCursor(int64_t time) = 0;
  // Multicamera editing: makes take `take` the camera shown from the cursor
  // on (with a transition when asked), as the take keys do.
  virtual void SelectTake(int32_t take, bool withTransition) { (void)take, (void)withTransition; }

 protected:
  ~IPreviewTimeline() = default;
};
void VideoPreview_InstallTimeline(IPreviewTimeline* timeline);
IPreviewTimeline* VideoPreview_Timeline();

// Registers and unregisters the window classes (GUI thread, once each).
HRESULT VideoPreview_RegisterClasses();
void VideoPreview_UnregisterClasses();
// Makes the window as a child filling `parent`, showing `project`; null on failure.
VideoPreviewWindow* VideoPreview_Create(HWND parent, QZPROJECT* project);
void VideoPreview_Destroy();
VideoPreviewWindow* VideoPreview_Get();
// Runs a frame command (id, lParam) through the window procedure.
LRESULT VideoPreview_ForwardCommand(UINT id, LPARAM lParam);

// Layout of the frame window's children for a client of w × h.
void VideoPreview_Layout(VideoPreviewWindow* w, int width, int height);
// Builds the frame window's context menu (the caller destroys it); `debug` adds the debug submenu.
HMENU VideoPreview_BuildContextMenu(bool debug);
