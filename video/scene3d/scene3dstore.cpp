/*
 * Keeps scenes in a map under a mutex and hands each out by removing it. Take passes the map's
 * reference to the caller, and Put adds a fresh one when the scene returns; a second Take of the
 * key in between makes another scene. BeginFrame stamps the store with an owner and a frame
 * number, Take copies both onto the scene, and EndFrame compares them to decide what to drop.
 * These functions release scenes outside the lock, since a last release tears down a graph, a
 * renderer and shaders.
 */
#include "video/scene3d/scene3dstore.h"

#include <map>
#include <mutex>
#include <new>

#include "kernel/base/qzrefcounted.h"
#include "video/scene3d/scene3d.h"

// One kept scene (a COM object, so that a frame's record can hold it).
class CScene3DState : public QzComObject<IUnknown> {
 public:
  explicit CScene3DState(const Scene3DDeps& deps) : deps_(deps) {}
  Scene3DContext& Context() { return context_; }
  const Scene3DDeps& Deps() const { return deps_; }

  const void* owner = nullptr;  // the project of the frame that asked for it last
  int64_t askedFrame = 0;       // that frame's number in the store
  int64_t lastUse = 0;          // the store's use clock when it was put back

 protected:
  ~CScene3DState() override = default;

 private:
  Scene3DDeps deps_;
  Scene3DContext context_;
};

class Scene3DStore {
 public:
  explicit Scene3DStore(int32_t capacity) : capacity(capacity) {}
  ~Scene3DStore() {
    for (auto& kept : scenes) kept.second->Release();
  }
  mutable std::mutex lock;
  std::map<int64_t, CScene3DState*> scenes;
  int32_t capacity;
  int64_t made = 0;
  int64_t useClock = 0;
  int64_t frame = 0;  // frames begun
  const void* owner = nullptr;
  bool inFrame = false;
};

namespace {

void ReleaseAll(std::vector<CScene3DState*>& gone) {
  for (CScene3DState* s : gone) s->Release();
  gone.clear();
}

}  // namespace

Scene3DStore* Scene3DStore_Create(int32_t capacity) {
  return new (std::nothrow) Scene3DStore(capacity < 0 ? 0 : capacity);
}

void Scene3DStore_Destroy(Scene3DStore* store) { delete store; }

HRESULT Scene3DStore_Take(Scene3DStore* store, int64_t key, const Scene3DDeps& deps, IUnknown** out) {
  if (!store || !out) return E_POINTER;
  *out = nullptr;
  CScene3DState* kept = nullptr;
  const void* owner = nullptr;
  int64_t frame = 0;
  {
    std::lock_guard<std::mutex> hold(store->lock);
    auto it = store->scenes.find(key);
    if (it != store->scenes.end()) {
      kept = it->second;
      store->scenes.erase(it);
    }
    owner = store->owner;
    frame = store->frame;
  }
  if (kept && !(kept->Deps() == deps)) {
    kept->Release();
    kept = nullptr;
  }
  if (!kept) {
    try {
      kept = new CScene3DState(deps);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    std::lock_guard<std::mutex> hold(store->lock);
    ++store->made;
  }
  kept->owner = owner;
  kept->askedFrame = frame;
  *out = kept;
  return S_OK;
}

void Scene3DStore_Put(Scene3DStore* store, int64_t key, IUnknown* scene) {
  if (!store || !scene) return;
  auto* put = static_cast<CScene3DState*>(scene);
  std::vector<CScene3DState*> gone;
  {
    std::lock_guard<std::mutex> hold(store->lock);
    if (store->capacity <= 0) return;  // nothing is kept: the next frame makes it anew
    try {
      // Room for all that can leave is reserved before anything changes: one replaced scene plus
      // the evicted ones do not exceed the old size + 1, so the push_back in the loop below cannot
      // throw.
      gone.reserve(store->scenes.size() + 1);
      CScene3DState*& slot = store->scenes[key];
      if (slot) gone.push_back(slot);
      // This reference is taken before the old slot's is released, so putting a scene that is
      // already in the slot keeps it alive.
      put->AddRef();
      put->lastUse = ++store->useClock;
      slot = put;
    } catch (const std::bad_alloc&) {
      return;  // not kept: the next frame makes it anew
    }
    // The scene just put has the highest lastUse and so survives. With capacity 2 and scenes of
    // use 5 and 7, putting a third as 8 lets 5 go.
    while (static_cast<int64_t>(store->scenes.size()) > store->capacity) {
      auto oldest = store->scenes.begin();
      for (auto it = store->scenes.begin(); it != store->scenes.end(); ++it)
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
      gone.push_back(oldest->second);
      store->scenes.erase(oldest);
    }
  }
  ReleaseAll(gone);
}

void Scene3DStore_BeginFrame(Scene3DStore* store, const void* owner) {
  if (!store) return;
  std::lock_guard<std::mutex> hold(store->lock);
  ++store->frame;
  store->owner = owner;
  store->inFrame = true;
}

void Scene3DStore_EndFrame(Scene3DStore* store) {
  if (!store) return;
  std::vector<CScene3DState*> gone;
  {
    std::lock_guard<std::mutex> hold(store->lock);
    if (!store->inFrame) return;
    store->inFrame = false;
    for (auto it = store->scenes.begin(); it != store->scenes.end();) {
      const CScene3DState* s = it->second;
      const bool notAsked = s->owner == store->owner && s->askedFrame != store->frame;
      // Frame numbers count the frames of all owners together. Another owner's scene last asked
      // for in frame 10 becomes idle at frame 10 + 250 = 260, while a scene of this owner goes as
      // soon as one of its frames skips it.
      const bool idle = store->frame - s->askedFrame >= kScene3DIdleFrames;
      if (notAsked || idle) {
        try {
          gone.push_back(it->second);
        } catch (const std::bad_alloc&) {
          break;  // kept for now: a later frame lets it go
        }
        it = store->scenes.erase(it);
      } else {
        ++it;
      }
    }
  }
  ReleaseAll(gone);
}

// The cast is unchecked, so the scene must come from Scene3DStore_Take. The pointer is borrowed
// and lives as long as a reference to the scene is held.
Scene3DContext* Scene3DStore_Context(IUnknown* scene) {
  return scene ? &static_cast<CScene3DState*>(scene)->Context() : nullptr;
}

int64_t Scene3DStore_Made(const Scene3DStore* store) {
  if (!store) return 0;
  std::lock_guard<std::mutex> hold(store->lock);
  return store->made;
}

bool Scene3DStore_Holds(const Scene3DStore* store, int64_t key) {
  if (!store) return false;
  std::lock_guard<std::mutex> hold(store->lock);
  return store->scenes.count(key) != 0;
}

// Scenes that a frame has taken and not yet put back are not counted, and Scene3DStore_Holds does
// not see them either.
int32_t Scene3DStore_Count(const Scene3DStore* store) {
  if (!store) return 0;
  std::lock_guard<std::mutex> hold(store->lock);
  return static_cast<int32_t>(store->scenes.size());
}
