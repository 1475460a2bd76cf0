// The media pool's way into a media's own effect chain: the media FX button
// of the toolbar and the media menu's item open the video FX window on the
// focused media's chain.
#pragma once

#include <windows.h>

struct MediaPoolWindow;
struct QZMEDIA;

// The focused media when it can carry effects (online, with pictures), else null.
QZMEDIA* MediaPool_MediaFxTarget(const MediaPoolWindow* pool);
// Opens the video FX window on the focused media's chain (the button shown
// pressed meanwhile) and marks the media for the pool's refresh. S_FALSE
// without such a media; E_NOTIMPL without FX windows.
HRESULT MediaPool_OpenMediaFx(MediaPoolWindow* pool, bool fromMenu);
// The FX-button menu of the focused media's chain at the screen point (a
// right click on the media FX button); S_FALSE without such a media.
HRESULT MediaPool_ShowMediaFxMenu(MediaPoolWindow* pool, POINT screen);
// The media FX button: enabled for a media that can carry effects, marked
// while the focused media has some.
void MediaPool_UpdateMediaFxButton(MediaPoolWindow* pool);
