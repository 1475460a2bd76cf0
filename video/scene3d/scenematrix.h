// 4x4 double matrices of the 3-D compositing scene (column vectors: a point
// p becomes M p; element m[row][column]), the perspective projection of a
// viewport, the map from clip space to pixels and the clipping of a polygon
// in homogeneous space.
//
// The clip-space volume is -w <= x, y, z <= w. The projection looks down -z
// from the origin: y spans the vertical field of view, x the field widened
// by the display aspect (width x pixel aspect / height). The device matrix
// maps x = -1 .. 1 onto columns 0 .. width and y = 1 .. -1 onto rows
// 0 .. height (row 0 is the top row shown), z to 0 .. 1.
#pragma once

#include <cstdint>

#include "kernel/maths/qzgeometry.h"  // QZMATRIXDP

constexpr double kSceneNearPlane = 0.01;
constexpr double kSceneFarPlane = 10000.0;
// Room a homogeneous clip may need for a polygon of n vertices: n + 6.
constexpr int kSceneClipExtra = 6;

void SceneMatrix_Identity(QZMATRIXDP* m);
// out = a b (b applied first); out may be a or b.
void SceneMatrix_Concatenate(QZMATRIXDP* out, const QZMATRIXDP* a, const QZMATRIXDP* b);
// out = m (x, y, z, w).
void SceneMatrix_Transform(double out[4], const QZMATRIXDP* m, const double in[4]);
void SceneMatrix_TransformInPlace(double v[4], const QZMATRIXDP* m);
// False (and the identity) when m has no inverse.
bool SceneMatrix_Invert(QZMATRIXDP* out, const QZMATRIXDP* m);
void SceneMatrix_Translation(QZMATRIXDP* m, double x, double y, double z);
void SceneMatrix_Scale(QZMATRIXDP* m, double x, double y, double z);
// Rotation about the axis (x 0, y 1, z 2) by radians.
void SceneMatrix_Rotation(QZMATRIXDP* m, int axis, double radians);

void Scene3D_CreateClipspaceMatrix(QZMATRIXDP* m, int32_t width, int32_t height, double pixelAspect,
                                double fieldOfView);
void Scene3D_CreateDeviceMatrix(QZMATRIXDP* m, int32_t width, int32_t height);

// Clips a polygon of `count` vertices of `stride` doubles each (x, y, z, w
// first; every further value interpolated linearly in clip space) against
// the planes of `planeMask` (bit 0 x >= -w, 1 x <= w, 2 y >= -w, 3 y <= w,
// 4 z >= -w, 5 z <= w). `vertices` has room for `capacity` vertices;
// returns the new count (0 when nothing is left).
int Scene3D_ClipInHomogeneousSpace(double* vertices, int count, int stride, int capacity, uint32_t planeMask);
