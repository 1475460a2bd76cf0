#include "kernel/maths/qzvector3d.h"

#include <cmath>

bool QzVector3DUnitNormal(QZVECTOR3F* normal, const QZVECTOR3F& a, const QZVECTOR3F& b) {
  const QZVECTOR3F n = QzVector3D_Cross(a, b);
  // In double so that short edges keep their direction.
  const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
  if (!(length > 0.0) || !std::isfinite(length)) {
    *normal = QZVECTOR3F{0.0f, 0.0f, 0.0f};
    return false;
  }
  *normal = QZVECTOR3F{static_cast<float>(n.x / length), static_cast<float>(n.y / length),
                       static_cast<float>(n.z / length)};
  return true;
}
