// Scope graticules. Straight lines are written into the image directly (one
// pixel wide, level byte 0); rings and target boxes go through the
// anti-aliased primitives; labels are GDI text on the image's context, so
// every switch between the two flushes GDI first.
#include "preview/scopes/scopegraticule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernel/ui/qzuifont.h"
#include "preview/scopes/scopeaadraw.h"

namespace {

constexpr int kUiFont = 100;
constexpr double kPi = 3.14159265358979323846;

// A test colour as fractions of the code range, 0 to 1, turned into code values with blackCode and
// codeRange where it is used.
struct Bar {
  const wchar_t* label;
  double r, g, b;
};
// The 75 % bars as the vectorscope labels them, and the waveform's order.
constexpr Bar kVectorBars[6] = {{L"R", 0.75, 0, 0},     {L"Yl", 0.75, 0.75, 0}, {L"G", 0, 0.75, 0},
                                {L"Cy", 0, 0.75, 0.75}, {L"B", 0, 0, 0.75},     {L"Mg", 0.75, 0, 0.75}};
// In order of falling luma, so the target lines in Waveform form a descending staircase.
constexpr Bar kWaveBars[7] = {{L"", 0.75, 0.75, 0.75}, {L"", 0.75, 0.75, 0}, {L"", 0, 0.75, 0.75}, {L"", 0, 0.75, 0},
                              {L"", 0.75, 0, 0.75},    {L"", 0.75, 0, 0},    {L"", 0, 0, 0.75}};
// Multiples of 16 between the major codes. Histogram and Parade draw these as dim lines without a
// number; the major ones get a label and a brighter line.
constexpr int kCodeMinor[12] = {16, 32, 48, 80, 96, 112, 144, 160, 176, 208, 224, 240};
constexpr int kCodeMajor[5] = {0, 64, 128, 192, 255};

// Truncates toward zero; callers that want the nearest pixel add 0.5 themselves.
inline int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// The clip is inclusive on all sides. Byte 3 is set to 0 because the plots read it as accumulated
// intensity, and a line must not count as data.
void PutPixel(const ScopeImage& image, const ScopeRect& clip, int32_t x, int32_t y, COLORREF c) {
  if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
  uint8_t* p = image.Pixel(x, y);
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  p[3] = 0;
}
void HLine(const ScopeImage& image, const ScopeRect& clip, int32_t x0, int32_t x1, int32_t y, COLORREF c) {
  for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) PutPixel(image, clip, x, y, c);
}
void VLine(const ScopeImage& image, const ScopeRect& clip, int32_t x, int32_t y0, int32_t y1, COLORREF c) {
  for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) PutPixel(image, clip, x, y, c);
}

// Zero bytes are both the black background and level 0. Width() is right - left, hence the + 1 for
// an inclusive rectangle. Rows are cleared one at a time because the image is wider than the panel
// may be and its stride can be negative.
void FillArea(const ScopeImage& image, const ScopeRect& a) {
  for (int32_t y = a.top; y <= a.bottom; ++y) std::memset(image.Pixel(a.left, y), 0, (a.Width() + 1) * 4);
}

SIZE Extent(HDC dc, const wchar_t* text) {
  SIZE s{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &s);
  return s;
}

// Text in a box clipped to the inner area; false (nothing drawn) when the clipped box is empty.
bool Label(HDC dc, const ScopeRect& a, const RECT& box, const wchar_t* text, RECT* drawn) {
  // RECT excludes its right and bottom edges while ScopeRect includes them, so both grow by one.
  const RECT area{a.left, a.top, a.right + 1, a.bottom + 1};
  RECT clipped;
  if (!IntersectRect(&clipped, &box, &area)) return false;
  GdiFlush();
  ExtTextOutW(dc, box.left, box.top, ETO_CLIPPED, &clipped, text, static_cast<UINT>(wcslen(text)), nullptr);
  GdiFlush();
  // Hands back the whole box, not the clipped part.
  if (drawn) *drawn = box;
  return true;
}

// `out` must hold at least 16 characters.
void Number(wchar_t* out, int v) { swprintf(out, 16, L"%d", v); }

