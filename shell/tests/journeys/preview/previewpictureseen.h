// The record of what the Video Preview shows (preview/previewwindow/
// previewpicture.h) taken apart: its header, the shown pixels and the
// engine's, 0x00RRGGBB, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/previewwindow/previewpicture.h"

namespace journey {

// False (and the outputs as far as read) when the record is short or its
// pixels do not fill it. With `fromScreen`, on a display the shown pixels are
// those the screen shows where the picture lies (OnADisplay, ScreenPixels).
bool SplitPreviewPicture(const std::vector<uint8_t>& data, PreviewPictureHeader* head, std::vector<uint32_t>* shown,
                         std::vector<uint32_t>* engine, bool fromScreen = false);

// The record's header alone; `ok` false when the record is not whole.
struct PreviewHeaderSeen {
  PreviewPictureHeader head{};
  bool ok = false;
};
PreviewHeaderSeen PreviewHeaderOf(const std::vector<uint8_t>& record);

// The record's pixels once the preview shows the engine's frame at the
// cursor (the engine made it and the shown position is the cursor's).
struct CursorFramePicture {
  int width = 0, height = 0;
  std::vector<uint32_t> shown, engine;
  uint32_t Shown(int x, int y) const { return shown[size_t(y) * width + x]; }
  uint32_t Engine(int x, int y) const { return engine[size_t(y) * width + x]; }
};
// False (and `out` as it was) until the record is whole and shows that frame.
bool ReadCursorFramePicture(const std::vector<uint8_t>& record, CursorFramePicture* out);

// A picture (0x00RRGGBB, w x h) as 8 x 8 cells of its averages: R, G, B of
// each cell, row by row, so that pictures of different sizes compare.
using PictureCells = std::vector<double>;
constexpr int kPictureCellGrid = 8;
PictureCells CellsOfPicture(const std::vector<uint32_t>& pixels, int w, int h);
// PSNR in dB of two pictures' cells (100 when they are the same).
double CellsPsnr(const PictureCells& a, const PictureCells& b);
// ffmpeg's decode of the file's frame as cells (empty when it did not decode
// a w x h frame).
PictureCells DecodedFrameCells(const std::wstring& file, int frame, int w, int h, const std::wstring& work);

// An H.264 clip ffmpeg makes in `work` (twocolours.mp4, kTwoColourWidth x
// kTwoColourHeight at 25 fps): blue for its first 1.5 s, then green for 40 s,
// so that a still first frame never matches a later one. Its path, or empty
// when ffmpeg failed.
constexpr int kTwoColourWidth = 320, kTwoColourHeight = 240;
constexpr int kTwoColourLaterFrame = 100;  // 4 s in, well past the change
std::wstring MakeTwoColourClip(const std::wstring& work);

}  // namespace journey
