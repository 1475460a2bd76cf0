// Event edges and fades: the fade record setters and the edge trims.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZEVENT;
struct QZFADERECORD;

// Clamps the caller's record to the event's length (the copy is changed) and
// stores it. 1 when it equals the event's record.
HRESULT Event_SetFadeRecord(QZEVENT* event, QZFADERECORD* record);
// Stores the four curve codes of the record. 1 when they are unchanged.
HRESULT Event_SetFadeCurves(QZEVENT* event, QZFADERECORD* record);
// Moves the left edge later to the start; takes, envelopes, snap offset and
// keyframes follow. 0 for a start that is not later, 1 for one at or past the end.
HRESULT Event_TrimStartTo(QZPROJECT* project, QZEVENT* event, int64_t newStart);
// Moves the right edge earlier to the end. 1 for an end at or before the
// start, 0 for one that is not earlier.
HRESULT Event_TrimEndTo(QZPROJECT* project, QZEVENT* event, int64_t newEnd);
