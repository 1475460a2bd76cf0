// The caret that marks the edit cursor (or the focus pane's own caret) while
// the strip has the keyboard focus.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

void TrackView_CreateCaret(TrackViewContext* ctx);
void TrackView_DestroyCaret(TrackViewContext* ctx);
void TrackView_StartCaretBlink(TrackViewContext* ctx);
// 0 when neither a caret was shown nor a blink pending.
int TrackView_StopCaretBlink(TrackViewContext* ctx);
void TrackView_ShowCaret(TrackViewContext* ctx);
// Timer 7: shows the caret once.
void TrackView_OnCaretTimer(TrackViewContext* ctx);
