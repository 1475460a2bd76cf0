/*
 * Fills the program's event clipboard from media descriptions and, when the view has a window,
 * publishes that list from it.
 */
#include "timeline/edit/clipboard/clipboardmedia.h"

#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/clipboard/eventclipboardmedia.h"

// Two null descriptions return before EventClipboard_StartFresh, so the previous clip stays.
HRESULT EventClipboard_CopyMedia(TrackViewContext* ctx, const QZTAKE* video, const QZTAKE* audio) {
  if (!video && !audio) return S_FALSE;
  if (!ctx) return E_POINTER;
  tQZLIST* list = EventClipboard_StartFresh();
  if (!list) return E_OUTOFMEMORY;
  HRESULT hr = EventClipboard_SetFromMedia(list, audio, video, 1.0, FALSE);
  if (FAILED(hr)) return hr;
  if (ctx->window) {
    ctx->clipboardList = EventClipboard_ListHolder();
    // When the clipboard cannot be opened the clip still serves this program.
    hr = EventClipboard_PublishFrom(ctx->window, list);
  }
  // With a window this is the publishing result, otherwise the one from filling the list.
  return hr;
}

HRESULT EventClipboard_CopyMediaPair(TrackViewContext* ctx, const QZTAKE* video, const QZTAKE* audio) {
  return EventClipboard_CopyMedia(ctx, video, audio);
}
