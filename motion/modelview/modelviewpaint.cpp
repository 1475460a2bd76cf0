// The model view's painting with GDI: background and dot grid, world axes,
// the parent box and the edited box with its triad, the pivot, the rotation
// rings, the camera view's frame guides, the focus rectangle and the label.
#include <algorithm>
#include <cmath>

#include "motion/common/motioncolours.h"
#include "motion/modelview/modelviewdata.h"
#include "motion/modelview/modelviewfaces.h"

namespace {

constexpr double kModelViewPaintPi = 3.14159265358979323846;

// The bits of a paint's `layers`: the background (with the grid, the frame
// guides and the focus), the world axes, the label, the box, the rings, the
// zoom and pan buttons, the pivot.
constexpr uint32_t kLayerBackground = 0x1, kLayerAxes = 0x2, kLayerLabel = 0x4, kLayerBox = 0x8, kLayerRings = 0x10,
                   kLayerButtons = 0x20, kLayerPivot = 0x40;

// Adds half and truncates, so 2.4 gives 2 and 2.6 gives 3. The cast truncates toward zero, so this
// rounds to nearest for coordinates from zero up.
int ToInt(double v) { return static_cast<int>(v + 0.5); }

COLORREF Blend(COLORREF line, COLORREF background, int amount) {
  auto channel = [&](int l, int g) {
    const int d = (g - l) * amount + 128;
    return std::clamp(l + ((d + (d >> 8)) >> 8), 0, 255);
  };
  return RGB(channel(GetRValue(line), GetRValue(background)), channel(GetGValue(line), GetGValue(background)),
             channel(GetBValue(line), GetBValue(background)));
}

// The old pen is selected back first, because a pen must leave the DC before it is deleted. Only x
// and y of the points count, and LineTo leaves the end pixel undrawn.
void Line(HDC dc, const QZVECTORDP& a, const QZVECTORDP& b, COLORREF colour, int width = 1) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, ToInt(a.x), ToInt(a.y), nullptr);
  LineTo(dc, ToInt(b.x), ToInt(b.y));
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Centres the string on (x, y) by its measured size. The font is a stock object, so it is put back
// but not deleted; the text and background colours stay set in the DC.
void Text(HDC dc, double x, double y, const wchar_t* text, COLORREF colour, COLORREF background) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE s{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &s);
  SetTextColor(dc, colour);
  SetBkColor(dc, background);
  ExtTextOutW(dc, ToInt(x - s.cx / 2), ToInt(y - s.cy / 2), ETO_OPAQUE, nullptr, text, static_cast<UINT>(lstrlenW(text)),
              nullptr);
  SelectObject(dc, old);
}

// Draws from the origin of p's space to the unit points, so the caller sets the axis length by
// scaling the matrix it projects with. `only` picks one axis by index 0 to 2; -1 draws all three.
void AxisTriad(HDC dc, const ModelViewProjection& p, COLORREF colour, COLORREF background, bool labels,
               int only = -1) {
  static const wchar_t* kNames[3] = {L"X", L"Y", L"Z"};
  for (int axis = 0; axis < 3; ++axis) {
    if (only >= 0 && axis != only) continue;
    QZVECTORDP end{axis == 0 ? 1.0 : 0, axis == 1 ? 1.0 : 0, axis == 2 ? 1.0 : 0, 1}, a, b;
    if (!ModelView_ProjectLine(p, {0, 0, 0, 1}, end, &a, &b, 0)) continue;
    Line(dc, a, b, colour);
    const double vx = b.x - a.x, vy = b.y - a.y;
    double l = std::hypot(vx, vy);
    // An axis seen end-on, a pixel long or less, gets no letter unless `labels` asks for it.
    if (l > 1 || labels) {
      // Keeps the division below defined for a zero length. An axis running 40 pixels to the right
      // gets its letter centred 5.2 pixels past its end, one running down 7.8 pixels past it.
      l = std::max(l, 1.0);
      Text(dc, b.x + vx * 0.65 * 8 / l, b.y + vy * 0.65 * 12 / l, kNames[axis], colour, background);
    }
  }
}