// Marks a target with the four corners of a box that spans 20 % of its distance from the centre
// inwards and outwards, and 10 degrees to either side.
void TargetBox(const ScopeImage& image, const ScopeRect& a, double cx, double cy, double tx, double ty) {
  // Image rows grow downwards, so dy is flipped to make the angle run counterclockwise; `at` flips
  // it back. A target on the centre has no direction and is skipped.
  const double dx = tx - cx, dy = cy - ty;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0.0) return;
  const double theta = std::atan2(dy, dx);
  const double ten = 10.0 * kPi / 180.0, three = 3.0 * kPi / 180.0;
  auto at = [&](double r, double angle, double* x, double* y) {
    *x = cx + r * std::cos(angle);
    *y = cy - r * std::sin(angle);
  };
  for (double side : {-ten, ten}) {
    // Each radial side is drawn in its outer thirds only. For a distance of 100 the pieces cover
    // 80 to 93.3 and 106.7 to 120.
    const double radial[2][2] = {{0.8, 0.8 + 0.4 / 3.0}, {1.2 - 0.4 / 3.0, 1.2}};
    for (const auto& seg : radial) {
      double x1, y1, x2, y2;
      at(seg[0] * len, theta + side, &x1, &y1);
      at(seg[1] * len, theta + side, &x2, &y2);
      // AaLine_Draw takes an exclusive right and bottom, AaRing_DrawPart below takes the inclusive
      // rectangle as it is.
      AaLine_Draw(ScopeRect{a.left, a.top, a.right + 1, a.bottom + 1}, image, x1, y1, x2, y2, kScopeTarget);
    }
  }
  for (double radius : {0.8 * len, 1.2 * len}) {
    // The arcs run from 3 to 10 degrees on each side, leaving a 6 degree opening in the middle.
    const double pieces[2][2] = {{theta + three, theta + ten}, {theta - ten, theta - three}};
    for (const auto& piece : pieces) {
      double x1, y1, x2, y2;
      at(radius, piece[0], &x1, &y1);
      at(radius, piece[1], &x2, &y2);
      AaRing_DrawPart(image, cx, cy, radius, x1, y1, x2, y2, kScopeTarget, a);
    }
  }
}

void Vectorscope(ScopePanel* panel, HDC dc, const ScopeImage& image, const ScopeSettings& s) {
  const ScopeRect& a = panel->inner;
  const double rho = std::min(a.Width(), a.Height()) * 0.5;
  const double cx = (a.left + a.right) * 0.5, cy = (a.top + a.bottom) * 0.5;
  const bool zoomed = panel->modeCommand == kScopeModeVectorZoomed;
  // Must equal the full scales in Scope_PlotVectorscope, or the rings would not fit the plotted
  // points.
  const double n = zoomed ? 45.0 : 120.0;
  const double u = rho / n;
  panel->plot = a;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Rings at 20 to 100 in the normal view; the zoomed one ends at 45 and so gets only 20 and 40.
  for (int v = 20; v <= 100 && v <= n; v += 20) {
    GdiFlush();
    AaRing_Draw(image, cx, cy, v * u, kScopeText, a);
    wchar_t text[16];
    Number(text, v);
    const SIZE e = Extent(dc, text);
    // The number stands just right of the vertical axis with its lower edge at the top of its
    // ring.
    const int32_t left = Trunc(cx) + 1, bottom = Trunc(cy - v * u + 0.5) + 1;
    Label(dc, a, RECT{left, bottom - e.cy, left + e.cx, bottom}, text, &panel->labelBox);
  }
  const int32_t hy = Trunc(cy), vx = Trunc(cx);
  // The axes stop 30 units short of the centre, which leaves the area of weak colours free.
  HLine(image, a, a.left, Trunc(cx - 30 * u + 0.5), hy, kScopeText);
  HLine(image, a, Trunc(cx + 30 * u + 0.5), a.right, hy, kScopeText);
  VLine(image, a, vx, a.top, Trunc(cy - 30 * u + 0.5), kScopeText);
  VLine(image, a, vx, Trunc(cy + 30 * u + 0.5), a.bottom, kScopeText);
  // ScopeGraticule_VectorTarget works with the 120 scale only, so its positions would be wrong in
  // the zoomed view.
  if (zoomed) return;
  const COLORREF oldText = SetTextColor(dc, kScopeTarget);
  for (const Bar& bar : kVectorBars) {
    double tx, ty;
    ScopeGraticule_VectorTarget(a, s, bar.r, bar.g, bar.b, &tx, &ty);
    const SIZE e = Extent(dc, bar.label);
    const int32_t left = Trunc(tx - e.cx * 0.5), top = Trunc(ty - e.cy * 0.5);
    // A label that falls wholly outside the panel takes its target box with it.
    if (Label(dc, a, RECT{left, top, left + e.cx, top + e.cy}, bar.label, nullptr)) TargetBox(image, a, cx, cy, tx, ty);
  }
  SetTextColor(dc, oldText);
}

