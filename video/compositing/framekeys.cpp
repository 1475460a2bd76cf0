/*
 * Builds content keys for sub-frames and node records by feeding their fields, in a fixed order,
 * into a hash that each record owns and reuses, and frees what those records hold. A key getter
 * returns the held hash while the valid flag stands; otherwise it resets the hash, feeds it,
 * finishes the digest and only then sets the flag. A sub-frame's key walks its whole tree and
 * hashes node values afresh instead of using the nodes' own keys. Code that changes a hashed field
 * after a key was taken must call SubFrame_InvalidateKey, or the old key is returned.
 */
#include "video/compositing/framekeys.h"

#include <cstdlib>
#include <cstring>

#include "video/cookedeffects.h"
#include "video/layers/layerkeys.h"
#include "video/sources/mediareadstate.h"
#include "video/sha1hash.h"

namespace {

// Hashes the raw bytes of the value. An array argument keeps its array type here, so the whole
// array is hashed, while a pointer argument would contribute its address and not what it points
// to.
template <typename T>
void FrameKeysAdd(IHash* key, const T& value) {
  key->AddBytes(&value, sizeof(value));
}

void AddMotionLayer(IHash* key, const MotionLayerRecord& layer) {
  FrameKeysAdd(key, layer.mode);
  FrameKeysAdd(key, layer.level);
  FrameKeysAdd(key, layer.motionBox);
  // Flags and 3-D extras enter the key only when one of these two bits is set, so layers that
  // differ only in other flag bits share a key.
  if (layer.flags & (kMotionQuad | kMotionChanges)) {
    FrameKeysAdd(key, layer.flags);
    FrameKeysAdd(key, layer.extras3D);
  }
  FrameKeysAdd(key, layer.destination);
  FrameKeysAdd(key, layer.quad);
  if (layer.mode == -1) FrameKeysAdd(key, layer.compositor);
  CookedEffects_AddToKey(key, layer.compositorEffects, layer.compositorEffectCount);
  const int32_t glows = layer.shadowGlow ? layer.shadowGlow->count : 0;
  // The count goes in even when it is zero, which marks where the variable-length glow items begin
  // and end in the hashed bytes.
  FrameKeysAdd(key, glows);
  if (glows) key->AddBytes(layer.shadowGlow->items, static_cast<uint32_t>(glows * layer.shadowGlow->itemSize));
  FrameKeysAdd(key, layer.shadowBufferSize);
}

HRESULT AddNode(CompositingNode* node, void* context, intptr_t) {
  IHash* key = static_cast<IHash*>(context);
  FrameKeysAdd(key, node->trackId);
  FrameKeysAdd(key, node->flags);
  // The marker tells a node without a record from one with a record; without it the next node's
  // bytes could follow directly and blur the two cases.
  const int32_t present = node->record ? 1 : 0;
  FrameKeysAdd(key, present);
  if (node->record) NodeRecord_AddToKey(key, node->record);
  return S_OK;
}

void FreeEffects(CookedEffectEntry** entries, int32_t* count) {
  CookedEffects_Free(*entries, *count);
  *entries = nullptr;
  *count = 0;
}

void ReleaseMotionLayer(MotionLayerRecord* layer) {
  FreeEffects(&layer->compositorEffects, &layer->compositorEffectCount);
  if (layer->shadowGlow) QzList_Destroy(layer->shadowGlow);
  layer->shadowGlow = nullptr;
}

void ReleaseLayer(EventLayerRecord* layer) {
  if (!layer) return;
  if (layer->mask) layer->mask->Destroy();
  MediaReadState_Release(&layer->readers[0]);
  MediaReadState_Release(&layer->readers[1]);
  CookedEffects_Free(const_cast<CookedEffectEntry*>(layer->mediaEffects), layer->mediaEffectCount);
  CookedEffects_Free(const_cast<CookedEffectEntry*>(layer->earlyEffects), layer->earlyEffectCount);
  CookedEffects_Free(const_cast<CookedEffectEntry*>(layer->lateEffects), layer->lateEffectCount);
  std::free(layer->labelCopy);
  std::free(layer);
}

void InvalidateNode(CompositingNode* node) {
  if (!node) return;
  // Only the flag is cleared; the hash object stays with the record so that ResetKey can use it
  // again.
  if (node->record) node->record->flags &= ~kTrackRecordKeyValid;
  const int count = node->children ? node->children->count : 0;
  for (int i = 0; i < count; ++i) InvalidateNode(CompositingNode_Child(node, i));
}

IHash* ResetKey(IHash** key) {
  if (!*key) *key = IHash_CreateSHA1();
  if (*key) (*key)->Reset(nullptr);
  return *key;
}

}  // namespace

