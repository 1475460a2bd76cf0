// Starting a media preview from a window of the media pool or the Explorer.
// One preview plays at a time, and a stopped one is done only when the
// engine's stop has come back to the GUI: a preview asked for meanwhile is
// kept and started from a timer of the asking window once the old one is gone.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZMEDIA;

constexpr UINT_PTR kPreviewRetryTimer = 0x5052;

struct PendingPreview {
  QZMEDIA* media = nullptr;  // the media waiting to play; the caller keeps it alive
  int64_t start = -1, length = -1;
  int ticks = 0;
};

// Plays the media's audio (its video on the preview) from start for length
// (-1: from the beginning, to the end), owned by ownerView. S_OK when it
// plays; S_FALSE when it waits for a stopping preview (the window's timer
// starts it); the transport's failure else.
HRESULT PreviewStart_Play(HWND window, void* ownerView, QZMEDIA* media, int64_t start, int64_t length,
                          PendingPreview* pending);
// The window's WM_TIMER of kPreviewRetryTimer: tries the waiting preview again.
void PreviewStart_OnTimer(HWND window, void* ownerView, PendingPreview* pending);
// Forgets a waiting preview (its media is going, or the user stopped).
void PreviewStart_Cancel(HWND window, PendingPreview* pending);
