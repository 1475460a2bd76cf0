// The 3-D scenes a frame renderer keeps from one frame to the next: one per
// compositing parent in 3-D (or run of 3-D children of a 2-D parent), each
// a scene context (its scene graph, scanline renderer and track shaders,
// and the scene filed from the layers' places) with what it was made for:
// the output's size and pixel type and the set of tracks whose layers it
// holds. A frame takes its parent's scene out (a new one when what it was
// made for changed), the parent's record holds it while the frame is
// composited (and lets go of it with the record), and the frame puts it
// back. The context itself files the scene again only when a layer's
// place, the camera or the light moved (see Scene3DContext).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <vector>

class Scene3DContext;
class Scene3DStore;

// What a kept scene was made for.
struct Scene3DDeps {
  int32_t width = 0, height = 0, pixelType = 0;
  std::vector<int32_t> tracks;  // the layers' tracks, back to front
  bool operator==(const Scene3DDeps& o) const {
    return width == o.width && height == o.height && pixelType == o.pixelType && tracks == o.tracks;
  }
};

// A new, empty store (null when out of memory); destroyed with Scene3DStore_Destroy.
Scene3DStore* Scene3DStore_Create();
void Scene3DStore_Destroy(Scene3DStore* store);
// The scene kept under `key` when it was made for `deps`, else a new one
// (the old one let go); a reference for the caller. E_OUTOFMEMORY.
HRESULT Scene3DStore_Take(Scene3DStore* store, int64_t key, const Scene3DDeps& deps, IUnknown** out);
// Keeps `scene` (the store adds its own reference) under `key` for the next frame.
void Scene3DStore_Put(Scene3DStore* store, int64_t key, IUnknown* scene);
// The context of a scene Scene3DStore_Take gave.
Scene3DContext* Scene3DStore_Context(IUnknown* scene);
// Scenes made anew so far (a first frame, or what a scene depends on changed).
int64_t Scene3DStore_Made(const Scene3DStore* store);
