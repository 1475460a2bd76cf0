/*
 * Paints the inside of a surround pan control with GDI and works out the gains and positions
 * behind the picture. Each drawing function puts back the objects, colours and modes it changed in
 * the device context, and nothing is kept between calls. The pan law is asked for gains in one
 * place: the wedges and labels use them directly, while the grid searches them for positions where
 * two groups of speakers stand in a given ratio. Film panning has its own geometry, with speakers
 * on a circle, positions clamped to it, and rays and rings in place of balance lines.
 */
#include "audio/mixer/pannerdraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/mixer/mixertexts.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/envelopesurround.h"
#include "model/core/envelope.h"
#include "timeline/view/paint/gainlevels.h"
#include "ui/skinlook.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBalanceReach = 0.999;
// Relative to the target: for 0 dB a ratio from 0.99 to 1.01 is accepted.
constexpr double kBalanceTolerance = 0.01;
constexpr int kBalanceIterations = 64;
constexpr double kBalanceLevels[] = {6.0, 0.0, -6.0};
// In tenths of a decibel, so the labels bottom out at -96.0 dB.
constexpr int32_t kLabelFloor = -960;
// Clears bit 3 and keeps the others. The balance search uses this fixed mask, so the lines do not
// move with the channels that are switched on.
constexpr uint32_t kEveryButLfe = ~uint32_t(0x8);
constexpr int32_t kPannerDrawPanTypeFilm = 5;
// Counted in envelope points, not in time: a dot 1.8 or more points from the cursor has faded
// fully.
constexpr double kTrailReach = 1.8;
constexpr int32_t kEnvPanX = 1, kEnvPanY = 96;

POINT Round(double x, double y) {
  return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

// Directions are screen angles in radians, 0 to the right and growing clockwise because y runs
// down, and they point from the speaker into the area. In the film layout the front left speaker
// sits 30 degrees left of the top, so its wedge looks back to the centre along 60 degrees. The
// sign of a label offset tells on which side of the speaker the label lies.
struct SpeakerPlace {
  uint32_t speaker;
  int gain;       // index into the five gains
  double theta;   // film angle (0 front, positive left)
  double squareDirection, filmDirection;
  int labelDx, labelDy;
  UINT align;
};
const SpeakerPlace kPlaces[] = {
    {kPanSpeakerFrontLeft, kSpeakerGainFrontLeft, kPi / 6, kPi / 4, kPi / 3, 5, 4, DT_LEFT | DT_TOP},
    {kPanSpeakerFrontRight, kSpeakerGainFrontRight, -kPi / 6, 3 * kPi / 4, 2 * kPi / 3, -5, 4, DT_RIGHT | DT_TOP},
    {kPanSpeakerBackRight, kSpeakerGainBackRight, -1.9198621771937625, 5 * kPi / 4, 3.490658503988659, -5, -4,
     DT_RIGHT | DT_BOTTOM},
    {kPanSpeakerBackLeft, kSpeakerGainBackLeft, 1.9198621771937625, 7 * kPi / 4, -0.34906585039886595, 5, -4,
     DT_LEFT | DT_BOTTOM},
    {kPanSpeakerFrontCentre, kSpeakerGainCentre, 0.0, kPi / 2, kPi / 2, 0, 4, DT_CENTER | DT_TOP},
};

// Film speakers lie on the largest circle that fits the area, the others on its corners and the
// middle of its top edge. In a film area from 0,0 to 200,200 the front left speaker comes to 100 -
// 100 sin 30 = 50 across and 100 - 100 cos 30 = 13 down, with the fraction dropped.
POINT PlaceOf(const RECT* a, const SpeakerPlace& p, bool film) {
  if (film) {
    const double cx = a->left + (a->right - a->left) / 2.0, cy = a->top + (a->bottom - a->top) / 2.0;
    const double r = std::min((a->right - a->left) / 2.0, (a->bottom - a->top) / 2.0);
    return POINT{static_cast<LONG>(cx - r * std::sin(p.theta)), static_cast<LONG>(cy - r * std::cos(p.theta))};
  }
  switch (p.speaker) {
    case kPanSpeakerFrontLeft: return POINT{a->left, a->top};
    case kPanSpeakerFrontRight: return POINT{a->right, a->top};
    case kPanSpeakerBackRight: return POINT{a->right, a->bottom};
    case kPanSpeakerBackLeft: return POINT{a->left, a->bottom};
    default: return POINT{(a->left + a->right) / 2, a->top};
  }
}

// Moves along one axis with the other held at 0. For a vertical line the ratio is back left to
// back right, for a horizontal one the three front gains to the two rear ones. A silent divisor
// gives HUGE_VAL, which still compares correctly as the upper end in the search.
double BalanceRatio(bool vertical, double at, int32_t panType, float centre) {
  double g[kSpeakerGainCount];
  SurroundPanner_ComputeSpeakerGains(vertical ? float(at) : 0.0f, vertical ? 0.0f : float(at), centre, panType,
                                     kEveryButLfe, g);
  if (vertical) return g[kSpeakerGainBackRight] > 0 ? g[kSpeakerGainBackLeft] / g[kSpeakerGainBackRight] : HUGE_VAL;
  const double rear = g[kSpeakerGainBackLeft] + g[kSpeakerGainBackRight];
  const double front = g[kSpeakerGainFrontLeft] + g[kSpeakerGainFrontRight] + g[kSpeakerGainCentre];
  return rear > 0 ? front / rear : HUGE_VAL;
}

// The selection colour (the puck's): the speakers' gain wedges are shades of it.
COLORREF AccentColour() { return Skin_GetColor(COLOR_HIGHLIGHT); }

}  // namespace

