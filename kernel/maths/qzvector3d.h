// Small 3-D vector helpers in single precision.
#pragma once

struct QZVECTOR3F {
  float x, y, z;
};

inline float QzVector3D_Dot(const QZVECTOR3F& a, const QZVECTOR3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline QZVECTOR3F QzVector3D_Cross(const QZVECTOR3F& a, const QZVECTOR3F& b) {
  return QZVECTOR3F{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit vector along a x b. False, with the zero vector, when a and b are
// parallel or one of them is zero (no normal exists).
bool QzVector3DUnitNormal(QZVECTOR3F* normal, const QZVECTOR3F& a, const QZVECTOR3F& b);
