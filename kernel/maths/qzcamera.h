// The 3-D camera: its field of view, the stereoscopic pair's eye distance
// and convergence shift, and where its eye stands. Positions are in view
// units, half the box units of a track's motion (a frame one unit high).
#pragma once

#include "kernel/maths/qzgeometry.h"

// A camera starts at 50 degrees; a field of view is kept within 1 to 160.
constexpr double kCameraDefaultFieldOfView = 0.8726646259971648;
constexpr double kCameraLeastFieldOfView = 0.017453292519943295;
constexpr double kCameraLargestFieldOfView = 2.792526803190927;
// The largest frame height a camera is set up for (larger ones give 1).
constexpr double kCameraLargestFrameHeight = 1e6;

struct tCAMERASETTINGS {
  double fieldOfView;     // vertical, radians
  double frameHeight;     // the frame height the camera was set up to fill (view units)
  double lensSeparation;  // stereoscopic eye distance, frame heights (0 .. 0.5)
  double depthAdjust;     // stereoscopic convergence shift (-0.5 .. 0.5)
  double x, y, z;         // the eye
  double reserved[5];

  // On the z axis, far enough in front of the frame for `frameHeight` to fill
  // the view at that field of view; one that is not a usable angle gives the
  // default.
  void Init(double fieldOfView, double frameHeight);
  // The world (box units) to the camera's eye space: halved, then moved so
  // the eye stands at the origin looking down -z. `flags` is reserved (0).
  void GetMatrix(QZMATRIXDP* m, int flags) const;
};
static_assert(sizeof(tCAMERASETTINGS) == 96);

using QZCAMERASETTINGS = tCAMERASETTINGS;

// A finite angle within 1 to 160 degrees.
bool Camera_IsUsableFieldOfView(double fieldOfView);
// A finite position.
bool Camera_IsUsablePosition(const tCAMERASETTINGS& camera);