COLORREF Color_Blend(COLORREF a, COLORREF b, double t) {
  // The weight becomes 0 to 255, and the shifts below divide by 255 with rounding and without a
  // division. From 0 to 255 at t = 0.5, k is 127, d is 32513 and the channel becomes 127; at t = 1
  // the result is exactly b.
  const int k = static_cast<int>(t * 255.0);
  auto channel = [&](int ca, int cb) {
    const int d = (cb - ca) * k + 128;
    return std::clamp(ca + ((d + (d >> 8)) >> 8), 0, 255);
  };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

// Runs the pan law once for each output pair and folds the four coefficients of a pair into two
// speakers: g0 and g3 average into the left one, g1 and g2 into the right one. The centre takes
// just the g0 and g3 half of its pair. The order of the gains is that of the kSpeakerGain indices,
// which the speaker table relies on.
void SurroundPanner_ComputeSpeakerGains(float x, float y, float centre, int32_t panType, uint32_t channelMask,
                                        double gains[kSpeakerGainCount]) {
  const PanLawInput in = {1.0f, 1.0f, x, y, centre, 1.0f, channelMask};
  tQZENGINE_PAN2STEREO front{}, rear{}, middle{};
  SurroundPan_ComputeGains(&in, &front, panType, PANLAW_PAIR_FRONT);
  SurroundPan_ComputeGains(&in, &rear, panType, PANLAW_PAIR_SURROUND);
  SurroundPan_ComputeGains(&in, &middle, panType, PANLAW_PAIR_CENTRE_LFE);
  gains[kSpeakerGainFrontLeft] = (front.g0 + front.g3) / 2.0;
  gains[kSpeakerGainFrontRight] = (front.g1 + front.g2) / 2.0;
  gains[kSpeakerGainBackRight] = (rear.g1 + rear.g2) / 2.0;
  gains[kSpeakerGainBackLeft] = (rear.g0 + rear.g3) / 2.0;
  gains[kSpeakerGainCentre] = (middle.g0 + middle.g3) / 2.0;
}

// Pan coordinates run from -1 to 1 with y pointing up, so y is flipped for the screen. In an area
// from 0,0 to 200,200 the position 0.5, 0.5 lands at 150, 50. Either result pointer may be null.
void SurroundPanner_MapPanToPoint(const RECT* area, float x, float y, double* px, double* py) {
  if (px) *px = area->left + (area->right - area->left) * (x + 1.0) / 2.0;
  if (py) *py = area->top + (area->bottom - area->top) * (1.0 - y) / 2.0;
}

// Area grows with the square of the radius, hence the root: with radius 40 a gain of 0.25 fills a
// wedge of radius 20, and the reference arc for 0.5 lies at 28. A gain above 1 reaches past the
// outer wedge. The outer wedge has to be painted first, since the inner one and the arc go on top
// of it.
void SurroundPanner_DrawSpeakerWedge(HDC dc, POINT c, double radius, double gain, double direction, double sweep) {
  const int ro = static_cast<int>(std::lround(radius));
  const int ri = static_cast<int>(std::lround(radius * std::sqrt(std::max(gain, 0.0))));
  const int rr = static_cast<int>(std::lround(std::sqrt(radius * radius / 2.0)));
  const COLORREF face = Skin_GetColor(QZSKINCOLOR_FACE), accent = AccentColour();
  const COLORREF outer = Color_Blend(face, accent, 0.15), inner = Color_Blend(face, accent, 0.5);
  const COLORREF reference = Color_Blend(face, accent, 0.75);
  const double from = direction - sweep / 2, to = direction + sweep / 2;
  auto pie = [&](int r, COLORREF colour) {
    if (r <= 0) return;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    // GDI turns counter-clockwise on the screen: from the wedge's far edge back to its near one.
    const POINT start = Round(c.x + r * std::cos(to), c.y + r * std::sin(to));
    const POINT end = Round(c.x + r * std::cos(from), c.y + r * std::sin(from));
    // GDI leaves out the right and bottom edges of the bounding box, so one pixel is added there
    // to keep the pie centred on c.
    Pie(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1, start.x, start.y, end.x, end.y);
    // The old objects go back first, because GDI objects must not be deleted while they are
    // selected in a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  };
  pie(ro, outer);
  pie(ri, inner);
  if (rr > 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, reference);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const POINT start = Round(c.x + rr * std::cos(to), c.y + rr * std::sin(to));
    const POINT end = Round(c.x + rr * std::cos(from), c.y + rr * std::sin(from));
    Arc(dc, c.x - rr, c.y - rr, c.x + rr + 1, c.y + rr + 1, start.x, start.y, end.x, end.y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}

void SurroundPanner_DrawSpeakerGains(HDC dc, const RECT* area, float x, float y, float centre, int32_t panType,
                                     uint32_t channelMask, BOOL labels) {
  if (!dc || !area || area->right <= area->left) return;
  const bool film = panType == kPannerDrawPanTypeFilm;
  // Clamping changes the local copies before the gains are computed, so wedges and labels describe
  // the position inside the circle.
  if (film) Pan_ClampToCircle(&x, &y);
  double gains[kSpeakerGainCount];
  SurroundPanner_ComputeSpeakerGains(x, y, centre, panType, channelMask, gains);
  const uint32_t speakers = ChannelMask_ToSpeakerMask(channelMask);
  const double radius = 0.2 * (area->right - area->left);
  const int mode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(110));
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  for (const SpeakerPlace& p : kPlaces) {
    // The table lists all five places; a speaker that the channel mask does not feed gets neither
    // wedge nor label.
    if (!(speakers & p.speaker)) continue;
    const POINT c = PlaceOf(area, p, film);
    // A corner speaker opens a quarter circle and the centre, on the top edge, a half circle, so
    // both stay inside the area. Film speakers get a narrower 45 degrees.
    SurroundPanner_DrawSpeakerWedge(dc, c, radius, gains[p.gain], film ? p.filmDirection : p.squareDirection,
                                    film ? kPi / 4 : (p.speaker == kPanSpeakerFrontCentre ? kPi : kPi / 2));
    if (!labels) continue;
    wchar_t text[32];
    Mixer_FormatTenths(GainToTenthsDb(gains[p.gain], kLabelFloor), kLabelFloor, nullptr, text, 32);
    // The label sits clear of the speaker's marker, towards the middle of the area.
    const int clear = (area->right - area->left) / 24 + 2;
    const int dx = p.labelDx > 0 ? p.labelDx + clear : p.labelDx < 0 ? p.labelDx - clear : 0;
    const int dy = p.labelDy > 0 ? p.labelDy + clear : p.labelDy - clear;
    // Starts as a generous box around the label point. The lines below pull in the edges that the
    // text must touch, and a centred label keeps both sides so that it stays centred.
    RECT box = {c.x + dx - 200, c.y + dy - 100, c.x + dx + 200, c.y + dy + 100};
    // (DT_LEFT is no bit: a label neither right-aligned nor centred starts at the point.)
    if (!(p.align & (DT_RIGHT | DT_CENTER))) box.left = c.x + dx;
    if (p.align & DT_RIGHT) box.right = c.x + dx;
    if (p.align & DT_BOTTOM) box.bottom = c.y + dy;
    else box.top = c.y + dy;
    DrawTextW(dc, text, -1, &box, p.align | DT_SINGLELINE | DT_NOPREFIX);
  }
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
  SetBkMode(dc, mode);
}

// Bisects for the position where the balance ratio equals the level, turned into a factor first: 6
// dB is about 1.995 and -6 dB about 0.501. This relies on the ratio running in one direction along
// the axis. When it returns false, the result is left untouched.
bool SurroundPanner_FindBalance(bool vertical, double levelDb, int32_t panType, float centre, double* at) {
  const double target = std::pow(10.0, levelDb / 20.0);
  double lo = -kBalanceReach, hi = kBalanceReach;
  double rlo = BalanceRatio(vertical, lo, panType, centre), rhi = BalanceRatio(vertical, hi, panType, centre);
  // After the swap lo is the end with the smaller ratio, not the smaller coordinate. With ratios
  // of 50 at -0.999 and 0.02 at 0.999, lo becomes 0.999, and the halving works the same way for
  // both directions.
  if (rlo > rhi) {
    std::swap(lo, hi);
    std::swap(rlo, rhi);
  }
  // Written as a negated range test so that a ratio that is not a number is refused too.
  if (!(target >= rlo && target <= rhi)) return false;
  for (int i = 0; i < kBalanceIterations; ++i) {
    const double mid = (lo + hi) / 2;
    const double r = BalanceRatio(vertical, mid, panType, centre);
    if (std::fabs(r - target) <= kBalanceTolerance * target) {
      if (at) *at = mid;
      return true;
    }
    if (r < target) lo = mid;
    else hi = mid;
  }
  return false;
}

void SurroundPanner_DrawGrid(HDC dc, const RECT* a, int32_t panType, float centre, uint32_t) {
  if (!dc || !a) return;
  HPEN first = CreatePen(PS_DOT, 1, Skin_GetColor(QZSKINCOLOR_SHADOW));
  HPEN second = CreatePen(PS_DOT, 1, Color_Blend(Skin_GetColor(QZSKINCOLOR_SHADOW), Skin_GetColor(QZSKINCOLOR_FACE), 0.5));
  // With an opaque background GDI would fill the gaps of the dotted pens.
  const int mode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldPen = SelectObject(dc, first);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int w = a->right - a->left, h = a->bottom - a->top;
  if (panType == kPannerDrawPanTypeFilm) {
    const double cx = a->left + w / 2.0, cy = a->top + h / 2.0, r = std::min(w / 2.0, h / 2.0);
    // The same angles as the film speakers in the table, in degrees, so each ray ends at a
    // speaker.
    for (double degrees : {0.0, 30.0, 110.0, -110.0, -30.0}) {
      const double theta = degrees * kPi / 180.0;
      MoveToEx(dc, int(cx), int(cy), nullptr);
      LineTo(dc, int(cx - r * std::sin(theta)), int(cy - r * std::cos(theta)));
    }
    SelectObject(dc, second);
    // Evenly spaced rings: in a square area 160 wide the diameters are 160, 120, 80 and 40. The
    // null brush keeps them from covering the rays.
    for (int inset : {0, w / 8, w / 4, 3 * w / 8}) Ellipse(dc, a->left + inset, a->top + inset, a->right - inset, a->bottom - inset);
  } else {
    for (double level : kBalanceLevels) {
      double x = 0;
      // A level that the pan type cannot reach simply has no line.
      if (SurroundPanner_FindBalance(true, level, panType, centre, &x)) {
        const int px = int(a->left + w * (x * 0.5 + 0.5));
        MoveToEx(dc, px, a->top, nullptr);
        LineTo(dc, px, a->bottom);
      }
      double y = 0;
      if (SurroundPanner_FindBalance(false, level, panType, centre, &y)) {
        const int py = int(a->top + (0.5 - y * 0.5) * h);
        MoveToEx(dc, a->left, py, nullptr);
        LineTo(dc, a->right, py);
      }
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SetBkMode(dc, mode);
  DeleteObject(first);
  DeleteObject(second);
}

void SurroundPanner_DrawCaption(HDC dc, const RECT* a, int32_t panType) {
  // The type is added to the first text id below, so values outside the known range must stop
  // here.
  if (!dc || !a || panType < 0 || panType > kPannerDrawPanTypeFilm) return;
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(110));
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  // The metrics belong to the selected font, so they are read after the font is set.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Leaves ten average characters free: a width of 300 with characters of 6 gives a box of 240. A
  // narrow area gives 0, not a negative width.
  const int room = std::max<int>(0, (a->right - a->left) - 10 * tm.tmAveCharWidth);
  const int mid = (a->left + a->right) / 2;
  RECT box = {mid - room / 2, a->bottom - 2 - tm.tmHeight, mid - room / 2 + room, a->bottom - 2};
  DrawTextW(dc, Mixer_Text(IDS_PAN_TYPE_FIRST + UINT(panType)), -1, &box,
            DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, oldText);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

// The x envelope alone supplies the times of the points, which have to be in ascending order; the
// position itself comes from evaluating the whole pan path. Fewer than two points make no path,
// and nothing is drawn.
void SurroundPanner_DrawTrail(HDC dc, const RECT* area, const EnvelopeList* list, int64_t time, BOOL film) {
  Envelope* panX = list ? EnvelopeList_Find(list, kEnvPanX) : nullptr;
  if (!dc || !panX || !panX->editPoints || panX->editPoints->count < 2) return;
  const tQZLIST* points = panX->editPoints;
  const int32_t count = points->count;
  auto timeOf = [&](int32_t i) { return QzList_Item<tQZENVELOPE_PT>(points, i)->time; };
  // The cursor's fractional place among the points.
  double j = count - 1;
  // Finds the first point after the cursor and interpolates from the one before: points at 100 and
  // 200 with the cursor at 150 give j = 0.5. Before the first point j is 0, and from the last
  // point on it keeps the last index.
  for (int32_t i = 0; i < count; ++i) {
    if (timeOf(i) > time) {
      if (i >= 1) j = (i - 1) + double(time - timeOf(i - 1)) / std::max<int64_t>(timeOf(i) - timeOf(i - 1), 1);
      else j = 0;
      break;
    }
  }
  // Whole segments that touch the reach: with j = 0.5 and six points, first is 0 and last is 3.
  const int32_t first = static_cast<int32_t>(std::floor(std::max(j - kTrailReach, 0.0)));
  const int32_t last = static_cast<int32_t>(std::ceil(std::min(j + kTrailReach, double(count - 1))));
  const COLORREF c1 = Skin_GetColor(QZSKINCOLOR_SHADOW), c2 = AccentColour();
  const COLORREF nearColour = Color_Blend(c1, c2, 0.8);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (int32_t s = first; s < last; ++s) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EnvelopeList_EvaluateSurroundPanPath(list, &x0, &y0, nullptr, nullptr, timeOf(s));
    EnvelopeList_EvaluateSurroundPanPath(list, &x1, &y1, nullptr, nullptr, timeOf(s + 1));
    double ax, ay, bx, by;
    SurroundPanner_MapPanToPoint(area, x0, y0, &ax, &ay);
    SurroundPanner_MapPanToPoint(area, x1, y1, &bx, &by);
    // About one dot for every 7.6 pixels of straight distance between the points, so 100 pixels
    // give 13 dots, and at least one when both points coincide.
    const int n = std::max(1, int(std::hypot(bx - ax, by - ay) * kPi / 24));
    // Dots are evenly spaced in time, so they crowd where the path moves slowly. k stops short of
    // n because the next segment begins with that point.
    for (int k = 0; k < n; ++k) {
      const int64_t t = timeOf(s) + (timeOf(s + 1) - timeOf(s)) * k / n;
      float x = 0, y = 0;
      EnvelopeList_EvaluateSurroundPanPath(list, &x, &y, nullptr, nullptr, t);
      if (film) Pan_ClampToCircle(&x, &y);
      double px, py;
      SurroundPanner_MapPanToPoint(area, x, y, &px, &py);
      // Measured in points like j: a dot 0.9 points away has a fade of 0.5, and one at the cursor
      // gets the full near colour.
      const double fade = std::min(1.0, std::fabs(j - (s + double(k) / n)) / kTrailReach);
      HPEN pen = CreatePen(PS_SOLID, 1, Color_Blend(c1, nearColour, 1.0 - fade));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      Ellipse(dc, int(std::lround(px - 2)), int(std::lround(py - 2)), int(px + 2.5), int(py + 2.5));
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  SelectObject(dc, oldBrush);
}
