// Upkeep of the project's ripple record.
#include "model/core/ripplestate.h"

#include "model/core/project.h"

namespace {

void RippleStateDestroyList(tQZLIST*& list) {
  if (list) QzList_Destroy(list);
  list = nullptr;
}

void EmptyList(tQZLIST* list) {
  if (list && list->count) QzList_DeleteList(list, 0, list->count, 0);
}

}  // namespace

// Expects a record that owns no lists, since the old contents are overwritten without being freed.
HRESULT RippleState_Init(RippleState* state) {
  if (!state) return E_POINTER;
  *state = RippleState{};
  HRESULT hr = QzList_CreateEx(&state->affectedTracks, sizeof(int32_t), 0, 16, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&state->movedEvents, sizeof(int64_t), 0, 16, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&state->includedEvents, sizeof(int64_t), 0, 16, QZLIST_F_ZEROED);
  // The record was zeroed first, so a list that was never created is null here and is skipped by
  // the destroy step.
  if (FAILED(hr)) RippleState_Free(state);
  return FAILED(hr) ? hr : S_OK;
}

// Keeps the three list objects for reuse and drops only their items; the flags go too, so a
// suspended record is no longer suspended afterwards.
void RippleState_Clear(RippleState* state) {
  if (!state) return;
  EmptyList(state->affectedTracks);
  EmptyList(state->movedEvents);
  EmptyList(state->includedEvents);
  // The assignment below zeroes the list pointers as well, so they are put aside and restored;
  // otherwise the lists would leak.
  tQZLIST* lists[3] = {state->affectedTracks, state->movedEvents, state->includedEvents};
  *state = RippleState{};
  state->affectedTracks = lists[0];
  state->movedEvents = lists[1];
  state->includedEvents = lists[2];
}

void RippleState_Free(RippleState* state) {
  if (!state) return;
  RippleStateDestroyList(state->affectedTracks);
  RippleStateDestroyList(state->movedEvents);
  RippleStateDestroyList(state->includedEvents);
  *state = RippleState{};
}

HRESULT Project_InitRippleState(QZPROJECT* project) {
  if (!project) return E_POINTER;
  return RippleState_Init(&project->ripple);
}

void Project_FreeRippleState(QZPROJECT* project) {
  if (project) RippleState_Free(&project->ripple);
}