// Edges that touch the hovered corner wait for the second pass, so the lit ones lie over the
// others. With `hovered` at -1 no edge touches it and the second pass draws nothing.
void Wireframe(HDC dc, const ModelViewProjection& p, int hovered, COLORREF edge, COLORREF handle) {
  auto corner = [](int k) { return QZVECTORDP{kModelViewCube[k][0], kModelViewCube[k][1], kModelViewCube[k][2], 1}; };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& face : kModelViewFaces)
      for (int i = 0; i < 4; ++i) {
        const int a = face[i], b = face[(i + 1) % 4];
        const bool touches = a == hovered || b == hovered;
        if (touches != (pass == 1)) continue;
        QZVECTORDP A, B;
        if (ModelView_ProjectLine(p, corner(a), corner(b), &A, &B, 0)) Line(dc, A, B, pass ? handle : edge);
      }
  }
  QZVECTORDP c;
  // The index is tested first, because corner(-1) would read ahead of the cube table. The null
  // brush keeps the circle hollow.
  if (hovered >= 0 && ModelView_Project(p, corner(hovered), &c, 0)) {
    HPEN pen = CreatePen(PS_SOLID, 2, handle);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, ToInt(c.x - 7), ToInt(c.y - 7), ToInt(c.x + 7), ToInt(c.y + 7));
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(pen);
  }
}

// The background and, in the front-to-back views, the dot grid (brighter inside the frame).
void PaintBackground(ModelViewData* d, HDC dc, const RECT& client) {
  HBRUSH bg = CreateSolidBrush(d->colours.background);
  FillRect(dc, &client, bg);
  DeleteObject(bg);
  // The comparison relies on the views that show the grid having the lowest `viewType` values, up
  // to kViewBack.
  if ((d->style & MVS_GRID) && d->viewType <= kViewBack) {
    // Half the frame's width, in units of half its height; the side views and an aspect that is
    // not set use a square frame.
    const double a = (d->viewType == kViewLeft || d->viewType == kViewRight || d->frameAspect <= 0) ? 1.0 : d->frameAspect;
    const int n = std::max(1, d->gridDivisions);
    // Multiplying the three matrices once lets a single transform take each dot to client pixels.
    QZMATRIXDP m = d->view;
    QzMatrixDP_Concatenate(&m, &d->clip);
    QzMatrixDP_Concatenate(&m, &d->device);
    // With n = 10 and a = 1, i = 0 lies at -1 and i = 10 at 1, the frame's edges. The loop covers
    // -3 to 2.8, about one frame beyond on either side, in 900 dots.
    for (int j = -n; j < 2 * n; ++j)
      for (int i = -n; i < 2 * n; ++i) {
        QZVECTORDP v{i * 2 * a / n - a, j * 2.0 / n - 1, 0, 1}, o;
        QzMatrixDP_Transform(&o, &v, &m);
        const bool inFrame = i >= 0 && i <= n && j >= 0 && j <= n;
        const COLORREF dot = inFrame ? d->colours.highlight : Blend(d->colours.line, d->colours.background, 140);
        SetPixelV(dc, static_cast<int>(o.x + 0.5), static_cast<int>(o.y + 0.5), dot);
      }
  }
}

// The world axes, faint, under everything else.
void PaintWorldAxes(ModelViewData* d, HDC dc) {
  QZMATRIXDP m;
  QzMatrixDP_MakeIdentity(&m);
  // The scale goes in first, so each axis is 0.4 long before the orientation and the view are
  // applied.
  QzMatrixDP_Scale(&m, 0.4, 0.4, 0.4);
  QzMatrixDP_Concatenate(&m, d->baseOrientation);
  QzMatrixDP_Concatenate(&m, &d->view);
  AxisTriad(dc, ModelView_Projection(d, m), Blend(d->colours.line, d->colours.background, 100), d->colours.background,
            false);
}

