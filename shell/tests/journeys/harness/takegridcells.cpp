/*
 * Measures how closely each cell of the preview's take grid matches the clip that should fill it.
 * The record is first split into header and pixels, then a cell's bounds are worked out, and each
 * engine pixel inside them is compared with the mean of the clip pixels it covers.
 */
#include "shell/tests/journeys/harness/takegridcells.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

// Stands in for the infinite PSNR of equal pictures, so that callers can compare it with a
// threshold.
constexpr double kTakeGridSamePsnr = 100.0;

// The mean of the clip over the columns [x0, x1) and rows [y0, y1) (clip pixels), 0x00RRGGBB.
uint32_t TakeGridClipMean(const TakeGridClip& clip, double x0, double x1, double y0, double y1) {
  const int ix0 = std::clamp(int(std::floor(x0)), 0, clip.width - 1);
  const int iy0 = std::clamp(int(std::floor(y0)), 0, clip.height - 1);
  // The end is at least one past the start, so the area holds one pixel or more and the division
  // by `n` below is never by zero.
  const int ix1 = std::clamp(int(std::ceil(x1)), ix0 + 1, clip.width);
  const int iy1 = std::clamp(int(std::ceil(y1)), iy0 + 1, clip.height);
  double sum[3] = {};
  for (int sy = iy0; sy < iy1; ++sy)
    for (int sx = ix0; sx < ix1; ++sx)
      for (int c = 0; c < 3; ++c) sum[c] += (*clip.rgb)[(size_t(sy) * clip.width + sx) * 3 + c];
  const double n = double(ix1 - ix0) * (iy1 - iy0);
  uint32_t p = 0;
  for (int c = 0; c < 3; ++c) p = (p << 8) | uint32_t(std::lround(sum[c] / n));
  return p;
}

// The clip pixels picture pixel (x, y) of w x h covers when the clip fills
// cell (column, row) of a grid of `side`.
uint32_t TakeGridReference(const TakeGridClip& clip, int x, int y, int w, int h, int column, int row, int side) {
  const double fx0 = double(x) * clip.width / w, fx1 = double(x + 1) * clip.width / w;
  const double fy0 = double(y) * clip.height / h, fy1 = double(y + 1) * clip.height / h;
  const double cw = double(clip.width) / side, ch = double(clip.height) / side;
  // Takes the picture pixel into clip pixels, moves the cell's corner to 0 and scales the cell up
  // to the whole clip. With a clip 200 wide, a picture 100 wide, side 2 and column 1, pixel 50
  // spans 100 to 102, less 100, times 2: clip columns 0 to 4.
  return TakeGridClipMean(clip, (fx0 - column * cw) * side, (fx1 - column * cw) * side, (fy0 - row * ch) * side,
                          (fy1 - row * ch) * side);
}

}  // namespace

TakeGridPicture ReadTakeGridPicture(const std::vector<uint8_t>& record) {
  TakeGridPicture picture;
  picture.ok = SplitPreviewPicture(record, &picture.head, &picture.shown, &picture.engine, true) &&
               picture.head.engineResult == S_OK;
  return picture;
}

TakeGridCellBounds TakeGridCell(const TakeGridPicture& picture, int column, int row, int side) {
  const int w = picture.head.width, h = picture.head.height;
  // Starts round up and ends round down, so a pixel shared by two cells belongs to neither: at
  // width 100 and side 3, column 0 is [0, 33) and column 1 is [34, 66).
  return {int(std::ceil(double(column) * w / side)), int(std::floor(double(column + 1) * w / side)),
          int(std::ceil(double(row) * h / side)), int(std::floor(double(row + 1) * h / side))};
}

double TakeGridCellPsnr(const TakeGridPicture& picture, int column, int row, int side, const TakeGridClip& clip,
                        int inset) {
  const int w = picture.head.width, h = picture.head.height;
  const TakeGridCellBounds b = TakeGridCell(picture, column, row, side);
  double sum = 0;
  size_t n = 0;
  for (int y = b.y0 + inset; y < b.y1 - inset; ++y)
    for (int x = b.x0 + inset; x < b.x1 - inset; ++x) {
      // Indexed by the header's width, so the picture has to be one that was read as ok.
      const uint32_t got = picture.engine[size_t(y) * w + x];
      const uint32_t want = clip.rgb ? TakeGridReference(clip, x, y, w, h, column, row, side) : 0;
      for (int shift : {16, 8, 0}) {
        const double d = double((got >> shift) & 0xFF) - double((want >> shift) & 0xFF);
        sum += d * d;
        ++n;
      }
    }
  const double mse = n ? sum / n : 0;
  // A mean square error of 1 gives about 48.1 dB; when the inset leaves no pixels the error is 0
  // and the result is 100.
  return mse <= 0 ? kTakeGridSamePsnr : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace journey
