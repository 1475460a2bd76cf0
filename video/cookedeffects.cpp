/*
 * Turns the effect instances of a chain into a list of cooked entries for one time, and later
 * frees or hashes them. CookedEffects_Build filters the chain, cooks each kept instance and wraps
 * the result in an adapter that renders through the plug-in guard. The array and its adapters pass
 * to the caller, who gives them back to CookedEffects_Free with the count. The owned flag ties
 * these steps together: it marks the entries whose pointer may be cast back to the adapter.
 */
#include "video/cookedeffects.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/cookedstate.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/videopluginlist.h"
#include "video/sha1hash.h"

namespace {

VideoFxImage FxImage(const VideoEffectImage& image) {
  return {image.header, image.pixels, image.rect, image.stride, image.extension, image.time};
}

// The engine's face of one cooked state of the effect host. Every render
// goes through the plug-in guard (plumeengine/fxrenderguard.h): a plug-in
// that fails, throws, makes no picture or one out of range is bypassed for
// that frame (a filter's output gets its input, a transition's its `to`
// picture), the render log names it, and the frame renders on.
class CookedEffectAdapter final : public IVideoCookedEffect {
 public:
  // Takes ownership of the cooked state. The name is written into the adapter's own buffer, so
  // rendering does not need the instance again.
  CookedEffectAdapter(CVideoPluginCookedInfo* cooked, const CVideoPluginInstance* instance) : cooked_(cooked) {
    if (instance) instance->GetName(name_, kVideoFxPresetNameChars);
  }
  // The interface's destructor is protected and not virtual, so an adapter has to be deleted
  // through this type.
  ~CookedEffectAdapter() = default;

  HRESULT ApplyFilter(const VideoEffectImage& output, const VideoEffectImage& input, int32_t inputTagged,
                      IQzFrameSetRead* frameSource, int32_t viewIndex, int32_t viewCount, int32_t fieldMode,
                      double gamma, int32_t, int32_t quality) override {
    const HRESULT hr = VideoFx_ApplyFilterGuarded(cooked_.get(), name_, FxImage(output), FxImage(input), inputTagged,
                                                  frameSource, viewIndex, viewCount, fieldMode, gamma,
                                                  static_cast<DWORD>(quality), nullptr);
    return hr == S_FALSE ? S_OK : hr;  // bypassed: the output holds the input
  }
  HRESULT ApplyTransition(const VideoEffectImage& output, const VideoEffectImage& from, int32_t,
                          const VideoEffectImage& to, int32_t, IQzFrameSetRead* frameSource,
                          int32_t viewIndex, int32_t viewCount, int32_t fieldMode, int64_t,
                          int32_t quality) override {
    // The progress argument is not used here: CookedEffects_Build has already stored the progress
    // in the cooked state.
    const HRESULT hr = VideoFx_ApplyTransitionGuarded(cooked_.get(), name_, FxImage(output), FxImage(from),
                                                      FxImage(to), frameSource, viewIndex, viewCount, fieldMode, 0.0,
                                                      static_cast<DWORD>(quality), nullptr);
    return hr == S_FALSE ? S_OK : hr;  // bypassed: the output holds the `to` picture
  }

  const CVideoPluginCookedInfo* Cooked() const { return cooked_.get(); }

 private:
  std::unique_ptr<CVideoPluginCookedInfo> cooked_;
  wchar_t name_[kVideoFxPresetNameChars] = {};
};

// Passes the bytes a cooked state hashes on to an IHash that it does not own.
class HashKeyInput final : public IVideoFxKeyInput {
 public:
  explicit HashKeyInput(IHash* key) : key_(key) {}
  void AddBytes(const void* bytes, uint32_t length) override { key_->AddBytes(bytes, length); }

