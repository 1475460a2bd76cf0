// The children of a compositing parent whose track motion is in 3-D (or a
// run of children in 3-D of a parent composited in 2-D), put into one 3-D
// scene for a sub-frame: each visible child's picture becomes a layer (bottom
// track first, so that layers sharing a plane are drawn in track order)
// placed by the child's own motion box when the child is in 3-D, else filling
// the frame, and carried by the child's 3-D matrix; a parent whose own motion
// has a light lets the layers cast shadows, and a layer marked so casts
// shadows without being drawn. The camera comes from the sub-frame's camera
// block, and the scene is drawn over the parent's target picture.
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;
struct CompositingNode;
struct SubFrameRecord;

// The picture of one child (a use for the caller, or null for nothing).
typedef CImageBuffer* (*SubFrame3DChildPicture)(void* state, CompositingNode* child);

// Composites `count` layers, back to front, into `target` (the output format)
// through one 3-D scene for view `viewIndex` of `viewCount`; `light` (the
// light's x, y, z, 1) null for no shadows.
HRESULT SubFrame3D_CompositeLayers(CompositingNode* const* children, int count, const SubFrameRecord* record,
                                   CImageBufferPool* pool, CImageBuffer* target, SubFrame3DChildPicture picture,
                                   void* state, const double* light, int32_t viewIndex, int32_t viewCount,
                                   double pixelAspect);
// Composites the visible children of `node` into `target` (the output
// format) through the 3-D scene for view `viewIndex` of `viewCount`.
HRESULT SubFrame3D_CompositeChildren(CompositingNode* node, const SubFrameRecord* record, CImageBufferPool* pool,
                                     CImageBuffer* target, SubFrame3DChildPicture picture, void* state,
                                     int32_t viewIndex, int32_t viewCount, double pixelAspect);
