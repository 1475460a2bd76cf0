// The children of a compositing parent whose track motion is in 3-D (or a
// run of children in 3-D of a parent composited in 2-D), put into one 3-D
// scene for a sub-frame: each visible child's picture becomes a layer (bottom
// track first, so that layers sharing a plane are drawn in track order)
// placed by the child's own motion box when the child is in 3-D, else filling
// the frame, and carried by the child's 3-D matrix; a parent whose own motion
// has a light lets the layers cast shadows, and a layer marked so casts
// shadows without being drawn. The camera comes from the sub-frame's camera
// block, and the scene is drawn over the parent's target picture.
//
// With a scene store the scene is kept from frame to frame under the
// parent's key (see video/scene3d/scene3dstore.h), held meanwhile by the
// parent's record; without one each frame makes its scene anew.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;
struct CompositingNode;
struct SubFrameRecord;
struct TrackFrameRecord;
class Scene3DStore;

// Where a scene is kept and how its shaders sample: a null store makes the
// scene for this frame alone; area sampling needs the renderer's support
// provider and is asked for at high quality.
struct SubFrame3DKeep {
  Scene3DStore* store;
  int64_t key;               // the parent's (or the run's) place in the store
  TrackFrameRecord* holder;  // the record that holds the scene while it renders, or null
  IUnknown* support;         // the renderer's shader support provider, or null
  BOOL area;
};

// The picture of one child (a use for the caller, or null for nothing).
typedef CImageBuffer* (*SubFrame3DChildPicture)(void* state, CompositingNode* child);

// Composites `count` layers, back to front, into `target` (the output format)
// through one 3-D scene for view `viewIndex` of `viewCount`; `light` (the
// light's x, y, z, 1) null for no shadows.
HRESULT SubFrame3D_CompositeLayers(CompositingNode* const* children, int count, const SubFrameRecord* record,
                                   CImageBufferPool* pool, CImageBuffer* target, SubFrame3DChildPicture picture,
                                   void* state, const double* light, int32_t viewIndex, int32_t viewCount,
                                   double pixelAspect, const SubFrame3DKeep& keep);
// Composites the visible children of `node` into `target` (the output
// format) through the 3-D scene for view `viewIndex` of `viewCount`.
HRESULT SubFrame3D_CompositeChildren(CompositingNode* node, const SubFrameRecord* record, CImageBufferPool* pool,
                                     CImageBuffer* target, SubFrame3DChildPicture picture, void* state,
                                     int32_t viewIndex, int32_t viewCount, double pixelAspect,
                                     const SubFrame3DKeep& keep);
// The store key of a 3-D parent's scene, and of a run of 3-D children of a
// 2-D parent that starts at the child of track `firstChild`.
int64_t SubFrame3D_ParentKey(int32_t parentTrack);
int64_t SubFrame3D_RunKey(int32_t parentTrack, int32_t firstChild);