 private:
  IHash* key_;
};

// A bypassed instance is dropped under every filter. The two filters on the last pin are exact
// opposites, so PrepareTrackEffects can build twice from one chain and get each remaining instance
// in just one of its lists.
bool Kept(const CVideoPluginInstance* instance, int32_t filterType) {
  if (!instance || instance->IsBypassed()) return false;
  switch (filterType) {
    case kCookedFilterPinnedFirst: return instance->IsPinnedFirst() != FALSE;
    case kCookedFilterNotPinnedFirst: return instance->IsPinnedFirst() == FALSE;
    case kCookedFilterNotPinnedLast: return instance->IsPinnedLast() == FALSE;
    case kCookedFilterPinnedLast: return instance->IsPinnedLast() != FALSE;
    default: return true;
  }
}

uint32_t EntryFlags(const CVideoPluginInstance* instance) {
  uint32_t flags = kCookedEffectOwned;
  if (instance->ProducesAlpha()) flags |= kCookedEffectAlpha;
  if (instance->GetFlagBit2()) flags |= 0x2;
  if (instance->IsFrameVarying()) flags |= 0x4;
  if (instance->IsThreadSafe()) flags |= kCookedEffectThreadSafe;
  if (instance->SupportsFloatPixels()) flags |= kCookedEffectFloat;
  return flags;
}

bool IsGenerator(const CVideoPluginInstance* instance) {
  return instance->descriptor && instance->descriptor->GetKind() == kVideoPlugInKindGenerator;
}

}  // namespace

int32_t CookedEffects_Build(const CookedEffectsRequest& request, CookedEffectEntry** entries, int32_t* perField) {
  *entries = nullptr;
  const CVideoEffectChain* chain = request.chain;
  const int total = chain ? chain->Count() : 0;
  if (total <= 0) return 0;
  // Sized for the whole chain, the upper bound, since the number kept is not known yet.
  auto* list = static_cast<CookedEffectEntry*>(std::calloc(static_cast<size_t>(total), sizeof(CookedEffectEntry)));
  if (!list) return 0;
  int32_t count = 0;
  for (int i = 0; i < total; ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    if (!Kept(instance, request.filterType)) continue;
    CVideoPluginCookedInfo* made = nullptr;
    const HRESULT hr = instance->CreateCooked(&made, instance->IsThreadSafe(), request.time, request.start,
                                              request.length, request.frameRate);
    if (FAILED(hr) || !made) {
      // A failed call may still have handed back a state; deleting null does nothing.
      delete made;
      continue;
    }
    // For a transition list the request's gamma field carries the progress, which the adapter's
    // transition call relies on.
    if (request.transitionList) made->progress = request.gamma;
    auto* adapter = new (std::nothrow) CookedEffectAdapter(made, instance);
    if (!adapter) {
      delete made;
      continue;
    }
    // The count advances only for finished entries, so skipped instances leave no gaps and the
    // order stays that of the chain. PrepareTransition depends on this when it takes entry 0.
    CookedEffectEntry& entry = list[count++];
    entry.cooked = adapter;
    entry.gamma = request.gamma;
    entry.inPlace = IsGenerator(instance) ? 1 : 0;
    // For a chain starting at 1000, a request at 1500 gives 500.
    entry.effectTime = request.time - request.start;
    entry.flags = EntryFlags(instance);
    // Raised but never cleared, so several builds can share one flag, as the track's effect lists
    // do.
    if (perField && instance->RendersFieldsTwice()) *perField = 1;
  }
  // A count of 0 thus goes with a null list, and the caller has nothing to free.
  if (count == 0) {
    std::free(list);
    return 0;
  }
  *entries = list;
  return count;
}

void CookedEffects_Free(CookedEffectEntry* entries, int32_t count) {
  // A null list is accepted: the loop does not run and free ignores null. Deleting an adapter also
  // destroys the cooked state it holds.
  for (int32_t i = 0; entries && i < count; ++i)
    if (entries[i].flags & kCookedEffectOwned) delete static_cast<CookedEffectAdapter*>(entries[i].cooked);
  std::free(entries);
}

void CookedEffect_AddIdentity(IHash* key, const CookedEffectEntry& entry) {
  // The cast below holds only for entries built here, so others add nothing to the key.
  if (!key || !entry.cooked || !(entry.flags & kCookedEffectOwned)) return;
  HashKeyInput input(key);
  static_cast<const CookedEffectAdapter*>(entry.cooked)->Cooked()->HashInto(&input);
}
