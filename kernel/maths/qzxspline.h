// A smooth path through time-stamped 2-D points, each segment bent by a
// shape function that the caller supplies. The points come from callbacks.
#pragma once

#include <windows.h>

#include <vector>

struct tQZXSPLINEPOINT {
  double time;
  double x;
  double y;
  double w;  // unused, 0
  double z;  // per-point smoothness weight, interpolated along the path
};

typedef int (*QZXSPLINE_COUNTPROC)(void* user, int reserved);
// 0 on success; any other value fails Init.
typedef int (*QZXSPLINE_POINTPROC)(void* user, int reserved, int index, tQZXSPLINEPOINT* point);
// Shape s(x) of segment `index` at the normalised position x in [0, 1].
typedef double (*QZXSPLINE_SHAPEPROC)(void* user, int reserved, int index, double x);

class CQzXSpline {
 public:
  // Reads the points; E_FAIL when there is none or a point cannot be read.
  HRESULT Init(QZXSPLINE_COUNTPROC count, QZXSPLINE_POINTPROC point, QZXSPLINE_SHAPEPROC shape,
               void* user, DWORD flags);
  void SetCurvatureCoefficient(double coefficient) { curvature_ = coefficient; }
  void EnableUltraSmoothing(BOOL on) { ultraSmoothing_ = on != FALSE; }
  // The path at `time`; the ends hold their points. `second` is not used.
  HRESULT Evaluate(double time, tQZXSPLINEPOINT* out, tQZXSPLINEPOINT* second) const;

 private:
  std::vector<tQZXSPLINEPOINT> points_;
  QZXSPLINE_SHAPEPROC shape_ = nullptr;
  void* user_ = nullptr;
  double curvature_ = 0.5;
  bool ultraSmoothing_ = false;
};
