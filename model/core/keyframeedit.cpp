/*
 * Checks the arguments, then offers the edit to the track motion service and shifts the rows
 * directly only when that answers E_NOTIMPL.
 */
#include "model/core/keyframeedit.h"

#include "model/core/keyframerowshift.h"
#include "model/services/trackmotion.h"
#include "model/core/trackmotionkeyframes.h"

HRESULT KeyframeList_EditTimes(void* motion, int64_t from, int64_t amount, int mode, BOOL keepMarked) {
  if (mode != 3) return E_INVALIDARG;
  if (!motion) return S_OK;
  if (amount == 0) return S_OK;
  // The track motion implementation reorders and parts equal times itself.
  const HRESULT hr = TrackMotion_ApplyTimelineEditData(motion, from, amount, 3, keepMarked);
  // Any success code, S_FALSE included, is reported as S_OK.
  if (hr != E_NOTIMPL) return FAILED(hr) ? hr : S_OK;
  return KeyframeRowSet_ShiftFrom(TrackMotion_GetKeyframes(motion), from, amount, keepMarked != FALSE);
}
