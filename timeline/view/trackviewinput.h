// The keys every strip shares (transport, cursor, zoom, clipboard, undo,
// context menu), delayed keys and the mouse wheel.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

LRESULT TrackView_OnKey(TrackViewContext* ctx, UINT message, UINT key, LPARAM keyData);
// Holds a key to be handled `delay` ms after it was typed (the timer replays
// it, flagged as firing), unless another key comes first; 0 when a key is
// already held. A delay of 0 holds it until another key.
int TrackView_PostDelayedKey(TrackViewContext* ctx, UINT key, LPARAM keyData, UINT delay);
// A key held for a chord belongs to the pane it was typed into, while the
// strip has the keyboard and nothing else was done: the focus moving to
// another pane or away from the strip, or a click in it, lets it go
// unreplayed (a held key being replayed or already answered stays).
void TrackView_DropHeldKey(TrackViewContext* ctx);
// Whether the held key's delay had passed when a key typed at `typedAt` (the
// key clock's time, timeline/view/keychord.h) was typed.
bool TrackView_DelayedKeyLapsedAt(const TrackViewContext* ctx, DWORD typedAt);
void TrackView_OnDelayedKeyTimer(TrackViewContext* ctx);

// Where a pane goes for a number typed as digits: `digits` is a lone digit
// (`alone`, its time-out passed or the chord broken off) or the number of two
// (first x 10 + second).
using TypedNumberGoTo = void (*)(TrackViewContext* ctx, TrackViewPane* pane, int digits, bool alone, bool extend);
// A digit typed into a pane that goes to numbers of one or two digits, through
// the strip's two-key chord: a first digit waits the stored chord time-out for
// a second one and is replayed alone when it passes; digits count by when they
// were typed. Returns 1 (the digit is the pane's).
LRESULT TrackView_OnTypedDigit(TrackViewContext* ctx, TrackViewPane* pane, int digit, bool shift, LPARAM keyData,
                               TypedNumberGoTo goTo);
void TrackView_ClearCancelledKey(TrackViewContext* ctx, UINT message);
LRESULT TrackView_OnKeyCommand(TrackViewContext* ctx, UINT command, UINT modifiers, LPARAM keyData);
int TrackView_ZoomStep(TrackViewContext* ctx, int up, int shift, int ctrl, int alt);
void TrackView_OnMouseWheel(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