// The edited box: its faces (onto the surface), its triad, the parent box
// faint, then its wireframe with the hovered corner lit.
void PaintBox(ModelViewData* d, HDC dc, const ModelViewSurface* surface) {
  const uint32_t hover = d->hover;
  const bool inside = (hover & 0xFF) == kMvHitBox;
  // Bits 16 to 19 hold the corner number plus one, with 0 for no corner: 0x30000 together with a
  // box hit gives corner 2.
  const int hoveredCorner = inside && (hover & 0xF0000) ? static_cast<int>((hover >> 16) & 0xF) - 1 : -1;
  // Hovering the box away from its corners lights all its edges; hovering a corner lights just the
  // edges that meet there, through `handle`.
  const COLORREF edge = inside && hoveredCorner < 0 ? d->colours.highlight : d->colours.line;
  const COLORREF handle = inside ? d->colours.highlight : d->colours.line;
  // The faces go under every line; a repaint straight onto the window
  // (no surface) leaves the faces already there.
  if (surface) {
    // GDI may still hold batched drawing. It has to reach the section before the faces are written
    // to the same memory, or the background could land on top of them.
    GdiFlush();
    ModelView_PaintFaces(d, *surface);
  }
  QZMATRIXDP m;
  QzMatrixDP_MakeIdentity(&m);
  QzMatrixDP_Scale(&m, 0.5, 0.5, 0.5);
  ModelView_ViewChain(d, &m, d->box, true, kBoxFrame | kChainBase | kChainView);
  AxisTriad(dc, ModelView_Projection(d, m), handle, d->colours.background, false);
  if (d->style & MVS_PARENTBOX) {
    QZMATRIXDP pm;
    d->parentBox.GetMatrix(&pm);
    QzMatrixDP_Concatenate(&pm, d->baseOrientation);
    QzMatrixDP_Concatenate(&pm, &d->view);
    const COLORREF faint = Blend(d->colours.line, d->colours.background, 90);
    // No hovered corner and one colour for both roles keep the parent box unlit. It comes before
    // the edited box's wireframe, which therefore lies over it.
    Wireframe(dc, ModelView_Projection(d, pm), -1, faint, faint);
  }
  ModelView_ViewChain(d, &m, d->box, false, kBoxFull | kChainBase | kChainView);
  Wireframe(dc, ModelView_Projection(d, m), hoveredCorner, edge, handle);
}

// The pivot as a circle of a tenth of the unit on screen.
void PaintPivot(ModelViewData* d, HDC dc) {
  const uint32_t hover = d->hover;
  QZMATRIXDP m;
  ModelView_ViewChain(d, &m, d->box, false, kPivotFrame | kChainBase | kChainView);
  QZVECTORDP p;
  if (ModelView_Project(ModelView_Projection(d, m), {0, 0, 0, 1}, &p, 0)) {
    // The radius is a screen length and the ellipse is drawn flat, so the pivot stays a circle
    // however the view is turned.
    const double r = ModelView_ScreenLength(d, 0.1);
    HPEN pen = CreatePen(PS_SOLID, 2, hover == kMvHitPivot ? d->colours.highlight : d->colours.line);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, ToInt(p.x - r), ToInt(p.y - r), ToInt(p.x + r), ToInt(p.y + r));
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(pen);
  }
}

