/*
 * Builds a SHA-1 key from an event frame's records by feeding their values to a hash in a fixed
 * order. EventFrame_MakeKey creates the hash and EventFrame_AddToKey walks the sources, their
 * layers and effect lists, then the transition. Counts and presence marks go in ahead of the
 * lists, sources, mask and transition they describe, so different structures do not run together.
 * Values go in as raw bytes, so changing the order, type or width of a field changes the keys.
 */
#include "video/layers/layerkeys.h"

#include <cwchar>

#include "video/cookedeffects.h"
#include "video/sources/readerservice.h"
#include "video/sha1hash.h"

namespace {

// Hashes the bytes of the object itself, so T must be plain data without padding: stray padding
// bytes would give equal values different keys, and a pointer would be hashed as an address.
template <typename T>
void Add(IHash* key, const T& value) {
  key->AddBytes(&value, sizeof(value));
}

void AddReadState(IHash* key, const MediaReadState& state) {
  // A nonzero streamValue stands for the stream; otherwise its address does, and such a key means
  // something only while that stream object exists.
  if (state.streamValue != 0) {
    Add(key, state.streamValue);
  } else {
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(state.stream);
    Add(key, pointer);
  }
  Add(key, state.count);
  // The loop stops at kMediaReadSlots, whatever the count says.
  for (int32_t i = 0; i < state.count && i < kMediaReadSlots; ++i)
    CReaderService::AddToKey(key, state.stream, state.streamValue, state.requests[i].params);
}

}  // namespace

void CookedEffects_AddToKey(IHash* key, const CookedEffectEntry* entries, int32_t count) {
  if (!key) return;
  // A null list is fed as 0 even when its count says 5, so it gives the same key as an empty one.
  const int32_t n = entries ? count : 0;
  Add(key, n);
  for (int32_t i = 0; i < n; ++i) {
    const CookedEffectEntry& e = entries[i];
    Add(key, e.gamma);
    Add(key, e.inPlace);
    Add(key, e.effectTime);
    Add(key, e.flags);
    CookedEffect_AddIdentity(key, e);
  }
}

void EventLayer_AddToKey(IHash* key, const EventLayerRecord* layer) {
  if (!key || !layer) return;
  Add(key, layer->flags);
  Add(key, layer->deferredPlacement);
  AddReadState(key, layer->readers[0]);
  AddReadState(key, layer->readers[1]);
  // Resampling.
  Add(key, layer->sourceFrame);
  // Without the flag, positions 10.2 and 10.7 both feed just frame 10, so the fraction does not
  // split the keys.
  if (layer->flags & kLayerResample) Add(key, layer->sourceFraction);
  Add(key, layer->rateFactor);
  Add(key, layer->resampleMode);
  Add(key, layer->filterKind);
  Add(key, layer->filterLength);
  // Rectangles and polygon.
  Add(key, layer->source);
  Add(key, layer->destination);
  Add(key, layer->mediaRegion);
  Add(key, layer->fullMediaSize);
  // The count is limited before it sizes the byte run: a negative one would convert to a huge
  // unsigned length, and one too large would read past the vertices.
  const int32_t vertices = layer->polygon.count < 0                            ? 0
                           : layer->polygon.count > kClipPolygonMaxVertices ? kClipPolygonMaxVertices
                                                                            : layer->polygon.count;
  Add(key, vertices);
  // Only the vertices in use are hashed, so leftovers behind them cannot change the key of an
  // equal polygon.
  key->AddBytes(layer->polygon.vertices, static_cast<uint32_t>(vertices * kClipVertexFloats * sizeof(float)));
  Add(key, layer->polygonValues);
  // Effect lists.
  CookedEffects_AddToKey(key, layer->mediaEffects, layer->mediaEffectCount);
  CookedEffects_AddToKey(key, layer->earlyEffects, layer->earlyEffectCount);
  CookedEffects_AddToKey(key, layer->lateEffects, layer->lateEffectCount);
  Add(key, layer->lateEffectRect);
  // The media and the adjustments of its frames.
  Add(key, layer->mediaFrameRate);
  Add(key, layer->mediaFieldOrder);
  Add(key, layer->mediaPixelType);
  Add(key, layer->mediaPixelAspect);
  Add(key, layer->mediaSize);
  Add(key, layer->alpha.mode);
  Add(key, layer->alpha.companion);
  Add(key, layer->alpha.matte);
  Add(key, layer->stereoLayout);
  Add(key, layer->stereoSwap);
  Add(key, layer->cropOn);
  // The stale rectangle of a crop that is switched off leaves the key alone.
  if (layer->cropOn) Add(key, layer->crop);
  Add(key, layer->lineShift);
  Add(key, layer->rowsAbove);
  Add(key, layer->rowsBelow);
  Add(key, layer->rotation);
  // Mask.
  const int32_t hasMask = layer->mask ? 1 : 0;
  Add(key, hasMask);
  if (hasMask) {
    Add(key, layer->maskTime);
    // The lambda captures nothing, so it converts to the plain function pointer the mask takes;
    // the key travels as the context.
    layer->mask->AppendToDigest(
        [](void* context, const void* bytes, size_t count) {
          static_cast<IHash*>(context)->AddBytes(bytes, static_cast<uint32_t>(count));
        },
        key);
  }
  Add(key, layer->mediaTimeOffset);
  // Marked rectangles.
  const int32_t marked = layer->redEyeRects ? layer->redEyeRects->count : 0;
  Add(key, marked);
  for (int32_t i = 0; i < marked; ++i) Add(key, *QzList_Item<RECT>(layer->redEyeRects, i));
  // Label: an empty text counts as none.
  Add(key, layer->labelEnabled);
  Add(key, layer->labelNumber);
  // The characters are hashed, not the pointer, so equal texts in different memory give equal
  // keys.
  if (layer->labelText && layer->labelText[0])
    key->AddBytes(layer->labelText, static_cast<uint32_t>(std::wcslen(layer->labelText) * sizeof(wchar_t)));
  Add(key, layer->opacity);
  Add(key, layer->transitionOpacity);
}

void EventTransition_AddToKey(IHash* key, const EventTransitionRecord* transition) {
  if (!key) return;
  const int32_t present = transition ? 1 : 0;
  Add(key, present);
  if (!transition) return;
  Add(key, transition->progress);
  Add(key, transition->flags);
}

void EventFrame_AddToKey(IHash* key, const EventFrameRecord* frame) {
  if (!key || !frame) return;
  // Limited to 0 to 2 before it is fed, so counts 2 and 5 over the same sources give one key, and
  // the loop stays within the array.
  const int32_t count = frame->sourceCount > 2 ? 2 : frame->sourceCount < 0 ? 0 : frame->sourceCount;
  Add(key, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t present = frame->sources[i] ? 1 : 0;
    // EventLayer_AddToKey feeds nothing for a null layer, so this mark is what tells a missing
    // first source from a missing second one.
    Add(key, present);
    EventLayer_AddToKey(key, frame->sources[i]);
  }
  EventTransition_AddToKey(key, frame->transition);
  // The time is handed only to the transition, so crossfaded sources do not get a new key from it.
  if (frame->transition) Add(key, frame->time);
}

IHash* EventFrame_MakeKey(const EventFrameRecord* frame) {
  IHash* key = IHash_CreateSHA1();
  if (!key) return nullptr;
  // A null frame feeds nothing and still yields a key, that of empty input; a null result means
  // only that the hash could not be created.
  EventFrame_AddToKey(key, frame);
  key->GetDigest(nullptr);
  return key;
}
