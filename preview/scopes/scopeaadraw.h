// Anti-aliased rings and lines for the scope graticules, drawn straight into
// the 32-bit scope image: each blends a colour into the blue, green and red
// bytes and leaves byte 3 (the level) alone, and writes nothing outside its
// clip rectangle. Lines are swept by a small square pen over a grid of
// sixteenths of a pixel (AaLineRasterizer).
#pragma once

#include <windows.h>

#include <cstdint>

#include "preview/scopes/scopeanalysis.h"

// The ring of `radius` around (cx, cy), about two pixels wide with a soft edge.
void AaRing_Draw(const ScopeImage& image, double cx, double cy, double radius, COLORREF colour,
                 const ScopeRect& clip);
// Only the ring pixels inside the box spanned by (x1, y1) and (x2, y2), within `clip`.
void AaRing_DrawPart(const ScopeImage& image, double cx, double cy, double radius, double x1, double y1, double x2,
                     double y2, COLORREF colour, const ScopeRect& clip);
// The line between two points in pixels; clip.right and clip.bottom are exclusive for the end points.
void AaLine_Draw(const ScopeRect& clip, const ScopeImage& image, double x1, double y1, double x2, double y2,
                 COLORREF colour);

// Walks a line in fixed point (14 fraction bits) and hands out each touched
// pixel once with its final coverage (0..65535).
class AaLineRasterizer {
 public:
  static constexpr int32_t kFraction = 14;
  static constexpr int32_t kOne = 1 << kFraction;

  void Reset(int32_t widthPercent = 65, int32_t intensityPercent = 100);
  void Begin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool antialias, bool flush);
  // 0 when the line is done; else one pixel and its coverage.
  int32_t Next(int32_t* x, int32_t* y, uint32_t* coverage);

 private:
  void Step();
  void MoveTo(int32_t px, int32_t py);
  void Output(int32_t x, int32_t y, uint32_t coverage);
  void ClearWindow();

  int32_t width_ = 65, intensity_ = 100;
  uint16_t table_[16][16][3][3] = {};  // [sub y][sub x][cell row][cell column]
  uint16_t window_[3][3] = {};         // [row][column] around (wx_, wy_)
  int32_t wx_ = 0, wy_ = 0;
  bool windowUsed_ = false;
  int32_t x_ = 0, y_ = 0, dx_ = 0, dy_ = 0, steps_ = 0;
  int32_t endX_ = INT32_MIN, endY_ = INT32_MIN;
  bool antialias_ = true, flush_ = true, flushed_ = true;
  struct Pending {
    int32_t x, y;
    uint32_t coverage;
  };
  Pending stack_[9] = {};
  int32_t pending_ = 0;
};
