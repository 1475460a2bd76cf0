/*
 * Draws, samples and analyses pictures whose corners keep their size while the edges and the
 * middle stretch or tile. WSkyn_NineGridBlits turns a grid and a destination into a list of up to
 * nine rectangle pairs, and both the sampler and the compositor walk that list, so they share one
 * layout. Parts that need scaling pass through a scratch image the caller owns and hands in again,
 * which grows as needed. The framed rendering fits a picture into a target and runs the compositor
 * over it for the mask and the overlay. The analysis looks at the source cells alone and needs no
 * destination.
 */
#include "skins/paint/ninegrid.h"

#include <algorithm>

#include "kernel/vocabulary/results.h"
#include "skins/paint/skinpixels.h"

namespace {

// The picture copy's flags: nearest sample for plain stretching, its bilinear
// filter (0x20) for the smooth cells and the framed fit.
constexpr DWORD kNineGridPlainCopy = 0;
constexpr DWORD kSmoothCopy = kDibCopyFlags;

// Rounds half up for values from zero: 2.4 gives 2 and 2.5 gives 3.
int Round(double v) { return static_cast<int>(v + 0.5); }
int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }
bool Empty(const RECT& r) { return W(r) <= 0 || H(r) <= 0; }
LONG NineGridClamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// The stretch-copy counts rows as they lie in memory: a rectangle of a
// bottom-up image, given from the top row, is turned over for it.
RECT MemoryRect(const CQzDib* image, const RECT& r) {
  // A negative height marks a top-down image, whose rows already lie in the order given. In a
  // bottom-up image 10 rows high, top 2 and bottom 5 become 5 and 8.
  if (image->Header()->biHeight < 0) return r;
  const LONG h = image->Height();
  return RECT{r.left, h - r.bottom, r.right, h - r.top};
}

HRESULT StretchCopy(CQzDib* target, const RECT& into, const CQzDib* source, const RECT& from, DWORD flags) {
  // Each rectangle is turned by its own image, since target and source may store their rows in
  // different orders.
  const RECT d = MemoryRect(target, into), s = MemoryRect(source, from);
  return target->CopyFrom(source, &d, &s, flags);
}

}  // namespace

// The edges are widths, not coordinates, and cells count row by row from 0 at the top left to 8.
// With edges 5, 4, 6, 3 on a 30 by 20 source at 100, 0, cell 5 is column 2 of row 1: 124 to 130
// across and 4 to 17 down. Edges that together exceed the source give a middle cell with right
// before left, which Empty counts as empty.
RECT WSkyn_SourceCellRect(const RECT& e, const RECT& source, int cell) {
  const LONG L = e.left, T = e.top, R = e.right, B = e.bottom, w = W(source), h = H(source);
  const LONG xs[4] = {0, L, w - R, w};
  const LONG ys[4] = {0, T, h - B, h};
  const int col = cell % 3, row = cell / 3;
  RECT r{xs[col], ys[row], xs[col + 1], ys[row + 1]};
  OffsetRect(&r, source.left, source.top);
  r.left = NineGridClamp(r.left, source.left, source.right);
  r.right = NineGridClamp(r.right, source.left, source.right);
  r.top = NineGridClamp(r.top, source.top, source.bottom);
  r.bottom = NineGridClamp(r.bottom, source.top, source.bottom);
  return r;
}

int WSkyn_NineGridLayout(const RECT& e, int width, int height, double sx, double sy) {
  // The tests below are strict: with left and right edges of 10 at scale 1, a width of 20 still
  // gets all nine cells, the middle ones with no width, and 19 is narrow.
  const int across = Round(sx * (e.left + e.right));
  const int down = Round(sy * (e.top + e.bottom));
  const bool narrow = width < across, low = height < down;
  if (narrow && low) return WSKYN_GRID_WHOLE;
  if (narrow) return WSKYN_GRID_BANDS;
  if (low) return WSKYN_GRID_COLUMNS;
  return WSKYN_GRID_NINE;
}

