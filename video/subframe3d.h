// The children of a compositing parent whose track motion is in 3-D, put
// into one 3-D scene for a sub-frame: each visible child's picture becomes
// a full-frame layer carried by the child's 3-D matrix (bottom track first,
// so that layers sharing a plane are drawn in track order), the camera
// comes from the sub-frame's camera block, and the scene is drawn over the
// parent's target picture.
//
// Not here yet: the track motion boxes, lights and shadows of a parent and
// the hidden-but-casting flag come with the track motion evaluation (until
// then every child fills the frame in the plane z = 0 and no light is set).
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;
struct CompositingNode;
struct SubFrameRecord;

// The picture of one child (a use for the caller, or null for nothing).
typedef CImageBuffer* (*SubFrame3DChildPicture)(void* state, CompositingNode* child);

// Composites the visible children of `node` into `target` (the output
// format) through the 3-D scene for view `viewIndex` of `viewCount`.
HRESULT SubFrame3D_CompositeChildren(CompositingNode* node, const SubFrameRecord* record, CImageBufferPool* pool,
                                     CImageBuffer* target, SubFrame3DChildPicture picture, void* state,
                                     int32_t viewIndex, int32_t viewCount, double pixelAspect);
