/*
 * Makes and renders the cooked state of a transform-based effect. Creation either builds a private
 * transform under the fault guard or takes references to the cache's objects together with the
 * instance's lock, then reads the automation blocks for the requested time. Rendering hands these
 * to the kernel's apply calls, and holds the lock when there is one. The hash and the digest
 * describe the same state to callers that compare frames without rendering them.
 */
#include "plumeengine/cookeddxt.h"

#include <ocidl.h>

#include <cstring>
#include <new>

#include "framework/crc32.h"
#include "kernel/base/qzfaultguard.h"
#include "kernel/base/qzsectionlock.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/videofx/qzvideoapply.h"
#include "plumeengine/transformfactory.h"

namespace {

constexpr DWORD kBypassCopyMode = 3;

// The running value both seeds the CRC and is added to its result, so the order in which items are
// added matters.
uint32_t Digest(uint32_t v, const void* bytes, size_t length) { return v + Crc32_Update(v, bytes, length); }

// The view-bypass copy of a filter: the input unchanged into the output.
HRESULT CopyThrough(const VideoFxImage& output, const VideoFxImage& input) {
  // Without an input header the render is in place, and the output already holds the unchanged
  // picture.
  if (!input.header) return S_OK;
  QzDibCopy(output.header, output.pixels, output.rect, output.stride, input.header, input.pixels, input.rect,
            input.stride, kBypassCopyMode, 0.0, 0.0);
  return S_OK;
}

// Holds the instance's render lock when the state shares its object.
class SharedRender {
 public:
  // A null lock means a private object, and the render then waits for nobody.
  explicit SharedRender(CRITICAL_SECTION* lock) : lock_(lock) {
    if (lock_) EnterCriticalSection(lock_);
  }
  ~SharedRender() {
    if (lock_) LeaveCriticalSection(lock_);
  }
  // A copy would leave the critical section a second time.
  SharedRender(const SharedRender&) = delete;
  SharedRender& operator=(const SharedRender&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// Lets go of a reference into filter code under a guard of its own: a
// filter that faults there keeps what it holds.
void ReleaseGuarded(IUnknown* object) {
  if (object) QzGuard_Try([&] { object->Release(); }, nullptr);
}

// A private transform of the class, made and started from its defaults
// under the guard (`transform` and `effect` referenced on success). What a
// failed or faulted start made goes back.
HRESULT NewPrivateTransform(REFCLSID clsid, const VideoFxFilterGuard& guard, IUnknown** transform,
                            IUnknown** effect) {
  *transform = nullptr;
  *effect = nullptr;
  IQzVideoTransformFactory* factory = VideoFx_TransformFactory();
  if (!factory) return E_OUTOFMEMORY;
  // Declared outside the guarded body, so that after a fault in InitNew the reference can still be
  // found and released below.
  IPersistStreamInit* fresh = nullptr;
  const HRESULT hr = guard([&] {
    HRESULT made = factory->CreateTransform(clsid, IID_IQzVideoTransform, reinterpret_cast<void**>(transform));
    if (SUCCEEDED(made))
      made = (*transform)->QueryInterface(IID_IQzVideoTransformEffect, reinterpret_cast<void**>(effect));
    // A new transform starts from its defaults until a block is loaded into it.
    if (SUCCEEDED(made) &&
        SUCCEEDED((*transform)->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&fresh)))) {
      // Only a transform that offers IPersistStreamInit gets here; one without it is accepted as
      // made, since the failed query does not touch the result.
      made = fresh->InitNew();
      IPersistStreamInit* held = fresh;
      // Cleared before the Release call: if that call faults, the cleanup below must not release
      // the same reference again.
      fresh = nullptr;
      held->Release();
    }
    return made;
  });
  if (SUCCEEDED(hr)) return hr;
  // The start may have stopped at any step; references it did not reach are null and are skipped.
  // Each release has its own guard, so a fault in one does not keep the others from being tried.
  ReleaseGuarded(fresh);
  ReleaseGuarded(*effect);
  ReleaseGuarded(*transform);
  *transform = nullptr;
  *effect = nullptr;
  return hr;
}

}  // namespace

QZVIDEOFXIMAGE VideoFx_KernelImage(const VideoFxImage& image) {
  return {image.header, image.pixels, image.rect, image.stride, image.extension, image.time};
}

// Private and shared objects are released alike, because a shared state took references of its own
// when it was made.
CVideoPluginCookedDXT::~CVideoPluginCookedDXT() {
  ReleaseGuarded(transform);
  ReleaseGuarded(second);
  QzVideoPlugin_FreeAutomationParams(block1);
  QzVideoPlugin_FreeAutomationParams(block2);
}

// Tells whether position has any influence: with one block, or two equal ones, there is nothing to
// interpolate. Sizes are compared first, so memcmp never reads past the shorter block.
bool CVideoPluginCookedDXT::BlocksDiffer() const {
  if (size2 == 0 || !block2) return false;
  return size1 != size2 || !block1 || std::memcmp(block1, block2, size1) != 0;
}

