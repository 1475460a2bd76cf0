// The bus track rows of a timeline view: what the project model uses of them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/envelope.h"

class CAutomationInterface;
class MixerChannel;

// The bus-track view context of one bus row (the fields the project model uses).
struct STrackViewBusContext {
  MixerChannel* channel;
  EnvelopeList envelopes;              // the bus's automation envelopes
  CAutomationInterface* automation;    // the bus's CBusAutomationInterface
  int32_t showAutomationControls;
};

// Number of bus rows of the view (shown rows only when `shown`).
int TrackView_GetBusRowCount(void* view, BOOL shown);
// The context of a bus row, or null for the video bus row or a row outside the count.
STrackViewBusContext* TrackView_GetBusContextForRow(void* view, int row, BOOL shown);
// True when the row is the video bus row; `index` gets the row.
BOOL TrackView_GetVideoBusForRow(void* view, int row, int* index, BOOL shown);

// The bus rows store their rows here as they rebuild: the contexts in row
// order and the row of the video bus (-1 for none). A null view or a negative
// count is refused with E_INVALIDARG; count 0 forgets the view.
HRESULT TrackView_SetBusRows(void* view, STrackViewBusContext* const* contexts, int count, int videoBusRow);
