// The keys every strip shares (transport, cursor, zoom, clipboard, undo,
// context menu), delayed keys and the mouse wheel.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

LRESULT TrackView_OnKey(TrackViewContext* ctx, UINT message, UINT key, LPARAM keyData);
int TrackView_PostDelayedKey(TrackViewContext* ctx, UINT key, LPARAM keyData, UINT delay);
void TrackView_OnDelayedKeyTimer(TrackViewContext* ctx);
void TrackView_ClearCancelledKey(TrackViewContext* ctx, UINT message);
LRESULT TrackView_OnKeyCommand(TrackViewContext* ctx, UINT command, UINT modifiers, LPARAM keyData);
int TrackView_ZoomStep(TrackViewContext* ctx, int up, int shift, int ctrl, int alt);
void TrackView_OnMouseWheel(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
