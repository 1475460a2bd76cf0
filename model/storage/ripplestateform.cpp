#include "model/storage/ripplestateform.h"

#include "model/storage/subrecordstream.h"

namespace {

void PutInt64(int32_t* words, int64_t value) {
  words[0] = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  words[1] = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
}

int64_t GetInt64(const int32_t* words) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(words[1])) << 32 |
                              static_cast<uint32_t>(words[0]));
}

bool HoldsItems(const tQZLIST* list, int itemSize) { return !list || list->itemSize == itemSize; }

}  // namespace

void RippleState_GetStoredForm(const RippleState* state, QZRIPPLESTATE* stored) {
  if (!state || !stored) return;
  PutInt64(&stored->head[0], state->sourceStart);
  PutInt64(&stored->head[2], state->rippleStart);
  PutInt64(&stored->head[4], state->delta);
  stored->head[6] = static_cast<int32_t>(state->flags);
  stored->listA = state->affectedTracks;
  stored->listB = state->movedEvents;
  stored->listC = state->includedEvents;
  PutInt64(&stored->tail[0], state->lastEditX);
  PutInt64(&stored->tail[2], state->lastEditY);
  stored->tail[4] = state->editType;
}

HRESULT RippleState_TakeStoredForm(RippleState* state, QZRIPPLESTATE* stored) {
  if (!state || !stored) return E_POINTER;
  if (!HoldsItems(stored->listA, sizeof(int32_t)) || !HoldsItems(stored->listB, sizeof(int64_t)) ||
      !HoldsItems(stored->listC, sizeof(int64_t)))
    return E_INVALIDARG;
  // Missing lists are made first, so that a failure leaves both records as they were.
  tQZLIST* lists[3] = {stored->listA, stored->listB, stored->listC};
  const int sizes[3] = {sizeof(int32_t), sizeof(int64_t), sizeof(int64_t)};
  bool made[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (lists[i]) continue;
    HRESULT hr = QzList_CreateEx(&lists[i], sizes[i], 0, 16, QZLIST_F_ZEROED);
    if (FAILED(hr)) {
      for (int k = 0; k < i; ++k)
        if (made[k]) QzList_Destroy(lists[k]);
      return hr;
    }
    made[i] = true;
  }
  RippleState_Free(state);
  state->sourceStart = GetInt64(&stored->head[0]);
  state->rippleStart = GetInt64(&stored->head[2]);
  state->delta = GetInt64(&stored->head[4]);
  state->flags = static_cast<uint32_t>(stored->head[6]);
  state->affectedTracks = lists[0];
  state->movedEvents = lists[1];
  state->includedEvents = lists[2];
  state->lastEditX = GetInt64(&stored->tail[0]);
  state->lastEditY = GetInt64(&stored->tail[2]);
  state->editType = stored->tail[4];
  stored->listA = stored->listB = stored->listC = nullptr;
  return S_OK;
}
