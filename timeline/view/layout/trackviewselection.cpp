/*
 * Keeps a strip's list of selected events in step with the selected flag on the events themselves.
 * Selecting all or clearing the selection changes the flags first, then refills or empties the
 * list. The count and the cut and copy tests read the list, not the flags, so they follow a flag
 * change only after that second step. The list must be created before a sync can fill it; without
 * one a sync does nothing and the count is 0.
 */
#include "timeline/view/layout/trackviewselection.h"

#include "framework/appstate.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"

const wchar_t kClipboardSummaryFormat[] = L"Ulvo Tavro Meta-Data 5.0";

namespace {

constexpr int kEnvelopeTool = 1;
constexpr uint32_t kRefreshSelectionViews = REFRESH_UI_COMMAND_STATE;
constexpr int kListGrowth = 64;

int TrackCount(const TrackViewContext* ctx) {
  return ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
}

QZTRACK* TrackAtIndex(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }

// What follows every change of the list: group marks and the views that show it.
void AfterListChange(TrackViewContext* ctx) {
  if (ctx->project) Project_MarkGroupedEvents(ctx->project, ctx->selectedEvents);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
}

bool Busy() { return App_GetBusyCount() > 0; }

}  // namespace

// A second call keeps the existing list and answers S_FALSE, so a successful result does not mean
// a new list.
HRESULT TrackView_CreateSelectedEventList(TrackViewContext* ctx) {
  if (!ctx) return E_INVALIDARG;
  if (ctx->selectedEvents) return S_FALSE;
  return QzList_CreateEx(&ctx->selectedEvents, sizeof(QZEVENT*), kListGrowth, kListGrowth, 0);
}

void TrackView_FreeSelectedEventList(TrackViewContext* ctx) {
  if (!ctx || !ctx->selectedEvents) return;
  QzList_Destroy(ctx->selectedEvents);
  ctx->selectedEvents = nullptr;
}

int TrackView_GetSelectedEventCount(const TrackViewContext* ctx) {
  return ctx && ctx->selectedEvents ? ctx->selectedEvents->count : 0;
}

HRESULT TrackView_SyncSelectedEvents(TrackViewContext* ctx) {
  if (!ctx || !ctx->selectedEvents) return S_FALSE;
  HRESULT hr = S_OK;
  if (ctx->project)
    hr = Project_CollectEventsByFlags(ctx->project, ctx->selectedEvents, kEventSelected, kEventSelected, FALSE);
  else
    QzList_DeleteList(ctx->selectedEvents, 0, ctx->selectedEvents->count, 0);
  // Runs after a failed collection too, because the group marks must follow whatever the list
  // holds now.
  AfterListChange(ctx);
  // Other success codes become S_OK, so S_FALSE from here means only that there was no list.
  return FAILED(hr) ? hr : S_OK;
}

// Empties the list alone: the events keep their selected flag, so a later sync would collect those
// still in the project again.
void TrackView_ClearSelectedEvents(TrackViewContext* ctx) {
  if (!ctx || !ctx->selectedEvents || ctx->selectedEvents->count == 0) return;
  QzList_DeleteList(ctx->selectedEvents, 0, ctx->selectedEvents->count, 0);
  ++ctx->selectionChangeCount;
  AfterListChange(ctx);
}

// The flags are the selection and the list only mirrors them: the list may
// still name events an undo took out of the project (until the refresh after
// it syncs the list), so the flags are cleared on the project's events.
void TrackView_ClearSelection(TrackViewContext* ctx) {
  for (int i = 0; i < TrackCount(ctx); ++i) {
    QZTRACK* track = TrackAtIndex(ctx->project, i);
    if (track->flags & QZTRACK_F_REMOVED) continue;  // as the list leaves them out
    for (int j = 0; track->events && j < track->events->count; ++j)
      (*QzList_Item<QZEVENT*>(track->events, j))->flags &= ~kEventSelected;
  }
  if (ctx->selectedEvents && ctx->selectedEvents->count > 0) {
    QzList_DeleteList(ctx->selectedEvents, 0, ctx->selectedEvents->count, 0);
    ++ctx->selectionChangeCount;
  }
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshSelectionViews);
}

void TrackView_SelectAll(TrackViewContext* ctx, int select) {
  if (!ctx || !ctx->project || !ctx->project->tracks) return;
  const int before = TrackView_GetSelectedEventCount(ctx);
  bool tracksChanged = false;
  for (int i = 0; i < TrackCount(ctx); ++i) {
    QZTRACK* track = TrackAtIndex(ctx->project, i);
    for (int j = 0; track->events && j < track->events->count; ++j) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
      if (select)
        event->flags |= kEventSelected;
      else
        event->flags &= ~kEventSelected;
    }
    const bool selected = track->flags & kTrackSelected;
    // Any nonzero `select` counts as true. Flipping only on a mismatch makes the XOR a plain set
    // or clear, and a track already in the wanted state does not count as a change.
    if (selected != static_cast<bool>(select)) {
      track->flags ^= kTrackSelected;
      tracksChanged = true;
    }
  }
  if (tracksChanged) {
    InterlockedIncrement(&App_SelectionCounter);
    TrackView_InvalidateTracks(ctx);
  }
  if (select) {
    TrackView_SyncSelectedEvents(ctx);
  } else {
    if (ctx->selectedEvents) QzList_DeleteList(ctx->selectedEvents, 0, ctx->selectedEvents->count, 0);
    TrackView_InvalidateAll(ctx, 0);
    // The list is empty by now, so this compares the old count with 0 and skips the refresh when
    // nothing was listed.
    if (before != TrackView_GetSelectedEventCount(ctx)) AfterListChange(ctx);
  }
}

int TrackView_CanCutCopy(const TrackViewContext* ctx) {
  if (!ctx || Busy()) return 0;
  // Having no tracks rules out cutting and copying only when the bus rows pane has no height
  // either.
  if (TrackCount(ctx) == 0 && ctx->panes[kPaneBusRows]->height <= 0) return 0;
  // The envelope tool cuts and copies envelope points inside the time selection.
  if (ctx->panes[kPaneEventArea]->data.eventArea.tool == kEnvelopeTool) return ctx->selectionLength != 0;
  // Either a selected event or a time range is enough; the length is compared with 0, so a
  // negative one counts too.
  return TrackView_GetSelectedEventCount(ctx) > 0 || ctx->selectionLength != 0;
}

int TrackView_HasTimeSelection(const TrackViewContext* ctx) {
  if (!ctx || Busy() || !ctx->project) return 0;
  return TrackCount(ctx) > 0 && ctx->selectionLength != 0;
}

int TrackView_GetFocusTrack(const TrackViewContext* ctx) { return ctx ? ctx->focusTrack : -1; }

int TrackView_ReadClipboardSummary(HWND owner, void* out) {
  if (!out) return 0;
  const UINT format = RegisterClipboardFormatW(kClipboardSummaryFormat);
  if (!format || !OpenClipboard(owner)) return 0;
  int found = 0;
  if (HANDLE data = GetClipboardData(format)) {
    // A global block may be larger than was asked for, so the size is a lower bound: 64 bytes give
    // their first 52, while 48 bytes give 0 and leave `out` untouched.
    if (GlobalSize(data) >= kClipboardSummaryBytes) {
      if (const void* bytes = GlobalLock(data)) {
        // The clipboard owns the handle, so the record is copied out before the clipboard closes
        // and the block is not freed here.
        memcpy(out, bytes, kClipboardSummaryBytes);
        GlobalUnlock(data);
        found = 1;
      }
    }
  }
  CloseClipboard();
  return found;
}