// Fills the list and returns its length. In each entry the mask has one bit per source cell
// covered, and cell is -1 when the entry is not a single cell of the grid. A fixed entry is scaled
// to its destination whatever the grid's modes say; the others follow their mode. The caller must
// provide room for nine entries.
int WSkyn_NineGridBlits(const WSKYN_3X3_DEF& grid, const RECT& s, const RECT& d, double sx, double sy,
                         WSKYN_GRID_BLIT blits[9]) {
  const RECT& e = grid.edges;
  int count = 0;
  auto add = [&](int cell, RECT source, RECT destination, bool fixed, bool smooth, uint32_t mode, uint32_t mask) {
    // Only an empty source is dropped here; a destination may still be empty, which ModeComposite
    // checks for itself.
    if (Empty(source)) return;
    blits[count++] = WSKYN_GRID_BLIT{cell, source, destination, fixed, smooth, mode, mask};
  };
  // Without edges the whole picture acts as the centre cell and takes its mode.
  if (e.left == 0 && e.top == 0 && e.right == 0 && e.bottom == 0) {
    add(-1, s, d, false, false, grid.modes[4], 0x1FF);
    return count;
  }
  const int L = Round(e.left * sx), T = Round(e.top * sy), R = Round(e.right * sx), B = Round(e.bottom * sy);
  switch (WSkyn_NineGridLayout(e, W(d), H(d), sx, sy)) {
    case WSKYN_GRID_WHOLE: add(-1, s, d, true, true, 0, 0x1FF); break;
    case WSKYN_GRID_BANDS:
      // Too narrow for the side edges, so the picture is cut into three rows: top and bottom keep
      // their scaled heights and the middle takes the rest. The masks name whole rows, 0x7 being
      // cells 0 to 2.
      add(-1, RECT{s.left, s.top, s.right, s.top + e.top}, RECT{d.left, d.top, d.right, d.top + T}, true, true, 0, 0x7);
      add(-1, RECT{s.left, s.bottom - e.bottom, s.right, s.bottom}, RECT{d.left, d.bottom - B, d.right, d.bottom}, true,
          true, 0, 0x1C0);
      add(-1, RECT{s.left, s.top + e.top, s.right, s.bottom - e.bottom}, RECT{d.left, d.top + T, d.right, d.bottom - B},
          false, false, WSKYN_FILL_STRETCH_SMOOTH, 0x38);
      break;
    case WSKYN_GRID_COLUMNS:
      // The same idea turned on its side: three columns at full height, where mask 0x49 is cells
      // 0, 3 and 6.
      add(-1, RECT{s.left, s.top, s.left + e.left, s.bottom}, RECT{d.left, d.top, d.left + L, d.bottom}, true, true, 0,
          0x49);
      add(-1, RECT{s.right - e.right, s.top, s.right, s.bottom}, RECT{d.right - R, d.top, d.right, d.bottom}, true, true,
          0, 0x124);
      add(-1, RECT{s.left + e.left, s.top, s.right - e.right, s.bottom}, RECT{d.left + L, d.top, d.right - R, d.bottom},
          false, false, WSKYN_FILL_STRETCH_SMOOTH, 0x92);
      break;
    default: {
      RECT c[9];
      for (int i = 0; i < 9; ++i) c[i] = WSkyn_SourceCellRect(e, s, i);
      // Corners take their size from the clamped source cell, not from the edge: a left edge of 20
      // on a source 10 wide gives a corner 10 wide at scale 1, not one stretched to 20.
      auto cw = [&](int i) { return Round(W(c[i]) * sx); };
      auto ch = [&](int i) { return Round(H(c[i]) * sy); };
      add(0, c[0], RECT{d.left, d.top, d.left + cw(0), d.top + ch(0)}, true, false, 0, 1u << 0);
      add(2, c[2], RECT{d.right - cw(2), d.top, d.right, d.top + ch(2)}, true, false, 0, 1u << 2);
      add(6, c[6], RECT{d.left, d.bottom - ch(6), d.left + cw(6), d.bottom}, true, false, 0, 1u << 6);
      add(8, c[8], RECT{d.right - cw(8), d.bottom - ch(8), d.right, d.bottom}, true, false, 0, 1u << 8);
      add(1, c[1], RECT{d.left + L, d.top, d.right - R, d.top + T}, false, false, grid.modes[1], 1u << 1);
      add(7, c[7], RECT{d.left + L, d.bottom - B, d.right - R, d.bottom}, false, false, grid.modes[7], 1u << 7);
      add(3, c[3], RECT{d.left, d.top + T, d.left + L, d.bottom - B}, false, false, grid.modes[3], 1u << 3);
      add(5, c[5], RECT{d.right - R, d.top + T, d.right, d.bottom - B}, false, false, grid.modes[5], 1u << 5);
      add(4, c[4], RECT{d.left + L, d.top + T, d.right - R, d.bottom - B}, false, false, grid.modes[4], 1u << 4);
      break;
    }
  }
  return count;
}