// The left label column shared by the waveform and the parade: its right edge.
int32_t LabelColumn(ScopePanel* panel, HDC dc, const int* values, int count) {
  int32_t widest = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t text[16];
    Number(text, values[i]);
    widest = std::max<int32_t>(widest, Extent(dc, text).cx);
  }
  // Room for the widest number plus one pixel of margin. The plot starts two pixels further right:
  // with inner.left 0 and a widest label of 21, the edge is 22 and plot.left 24.
  const int32_t xr = panel->inner.left + 1 + widest;
  panel->plot.left = xr + 2;
  // Too narrow for a plot: the flag goes, and the callers draw their labels and then stop.
  if (panel->plot.Width() < 1) panel->flags &= ~kPanelPlot;
  return xr;
}

// Right-aligned at xr and centred on row y: a text 13 high at y = 100 covers rows 94 to 106.
void ColumnLabel(ScopePanel* panel, HDC dc, int32_t xr, int32_t y, int value) {
  wchar_t text[16];
  Number(text, value);
  const SIZE e = Extent(dc, text);
  const int32_t bottom = e.cy / 2 + y + 1;
  Label(dc, panel->inner, RECT{xr - e.cx, bottom - e.cy, xr, bottom}, text, &panel->labelBox);
}

// Repeats the scale of Scope_PlotWaveform. LabelColumn moves only plot.left, so the panel's inner
// height is also the plot's height and both place an IRE value alike.
void Waveform(ScopePanel* panel, HDC dc, const ScopeImage& image, const ScopeSettings& s) {
  const ScopeRect& a = panel->inner;
  const double k = a.Height() / 160.0;
  const double y0 = a.bottom - 30.0 * k;
  auto yOf = [&](double v) { return Trunc(y0 - v * k); };
  static const int kLabels[8] = {-20, 0, 20, 40, 60, 80, 100, 120};
  const int32_t xr = LabelColumn(panel, dc, kLabels, 8);
  // Minor lines cross the label column too and are drawn before the labels, so the transparent
  // text lies on top of them.
  for (int v : {-10, 10, 30, 50, 70, 90, 110}) HLine(image, a, a.left, a.right, yOf(v), kScopeMinorLine);
  for (int v : kLabels) ColumnLabel(panel, dc, xr, yOf(v), v);
  if (!(panel->flags & kPanelPlot)) return;
  const ScopeRect& p = panel->plot;
  for (int v : {-20, 20, 40, 60, 80, 120}) HLine(image, a, p.left, p.right, yOf(v), kScopeMediumLine);
  for (int v : {0, 100}) HLine(image, a, p.left, p.right, yOf(v), kScopeText);
  const int32_t w = p.Width();
  for (int i = 0; i < 7; ++i) {
    const Bar& bar = kWaveBars[i];
    const double r = s.blackCode + s.codeRange * bar.r, g = s.blackCode + s.codeRange * bar.g,
                 b = s.blackCode + s.codeRange * bar.b;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    // The same luma to IRE conversion as the plot. The 75 % white bar has luma 180.25 in studio
    // range, which is 75 IRE with setup 0 and 76.9 with setup 7.5.
    const double level = s.setup + (luma - s.blackCode) * (100.0 - s.setup) / s.codeRange;
    HLine(image, a, p.left + i * w / 7, p.left + (i + 1) * w / 7, Trunc(y0 - level * k), kScopeTarget);
  }
}

// Codes run across 288 units with 16 of them before code 0. The plot begins one pixel right of the
// line for 0 and ends at the line for 255.
void Histogram(ScopePanel* panel, HDC dc, const ScopeImage& image) {
  const ScopeRect& a = panel->inner;
  const double d = a.Width() / 288.0;
  auto xOf = [&](int v) { return Trunc((v + 16) * d + a.left); };
  panel->plot.left = a.left + Trunc(16 * d) + 1;
  panel->plot.right = a.left + Trunc(271 * d);
  int32_t lowest = a.top;
  for (int v : kCodeMajor) {
    wchar_t text[16];
    Number(text, v);
    const SIZE e = Extent(dc, text);
    const int32_t left = xOf(v) - e.cx / 2, top = a.top + 1;
    Label(dc, a, RECT{left, top, left + e.cx, top + e.cy}, text, &panel->labelBox);
    lowest = std::max<int32_t>(lowest, top + e.cy);
  }
  panel->plot.top = lowest + 1;
  // Leaves the same margin below as the labels take above: with the panel from 0 to 200 and labels
  // down to 14, the plot covers 15 to 185.
  panel->plot.bottom = a.bottom + a.top - lowest - 1;
  if (panel->plot.Width() < 0 || panel->plot.Height() < 0) panel->flags &= ~kPanelPlot;
  if (!(panel->flags & kPanelPlot)) return;
  const ScopeRect& p = panel->plot;
  for (int v : kCodeMinor) VLine(image, a, xOf(v), p.top, p.bottom, kScopeMinorLine);
  for (int v : kCodeMajor) VLine(image, a, xOf(v), p.top, p.bottom, kScopeText);
}