// The rotation rings of the axes the constraints let turn; the hovered
// ring lit, with its axis in the triad.
void PaintRings(ModelViewData* d, HDC dc) {
  const uint32_t hover = d->hover;
  const uint32_t c = d->Constraints();
  QZMATRIXDP m;
  // With the object-space constraint the rings follow the box's frame, otherwise the pivot's.
  ModelView_ViewChain(d, &m, d->box, false, ((c & MVC_OBJECTSPACE) ? kBoxFrame : kPivotFrame) | kChainBase | kChainView);
  const ModelViewProjection p = ModelView_Projection(d, m);
  static const uint32_t kNoRotate[3] = {MVC_NOROTATE_X, MVC_NOROTATE_Y, MVC_NOROTATE_Z};
  static const uint32_t kBits[3] = {kMvRingX, kMvRingY, kMvRingZ};
  int hotAxis = -1;
  for (int axis = 0; axis < 3; ++axis) {
    if (c & kNoRotate[axis]) continue;
    const bool hot = (hover & 0xFF) == kMvHitRing && (hover & kBits[axis]);
    if (hot) hotAxis = axis;
    // The ring is 64 chords, projected one by one, so a piece that cannot be projected is left out
    // while the rest still shows.
    for (int i = 0; i < 64; ++i) {
      auto ringPoint = [&](double a) {
        QZVECTORDP v{0, 0, 0, 1};
        const double cs = 0.5 * std::cos(a), sn = 0.5 * std::sin(a);
        // Cosine and sine go to the two axes that follow `axis` in the cycle x, y, z, x, which
        // puts the ring in the plane across its axis. The z ring starts at (0.5, 0, 0) and turns
        // toward y.
        if (axis == 0) v.y = cs, v.z = sn;
        else if (axis == 1) v.z = cs, v.x = sn;
        else v.x = cs, v.y = sn;
        return v;
      };
      QZVECTORDP A, B;
      if (ModelView_ProjectLine(p, ringPoint(2 * kModelViewPaintPi * i / 64), ringPoint(2 * kModelViewPaintPi * (i + 1) / 64), &A, &B, 0))
        Line(dc, A, B, hot ? d->colours.highlight : d->colours.line);
    }
  }
  // Waits until the loop has drawn the rings, so the axis lies over them. The half scale goes
  // ahead of the ring matrix to end the axis at the ring's radius, and `true` keeps its letter
  // even end-on.
  if (hotAxis >= 0) {
    QZMATRIXDP s;
    QzMatrixDP_MakeIdentity(&s);
    QzMatrixDP_Scale(&s, 0.5, 0.5, 0.5);
    QzMatrixDP_Concatenate(&s, &m);
    AxisTriad(dc, ModelView_Projection(d, s), d->colours.highlight, d->colours.background, true, hotAxis);
  }
}

// The camera view's frame guides at the sides, and the focus rectangle.
void PaintFrameGuidesAndFocus(ModelViewData* d, HDC dc, const RECT& client) {
  // Guides appear only where the client is wider than the frame. For a 1000 by 400 client and an
  // aspect of 1.5 the frame is 600 wide, with lines at 200 and 800.
  if (d->viewType == kViewCamera && d->frameAspect > 0 && client.right > client.bottom * d->frameAspect) {
    const QZVECTORDP top1{std::trunc((client.right - client.bottom * d->frameAspect) / 2 + 0.5), 0, 0, 1};
    const QZVECTORDP top2{std::trunc((client.right + client.bottom * d->frameAspect) / 2 + 0.5), 0, 0, 1};
    Line(dc, top1, {top1.x, double(client.bottom), 0, 1}, d->colours.line);
    Line(dc, top2, {top2.x, double(client.bottom), 0, 1}, d->colours.line);
  }
  // DrawFocusRect inverts pixels, so a second call on the same spot would erase the first. It
  // shares the layer bit of the background, which has been filled afresh by now.
  if (GetFocus() == d->window) {
    RECT f = client;
    InflateRect(&f, -2, -2);
    DrawFocusRect(dc, &f);
  }
}

// The view's label in its corner.
void PaintLabel(ModelViewData* d, HDC dc) {
  const uint32_t hover = d->hover;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, hover == kMvHitLabel ? d->colours.highlight : d->colours.line);
  SetBkColor(dc, d->colours.background);
  // Opaque text fills its cells with the background colour, so a label repainted on its own covers
  // the one before.
  SetBkMode(dc, OPAQUE);
  const wchar_t* text = ModelView_LabelText(d->viewType);
  TextOutW(dc, d->label.left, d->label.top, text, lstrlenW(text));
  SelectObject(dc, old);
}

