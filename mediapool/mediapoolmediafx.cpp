/*
 * Opens the video FX window or its context menu on the focused media's effect chain and keeps the
 * toolbar button in step with it. Both ways in take their media from MediaPool_MediaFxTarget and
 * stop with S_FALSE when it gives null. Afterwards they update the button, flag the media and set
 * the pool's refresh bit. The button update runs the same target test, so the button is enabled
 * just when opening would find a media.
 */
#include "mediapool/mediapoolmediafx.h"

#include <commctrl.h>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "mediapool/mediapoolwindow.h"
#include "model/media/mediafxchain.h"
#include "model/services/fxwindows.h"

QZMEDIA* MediaPool_MediaFxTarget(const MediaPoolWindow* pool) {
  const MediaPoolItem* focused = pool ? MediaPool_GetFocusedItem(pool) : nullptr;
  QZMEDIA* media = focused ? focused->media : nullptr;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !media->FindStream(kMediaStreamVideo)) return nullptr;
  return media;
}

HRESULT MediaPool_OpenMediaFx(MediaPoolWindow* pool, bool /*fromMenu*/) {
  QZMEDIA* media = MediaPool_MediaFxTarget(pool);
  if (!media) return S_FALSE;
  if (pool->toolbar) SendMessageW(pool->toolbar, TB_PRESSBUTTON, kPoolCmdMediaFx, MAKELONG(TRUE, 0));
  const VideoFxTarget target{kVideoFxMediaChain, media, -1};  // at the media's current plug-in
  const HRESULT hr = VideoFxWindow_OpenTarget(&target, 0);
  if (pool->toolbar) SendMessageW(pool->toolbar, TB_PRESSBUTTON, kPoolCmdMediaFx, MAKELONG(FALSE, 0));
  MediaPool_UpdateMediaFxButton(pool);
  // The chain may have changed while the window was open, so the refresh is requested whatever hr
  // says.
  media->flags |= QZMEDIA_F_REFRESH;
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return hr;
}

HRESULT MediaPool_ShowMediaFxMenu(MediaPoolWindow* pool, POINT screen) {
  QZMEDIA* media = MediaPool_MediaFxTarget(pool);
  if (!media) return S_FALSE;
  const VideoFxTarget target{kVideoFxMediaChain, media, -1};
  // A null pool never gets this far, because the target test above already returned null for it.
  const HRESULT hr = VideoFxChain_ShowContextMenu(pool->window, screen, &target);
  MediaPool_UpdateMediaFxButton(pool);
  media->flags |= QZMEDIA_F_REFRESH;
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return hr;
}

void MediaPool_UpdateMediaFxButton(MediaPoolWindow* pool) {
  if (!pool || !pool->toolbar) return;
  const QZMEDIA* media = MediaPool_MediaFxTarget(pool);
  SendMessageW(pool->toolbar, TB_ENABLEBUTTON, kPoolCmdMediaFx, MAKELONG(media != nullptr, 0));
  SendMessageW(pool->toolbar, TB_MARKBUTTON, kPoolCmdMediaFx, MAKELONG(media && Media_FxChainCount(media) > 0, 0));
}
