// The 3-D scenes a frame renderer keeps from one frame to the next (its 3-D
// track cache): one per compositing parent in 3-D (or run of 3-D children of
// a 2-D parent), each a scene context (its scene graph, scanline renderer
// and track shaders, and the scene filed from the layers' places) with what
// it was made for: the output's size and pixel type and the set of tracks
// whose layers it holds. A frame takes its parent's scene out (a new one
// when what it was made for changed), the parent's record holds it while
// the frame is composited (and lets go of it with the record), and the
// frame puts it back. The context itself files the scene again only when a
// layer's place, the camera or the light moved (see Scene3DContext).
//
// The store holds at most its capacity of scenes (the video services' 3-D
// track-cache size): putting one more lets go of the one used least
// recently. A renderer brackets every frame it composites with
// Scene3DStore_BeginFrame and Scene3DStore_EndFrame: at the end, the scenes
// of the frame's project that the frame did not ask for (their parent was
// deleted, hidden or is no longer in 3-D) are let go, and so are the scenes
// of any project that no frame has asked for in kScene3DIdleFrames frames.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <vector>

class Scene3DContext;
class Scene3DStore;

// Frames of a renderer after which a scene nobody asked for is let go.
constexpr int64_t kScene3DIdleFrames = 250;

// What a kept scene was made for.
struct Scene3DDeps {
  int32_t width = 0, height = 0, pixelType = 0;
  std::vector<int32_t> tracks;  // the layers' tracks, back to front
  bool operator==(const Scene3DDeps& o) const {
    return width == o.width && height == o.height && pixelType == o.pixelType && tracks == o.tracks;
  }
};

// A new, empty store keeping at most `capacity` scenes (0: none kept from
// one frame to the next); null when out of memory. Destroyed with Scene3DStore_Destroy.
Scene3DStore* Scene3DStore_Create(int32_t capacity);
void Scene3DStore_Destroy(Scene3DStore* store);
// The scene kept under `key` when it was made for `deps`, else a new one
// (the old one let go); a reference for the caller. E_OUTOFMEMORY.
HRESULT Scene3DStore_Take(Scene3DStore* store, int64_t key, const Scene3DDeps& deps, IUnknown** out);
// Keeps `scene` (the store adds its own reference) under `key` for the next
// frame, letting go of the least recently used scenes beyond the capacity.
void Scene3DStore_Put(Scene3DStore* store, int64_t key, IUnknown* scene);
// A frame of `owner` (its project) begins: the scenes it takes are its.
void Scene3DStore_BeginFrame(Scene3DStore* store, const void* owner);
// The frame begun last ends: lets go of the owner's scenes it did not ask
// for and of the scenes idle for kScene3DIdleFrames frames.
void Scene3DStore_EndFrame(Scene3DStore* store);
// The context of a scene Scene3DStore_Take gave.
Scene3DContext* Scene3DStore_Context(IUnknown* scene);
// Scenes made anew so far (a first frame, or what a scene depends on changed).
int64_t Scene3DStore_Made(const Scene3DStore* store);
// Whether a scene is kept under `key` now, and how many are.
bool Scene3DStore_Holds(const Scene3DStore* store, int64_t key);
int32_t Scene3DStore_Count(const Scene3DStore* store);
