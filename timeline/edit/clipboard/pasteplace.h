// Placing a whole clip outside the Paste commands: an item list handed over
// by another window, placed at a time with a ripple span of its own; and
// copies of dragged events (a copy drag or Copy Here), laid out by the drag
// mapper. Each is one undo step; what it placed becomes the selection.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "timeline/view/layout/trackviewtypes.h"

struct tQZLIST;
struct QZEVENT;

// Places the list's clip at `pasteTime` on the tracks the paste mapper gives
// from the focus track, in an undo step of `undoCode`. The tracks it lands on
// ripple by `rippleLength` from `rippleStart` when the post-edit ripple runs
// (inside the step). With `clearUnder` each new event makes room for itself
// on its track (overlapped ends trimmed, spanning events split, covered
// events deleted). The content end becomes the later of the placed end and
// `endHint`; without a selection length the cursor moves to it. E_FAIL for a
// list with nothing to place.
HRESULT TrackView_PlaceItemsAt(TrackViewContext* ctx, const tQZLIST* list, int undoCode, int64_t pasteTime,
                               int64_t rippleStart, int64_t rippleLength, int64_t endHint, BOOL clearUnder);
// Copies of the events (null: every event of every track) `timeDelta` later
// and `trackDelta` tracks further down, as the drag mapper lays them out from
// the grabbed event (new tracks appended below the last); with envelopes
// locked to events the tracks' points under them travel too. Events that
// play generated media ask whether the copies get media of their own.
// QZ_E_CANCELLED when that question is cancelled; S_FALSE with nothing to copy.
HRESULT TrackView_DuplicateEvents(TrackViewContext* ctx, const std::vector<QZEVENT*>* events, int64_t timeDelta,
                                  int32_t trackDelta);
