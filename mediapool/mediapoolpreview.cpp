// The media pool's preview of its selection: the start and stop buttons and
// the auto preview that follows the selection.
#include <commctrl.h>

#include <algorithm>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportpreview.h"
#include "mediapool/mediapoolmediafx.h"
#include "mediapool/mediapoolwindow.h"

namespace {

constexpr UINT kWatchMs = 200;

// The pool's preview was started and has not stopped yet.
bool OursPlays(const MediaPoolWindow* pool) {
  return TransportPreview_GetStream() && TransportClient_GetPlayContext()->previewOwner == pool;
}

}  // namespace

void MediaPool_UpdatePreviewButtons(MediaPoolWindow* pool) {
  if (!pool || !pool->toolbar) return;
  const MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
  const bool ours = OursPlays(pool);
  // While it plays a watch puts the start button back up when the preview ends on its own.
  if (ours || pool->pendingPreview.media)
    SetTimer(pool->window, kPreviewWatchTimer, kWatchMs, nullptr);
  else
    KillTimer(pool->window, kPreviewWatchTimer);
  SendMessageW(pool->toolbar, TB_ENABLEBUTTON, kPoolCmdStartPreview, MAKELONG(focused != nullptr, 0));
  SendMessageW(pool->toolbar, TB_ENABLEBUTTON, kPoolCmdStopPreview, MAKELONG(focused != nullptr, 0));
  SendMessageW(pool->toolbar, TB_PRESSBUTTON, kPoolCmdStartPreview, MAKELONG(ours || pool->pendingPreview.media, 0));
  SendMessageW(pool->toolbar, TB_CHECKBUTTON, kPoolCmdAutoPreview, MAKELONG(pool->autoPreview, 0));
  MediaPool_UpdateMediaFxButton(pool);  // it follows the focused media too
}

void MediaPool_PreviewSelection(MediaPoolWindow* pool) {
  if (!pool || (TransportClient_GetState() & kTransportPlaying)) return;
  const MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
  if (!focused || !focused->media) return;
  const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
  const bool inSelection = std::find(selected.begin(), selected.end(), focused->media) != selected.end();
  const bool playing = TransportState_IsPreviewPlaying() != FALSE;
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  if (!inSelection) {
    PreviewStart_Cancel(pool->window, &pool->pendingPreview);
    if (playing) TransportClient_StopPreview(0);
  } else if (pool->pendingPreview.media == focused->media) {
    // Already waiting to start.
  } else if (!playing || !saved || saved->request.media != focused->media) {
    if (playing) TransportClient_StopPreview(0);
    pool->lastPreviewed = focused->media;
    PreviewStart_Play(pool->window, pool, focused->media, -1, -1, &pool->pendingPreview);
  }
  MediaPool_UpdatePreviewButtons(pool);
}

void MediaPool_StopPreview(MediaPoolWindow* pool) {
  if (!pool) return;
  PreviewStart_Cancel(pool->window, &pool->pendingPreview);
  if (TransportState_IsPreviewPlaying()) TransportClient_StopPreviewOf(pool);
  MediaPool_UpdatePreviewButtons(pool);
}

void MediaPool_SetAutoPreview(MediaPoolWindow* pool, bool on) {
  if (!pool) return;
  pool->autoPreview = on;
  if (on)
    MediaPool_PreviewSelection(pool);
  else
    MediaPool_StopPreview(pool);
  MediaPool_UpdatePreviewButtons(pool);
}
