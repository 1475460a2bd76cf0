/*
 * Shifts the keyframes of a chain's instances one after another and stops at the first failure;
 * instances already shifted are not moved back.
 */
#include "model/core/chainkeyframes.h"

#include "model/core/keyframerowshift.h"
#include "model/core/videopluginkeyframes.h"

HRESULT VideoEffectChain_EditKeyframes(CVideoEffectChain* chain, int64_t from, int64_t amount, int mode,
                                       BOOL keepMarked) {
  // The mode is tested first, so a wrong one fails even for a null chain.
  if (mode != 3) return E_INVALIDARG;
  if (!chain) return S_OK;
  for (int i = 0; i < chain->Count(); ++i) {
    HRESULT hr = KeyframeRowSet_ShiftFrom(VideoPlugin_GetKeyframes(chain->GetAt(i)), from, amount, keepMarked != FALSE);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
