// The project's ripple record in its stored form (model/storage/subrecordstream.h).
#pragma once

#include <windows.h>

#include "model/core/ripplestate.h"

struct QZRIPPLESTATE;

// The stored view of the record (QZRIPPLESTATE): the values copied,
// the lists shared with the record.
void RippleState_GetStoredForm(const RippleState* state, QZRIPPLESTATE* stored);
// Takes over a loaded stored form: its values and lists replace the record's
// (whose lists are destroyed) and the stored form is left without lists.
// E_INVALIDARG, changing nothing, for lists of the wrong item sizes.
HRESULT RippleState_TakeStoredForm(RippleState* state, QZRIPPLESTATE* stored);