// Zeroed memory matters: the release functions test pointers for null and pass counts on, so a
// half-filled record can be freed. Both creators return null when allocation fails.
TrackFrameRecord* TrackFrame_Create() { return static_cast<TrackFrameRecord*>(std::calloc(1, sizeof(TrackFrameRecord))); }
EventLayerRecord* EventLayer_Create() { return static_cast<EventLayerRecord*>(std::calloc(1, sizeof(EventLayerRecord))); }

void NodeRecord_AddToKey(IHash* key, TrackFrameRecord* record) {
  if (!key || !record) return;
  // The valid bit is bookkeeping. If it were hashed, the same picture would give different keys
  // before and after NodeRecord_GetKey had run on this record.
  const uint32_t flags = record->flags & ~kTrackRecordKeyValid;
  FrameKeysAdd(key, flags);
  // The event frame: sources and transition.
  EventFrameRecord frame{};
  // The local frame only borrows the record's pointers for hashing; ownership stays with the
  // record.
  frame.sourceCount = record->sourceCount;
  frame.sources[0] = record->sources[0];
  frame.sources[1] = record->sources[1];
  frame.transition = record->transition;
  EventFrame_AddToKey(key, &frame);
  CookedEffects_AddToKey(key, record->transitionEffects, record->transitionEffectCount);
  if (record->transitionEffectCount) FrameKeysAdd(key, record->transitionOffset);
  // The track's effects, its group effects and its fade.
  CookedEffects_AddToKey(key, record->trackEffects, record->trackEffectCount);
  CookedEffects_AddToKey(key, record->postMotionEffects, record->postMotionEffectCount);
  CookedEffects_AddToKey(key, record->groupEffects, record->groupEffectCount);
  FrameKeysAdd(key, record->fadeAmount);
  FrameKeysAdd(key, record->fadeColour);
  AddMotionLayer(key, record->own);
  // The parent side counts only for a node marked as having children, so that flag must be settled
  // before a key is taken.
  if (record->flags & kTrackRecordHasChildren) AddMotionLayer(key, record->parent);
  FrameKeysAdd(key, record->perField);
  FrameKeysAdd(key, record->extraValue);
}

IHash* NodeRecord_GetKey(TrackFrameRecord* record) {
  if (!record) return nullptr;
  // Both tests are needed: NodeRecord_Release drops the key but leaves the flags as they were.
  if ((record->flags & kTrackRecordKeyValid) && record->key) return record->key;
  IHash* key = ResetKey(&record->key);
  if (!key) return nullptr;
  NodeRecord_AddToKey(key, record);
  key->GetDigest(nullptr);
  record->flags |= kTrackRecordKeyValid;
  return key;
}