// ---- sampling ----

namespace {

uint32_t ReadPixel(const CQzDib* image, int x, int y) {
  // A point outside the image, or a depth other than 24 or 32 bits, reads as 0. A 24-bit pixel has
  // no alpha byte and gets 255.
  if (!image || !image->HasImage() || x < 0 || y < 0 || x >= image->Width() || y >= image->Height()) return 0;
  const int bits = image->Header()->biBitCount;
  if (bits != 32 && bits != 24) return 0;
  const BYTE* p = WSkyn_PixelAt(image, x, y);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(bits == 32 ? p[3] : 255) << 24);
}

// Maps the first destination pixel to the first source pixel and the last to the last. From 3
// source pixels to 5 the columns read are 0, 1, 1, 2, 2. A destination one pixel wide reads the
// first, which also avoids dividing by zero.
POINT Stretched(const RECT& s, const RECT& d, int x, int y) {
  const double fx = W(d) < 2 ? 0 : static_cast<double>(x - d.left) / (W(d) - 1);
  const double fy = H(d) < 2 ? 0 : static_cast<double>(y - d.top) / (H(d) - 1);
  return POINT{s.left + static_cast<LONG>(fx * std::max(W(s) - 1, 0) + 0.5),
               s.top + static_cast<LONG>(fy * std::max(H(s) - 1, 0) + 0.5)};
}

POINT Tiled(const RECT& s, const RECT& d, uint32_t mode, int x, int y, int ox, int oy) {
  const POINT stretched = Stretched(s, d, x, y);
  const LONG tx = W(s) > 0 ? s.left + WSkyn_ReduceOffset(x - d.left - WSkyn_ReduceOffset(ox, W(s)), W(s)) : s.left;
  const LONG ty = H(s) > 0 ? s.top + WSkyn_ReduceOffset(y - d.top - WSkyn_ReduceOffset(oy, H(s)), H(s)) : s.top;
  // The low two bits choose for both axes: 0 tiles both, 1 stretches both, 2 stretches across and
  // tiles down, 3 tiles across and stretches down.
  switch (mode & 3) {
    case 0: return POINT{tx, ty};
    case 1: return stretched;
    case 2: return POINT{stretched.x, ty};
    default: return POINT{tx, stretched.y};
  }
}

}  // namespace

uint32_t WSkyn_NineGridSample(const CQzDib* image, const RECT& source, const WSKYN_3X3_DEF& grid,
                              const RECT& destination, int x, int y, int originX, int originY) {
  if (!image || !image->HasImage()) return 0;
  WSKYN_GRID_BLIT blits[9];
  const int count = WSkyn_NineGridBlits(grid, source, destination, 1.0, 1.0, blits);
  const POINT at{x, y};
  // The first entry holding the point answers. PtInRect leaves out the right and bottom edges, so
  // a point on the seam of two parts belongs to the one that starts there.
  for (int i = 0; i < count; ++i) {
    const WSKYN_GRID_BLIT& p = blits[i];
    if (!PtInRect(&p.destination, at)) continue;
    // The tiling origin applies to the middle only: cell 4, or the single entry of a grid without
    // edges. The whole picture shrunk to a small destination has the same mask but is fixed, so it
    // is kept out.
    const bool centre = p.cell == 4 || (p.cell == -1 && p.mask == 0x1FF && !p.fixed);
    const POINT from = p.fixed ? Stretched(p.source, p.destination, x, y)
                               : Tiled(p.source, p.destination, p.mode, x, y, centre ? originX : 0,
                                       centre ? originY : 0);
    return ReadPixel(image, from.x, from.y);
  }
  return 0;
}

