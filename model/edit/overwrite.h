// Overwrite placement and trimmed-copy takes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "model/media/mediaranges.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Overlap classes of an event P against a placed event E: the sum of
// 8 (P ends after E starts), 4 (P starts at or after E's start),
// 2 (P ends after E ends) and 1 (P starts at or after E's end).
int Event_OverlapClass(int64_t pStart, int64_t pLength, int64_t eStart, int64_t eLength);

// Trims, splits or deletes every other event of the track under the event's
// span so that it plays alone there; events that only touch it stay. Locked
// events are cleared too. E_POINTER for nulls, E_INVALIDARG when the event is
// not on the track; a failing split is returned with the changes before it
// kept. The project length is brought up to date after a change.
HRESULT Track_ClearUnderEvent(QZTRACK* track, QZEVENT* event);

// Moves the event from its media to the trimmed copy named by its used range.
// 0 when moved or nothing to move; QZ_S_* codes above for events that stay
// (they keep their takes). With `deleteOtherTakes` a moved event keeps only the new take.
HRESULT Event_UseTrimmedCopy(QZPROJECT* project, QZEVENT* event, BOOL deleteOtherTakes,
                             UsedRangeWholeCallback callback);
