/*
 * Stores the ids of a chain's effects as a tagged block and puts them back on a chain that was
 * rebuilt separately. Reading checks the block without touching a chain; applying then pairs ids
 * with instances by position, so the instances must already exist in their stored order.
 */
#include "model/storage/chainids.h"

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"

namespace {

// In little-endian order the stored bytes spell C, H, I, D.
constexpr uint32_t kChainIdsTag = 0x44494843;  // "CHID"

}  // namespace

HRESULT VideoFxChainIds_Write(const CVideoEffectChain* chain, IStream* stream) {
  const uint32_t head[2] = {kChainIdsTag, static_cast<uint32_t>(VideoEffectChain_Count(chain))};
  HRESULT hr = Stream_WriteAll(stream, head, sizeof(head));
  for (uint32_t i = 0; SUCCEEDED(hr) && i < head[1]; ++i) {
    const int32_t id = chain->GetAt(static_cast<int>(i))->chainId;
    hr = Stream_WriteAll(stream, &id, sizeof(id));
  }
  return hr;
}

HRESULT VideoFxChainIds_Read(IStream* stream, VideoFxChainIds* ids) {
  if (!ids) return E_POINTER;
  *ids = VideoFxChainIds{};
  uint32_t head[2] = {};
  HRESULT hr = Stream_ReadExact(stream, head, sizeof(head), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // The count is bounded before it sizes the read into the fixed ids array.
  if (head[0] != kChainIdsTag || head[1] > static_cast<uint32_t>(kVideoFxChainMaxEffects)) return QZ_E_MALFORMED;
  // Filled aside, so a failed read leaves the caller's block empty.
  VideoFxChainIds read;
  read.count = head[1];
  if (read.count && FAILED(hr = Stream_ReadExact(stream, read.ids, read.count * sizeof(int32_t), QZ_E_SHORTRECORD)))
    return hr;
  for (uint32_t i = 0; i < read.count; ++i)
    for (uint32_t j = 0; j < i; ++j)
      if (read.ids[i] == read.ids[j]) return QZ_E_MALFORMED;  // ids name one effect each
  *ids = read;
  return S_OK;
}

HRESULT VideoFxChainIds_Apply(CVideoEffectChain* chain, const VideoFxChainIds& ids, void* owner, int ownerKind) {
  // Pairing by position has no meaning when the counts differ.
  if (static_cast<uint32_t>(VideoEffectChain_Count(chain)) != ids.count) return S_FALSE;
  for (uint32_t i = 0; i < ids.count; ++i) {
    CVideoPluginInstance* instance = chain->GetAt(static_cast<int>(i));
    instance->chainId = ids.ids[i];
    instance->AttachToOwner(owner, ownerKind, 0);
  }
  return S_OK;
}
