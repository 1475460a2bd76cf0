// The workspace view: the picture-to-window map, zoom, the painting of the
// frame lines, the grid, the source frame (or the mask preview), the quad
// overlay and the mask overlay, and the workspace's window procedure.
#include <algorithm>
#include <cmath>

#include "kernel/ui/qzwheel.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/common/motioncolours.h"
#include "motion/masks/maskcoverage.h"
#include "motion/pancropwindow/workspace.h"

namespace {

// The fit leaves the picture 1/1.1 of the window, about 91 percent, along the tighter side.
constexpr double kFitMargin = 1.1;
constexpr double kRingFactor = 1.1;
// One wheel notch in and one out don't cancel exactly: 1.05 * 0.95 = 0.9975.
constexpr double kWheelIn = 1.05, kWheelOut = 0.95;

// Returns a new brush that the caller must delete. The rows are WORDs because CreateBitmap expects
// each scan line padded to 16 bits. The brush keeps its own copy of the pattern, so the bitmap can
// go at once.
HBRUSH PatternBrush() {
  static const WORD kBits[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, kBits);
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

// The area without a picture: the hatch in the no-picture colours.
void FillPattern(HDC dc, const RECT& r, const PanCropWorkspaceColours& colours) {
  HBRUSH brush = PatternBrush();
  // A monochrome pattern brush has no colours of its own: it takes the text and background colours
  // of the DC at the time of the fill. Both stay changed on the DC afterwards.
  SetTextColor(dc, colours.noPictureForeground);
  SetBkColor(dc, colours.noPictureBackground);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Draws a square of 2 * half + 1 pixels centred on the point. The + 1 makes up for the right and
// bottom edges a RECT leaves out, so half = 4 gives 9 pixels, four on each side of the centre.
void Box(HDC dc, int x, int y, int half, COLORREF colour, bool fill) {
  RECT r{x - half, y - half, x + half + 1, y + half + 1};
  HBRUSH b = CreateSolidBrush(colour);
  if (fill) FillRect(dc, &r, b);
  else FrameRect(dc, &r, b);
  DeleteObject(b);
}

// An unfilled circle borrows the stock null brush, which must not be deleted, so the clean-up
// deletes a brush only if one was created. The old objects go back into the DC first, since a GDI
// object must not be deleted while selected.
void Circle(HDC dc, int x, int y, int radius, COLORREF colour, bool fill) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = fill ? CreateSolidBrush(colour) : nullptr;
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  Ellipse(dc, x - radius, y - radius, x + radius + 1, y + radius + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

// The gaps between the dots take the DC's background colour while its mode is OPAQUE, which gives
// the two-coloured lines of the overlays. The caller deletes the pen.
HPEN DottedPen(COLORREF colour) { return CreatePen(PS_DOT, 1, colour); }

// The letter F in the quad's orientation, as strokes in the unit square.
void DrawOrientationGlyph(HDC dc, const WorkspaceMap& map, const PanCropPositionKeyframe& k) {
  // Each row is one stroke: start x, start y, end x, end y.
  static const double kStrokes[][4] = {{0.3, 0.15, 0.3, 0.85}, {0.3, 0.15, 0.72, 0.15}, {0.3, 0.48, 0.62, 0.48}};
  const double c = std::cos(k.rotation), s = std::sin(k.rotation);
  const double scale = 0.8 * std::min(std::fabs(k.width), std::fabs(k.height));
  // The sign of the width or height carries a flip, so the letter shows mirroring as well as
  // rotation. With width -200 and height 100 the scale is 80 and fx is -80, so the stem at 0.3
  // lands at (0.3 - 0.5) * -80 = 16, right of the centre instead of left.
  const double fx = (k.width < 0 ? -1 : 1) * scale, fy = (k.height < 0 ? -1 : 1) * scale;
  for (const auto& st : kStrokes) {
    POINT p[2];
    for (int e = 0; e < 2; ++e) {
      const double lx = (st[2 * e] - 0.5) * fx, ly = (st[2 * e + 1] - 0.5) * fy;
      // The point is rotated about the quad's centre in square units, before the map turns it into
      // window pixels.
      const double x = k.centreX + c * lx - s * ly, y = k.centreY + s * lx + c * ly;
      p[e] = {Workspace_Round(map.ToWindowX(x)), Workspace_Round(map.ToWindowY(y))};
    }
    Polyline(dc, p, 2);
  }
}

// Draws the position keyframe's quad from the bottom layer up: outline, rings and letter, then
// side, corner, centre and pivot handles. Later shapes cover earlier ones, so the pivot stays
// visible when it lies on the centre. The handle matching w->hit is drawn in the highlight colour.
void DrawQuadOverlay(EventPanCropWindow* w, HDC dc, const WorkspaceMap& map, const PanCropWorkspaceColours& c) {
  PanCropPositionKeyframe k;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
  // The map works in square pixels, so x values are multiplied by the pixel aspect first. This
  // changes the local keyframe k, and all the geometry below relies on it.
  PanCropKeyframe_MultiplyX(&k, map.aspect);
  double corners[4][2];
  PanCropKeyframe_GetCorners(&k, corners);
  POINT pts[4];
  for (int i = 0; i < 4; ++i)
    pts[i] = {Workspace_Round(map.ToWindowX(corners[i][0])), Workspace_Round(map.ToWindowY(corners[i][1]))};
  const int hot = w->hit.code;
  // Handles 0 to 3 are matched by adding the index to kHitSide0 or kHitCorner0, so those codes
  // must stay consecutive and in the order of the corners.
  auto colourA = [&](int code) { return hot == code ? c.highA : c.handleA; };
  HPEN dotted = DottedPen(c.handleA);
  HGDIOBJ oldPen = SelectObject(dc, dotted);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetBkColor(dc, c.handleB);
  SetBkMode(dc, OPAQUE);
  Polygon(dc, pts, 4);
  const double pivot[2] = {k.pivotX, k.pivotY};
  // The ring is centred on the pivot and reaches 1.1 times as far as the farthest corner, so it
  // encloses the whole quad. With that corner 100 units away and a zoom of 0.5, the radius is 55
  // pixels.
  const double ring = kRingFactor * std::sqrt(Corners_MaxDistanceSquared(corners, pivot)) * map.zoom;
  const int px = Workspace_Round(map.ToWindowX(k.pivotX)), py = Workspace_Round(map.ToWindowY(k.pivotY));
  const int r = Workspace_Round(ring);
  Ellipse(dc, px - r, py - r, px + r + 1, py + r + 1);
  // During a drag whose hit code lies from kHitCorner0 to kHitRing, a second circle round the
  // pivot passes through the quad's centre. It is left out when the two are within a pixel of each
  // other. The test depends on the numeric order of the hit codes.
  if (w->dragging && hot >= kHitCorner0 && hot <= kHitRing) {
    const double d = std::hypot(k.centreX - k.pivotX, k.centreY - k.pivotY) * map.zoom;
    if (d > 1) {
      const int rr = Workspace_Round(d);
      Ellipse(dc, px - rr, py - rr, px + rr + 1, py + rr + 1);
    }
  }
  DrawOrientationGlyph(dc, map, k);
  // The dotted pen must leave the DC before it is deleted; the handles below create their own pens
  // and brushes.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(dotted);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 4; ++i) {
    const POINT& a = pts[i];
    // Side i runs from corner i to the next, and the modulo joins corner 3 back to corner 0. Its
    // handle sits at the midpoint, as three nested frames with the contrast colour in the middle
    // one.
    const POINT& b = pts[(i + 1) % 4];
    const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    Box(dc, mx, my, 2, colourA(kHitSide0 + i), false);
    Box(dc, mx, my, 3, c.handleB, false);
    Box(dc, mx, my, 4, colourA(kHitSide0 + i), false);
  }
  for (int i = 0; i < 4; ++i) {
    Box(dc, pts[i].x, pts[i].y, 4, colourA(kHitCorner0 + i), true);
    Box(dc, pts[i].x, pts[i].y, 3, c.handleB, false);
  }
  const int cx = Workspace_Round(map.ToWindowX(k.centreX)), cy = Workspace_Round(map.ToWindowY(k.centreY));
  Circle(dc, cx, cy, 2, colourA(kHitInside), false);
  Circle(dc, cx, cy, 3, c.handleB, false);
  Circle(dc, cx, cy, 4, colourA(kHitInside), false);
  Circle(dc, px, py, 4, colourA(kHitPivot), true);
  Circle(dc, px, py, 4, c.handleB, false);
  Circle(dc, px, py, 5, colourA(kHitPivot), false);
}

// Mask points are in source pixels, so x takes the pixel aspect here before it goes through the
// map.
POINT WindowPoint(const WorkspaceMap& map, const MaskPoint& p) {
  return {Workspace_Round(map.ToWindowX(p.x * map.aspect)), Workspace_Round(map.ToWindowY(p.y))};
}

// The pen has the fill's colour, so the outline blends into a solid shape that reaches `half`
// pixels from the centre.
void Diamond(HDC dc, POINT c, int half, COLORREF colour) {
  POINT pts[4] = {{c.x, c.y - half}, {c.x + half, c.y}, {c.x, c.y + half}, {c.x - half, c.y}};
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
  Polygon(dc, pts, 4);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Draws each path in three layers: segments, then tangent handles, then anchor boxes, so that
// anchors stay on top where they meet. Handles appear only on paths with a selection. Without a
// mask nothing is drawn.
void DrawMaskOverlay(EventPanCropWindow* w, HDC dc, const WorkspaceMap& map, const PanCropWorkspaceColours& c) {
  PanCropMaskKeyframe mk;
  EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
  if (!mk.mask) return;
  const WorkspaceHit& hit = w->hit;
  for (int p = 0; p < mk.mask->PathCount(); ++p) {
    const Path& path = *mk.mask->PathAt(p);
    // Anchor ids are compared only together with the path id, so a highlight stays on the path
    // that was hit.
    const bool hotPath = hit.pathId == path.id;
    const bool anySelected = path.SelectedAnchorCount() > 0;
    // Segments.
    const int n = path.AnchorCount();
    // A closed path has an extra segment from the last anchor back to the first: four anchors give
    // 4 segments closed and 3 open. The n > 1 test in the loop skips a closed path with a single
    // anchor.
    const int segments = path.IsClosed() ? n : n - 1;
    for (int i = 0; i < segments && n > 1; ++i) {
      MaskPoint seg[4];
      Path_Segment(path, i, seg);
      // A segment is identified by the id of the anchor it starts from.
      const bool hot = hotPath && hit.code == kHitSegment && hit.anchorId == path.AnchorAt(i)->id;
      HPEN pen = DottedPen(hot ? c.highA : c.handleA);
      HGDIOBJ op = SelectObject(dc, pen);
      SetBkColor(dc, c.handleB);
      SetBkMode(dc, OPAQUE);
      POINT bez[4];
      for (int k = 0; k < 4; ++k) bez[k] = WindowPoint(map, seg[k]);
      // Four points make one cubic curve: start, two control points, end.
      PolyBezier(dc, bez, 4);
      SelectObject(dc, op);
      DeleteObject(pen);
    }
    SetBkMode(dc, TRANSPARENT);
    // Tangents of selected anchors and of the neighbours facing them.
    if (anySelected) {
      for (int i = 0; i < n; ++i) {
        const Anchor* a = path.AnchorAt(i);
        if (a->tangentType == kTangentNone) continue;
        const int prev = path.Previous(i), next = path.Next(i);
        // A handle shows when its own anchor is selected or the neighbour on its side is. On an
        // open path of three anchors with tangents and the middle one selected, the first shows
        // its out handle, the middle both and the last its in handle. A negative neighbour index
        // means there is none on that side.
        const bool showIn = a->selected || (prev >= 0 && path.AnchorAt(prev)->selected);
        const bool showOut = a->selected || (next >= 0 && path.AnchorAt(next)->selected);
        const POINT ap = WindowPoint(map, a->point);
        for (int side = 0; side < 2; ++side) {
          if (!(side == 0 ? showIn : showOut)) continue;
          const POINT hp = WindowPoint(map, side == 0 ? a->in : a->out);
          HPEN pen = DottedPen(c.handleA);
          HGDIOBJ op = SelectObject(dc, pen);
          POINT line[2] = {ap, hp};
          Polyline(dc, line, 2);
          SelectObject(dc, op);
          DeleteObject(pen);
          const bool hot = hotPath && hit.anchorId == a->id && hit.code == (side == 0 ? kHitInHandle : kHitOutHandle);
          // The smaller diamond goes over the larger one, leaving a thin rim in the contrast
          // colour.
          Diamond(dc, hp, 3, c.handleB);
          Diamond(dc, hp, 2, hot ? c.highA : c.handleA);
        }
      }
    }
    // Anchors: for paths with a selection or a single anchor.
    if (anySelected || n == 1) {
      for (int i = 0; i < n; ++i) {
        const Anchor* a = path.AnchorAt(i);
        const POINT ap = WindowPoint(map, a->point);
        const bool hot = hotPath && hit.anchorId == a->id && hit.code == kHitAnchor;
        // Selection swaps fill and frame, and the hit swaps in the highlight pair, so all four
        // states differ. A hit anchor is filled with highA and framed in highB when unselected,
        // and the other way round when selected.
        const COLORREF first = hot ? c.highB : c.handleA, second = hot ? c.highA : c.handleB;
        // Selected anchors are filled with the first colour.
        Box(dc, ap.x, ap.y, 3, a->selected ? first : second, true);
        Box(dc, ap.x, ap.y, 3, a->selected ? second : first, false);
      }
    }
  }
}

// The picture with the area outside the mask at half brightness; false when
// the mask has no closed path.
bool BuildPreview(EventPanCropWindow* w) {
  // The preview is cached by cursor time alone. A mask edited at the same time would keep its old
  // picture if Workspace_Invalidate did not reset previewTime.
  if (w->previewTime == w->data->cursor && !w->preview.empty()) return true;
  PanCropMaskKeyframe mk;
  EventPanCropWnd_GetCurrentMaskKeyframe(w, &mk);
  if (!mk.mask || !mk.mask->HasDrawablePath()) return false;
  if (FAILED(EventPanCropWnd_FetchSourceFrame(w))) return false;
  const int fw = w->frameWidth, fh = w->frameHeight;
  // Coverage rows are rounded up to a multiple of 4 bytes: a width of 1921 gives a stride of 1924.
  const int stride = (fw + 3) & ~3;
  std::vector<uint8_t> coverage(static_cast<size_t>(stride) * fh, 0);
  const SIZE target{fw, fh};
  // Scales mask coordinates from source size to the size of the fetched frame: a 960 wide frame of
  // a 1920 wide source gives 0.5.
  const double scale[2] = {double(fw) / w->data->sourceWidth, double(fh) / w->data->sourceHeight};
  if (Mask_RenderCoverage(mk.mask, &target, coverage.data(), stride, &target, w->data->sourcePixelAspect, scale,
                          nullptr, FALSE) != S_OK)
    return false;
  w->preview.resize(w->frame.size());
  for (int y = 0; y < fh; ++y) {
    // The frame rows are bottom-up, the coverage rows top-down.
    const uint8_t* cov = coverage.data() + static_cast<size_t>(fh - 1 - y) * stride;
    const uint32_t* src = w->frame.data() + static_cast<size_t>(y) * fw;
    uint32_t* dst = w->preview.data() + static_cast<size_t>(y) * fw;
    for (int x = 0; x < fw; ++x) {
      const int c = cov[x];
      const uint32_t px = src[x];
      if (c == 255) {
        dst[x] = px;
        continue;
      }
      // Brightness runs linearly from 0.5 at coverage 0 to 1 at 255. Coverage 128 gives about
      // 0.751, so a channel of 200 becomes 150. The two ends skip this formula: 255 copies the
      // pixel and 0 halves it in whole numbers.
      const double f = 0.5 + c / 510.0;
      uint32_t out = 0;
      for (int b = 0; b < 4; ++b) {
        const uint32_t v = (px >> (8 * b)) & 0xFF;
        out |= static_cast<uint32_t>(c == 0 ? v / 2 : std::lround(v * f)) << (8 * b);
      }
      dst[x] = out;
    }
  }
  // The time is stored only after a full build, so a failed attempt doesn't pass for a valid
  // cache.
  w->previewTime = w->data->cursor;
  return true;
}

// Falls back in steps: the hatch when no frame can be fetched, and the plain frame when the mask
// row isn't current, is disabled or gives no preview.
void DrawPicture(EventPanCropWindow* w, HDC dc, const RECT& picture, const PanCropWorkspaceColours& c) {
  if (FAILED(EventPanCropWnd_FetchSourceFrame(w))) {
    FillPattern(dc, picture, c);
    return;
  }
  const std::vector<uint32_t>* pixels = &w->frame;
  if (w->data->currentRow == kRowMask && (w->data->flags & kPanCropMaskRowEnabled) && BuildPreview(w))
    pixels = &w->preview;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w->frameWidth;
  // A positive height marks the rows as bottom-up, the order in which the frame and the preview
  // are stored.
  info.bmiHeader.biHeight = w->frameHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  // Windows requires the brush origin to be set after HALFTONE is chosen, or the dither pattern
  // can be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top, 0, 0,
                w->frameWidth, w->frameHeight, pixels->data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

// Without a workspace window the map is built for an empty client rectangle.
WorkspaceMap Workspace_Map(EventPanCropWindow* w) {
  RECT client{};
  if (w->workspace) GetClientRect(w->workspace, &client);
  return WorkspaceMap::Build(w->data, client);
}

WorkspaceBounds Workspace_SquareExtent(const EventPanCropWindow* w) {
  // A pixel aspect below 0.001 counts as unset and becomes 1, as in Workspace_FitZoom. Only x is
  // scaled: a right edge of 720 at an aspect of 0.9 becomes 648.
  const double a = w->data && w->data->sourcePixelAspect >= 0.001 ? w->data->sourcePixelAspect : 1.0;
  return {w->extent.left * a, w->extent.top, w->extent.right * a, w->extent.bottom};
}

// Paints the whole client area from back to front: background, frame lines and grid dots, picture,
// border, then the overlay of the current row. The picture comes after the lines and so covers
// those beneath it. It paints to any DC, which lets the window procedure use it for the buffer,
// the screen and printing.
void Workspace_Paint(EventPanCropWindow* w, HDC dc, const RECT& client) {
  const PanCropWorkspaceColours c = MotionColours_PanCropWorkspace();
  if (!w->data) {
    FillPattern(dc, client, c);
    return;
  }
  HBRUSH bg = CreateSolidBrush(c.background);
  FillRect(dc, &client, bg);
  DeleteObject(bg);
  const WorkspaceMap map = WorkspaceMap::Build(w->data, client);
  const double W = w->data->sourceWidth, H = w->data->sourceHeight;
  RECT picture{Workspace_Round(map.ToWindowX(0)), Workspace_Round(map.ToWindowY(0)),
               Workspace_Round(map.ToWindowX(W * map.aspect)), Workspace_Round(map.ToWindowY(H))};
  // The line loops below step by the picture's size in window pixels. This test keeps the step
  // above two pixels; a step of zero would never end the loop.
  if (picture.right - picture.left > 2 && picture.bottom - picture.top > 2) {
    const WorkspaceBounds e = Workspace_SquareExtent(w);
    RECT ext{Workspace_Round(map.ToWindowX(e.left)), Workspace_Round(map.ToWindowY(e.top)),
             Workspace_Round(map.ToWindowX(e.right)), Workspace_Round(map.ToWindowY(e.bottom))};
    RECT visible;
    if (IntersectRect(&visible, &ext, &client)) {
      const double frameW = W * map.aspect * map.zoom, frameH = H * map.zoom;
      HBRUSH line = CreateSolidBrush(c.frameLine);
      // Lines start at the extent's left edge, even when that is out of view, so that they keep
      // their places while the view scrolls. The 0.1 keeps the last line when repeated adding
      // drifts slightly past the edge.
      for (double x = ext.left; x <= visible.right + 0.1; x += frameW) {
        if (x < visible.left) continue;
        RECT r{Workspace_Round(x), visible.top, Workspace_Round(x) + 1, visible.bottom};
        FillRect(dc, &r, line);
      }
      for (double y = ext.top; y <= visible.bottom + 0.1; y += frameH) {
        if (y < visible.top) continue;
        RECT r{visible.left, Workspace_Round(y), visible.right, Workspace_Round(y) + 1};
        FillRect(dc, &r, line);
      }
      DeleteObject(line);
      const int grid = std::max(1, w->data->gridDivisions);
      // Dots are kept at least 3 pixels apart, which limits their number when zoomed out. With 16
      // divisions, a picture 640 pixels wide has them 40 apart; at 32 pixels the 2 is raised to 3.
      const double sx = std::max(3.0, frameW / grid), sy = std::max(3.0, frameH / grid);
      for (double y = ext.top; y <= visible.bottom; y += sy) {
        if (y < visible.top) continue;
        for (double x = ext.left; x <= visible.right; x += sx)
          if (x >= visible.left) SetPixelV(dc, Workspace_Round(x), Workspace_Round(y), c.gridDot);
      }
    }
  }
  DrawPicture(w, dc, picture, c);
  HPEN border = CreatePen(PS_SOLID, 1, c.pictureBorder);
  HGDIOBJ op = SelectObject(dc, border);
  HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Rectangle leaves out its right and bottom edges, so these offsets put the border one pixel
  // outside the picture on all four sides.
  Rectangle(dc, picture.left - 1, picture.top - 1, picture.right + 1, picture.bottom + 1);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(border);
  if (w->data->currentRow == kRowMask) DrawMaskOverlay(w, dc, map, c);
  else DrawQuadOverlay(w, dc, map, c);
}

// With `now` the window is repainted before the call returns; otherwise it waits for the next
// WM_PAINT.
void Workspace_Invalidate(EventPanCropWindow* w, bool now) {
  if (!w || !w->workspace) return;
  // No cursor match is wanted after a change, so the cached mask preview is dropped.
  if (w->data && w->data->currentRow == kRowMask) w->previewTime = -1;
  InvalidateRect(w->workspace, nullptr, FALSE);
  if (now) UpdateWindow(w->workspace);
}

// Multiplies the zoom within the limits for the source size. With a point the view is also
// recentred on it; without one the offset stays.
void Workspace_Zoom(EventPanCropWindow* w, double factor, const POINT* at) {
  if (!w->data) return;
  double lo, hi;
  Workspace_ZoomLimits(w->data->sourceWidth, w->data->sourceHeight, &lo, &hi);
  const double z = std::clamp(w->data->zoom * factor, lo, hi);
  double ox = w->data->offsetX, oy = w->data->offsetY;
  if (at) {
    // The map must be built before the new zoom is stored, because the point was picked at the old
    // one. Offsets are in source pixels from the picture's centre: on a 1920 wide source, a point
    // at 1200 gives 960 - 1200 = -240.
    const WorkspaceMap map = Workspace_Map(w);
    const double px = map.ToSquareX(at->x) / map.aspect, py = map.ToSquareY(at->y);
    ox = w->data->sourceWidth / 2.0 - px;
    oy = w->data->sourceHeight / 2.0 - py;
  }
  // At a zoom limit the wheel changes nothing, and this saves the repaint.
  if (z == w->data->zoom && ox == w->data->offsetX && oy == w->data->offsetY) return;
  w->data->zoom = z, w->data->offsetX = ox, w->data->offsetY = oy;
  Workspace_Invalidate(w, false);
  PanCropPane_Refresh(w);
}

// Sets the largest zoom at which the picture and its margin fit both ways, then centres it. A 1920
// by 1080 source with square pixels in a 1100 by 660 window gives 0.521 across and 0.556 down, so
// 0.521 is taken, subject to the limits. A hidden window or an empty size leaves the zoom at 1.
// The caller has to repaint.
void Workspace_FitZoom(EventPanCropWindow* w) {
  if (!w->data) return;
  double lo, hi;
  Workspace_ZoomLimits(w->data->sourceWidth, w->data->sourceHeight, &lo, &hi);
  const double a = w->data->sourcePixelAspect >= 0.001 ? w->data->sourcePixelAspect : 1.0;
  double z = 1;
  RECT client{};
  if (w->workspace && IsWindowVisible(w->workspace)) GetClientRect(w->workspace, &client);
  if (client.right > 0 && client.bottom > 0 && w->data->sourceWidth > 0 && w->data->sourceHeight > 0)
    z = std::clamp(std::min(client.right / (a * kFitMargin * w->data->sourceWidth),
                            client.bottom / (kFitMargin * w->data->sourceHeight)),
                   lo, hi);
  w->data->zoom = z;
  w->data->offsetX = w->data->offsetY = 0;
}

void Workspace_FitIfNeeded(EventPanCropWindow* w) {
  // The stamp limits the automatic fit to one per window generation, so a zoom the user sets later
  // is kept. The early returns below leave the stamp alone, and a later call tries again once the
  // window is visible and has a width.
  if (!w->data || w->data->zoomFitStamp == EventPanCrop_WindowGeneration()) return;
  RECT client{};
  if (!w->workspace || !IsWindowVisible(w->workspace)) return;
  GetClientRect(w->workspace, &client);
  if (client.right <= 0) return;
  // The default grid goes in on the first fit or when none is set; otherwise the stored value
  // stays.
  if (w->data->zoomFitStamp <= 0 || w->data->gridDivisions <= 0) w->data->gridDivisions = w->options.gridDivisions;
  Workspace_FitZoom(w);
  w->data->zoomFitStamp = EventPanCrop_WindowGeneration();
}

LRESULT CALLBACK Workspace_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EventPanCropWindow* w = reinterpret_cast<EventPanCropWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_CREATE) {
    // The pointer given to CreateWindowEx is kept in the window's user data, where later messages
    // find it.
    w = static_cast<EventPanCropWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    return 0;
  }
  // Windows sends some messages before WM_CREATE, when no pointer is stored yet.
  if (!w) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS: w->focus = true; return 0;
    case WM_KILLFOCUS: w->focus = false; return 0;
    // Reports the background as erased, because painting covers the whole client area and an erase
    // first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      // Reattaching comes before painting, so that this paint can already show the data.
      if ((w->state & kPanCropWndReleased) && !w->data) EventPanCropWnd_Reattach(w);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom))
                              : nullptr;
      // The view is drawn off screen and copied in one step. If the buffer can't be made, it is
      // painted straight to the window.
      if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        Workspace_Paint(w, memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
      } else {
        Workspace_Paint(w, dc, client);
      }
      if (memory) DeleteDC(memory);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      Workspace_Paint(w, reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        // The message carries no position, so the hover is refreshed from the current pointer
        // before the cursor shape is chosen. Returning TRUE stops further cursor handling.
        Workspace_UpdateHover(w, p.x, p.y, false);
        Workspace_SetCursor(w);
        return TRUE;
      }
      break;
    case WM_NCHITTEST: {
      // The hover follows the pointer wherever the system asks what lies under it.
      const LRESULT where = DefWindowProcW(window, message, wParam, lParam);
      if (where == HTCLIENT) {
        POINT p{LParamX(lParam), LParamY(lParam)};
        // WM_NCHITTEST gives screen coordinates, unlike the client mouse messages below.
        ScreenToClient(window, &p);
        Workspace_UpdateHover(w, p.x, p.y, false);
      }
      return where;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A key that isn't handled goes on to DefWindowProcW, which keeps system keys such as Alt+F4
      // working.
      if (Workspace_OnKeyDown(w, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Workspace_OnKeyUp(w, static_cast<UINT>(wParam));
      break;
    case WM_MOUSEMOVE:
      Workspace_OnMouseMove(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      Workspace_OnLeftDown(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_LBUTTONUP:
      Workspace_OnLeftUp(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      Workspace_OnDoubleClick(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      Workspace_OnRightDown(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_RBUTTONUP:
      Workspace_OnRightUp(w, LParamX(lParam), LParamY(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // Over another of the program's windows (the pane, the strip) the wheel is theirs.
      if (QzWheel_PassToHover(window, wParam, lParam) || !w->data) return 0;
      // The cast to short keeps the sign; without it a backward turn would read as a large
      // positive number.
      const int delta = static_cast<short>(HIWORD(wParam));
      const int notches = std::abs(delta) / WHEEL_DELTA;
      // Whole notches are compounded: a delta of 240 is two, giving 1.05 * 1.05 = 1.1025. The zoom
      // keeps the current offset.
      if (notches > 0) Workspace_Zoom(w, std::pow(delta < 0 ? kWheelOut : kWheelIn, notches), nullptr);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture passing to another window in mid-drag ends the drag here, as no button-up may
      // follow. An open undo step is closed too, with its changed flag passed on.
      if (w->dragging && reinterpret_cast<HWND>(lParam) != window) {
        w->dragging = w->leftDown = false;
        if (w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