void CVideoPluginCookedDXT::HashInto(IVideoFxKeyInput* key) const {
  if (!key) return;
  key->AddBytes(&clsid, sizeof(clsid));
  // Each size goes in ahead of its block to mark where the block ends. Otherwise blocks of 4 and 8
  // bytes would give the same bytes as blocks of 8 and 4 with the same content.
  key->AddBytes(&size1, sizeof(size1));
  if (size1) key->AddBytes(block1, size1);
  key->AddBytes(&size2, sizeof(size2));
  if (size2) key->AddBytes(block2, size2);
  for (int32_t word : bypass) key->AddBytes(&word, sizeof(word));
  // Leaving out a position that has no influence lets frames at different times share a key while
  // the automation stands still.
  if (BlocksDiffer()) key->AddBytes(&position, sizeof(position));
}

uint32_t CVideoPluginCookedDXT::AddToDigest(uint32_t v) const {
  v = Digest(v, &clsid, sizeof(clsid));
  // Without a keyframe list there are no blocks to add, and reservedWord closes the digest.
  if (noAutomation) return Digest(v, &reservedWord, sizeof(reservedWord));
  v = Digest(v, &size1, sizeof(size1));
  v = Digest(v, block1, size1);
  v = Digest(v, &size2, sizeof(size2));
  v = Digest(v, block2, size2);
  for (int32_t word : bypass) v = Digest(v, &word, sizeof(word));
  if (BlocksDiffer()) v = Digest(v, &position, sizeof(position));
  return v;
}

HRESULT CVideoPluginCookedDXT::ApplyTransition(const VideoFxImage& output, const VideoFxImage& from, BOOL,
                                               const VideoFxImage& to, BOOL, IUnknown*, int, int, int,
                                               double gamma, DWORD quality) {
  // Held until the kernel call has returned, because transform and second may be in use by other
  // states of the instance.
  SharedRender hold(sharedLock);
  return QzVideoPlugin_ApplyTransitionCooked(VideoFx_KernelImage(output), VideoFx_KernelImage(from),
                                             VideoFx_KernelImage(to), VideoFx_TransformFactory(), transform, second,
                                             size1, block1, size2, block2, position, progress, gamma, floatFlag,
                                             quality);
}

HRESULT CVideoPluginCookedDXT::ApplyFilter(const VideoFxImage& output, const VideoFxImage& input, BOOL, IUnknown*,
                                           int view, int viewCount, int, double gamma, DWORD reserved,
                                           DWORD quality) {
  // The bypass words count only when more than one view is rendered, and the range test keeps the
  // index inside the array. The copy uses no transform, so it is done before the lock is taken.
  if (viewCount > 1 && view >= 0 && view < kVideoFxViewCount && bypass[view]) return CopyThrough(output, input);
  SharedRender hold(sharedLock);
  return QzVideoPlugin_ApplyFilterAutoCookedEx(VideoFx_KernelImage(output), VideoFx_KernelImage(input),
                                               VideoFx_TransformFactory(), transform, second, 0, size1, block1,
                                               size2, block2, position, gamma, reserved, floatFlag, quality);
}

HRESULT VideoPluginCookedDXT_Create(const tQZVIDEOFILTERCACHE* cache, const CVideoPluginInstance& instance,
                                    CRITICAL_SECTION* renderLock, BOOL privateCopy, int64_t time, int64_t start,
                                    int64_t length, double frameRate, const VideoFxFilterGuard& guard,
                                    CVideoPluginCookedInfo** cooked) {
  if (!cooked) return E_POINTER;
  *cooked = nullptr;
  if (!cache || !cache->filter) return E_UNEXPECTED;
  auto* state = new (std::nothrow) CVideoPluginCookedDXT();
  if (!state) return E_OUTOFMEMORY;
  state->ownerRef = instance.ownerRef;
  state->clsid = cache->clsid;
  state->reservedWord = instance.reservedWord;
  HRESULT hr = S_OK;
  if (privateCopy) {
    hr = NewPrivateTransform(cache->clsid, guard, &state->transform, &state->second);
  } else {
    // The state adds its own references, so the objects live on even if the cache lets go of them.
    // The lock is only pointed at and must outlive the state.
    state->transform = cache->filter;
    state->transform->AddRef();
    state->second = cache->state;
    if (state->second) state->second->AddRef();
    state->sharedLock = renderLock;
  }
  if (SUCCEEDED(hr) && cache->keyframes) {
    hr = QzVideoPlugin_GetAutomationParamsAt(&state->block1, &state->size1, &state->block2, &state->size2,
                                             &state->position, cache, time, start, length, frameRate);
  } else if (SUCCEEDED(hr)) {
    state->noAutomation = 1;
  }
  if (FAILED(hr)) {
    // The fields start out null, so the destructor frees just what was gathered before the
    // failure.
    delete state;
    return hr;
  }
  for (int view = 0; view < kVideoFxViewCount; ++view) state->bypass[view] = instance.IsBypassedFor(view);
  // With start 100, length 200 and time 150 this is 50 / 200 = 0.25. A length of zero or -1 gives
  // 0, which also avoids dividing by zero.
  state->progress = length > 0 ? static_cast<double>(time - start) / static_cast<double>(length) : 0.0;
  *cooked = state;
  return hr;
}
