// Editing the keyframe times of every instance of a video effect chain.
#pragma once

#include <windows.h>
#include <cstdint>

class CVideoEffectChain;

// Moves the keyframes at or after `from` of every instance of the chain by
// `amount`. Mode 3 leaves keyframes with the ripple mark where they are when
// `keepMarked` is set; other modes are E_INVALIDARG. A null chain does nothing.
HRESULT VideoEffectChain_EditKeyframes(CVideoEffectChain* chain, int64_t from, int64_t amount, int mode,
                                       BOOL keepMarked);