// Uses the 288 unit scale of Scope_PlotParade, with code 0 at 16 units above the bottom.
void Parade(ScopePanel* panel, HDC dc, const ScopeImage& image) {
  const ScopeRect& a = panel->inner;
  const double k = a.Height() / 288.0;
  auto yOf = [&](int v) { return Trunc(a.bottom - (v + 16) * k); };
  const int32_t xr = LabelColumn(panel, dc, kCodeMajor, 5);
  for (int v : kCodeMajor) ColumnLabel(panel, dc, xr, yOf(v), v);
  if (!(panel->flags & kPanelPlot)) return;
  const ScopeRect& p = panel->plot;
  for (int v : kCodeMinor) HLine(image, a, p.left, p.right, yOf(v), kScopeMinorLine);
  for (int v : kCodeMajor) HLine(image, a, p.left, p.right, yOf(v), kScopeText);
}

}  // namespace

// Keeps the font, colour and background mode that each call replaces, so that the destructor can
// hand the context back as it was. Transparent mode lets lines show between the letters.
ScopeTextContext::ScopeTextContext(HDC dc, COLORREF text)
    : dc_(dc),
      oldFont_(SelectObject(dc, QzGetUIFont(kUiFont))),
      oldColour_(SetTextColor(dc, text)),
      oldMode_(SetBkMode(dc, TRANSPARENT)) {}

ScopeTextContext::~ScopeTextContext() {
  SetBkMode(dc_, oldMode_);
  SetTextColor(dc_, oldColour_);
  if (oldFont_) SelectObject(dc_, oldFont_);
}

// Applies the vectorscope's own weights and scale to one bar. With a side of 240 and setup 0, 75 %
// red lands 22 pixels left of the centre and 92 above it.
void ScopeGraticule_VectorTarget(const ScopeRect& a, const ScopeSettings& s, double r, double g, double b,
                                 double* tx, double* ty) {
  const double rho = std::min(a.Width(), a.Height()) * 0.5;
  const double cx = (a.left + a.right) * 0.5, cy = (a.top + a.bottom) * 0.5;
  const double scale = 2.0 * (100.0 - s.setup) / s.codeRange * rho / 120.0;
  const double rc = s.blackCode + s.codeRange * r, gc = s.blackCode + s.codeRange * g,
               bc = s.blackCode + s.codeRange * b;
  *tx = cx + scale * (0.436 * bc - 0.289 * gc - 0.147 * rc);
  *ty = cy - scale * (0.615 * rc - 0.515 * gc - 0.100 * bc);
}

// Does nothing for a null panel or one without kPanelGraticule. Otherwise it resets the plot
// rectangle, kPanelPlot and the label box first, because the drawing functions narrow the one and
// may clear the other.
void ScopeGraticule_Draw(ScopePanel* panel, HDC dc, const ScopeImage& image, const ScopeSettings& settings,
                         bool fill) {
  if (!panel || !(panel->flags & kPanelGraticule)) return;
  GdiFlush();
  if (fill) FillArea(image, panel->inner);
  panel->plot = panel->inner;
  panel->flags |= kPanelPlot;
  panel->labelBox = RECT{};
  ScopeTextContext text(dc);
  switch (panel->kind) {
    case kScopeVectorscope: Vectorscope(panel, dc, image, settings); break;
    case kScopeWaveform: Waveform(panel, dc, image, settings); break;
    case kScopeHistogramKind: Histogram(panel, dc, image); break;
    default: Parade(panel, dc, image); break;
  }
  // Leaves no text pending in GDI, so whoever reads the image's bytes next, such as
  // GraticuleOverlay_Capture, sees the labels.
  GdiFlush();
}