IHash* SubFrame_GetKey(SubFrameRecord* record) {
  if (!record) return nullptr;
  if ((record->flags & kSubFrameKeyValid) && record->key) return record->key;
  IHash* key = ResetKey(&record->key);
  if (!key) return nullptr;
  const uint32_t flags = record->flags & ~kSubFrameKeyValid;
  FrameKeysAdd(key, flags);
  if (flags & kSubFrameDirect) {
    // The stream is identified by its address, so two streams holding equal pictures still give
    // different keys.
    const uintptr_t stream = reinterpret_cast<uintptr_t>(record->direct.stream);
    FrameKeysAdd(key, stream);
    FrameKeysAdd(key, record->direct.streamIndex);
    FrameKeysAdd(key, record->direct.frameIndex);
    FrameKeysAdd(key, record->direct.size);
    FrameKeysAdd(key, record->direct.pixelAspect);
    FrameKeysAdd(key, record->direct.rotation);
    FrameKeysAdd(key, record->serial);
  }
  FrameKeysAdd(key, record->frameNumber);
  FrameKeysAdd(key, record->passKind);
  FrameKeysAdd(key, record->width);
  FrameKeysAdd(key, record->height);
  FrameKeysAdd(key, record->pixelType);
  if (record->root) CompositingNode_WalkPostOrder(record->root, AddNode, key, 0, FALSE, nullptr);
  CookedEffects_AddToKey(key, record->outputEffects, record->outputEffectCount);
  FrameKeysAdd(key, record->fadeAmount);
  FrameKeysAdd(key, record->fadeColour);
  FrameKeysAdd(key, record->quality);
  // At quality 2, records that differ only in rotation share a key; at quality 3 they get
  // different ones.
  if (record->quality > 2) {
    FrameKeysAdd(key, record->fieldOrder);
    FrameKeysAdd(key, record->blurType);
    FrameKeysAdd(key, record->rotation);
  }
  FrameKeysAdd(key, record->contextValues);
  FrameKeysAdd(key, record->camera);
  FrameKeysAdd(key, record->stereoMode);
  FrameKeysAdd(key, record->stereoParams);
  key->GetDigest(nullptr);
  record->flags |= kSubFrameKeyValid;
  return key;
}

void SubFrame_InvalidateKey(SubFrameRecord* record) {
  if (!record) return;
  record->flags &= ~kSubFrameKeyValid;
  InvalidateNode(record->root);
}

void NodeRecord_Release(TrackFrameRecord* record) {
  if (!record) return;
  // A root record skips this block and gives up only its key.
  if (!(record->flags & kTrackRecordRoot)) {
    for (EventLayerRecord*& layer : record->sources) {
      ReleaseLayer(layer);
      layer = nullptr;
    }
    std::free(record->transition);
    record->transition = nullptr;
    FreeEffects(&record->transitionEffects, &record->transitionEffectCount);
    FreeEffects(&record->trackEffects, &record->trackEffectCount);
    FreeEffects(&record->postMotionEffects, &record->postMotionEffectCount);
    FreeEffects(&record->groupEffects, &record->groupEffectCount);
    ReleaseMotionLayer(&record->own);
    ReleaseMotionLayer(&record->parent);
    if (record->shader) record->shader->Release();
    if (record->sceneGraph) record->sceneGraph->Release();
    record->shader = nullptr;
    record->sceneGraph = nullptr;
  }
  if (record->key) record->key->Release();
  record->key = nullptr;
  record->sourceCount = 0;
}

void NodeRecord_Free(TrackFrameRecord* record) {
  NodeRecord_Release(record);
  std::free(record);
}

void SubFrame_Release(SubFrameRecord* record) {
  if (!record) return;
  if (record->root) {
    // DestroyTree empties the root node but does not free its block, which was allocated
    // separately; callers may also use it on a node that lives on the stack.
    CompositingNode_DestroyTree(record->root, NodeRecord_Free);
    std::free(record->root);
  }
  CookedEffects_Free(record->outputEffects, record->outputEffectCount);
  if ((record->flags & kSubFrameDirect) && record->direct.stream) record->direct.stream->Release();
  if (record->key) record->key->Release();
  // Zeroing comes last, since the steps above still read the pointers, counts and flags.
  std::memset(record, 0, sizeof(*record));
}
