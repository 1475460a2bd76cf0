// The chain ids of a video effect chain as a block of their own: the tag,
// the count and each instance's id in chain order. The instances' records
// carry no ids and a chain read back gives ids again in chain order, so a
// record that must name each effect as it was (an undo record, an effect
// chain record) writes this block beside its chains and gives the ids back
// once the chains are read.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "model/core/videoeffectchain.h"

struct VideoFxChainIds {
  uint32_t count = 0;
  int32_t ids[kVideoFxChainMaxEffects] = {};
};

// Writes the block of the chain (a null chain: a block of no ids).
HRESULT VideoFxChainIds_Write(const CVideoEffectChain* chain, IStream* stream);
// Reads a block: QZ_E_SHORTRECORD when cut short, QZ_E_MALFORMED for another
// tag, more ids than a chain holds or an id named twice.
HRESULT VideoFxChainIds_Read(IStream* stream, VideoFxChainIds* ids);
// Gives each instance of the chain its id and attaches it to its owner (of
// the owner kind) again under it. S_FALSE with nothing changed when the chain holds another number
// of instances than the block names (a chain read short).
HRESULT VideoFxChainIds_Apply(CVideoEffectChain* chain, const VideoFxChainIds& ids, void* owner, int ownerKind);
