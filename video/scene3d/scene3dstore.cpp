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

 protected:
  ~CScene3DState() override = default;

 private:
  Scene3DDeps deps_;
  Scene3DContext context_;
};

class Scene3DStore {
 public:
  ~Scene3DStore() {
    for (auto& kept : scenes_) kept.second->Release();
  }
  std::mutex lock;
  std::map<int64_t, CScene3DState*> scenes_;
  int64_t made = 0;
};

Scene3DStore* Scene3DStore_Create() { return new (std::nothrow) Scene3DStore(); }

void Scene3DStore_Destroy(Scene3DStore* store) { delete store; }

HRESULT Scene3DStore_Take(Scene3DStore* store, int64_t key, const Scene3DDeps& deps, IUnknown** out) {
  if (!store || !out) return E_POINTER;
  *out = nullptr;
  CScene3DState* kept = nullptr;
  {
    std::lock_guard<std::mutex> hold(store->lock);
    auto it = store->scenes_.find(key);
    if (it != store->scenes_.end()) {
      kept = it->second;
      store->scenes_.erase(it);
    }
  }
  if (kept && kept->Deps() == deps) {
    *out = kept;
    return S_OK;
  }
  if (kept) kept->Release();
  CScene3DState* made = nullptr;
  try {
    made = new CScene3DState(deps);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  {
    std::lock_guard<std::mutex> hold(store->lock);
    ++store->made;
  }
  *out = made;
  return S_OK;
}

void Scene3DStore_Put(Scene3DStore* store, int64_t key, IUnknown* scene) {
  if (!store || !scene) return;
  scene->AddRef();
  CScene3DState* replaced = nullptr;
  {
    std::lock_guard<std::mutex> hold(store->lock);
    try {
      CScene3DState*& slot = store->scenes_[key];
      replaced = slot;
      slot = static_cast<CScene3DState*>(scene);
    } catch (const std::bad_alloc&) {
      replaced = static_cast<CScene3DState*>(scene);  // not kept: the next frame makes it anew
    }
  }
  if (replaced) replaced->Release();
}

Scene3DContext* Scene3DStore_Context(IUnknown* scene) {
  return scene ? &static_cast<CScene3DState*>(scene)->Context() : nullptr;
}

int64_t Scene3DStore_Made(const Scene3DStore* store) {
  if (!store) return 0;
  std::lock_guard<std::mutex> hold(const_cast<Scene3DStore*>(store)->lock);
  return store->made;
}
