// What the model asks of the timeline's bus track rows: the bus row contexts a
// view shows and adding a bus's row. The timeline implements it; start-up
// installs it.
#pragma once

#include <windows.h>

class STrackViewBusContext;

struct IModelTimelineBusRows {
  virtual int GetRowCount(void* view, BOOL shown) = 0;
  virtual STrackViewBusContext* GetContextForRow(void* view, int row, BOOL shown) = 0;
  virtual BOOL GetVideoBusForRow(void* view, int row, int* index, BOOL shown) = 0;
  virtual HRESULT InsertRow(void* view, STrackViewBusContext* context, int row) = 0;

 protected:
  ~IModelTimelineBusRows() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (a view without bus rows).
void ModelServices_SetTimelineBusRows(IModelTimelineBusRows* service);
IModelTimelineBusRows* ModelServices_GetTimelineBusRows();

// Number of bus rows of the view (shown rows only when `shown`); 0 without the service.
int TrackView_GetBusRowCount(void* view, BOOL shown);
// The context of a bus row, or null for the video bus row, a row outside the
// count, or without the service.
STrackViewBusContext* TrackView_GetBusContextForRow(void* view, int row, BOOL shown);
// True when the row is the video bus row; `index` gets the row. FALSE without the service.
BOOL TrackView_GetVideoBusForRow(void* view, int row, int* index, BOOL shown);
// Inserts the context's bus track at the row; S_FALSE without the service.
HRESULT Timeline_InsertBusTrackRow(void* view, STrackViewBusContext* context, int row);
