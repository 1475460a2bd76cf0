// The Video Preview's take grid read cell by cell: the preview's picture
// taken apart, and each cell's engine pixels measured against ffmpeg's decode
// of the clip that fills it.
#pragma once

#include <cstdint>
#include <vector>

#include "preview/previewwindow/previewpicture.h"

namespace journey {

// The preview's picture, the shown pixels as the screen shows them; ok only
// when the record is whole and the engine made its frame.
struct TakeGridPicture {
  bool ok = false;
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
};
TakeGridPicture ReadTakeGridPicture(const std::vector<uint8_t>& record);

// A clip as ffmpeg decodes it: R, G, B bytes, top row first.
struct TakeGridClip {
  const std::vector<uint8_t>* rgb = nullptr;
  int width = 0, height = 0;
};

// The picture pixels of cell (column, row) of a grid of `side` cells a row
// (1: the whole picture): [x0, x1) x [y0, y1).
struct TakeGridCellBounds {
  int x0, x1, y0, y1;
};
TakeGridCellBounds TakeGridCell(const TakeGridPicture& picture, int column, int row, int side);

// The PSNR over R, G and B of the engine pixels inside cell (column, row),
// `inset` pixels of its edges left out, against the clip filling that cell,
// each picture pixel against the mean of the clip pixels it covers (a clip
// without pixels: black).
double TakeGridCellPsnr(const TakeGridPicture& picture, int column, int row, int side, const TakeGridClip& clip,
                        int inset);

}  // namespace journey
