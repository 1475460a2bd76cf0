// Envelope services of the automation writers and the pan operations:
// thinning a written stretch, typed creation, the owner's surround ability
// and the time selection in list time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

struct QZPROJECT;
class CAutomationInterface;

// Thins the points first..first+count-1 to the significant ones; the two
// ends of the range and the ends of non-linear segments stay. Nothing for
// fewer than three points, or for the pan and front/back envelopes of a
// surround owner while the current project's master bus is 5.1. Returns the
// number of points removed.
int32_t Envelope_ReducePoints(EnvelopeList* list, Envelope* envelope, int32_t first, int32_t count, int32_t reserved1,
                              int32_t reserved2);

// An audio track routed to the first master pair, or a bus row whose bus
// feeds the surround master.
BOOL EnvelopeList_OwnerCanSurroundPan(const EnvelopeList* list);

// The timeline's time selection relative to the list's owner.
void EnvelopeList_GetSelectionRange(const EnvelopeList* list, int64_t* start, int64_t* length);

// The range and default of a key's envelope; false for a key no envelope has.
BOOL EnvelopeKey_GetRange(int32_t key, float* minimum, float* maximum, float* defaultValue);

// Creates the envelope of a key in the list (owner type 2 audio, 3 video).
// The first point carries the interface's value at the cursor. E_INVALIDARG
// for an unknown key; S_FALSE for a key the owner type has no use for, or one
// the list already holds.
HRESULT EnvelopeList_CreateTyped(QZPROJECT* project, EnvelopeList* list, int32_t ownerType, int32_t key,
                                 CAutomationInterface* automation);