// ---- compositing ----

namespace {

HRESULT EnsureScratch(CQzPtr<CQzDib>* scratch, int width, int height) {
  CQzDib* s = scratch->Get();
  if (s && s->HasImage() && s->Width() >= width && s->Height() >= height && s->Header()->biBitCount == 32) return S_OK;
  // Neither side shrinks: a 100 by 10 scratch asked for 50 by 40 becomes 100 by 40. Growing loses
  // the old pixels and a larger scratch keeps stale ones, so callers write the area they need
  // first and read only that.
  CQzPtr<CQzDib> grown = CQzDib::Create(28, std::max(width, s ? s->Width() : 0), std::max(height, s ? s->Height() : 0));
  if (!grown.Get()) return E_OUTOFMEMORY;
  *scratch = grown.Get();
  return S_OK;
}

HRESULT ScaledComposite(int mode, CQzDib* target, const CQzDib* image, const RECT& s, const RECT& d, bool smooth,
                        BYTE alpha, CQzPtr<CQzDib>* scratch) {
  // Equal sizes need no stretching and skip the scratch image. Otherwise the picture is stretched
  // into the scratch's top left corner, so the composite again works between equal sizes.
  if (W(s) == W(d) && H(s) == H(d)) return WSkyn_CompositeDib(mode, target, image, alpha, d, s);
  HRESULT hr = EnsureScratch(scratch, W(d), H(d));
  if (FAILED(hr)) return hr;
  const RECT into{0, 0, W(d), H(d)};
  hr = StretchCopy(scratch->Get(), into, image, s, smooth ? kSmoothCopy : kNineGridPlainCopy);
  if (FAILED(hr)) return hr;
  return WSkyn_CompositeDib(mode, target, scratch->Get(), alpha, d, into);
}

HRESULT ModeComposite(int mode, uint32_t fill, CQzDib* target, const CQzDib* image, const RECT& s, const RECT& d,
                      BYTE alpha, CQzPtr<CQzDib>* scratch, int ox, int oy) {
  if (Empty(s) || Empty(d)) return QZSKYN_S_NOTHING;
  switch (fill & 3) {
    case WSKYN_FILL_TILE:
      // One tile already covers the destination and the origin does not shift it, so a single
      // composite does, as with a 64 by 64 tile over a 50 by 40 cell at origin 0, 0.
      if (W(s) >= W(d) && H(s) >= H(d) && WSkyn_ReduceOffset(ox, W(s)) == 0 && WSkyn_ReduceOffset(oy, H(s)) == 0)
        return WSkyn_CompositeDib(mode, target, image, alpha, d, s);
      return WSkyn_CompositeDibTiled(mode, target, image, d, s, alpha, ox, oy);
    case WSKYN_FILL_STRETCH:
      return ScaledComposite(mode, target, image, s, d, (fill & WSKYN_FILL_SMOOTH) != 0, alpha, scratch);
    default: {
      // Stretched along one axis into the scratch image, then tiled along the other.
      const bool across = (fill & 3) == WSKYN_FILL_STRETCH_X;
      // A 10 by 4 source stretched across a 50 by 12 cell makes a 50 by 4 strip, which is then
      // laid down three times.
      const int w = across ? W(d) : W(s), h = across ? H(s) : H(d);
      HRESULT hr = EnsureScratch(scratch, w, h);
      if (FAILED(hr)) return hr;
      const RECT into{0, 0, w, h};
      hr = StretchCopy(scratch->Get(), into, image, s, (fill & WSKYN_FILL_SMOOTH) ? kSmoothCopy : kNineGridPlainCopy);
      if (FAILED(hr)) return hr;
      // The origin counts only along the tiled axis; along the other the strip is exactly as long
      // as the destination.
      return WSkyn_CompositeDibTiled(mode, target, scratch->Get(), d, into, alpha, across ? 0 : ox, across ? oy : 0);
    }
  }
}

}  // namespace

