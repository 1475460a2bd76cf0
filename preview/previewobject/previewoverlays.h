// The picture overlays of the preview: field and channel isolation and the
// highlight of the active multicamera cell, drawn into a writable 32-bit picture
// (blue, green, red, alpha bytes; rows stored bottom-up).
#pragma once

#include <windows.h>

#include <cstdint>

struct PreviewPicture {
  BYTE* bits;      // the first stored row (the bottom one)
  int32_t width;
  int32_t height;
  int32_t stride;  // bytes per row, positive
};

// The isolated field of the preview's Debug menu (the preference's values):
// none, the upper field (rows 0, 2, 4 ... from the top), the lower one.
constexpr int32_t kPreviewIsolateNone = 0, kPreviewIsolateUpper = 1, kPreviewIsolateLower = 2;
// Each row of the isolated field is copied over the other field's row beside
// it (below an upper field's, above a lower field's), so that the picture
// shows that field alone at the frame's height; a last row without its pair
// keeps its own pixels. Other values change nothing.
void PreviewOverlay_IsolateField(const PreviewPicture& picture, int32_t field);
// Channel 0 blue, 1 green, 2 red, 3 alpha; mode 0 keeps the channel in its
// colour (the others cleared), mode 1 shows it as grayscale.
void PreviewOverlay_IsolateChannel(const PreviewPicture& picture, int32_t channel, int32_t mode);
// The active cell of a grid of ceil(sqrt(cells)) cells a side gets a border
// fading inward towards `colour` (blue, green, red).
void PreviewOverlay_MulticamHighlight(const PreviewPicture& picture, int32_t cells, int32_t active, int32_t divisor,
                                      const uint8_t colour[3]);
// The grid side for a cell count: ceil(sqrt(cells)).
int32_t PreviewOverlay_GridSide(int32_t cells);
