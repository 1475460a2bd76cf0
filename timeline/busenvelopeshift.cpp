/*
 * Shifts the envelope points of each bus row in the current view by one signed amount, stopping at
 * the first row that fails.
 */
#include "timeline/busenvelopeshift.h"

#include "model/core/project.h"
#include "timeline/busrows.h"
#include "timeline/timelineservices.h"

HRESULT BusRows_ShiftEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                                 BOOL repaint) {
  if (!project) return E_POINTER;
  if (amount < 0) return E_INVALIDARG;
  void* view = TrackView_Current;
  if (!view || project != App_CurrentProject || amount == 0) return S_FALSE;
  const int64_t shift = direction ? amount : -amount;
  // Stays S_FALSE until a row reports S_OK, so the caller can tell that nothing moved.
  HRESULT result = S_FALSE;
  const int rows = BusRows_GetCount(view, FALSE);
  for (int row = 0; row < rows; ++row) {
    STrackViewBusContext* context = BusRows_GetContext(view, row, FALSE);
    if (!context) continue;
    HRESULT hr = EnvelopeList_ShiftPoints(&context->envelopes, from, shift, -1, keepMarked);
    // Rows before this one have already been shifted.
    if (FAILED(hr)) return hr;
    if (hr == S_OK) {
      result = S_OK;
      if (repaint) EnvelopeList_Invalidate(&context->envelopes);
    }
  }
  return result;
}
