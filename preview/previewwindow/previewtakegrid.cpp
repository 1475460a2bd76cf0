/*
 * Carries the grid state from the reporting thread to the window's thread: a report is dropped if
 * it repeats the last one, otherwise posted as a message whose handling marks the tile and shows
 * the frame again. A window must be attached first, which also forgets the last grid.
 */
#include "preview/previewwindow/previewtakegrid.h"

#include <atomic>

#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewwindow.h"

namespace {

std::atomic<HWND> g_takeGridWindow{nullptr};
// The last grid posted: cell count in the high half, active take in the low; -1 none yet.
std::atomic<int64_t> g_takeGridPosted{-1};

int64_t Packed(int32_t cells, int32_t active) {
  // The unsigned casts stop a negative take from spreading its sign: 4 cells and take -1 give
  // 0x00000004FFFFFFFF.
  return (int64_t(uint32_t(cells)) << 32) | uint32_t(active);
}

}  // namespace

void PreviewTakeGrid_Attach(HWND window) {
  g_takeGridWindow.store(window);
  g_takeGridPosted.store(-1);
}

void PreviewTakeGrid_Notify(int32_t cells, int32_t active) {
  const HWND window = g_takeGridWindow.load();
  if (!window) return;
  const int64_t packed = Packed(cells, active);
  if (g_takeGridPosted.exchange(packed) == packed) return;
  PostMessageW(window, WM_VIDEOPREVIEW_TAKE_GRID, static_cast<WPARAM>(cells), static_cast<LPARAM>(active));
}

void PreviewTakeGrid_OnMessage(int32_t cells, int32_t active) {
  VideoPreviewWindow* w = VideoPreview_Get();
  if (!w || (w->multicamCells == cells && w->multicamActive == active)) return;
  VideoPreview_SetMulticamTiles(cells, active);
  VideoPreview_ShowFrameAt(-1, 0, 0, 1);
}

void PreviewTakeGrid_SelectCell(int32_t take, bool withTransition) {
  if (IPreviewTimeline* timeline = VideoPreview_Timeline()) timeline->SelectTake(take, withTransition);
  VideoPreview_ShowFrameAt(-1, 0, 0, 1);
}
