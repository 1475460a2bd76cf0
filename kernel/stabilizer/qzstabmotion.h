// The motion measurement of the stabilisation layer: reduced luma pictures,
// their pyramids, the global shift between two of them and the similarity
// (shift, rotation, zoom) fitted to block matches on a grid.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/stabilizer/qzstabilizer.h"

namespace qzstab {

// A luma picture, values 0..255.
struct Luma {
  int width = 0, height = 0;
  std::vector<float> values;
  float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The reduction factor that brings a frame of `width` pixels near the
// reduced width of the accuracy (0..5), at least 1.
int ReductionFor(int width, int accuracy);
// The frame's luma reduced by the factor (box means); false for another pixel code.
bool ReduceFrame(const QzStabFrameDesc& frame, int width, int height, int factor, Luma* out);

// A picture and its halvings down to about 24 pixels on the short side.
struct Pyramid {
  std::vector<Luma> levels;
};
void BuildPyramid(Luma base, Pyramid* out);

// Content of `from` at p shows at A (p - c) + c + t in `to`, with c the
// picture's centre and A = (a, b) as the complex number a + ib.
struct Similarity {
  double a = 1, b = 0, tx = 0, ty = 0;
};
Similarity Compose(const Similarity& second, const Similarity& first);  // second after first
Similarity Inverse(const Similarity& s);

// The global shift from `from` to `to` in pixels of the pyramid's base;
// `range` the search at the coarsest level (in its pixels).
void MeasureShift(const Pyramid& from, const Pyramid& to, int range, double* dx, double* dy);
// The similarity from `from` to `to` for the motion kind (0 the shift alone,
// 1 with rotation, 2 with rotation and zoom), in pixels of the base.
Similarity MeasureMotion(const Pyramid& from, const Pyramid& to, int motionKind, int range);

}  // namespace qzstab
