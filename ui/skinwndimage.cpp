/*
 * Turns pictures into the forms a shaped or translucent window needs: a stretched bitmap, a region
 * and a premultiplied copy. The functions share no state and can be called in any order. The
 * stretch works out one list of spans per axis and copies each pairing of a row span with a column
 * span, so corners, edges and centre go through the same loop. Each function reports failure
 * through its HRESULT, and the stretch and the premultiplied copy leave the caller's image pointer
 * as it was when they fail.
 */
#include "ui/skinwndimage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kAlphaBits = 32;
constexpr int kAlphaByte = 3;

int BytesPerPixel(const QZDIB* dib) { return dib->header.biBitCount / 8; }

// Copies a w x h block from the source at (sx, sy) to the target at (tx, ty).
void CopyBlock(const QZDIB* source, int sx, int sy, QZDIB* target, int tx, int ty, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const size_t bytes = static_cast<size_t>(w) * BytesPerPixel(source);
  for (int row = 0; row < h; ++row) memcpy(QzDib_Pixel(target, tx, ty + row), QzDib_Pixel(source, sx, sy + row), bytes);
}

// Places tiles of the source span [from, from + span) along [start, end) of
// the target: the offsets and lengths of every tile, the last one cut.
struct Tile {
  // One span along a single axis; a row span and a column span together describe a block.
  int target, source, length;
};
std::vector<Tile> Tiles(int start, int end, int from, int span) {
  std::vector<Tile> tiles;
  // A source without a middle has span 0, which would never advance the loop below.
  if (span < 1) span = 1;
  // With start 3, end 20 and span 8 the tiles begin at 3, 11 and 19 with lengths 8, 8 and 1.
  for (int at = start; at < end; at += span) tiles.push_back({at, from, std::min(span, end - at)});
  return tiles;
}

// Shrinks two borders in proportion when they do not fit. Size 10 with borders 12 and 8 gives 10 *
// 12 / 20 = 6 and 4; the second takes the rounding remainder, so the sum is exactly the size and
// no middle is left.
void SplitBorders(int size, int* first, int* second) {
  if (size < *first + *second) {
    const int total = *first + *second;
    *first = total > 0 ? size * *first / total : 0;
    *second = size - *first;
  }
}

}  // namespace

HRESULT SkinWnd_StretchNineGrid(const SkinNineGrid& grid, int width, int height, QZDIB** image) {
  if (!image || !grid.source || grid.left < 0 || grid.top < 0 || grid.right < 0 || grid.bottom < 0)
    return E_INVALIDARG;
  const QZDIB* s = grid.source;
  const int sw = QzDib_Width(s), sh = QzDib_Height(s);
  if (grid.left + grid.right > sw || grid.top + grid.bottom > sh) return E_INVALIDARG;
  if (width < 1 || height < 1) {
    QzDib_Destroy(*image);
    *image = nullptr;
    return S_OK;
  }
  if (!*image || QzDib_Width(*image) != width || QzDib_Height(*image) != height ||
      (*image)->header.biBitCount != s->header.biBitCount) {
    QZDIB* made = nullptr;
    // The new image is made before the old one is destroyed, so a failed allocation leaves the
    // caller's picture intact.
    const HRESULT hr = QzDib_Create(width, height, s->header.biBitCount, &made);
    if (FAILED(hr)) return hr;
    QzDib_Destroy(*image);
    *image = made;
  }
  QZDIB* t = *image;
  int left = grid.left, right = grid.right, top = grid.top, bottom = grid.bottom;
  SplitBorders(width, &left, &right);
  SplitBorders(height, &top, &bottom);
  // Columns and rows of the target: the two borders copied, the middle tiled.
  std::vector<Tile> columns{{0, 0, left}};
  for (const Tile& tile : Tiles(left, width - right, grid.left, sw - grid.left - grid.right)) columns.push_back(tile);
  // The source offset uses the shrunken border, so a narrow target keeps the outermost columns and
  // loses the inner ones.
  columns.push_back({width - right, sw - right, right});
  std::vector<Tile> rows{{0, 0, top}};
  for (const Tile& tile : Tiles(top, height - bottom, grid.top, sh - grid.top - grid.bottom)) rows.push_back(tile);
  rows.push_back({height - bottom, sh - bottom, bottom});
  for (const Tile& row : rows)
    for (const Tile& column : columns)
      CopyBlock(s, column.source, row.source, t, column.target, row.target, column.length, row.length);
  return S_OK;
}

HRESULT SkinWnd_RegionFromAlpha(const QZDIB* image, HRGN* region) {
  if (!region) return E_INVALIDARG;
  *region = nullptr;
  const int w = image ? QzDib_Width(image) : 0, h = image ? QzDib_Height(image) : 0;
  if (w <= 0 || h <= 0) {
    *region = CreateRectRgn(0, 0, 0, 0);
    return *region ? S_OK : E_OUTOFMEMORY;
  }
  if (image->header.biBitCount != kAlphaBits) {
    *region = CreateRectRgn(0, 0, w, h);
    // The caller receives a region covering the whole image together with this code and must
    // delete it as after S_OK.
    return *region ? QZSKINWND_E_NO_ALPHA : E_OUTOFMEMORY;
  }
  std::vector<RECT> runs;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      // Any nonzero alpha counts as inside. A row with alphas 0, 9, 255, 0, 7 gives the runs [1,
      // 3) and [4, 5).
      if (QzDib_Pixel(image, x, y)[kAlphaByte] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && QzDib_Pixel(image, x, y)[kAlphaByte] != 0) ++x;
      runs.push_back({start, y, x, y + 1});
    }
  }
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATA*>(data.data());
  header->rdh.dwSize = sizeof(RGNDATAHEADER);
  header->rdh.iType = RDH_RECTANGLES;
  header->rdh.nCount = static_cast<DWORD>(runs.size());
  header->rdh.rcBound = {0, 0, w, h};
  // A fully transparent picture has no runs, and data() of an empty vector may be null, which
  // memcpy must not be given.
  if (!runs.empty()) memcpy(header->Buffer, runs.data(), runs.size() * sizeof(RECT));
  *region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), header);
  return *region ? S_OK : E_OUTOFMEMORY;
}

HRESULT SkinWnd_Premultiply(const QZDIB* image, QZDIB** premultiplied) {
  if (!image || !premultiplied || image->header.biBitCount != kAlphaBits) return E_INVALIDARG;
  QZDIB* copy = nullptr;
  const HRESULT hr = QzDib_Copy(image, &copy);
  if (FAILED(hr)) return hr;
  const int w = QzDib_Width(copy), h = QzDib_Height(copy);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = QzDib_Pixel(copy, x, y);
      // The loop stops before the alpha byte, which stays unscaled. Colour 200 at alpha 128
      // becomes 25600 / 255 = 100.
      for (int c = 0; c < kAlphaByte; ++c) p[c] = static_cast<BYTE>(p[c] * p[kAlphaByte] / 255);
    }
  *premultiplied = copy;
  return S_OK;
}

BYTE SkinWnd_ConstantAlpha(float alpha) {
  const float clamped = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
  // Adding 0.5 rounds to nearest: opacity 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<BYTE>(static_cast<int>(clamped * 255.0f + 0.5f));
}
