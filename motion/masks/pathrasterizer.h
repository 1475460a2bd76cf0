// Turns one closed mask path into 8-bit coverage in a caller's byte buffer:
// even-odd filling, exact horizontal coverage sampled at 16 sub-scanlines for
// anti-aliased paths (one sample at the row centre otherwise), optionally
// feathered with a recursive Gaussian blur afterwards. Reused for each path
// of a mask; its buffers persist between paths and only grow.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "motion/masks/mask.h"
#include "motion/masks/maskkernels.h"

struct MaskRect {
  int left, top, right, bottom;
};

class PathRasterizer {
 public:
  // Rows 0..height-1 of width bytes at buffer + row * stride. Covered bytes
  // are added to (clamped at 255), so the caller passes a buffer that is 0
  // wherever this path may draw. scale and offset (two doubles each, either
  // may be null) map path coordinates: x * sx + ox. featherRadius (x, y
  // pixels) or null. rect receives the pixels that may have changed.
  // E_INVALIDARG without path or buffer; 1 (nothing drawn) for a path that is
  // not closed with two or more anchors.
  HRESULT Rasterize(const Path* path, int width, int height, uint8_t* buffer, int stride, const double* scale,
                    const double* offset, int antiAlias, int featherType, const double* featherRadius,
                    MaskRect* rect);

 private:
  struct Edge {
    double x0, y0, x1, y1, dxdy;
  };
  void BuildEdges(const Path* path, const double* scale, const double* offset);
  void FlattenCubic(const MaskPoint p[4]);
  void AddEdge(const MaskPoint& a, const MaskPoint& b);
  void FillRows(int width, int top, int bottom, uint8_t* buffer, int stride, bool antiAlias);
  void CrossingsBySample(int y, int samples, bool antiAlias);
  void CrossingsBySampleUnbranched(int y, int samples, bool antiAlias);
  bool SpansOfTwoCrossings(size_t cap, int width, int* lo, int* hi, int* leftMost, int* rightLeast);
  void Feather(int width, int height, uint8_t* buffer, int stride, int featherType, const double* radius,
               MaskRect* rect);

  std::vector<Edge> edges_;
  std::vector<int> active_;
  std::vector<double> crossings_;  // each sample line's crossings, active_.size() apart
  int counts_[16] = {};               // how many each line has
  std::vector<Edge> spans_;           // the active edges of a row, in order
  std::vector<int32_t> cover_;  // one row of coverage deltas
  std::vector<float> work_;   // the feather's float image
  std::vector<float> line_, lineOut_, transposed_;
  std::vector<int32_t> sums_;  // a row of reduced cells' sums
  // The enlargement's columns: the low cells either side and the weight of the second.
  std::vector<int> columnA_, columnB_;
  std::vector<float> columnT_, wide_;
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  int fillTop_ = 0, fillBottom_ = 0;  // the rows the path's fill may have drawn
};

// The blur's standard deviation for a radius: the Gaussian falls to 1/255 at
// the radius, never below 0.6.
double PathRasterizer_SigmaForRadius(double radius);
// The float taps of the blur of that deviation.
FeatherFilter PathRasterizer_FeatherFilter(double sigma);
// The mapping the In and Out feathers apply after their doubled blur.
const uint8_t* PathRasterizer_FeatherTable(int featherType);
