/*
 * Sets up a camera that looks straight at the frame, checks its values and builds its world-to-eye
 * matrix.
 */
#include "kernel/maths/qzcamera.h"

#include <cmath>
#include <cstring>

bool Camera_IsUsableFieldOfView(double fieldOfView) {
  return std::isfinite(fieldOfView) && fieldOfView >= kCameraLeastFieldOfView &&
         fieldOfView <= kCameraLargestFieldOfView;
}

bool Camera_IsUsablePosition(const tCAMERASETTINGS& camera) {
  return std::isfinite(camera.x) && std::isfinite(camera.y) && std::isfinite(camera.z);
}

void tCAMERASETTINGS::Init(double fov, double height) {
  std::memset(this, 0, sizeof(*this));
  fieldOfView = Camera_IsUsableFieldOfView(fov) ? fov : kCameraDefaultFieldOfView;
  frameHeight = std::isfinite(height) && height > 0 && height <= kCameraLargestFrameHeight ? height : 1.0;
  // Half the height over the tangent of half the angle: height 1 at 90 degrees puts the eye at z =
  // 0.5.
  z = 0.5 * frameHeight / std::tan(0.5 * fieldOfView);
}

void tCAMERASETTINGS::GetMatrix(QZMATRIXDP* m, int) const {
  QzMatrixDP_MakeIdentity(m);
  QzMatrixDP_Scale(m, 0.5, 0.5, 0.5);
  // Comes after the halving because the eye is already in view units.
  QzMatrixDP_Translate(m, -x, -y, -z);
}