HRESULT WSkyn_NineGridComposite(int mode, CQzDib* target, const CQzDib* image, const RECT& source,
                                const WSKYN_3X3_DEF& grid, const RECT& destination, BYTE alpha, double scaleX,
                                double scaleY, CQzPtr<CQzDib>* scratch, POINT origin) {
  if (!target || !image || !scratch) return E_POINTER;
  // Nothing is painted for an empty destination or a zero alpha, so the target and the scratch
  // stay as they were.
  if (Empty(destination) || alpha == 0) return QZSKYN_S_NOTHING;
  WSKYN_GRID_BLIT blits[9];
  const int count = WSkyn_NineGridBlits(grid, source, destination, scaleX, scaleY, blits);
  for (int i = 0; i < count; ++i) {
    const WSKYN_GRID_BLIT& p = blits[i];
    // The same choice of the middle as in the sampler; the two must change together, or sampled
    // pixels stop matching the painted tiles.
    const bool centre = p.cell == 4 || (p.cell == -1 && p.mask == 0x1FF && !p.fixed);
    const POINT at = centre ? origin : POINT{0, 0};
    const HRESULT hr = p.fixed ? ScaledComposite(mode, target, image, p.source, p.destination, p.smooth, alpha, scratch)
                               : ModeComposite(mode, p.mode, target, image, p.source, p.destination, alpha, scratch,
                                               at.x, at.y);
    // The parts painted before a failure stay in the target.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---- framed pictures ----

RECT WSkyn_FramedFitRect(const RECT& insets, int targetWidth, int targetHeight, int pictureWidth, int pictureHeight) {
  // Centres the picture between the insets at the largest scale that keeps its proportions,
  // enlarging it if there is room. For a 100 by 80 target with insets of 10 and a 40 by 20
  // picture, 80 by 60 is available, the scales are 2 and 3, and the smaller gives 80 by 40 at 10,
  // 20.
  const int availableW = targetWidth - insets.left - insets.right;
  const int availableH = targetHeight - insets.top - insets.bottom;
  if (pictureWidth <= 0 || pictureHeight <= 0) return RECT{};
  const double k = std::min(static_cast<double>(availableH) / pictureHeight, static_cast<double>(availableW) / pictureWidth);
  const int w = static_cast<int>(pictureWidth * k + 0.5), h = static_cast<int>(pictureHeight * k + 0.5);
  const int x = insets.left + (availableW - w) / 2, y = insets.top + (availableH - h) / 2;
  return RECT{x, y, x + w, y + h};
}

namespace {

HRESULT Fit(CQzDib* target, const CQzDib* picture, const RECT& insets, const CQzDib* overlay,
            const WSKYN_3X3_DEF& overlayGrid, const CQzDib* mask, const WSKYN_3X3_DEF& maskGrid,
            CQzPtr<CQzDib>* scratch) {
  const RECT placed = WSkyn_FramedFitRect(insets, target->Width(), target->Height(), picture->Width(), picture->Height());
  // Cleared first, because the fitted picture may leave margins on two sides.
  HRESULT hr = target->Fill(0);
  if (SUCCEEDED(hr) && !Empty(placed)) {
    const RECT whole = picture->GetRect();
    hr = StretchCopy(target, placed, picture, whole, kSmoothCopy);
  }
  // Premultiplied before the mask and the overlay go on, so their pixels are not multiplied with
  // the picture's.
  if (SUCCEEDED(hr)) hr = target->Premultiply();
  if (FAILED(hr)) return hr;
  // The frame surrounds the placed picture, not the target: a picture at 10, 20, 90, 60 with
  // insets of 10 has its frame at 0, 10, 100, 70.
  const RECT frame{placed.left - insets.left, placed.top - insets.top, placed.right + insets.right,
                   placed.bottom + insets.bottom};
  if (mask && mask->HasImage()) {
    // The mask goes before the overlay, so it acts on the picture and leaves the overlay whole.
    hr = WSkyn_NineGridComposite(WSKYN_COMPOSITE_MASK, target, mask, mask->GetRect(), maskGrid, frame, 255, 1, 1, scratch);
    if (FAILED(hr)) return hr;
  }
  if (overlay && overlay->HasImage()) {
    hr = WSkyn_NineGridComposite(WSKYN_COMPOSITE_OVER, target, overlay, overlay->GetRect(), overlayGrid, frame, 255, 1,
                                 1, scratch);
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT WSkyn_FramedRender(CQzDib* target, const CQzDib* picture, const RECT& insets, int minimumSize,
                           const CQzDib* overlay, const WSKYN_3X3_DEF& overlayGrid, const CQzDib* mask,
                           const WSKYN_3X3_DEF& maskGrid, CQzPtr<CQzDib>* scratch) {
  if (!target || !picture || !target->HasImage() || !picture->HasImage() || target->Width() <= 0 ||
      picture->Width() <= 0 || target->Height() == 0 || picture->Height() == 0)
    return E_INVALIDARG;
  const int m = std::clamp(minimumSize, 1, 10000);
  const int w = target->Width(), h = target->Height();
  const int innerW = w - insets.left - insets.right, innerH = h - insets.top - insets.bottom;
  // With no more than one pixel left inside the insets, the picture alone fills the target,
  // without mask or overlay.
  if (innerW <= 1 || innerH <= 1) return target->CopyFrom(picture, nullptr, nullptr, kNineGridPlainCopy);
  // For a 50 by 50 target with insets of 5 and a minimum of 160, the inner side is 40, so t is 4
  // and the large image is 210 by 210. Shrinking that to 50 leaves insets of about 1.2 pixels.
  // Once the longer inner side reaches the minimum, t is 1 and the target is drawn directly.
  const int size = std::max(1, std::min(m, std::max(innerW, innerH)));
  const double t = static_cast<double>(m) / size;
  if (t <= 1) return Fit(target, picture, insets, overlay, overlayGrid, mask, maskGrid, scratch);
  // Rendered large and shrunk, so that the frame keeps its size relative to a small target.
  const int largeW = static_cast<int>(w * t + 0.5) + insets.left + insets.right;
  const int largeH = static_cast<int>(h * t + 0.5) + insets.top + insets.bottom;
  CQzPtr<CQzDib> large = CQzDib::Create(28, largeW, largeH);
  if (!large.Get()) return E_OUTOFMEMORY;
  HRESULT hr = Fit(large.Get(), picture, insets, overlay, overlayGrid, mask, maskGrid, scratch);
  // The insets are added unscaled, so the large image can differ in proportions from the target
  // and leave margins that must be clear.
  if (SUCCEEDED(hr)) hr = target->Fill(0);
  if (FAILED(hr)) return hr;
  const double k = std::min(static_cast<double>(w) / largeW, static_cast<double>(h) / largeH);
  const int sw = static_cast<int>(largeW * k + 0.5), sh = static_cast<int>(largeH * k + 0.5);
  const int x = (w - sw) / 2, y = (h - sh) / 2;
  const RECT into{x, y, x + sw, y + sh};
  const RECT whole = large->GetRect();
  // No premultiplying follows, since Fit has already done it in the large image.
  return StretchCopy(target, into, large.Get(), whole, kSmoothCopy);
}

// ---- analysis ----

namespace {

constexpr uint32_t kLeftColumn = 0x49, kRightColumn = 0x124, kTopRow = 0x7, kBottomRow = 0x1C0;
constexpr int kCentre = 4, kLeftEdge = 3, kTopEdge = 1, kRightEdge = 5, kBottomEdge = 7;
constexpr uint32_t kExpandBits = 4, kExpandMask = 0xF, kAxisBits = 3;
// The cells an expand code's five fields give their modes to, lowest field first.
constexpr int kExpandCells[5] = {kCentre, kLeftEdge, kTopEdge, kRightEdge, kBottomEdge};

bool Has(uint32_t mask, int cell) { return (mask >> cell) & 1u; }
// True when the mode's low two bits are set in some way, that is, for everything but plain tiling
// on both axes.
bool Axis(const WSKYN_3X3_DEF& grid, int cell) { return (grid.modes[cell] & kAxisBits) != 0; }

}  // namespace

// Gathers one bit per cell for each property, then derives flags for the whole picture from those
// masks.
WSKYN_GRID_ANALYSIS WSkyn_AnalyzeNineGrid(const CQzDib* image, const RECT& source, const WSKYN_3X3_DEF& grid) {
  WSKYN_GRID_ANALYSIS a{};
  for (int cell = 0; cell < 9; ++cell) {
    const RECT r = WSkyn_SourceCellRect(grid.edges, source, cell);
    const uint32_t bit = 1u << cell;
    if (Empty(r)) {
      // An empty cell counts as invisible, so a picture whose other cells are all invisible still
      // gets the flag for the whole. It never counts as solid, so the solid flag below needs all
      // nine cells to have an area.
      a.invisible |= bit;
      continue;
    }
    uint32_t colour = 0;
    const uint32_t f = WSkyn_AnalyzeImage(image, r, &colour);
    if (f & WSKYN_PF_INVISIBLE) a.invisible |= bit;
    if (f & WSKYN_PF_TRANSLUCENT) a.translucent |= bit;
    if (f & WSKYN_PF_VARIES_X) a.variesX |= bit;
    if (f & WSKYN_PF_VARIES_Y) a.variesY |= bit;
    if (f & WSKYN_PF_SOLID) {
      a.solid |= bit;
      a.solidColours[cell] = colour;
    }
  }
  uint32_t flags = 0;
  if (a.translucent) flags |= WSKYN_PF_TRANSLUCENT;
  if (a.invisible == WSKYN_GRID_ALL_CELLS) flags |= WSKYN_PF_INVISIBLE;
  if (a.variesX) {
    flags |= WSKYN_PF_VARIES_X;
    // Variation across in the left or right column sets the edge flag by itself. The middle
    // column's cells matter only when their mode is not plain tiling, and then set the span flag
    // as well.
    if (a.variesX & (kLeftColumn | kRightColumn)) flags |= WSKYN_PF_VARIES_X_EDGE;
    if ((Has(a.variesX, kCentre) && Axis(grid, kCentre)) || (Has(a.variesX, kTopEdge) && Axis(grid, kTopEdge)) ||
        (Has(a.variesX, kBottomEdge) && Axis(grid, kBottomEdge)))
      flags |= WSKYN_PF_VARIES_X_EDGE | WSKYN_PF_VARIES_X_SPAN;
  }
  if (a.variesY) {
    flags |= WSKYN_PF_VARIES_Y;
    // The same for the other axis, with the top and bottom rows as the ends and the middle row as
    // the span.
    if (a.variesY & (kTopRow | kBottomRow)) flags |= WSKYN_PF_VARIES_Y_EDGE;
    if ((Has(a.variesY, kCentre) && Axis(grid, kCentre)) || (Has(a.variesY, kLeftEdge) && Axis(grid, kLeftEdge)) ||
        (Has(a.variesY, kRightEdge) && Axis(grid, kRightEdge)))
      flags |= WSKYN_PF_VARIES_Y_EDGE | WSKYN_PF_VARIES_Y_SPAN;
  }
  if (a.solid == WSKYN_GRID_ALL_CELLS) {
    // Nine solid cells make a solid picture only if they share one colour.
    bool same = true;
    for (int cell = 1; cell < 9; ++cell) same = same && a.solidColours[cell] == a.solidColours[0];
    if (same) {
      flags |= WSKYN_PF_SOLID;
      a.solidColour = a.solidColours[0];
    }
  }
  a.paintFlags = flags;
  return a;
}

WSKYN_3X3_DEF WSkyn_GridOfExpand(uint32_t expand, const RECT& edges) {
  WSKYN_3X3_DEF grid{};
  grid.edges = edges;
  // Each field is four bits: 0x21 gives the centre mode 1, the left edge mode 2 and the other
  // edges 0. The corners are not in the table and keep mode 0, and bits above the lowest twenty
  // are ignored.
  for (int field = 0; field < 5; ++field)
    grid.modes[kExpandCells[field]] = (expand >> (kExpandBits * field)) & kExpandMask;
  return grid;
}
