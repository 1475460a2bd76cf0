// The bus track rows of a timeline view: the rows the view stores as it
// rebuilds, and the timeline's side of the model's bus-row service.
#pragma once

#include <windows.h>

#include "model/mixer/busrowcontext.h"

// Number of bus rows of the view (shown rows only when `shown`).
int BusRows_GetCount(void* view, BOOL shown);
// The context of a bus row, or null for the video bus row or a row outside the count.
STrackViewBusContext* BusRows_GetContext(void* view, int row, BOOL shown);
// True when the row is the video bus row; `index` gets the row.
BOOL BusRows_GetVideoBus(void* view, int row, int* index, BOOL shown);

// The bus rows store their rows here as they rebuild: the contexts in row
// order and the row of the video bus (-1 for none). A null view or a negative
// count is refused with E_INVALIDARG; count 0 forgets the view.
HRESULT TrackView_SetBusRows(void* view, STrackViewBusContext* const* contexts, int count, int videoBusRow);
// Inserts the context's bus track at the row (clamped to the rows there are);
// E_UNEXPECTED without a context, E_INVALIDARG without a view.
HRESULT BusRows_InsertRow(void* view, STrackViewBusContext* context, int row);

