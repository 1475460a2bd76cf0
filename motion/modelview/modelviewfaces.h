// The box's shaded faces and the picture on its front face, painted in
// software into the 32-bit surface the view paints on.
#pragma once

#include <cstdint>

struct ModelViewData;

// A top-down 32-bit surface of the client's size (row stride = width).
struct ModelViewSurface {
  uint32_t* pixels;
  int width, height;
};

void ModelView_PaintFaces(const ModelViewData* d, const ModelViewSurface& surface);
