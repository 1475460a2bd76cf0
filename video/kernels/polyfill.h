// The fill of a textured polygon with anti-aliased edges: the engine's own
// rasteriser for a source fitted into the output frame as a rotated or
// perspective quad (the quad clipped to the media may have more corners).
//
// Each output pixel gets the exact fraction of its area the polygon covers
// (signed-area accumulation along the rows, any polygon, nonzero winding),
// and the texture sampled bilinearly at the pixel's centre through the
// projective map that the vertices fix (least squares over all vertices;
// an affine map for three, or when no projective map fits them); the
// premultiplied sample times the coverage goes over what the pixel holds.
// Rows are split among the OpenMP threads with a static schedule.
#pragma once

#include <windows.h>

// A corner: (x, y) in output pixels (rows from the top row shown; pixel
// (i, j) covers [i, i + 1) x [j, j + 1)); (u, v) on the texture, 0 to 1
// across its width and height (rows from the top row shown).
struct PolyFillVertex {
  double x, y;
  double u, v;
};

constexpr int kPolyFillMaxVertices = 64;

// Target and texture of the same pixel type: 8-bit BGRA (28, 29) or float
// BGRA (32), premultiplied. Texture samples outside the texture take its
// edge pixels. S_OK also when nothing is covered (a degenerate polygon, or
// one outside the target); E_INVALIDARG for missing pictures or a vertex
// count outside 3 to 64; E_NOTIMPL for other pixel types or types that
// differ; E_OUTOFMEMORY.
HRESULT TexturedPolygon_Fill(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                             const BITMAPINFOHEADER* texHeader, const void* texPixels, int texStride,
                             const PolyFillVertex* vertices, int count);
