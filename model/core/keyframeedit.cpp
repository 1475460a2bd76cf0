#include "model/core/keyframeedit.h"

#include "model/core/keyframerowshift.h"
#include "model/services/trackmotion.h"
#include "model/core/trackmotionkeyframes.h"

HRESULT KeyframeList_EditTimes(void* motion, int64_t from, int64_t amount, int mode, BOOL keepMarked) {
  if (mode != 3) return E_INVALIDARG;
  if (!motion) return S_OK;
  return KeyframeRowSet_ShiftFrom(TrackMotion_GetKeyframes(motion), from, amount, keepMarked != FALSE);
}
