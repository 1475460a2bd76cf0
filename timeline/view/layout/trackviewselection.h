// The events selected in a strip (mirroring the events' selected flag), the
// cut and copy tests built on them, and accessors for the focused row.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

constexpr uint32_t kEventSelected = 0x10;
constexpr uint32_t kTrackSelected = 0x10;
// Size of the clipboard summary record.
constexpr int kClipboardSummaryBytes = 52;
extern const wchar_t kClipboardSummaryFormat[];

// The list made and freed by the event area's Init.
HRESULT TrackView_CreateSelectedEventList(TrackViewContext* ctx);
void TrackView_FreeSelectedEventList(TrackViewContext* ctx);

int TrackView_GetSelectedEventCount(const TrackViewContext* ctx);
// Refills the list from the project's selected events; E_OUTOFMEMORY leaves it empty.
HRESULT TrackView_SyncSelectedEvents(TrackViewContext* ctx);
void TrackView_ClearSelectedEvents(TrackViewContext* ctx);
// Clears the selected flag of every event of the project and empties the list.
void TrackView_ClearSelection(TrackViewContext* ctx);
void TrackView_SelectAll(TrackViewContext* ctx, int select);
int TrackView_CanCutCopy(const TrackViewContext* ctx);
int TrackView_HasTimeSelection(const TrackViewContext* ctx);
int TrackView_GetFocusTrack(const TrackViewContext* ctx);
// Copies the clipboard's 52-byte summary record; 0 when there is none.
int TrackView_ReadClipboardSummary(HWND owner, void* out);