// The zoom and pan buttons, lit when hovered.
void PaintButtons(ModelViewData* d, HDC dc) {
  const uint32_t hover = d->hover;
  // Zoom: a magnifier; pan: a cross of arrows.
  const COLORREF zc = hover == kMvHitZoomButton ? d->colours.highlight : d->colours.line;
  const COLORREF pc = hover == kMvHitPanButton ? d->colours.highlight : d->colours.line;
  const RECT& z = d->zoomButton;
  HPEN pen = CreatePen(PS_SOLID, 1, zc);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, z.left + 2, z.top + 2, z.right - 5, z.bottom - 5);
  MoveToEx(dc, z.right - 6, z.bottom - 6, nullptr);
  LineTo(dc, z.right - 1, z.bottom - 1);
  // Putting the first pen back lets `op` pick up the DC's original pen again below. The null brush
  // stays selected until `ob` goes back at the end.
  SelectObject(dc, op);
  DeleteObject(pen);
  const RECT& pr = d->panButton;
  pen = CreatePen(PS_SOLID, 1, pc);
  op = SelectObject(dc, pen);
  const int mx = (pr.left + pr.right) / 2, my = (pr.top + pr.bottom) / 2;
  MoveToEx(dc, pr.left + 1, my, nullptr);
  LineTo(dc, pr.right - 1, my);
  MoveToEx(dc, mx, pr.top + 1, nullptr);
  LineTo(dc, mx, pr.bottom - 1);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(pen);
}

// The layers in the order they stack: each bit of `layers` paints one, when
// the style shows it.
void PaintLayers(ModelViewData* d, HDC dc, const RECT& client, uint32_t layers, const ModelViewSurface* surface) {
  const uint32_t c = d->Constraints();
  if (layers & kLayerBackground) PaintBackground(d, dc, client);
  if ((layers & kLayerAxes) && (d->style & MVS_AXES)) PaintWorldAxes(d, dc);
  if ((layers & kLayerBox) && (d->style & MVS_BOX)) PaintBox(d, dc, surface);
  if ((layers & kLayerPivot) && (d->style & MVS_PIVOT)) PaintPivot(d, dc);
  if ((layers & kLayerRings) && (d->style & MVS_RINGS) && (c & MVC_ROTATE)) PaintRings(d, dc);
  // Shares the background's bit but comes after the box, pivot and rings, so the guides and the
  // focus rectangle lie over them.
  if (layers & kLayerBackground) PaintFrameGuidesAndFocus(d, dc, client);
  if ((layers & kLayerLabel) && (d->style & MVS_LABEL)) PaintLabel(d, dc);
  if ((layers & kLayerButtons) && (d->style & MVS_BUTTONS)) PaintButtons(d, dc);
}

}  // namespace

// Without the background bit the layers go straight over what the window already shows. With it
// the view is composed in memory and copied in one blit, so no half-painted state is seen. The
// colours are fetched first because the painters read them from `d`.
void ModelView_Paint(ModelViewData* d, HDC dc, uint32_t layers) {
  d->colours = MotionColours_ModelView();
  RECT client;
  GetClientRect(d->window, &client);
  if (!(layers & kLayerBackground)) {
    PaintLayers(d, dc, client, layers, nullptr);
    return;
  }
  // A 32-bit top-down section, so that the faces can be painted pixel by pixel.
  const int width = std::max(1L, client.right), height = std::max(1L, client.bottom);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, as ModelViewSurface expects. Rows of 32-bit pixels
  // need no padding, so the stride equals the width.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  // If either object cannot be made, whichever exists is released and the view is painted straight
  // onto `dc`, without the shaded faces, which need a surface.
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    PaintLayers(d, dc, client, layers, nullptr);
    return;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  const ModelViewSurface surface{static_cast<uint32_t*>(bits), width, height};
  PaintLayers(d, memory, client, layers, &surface);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
