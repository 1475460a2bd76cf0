// Moving, shifting, trimming and deleting events, and their fades.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZTAKE;
struct QZFADERECORD;

// Moves an event to a start, keeping the list in order unless keepOrder is set.
// 1 when the start did not change, else 0.
HRESULT Event_Move(QZPROJECT* project, QZEVENT* event, int64_t start, int* outIndex, BOOL keepOrder);
// Moves the events from the index on by delta (locked events stay). 1 when none moved.
HRESULT Track_ShiftEventsFrom(QZPROJECT* project, QZTRACK* track, int first, int64_t delta);
HRESULT Event_SetStartAndLength(QZEVENT* event, int64_t* start, int64_t* length, int takeMode, int* outIndex,
                                BOOL keepOrder, BOOL allTakes);
HRESULT Take_AdjustForEdgeChange(QZPROJECT* project, QZEVENT* event, QZTAKE* take, int64_t startDelta,
                                 int64_t lengthDelta, int takeMode);
// Moves an event whose length changed to its sorted place among the events
// with its start (longer first). S_FALSE when it was in place.
HRESULT Track_KeepEventInOrder(QZPROJECT* project, QZEVENT* event);

// Brings the fade lengths into 0 <= in <= length, 0 <= out <= length - in.
void FadeRecord_Clamp(QZFADERECORD* record, int64_t length);
// Applies the automatic edge fades to the edges (bit 0 start, bit 1 end).
void Event_ApplyAutoFades(QZEVENT* event, int edges);
