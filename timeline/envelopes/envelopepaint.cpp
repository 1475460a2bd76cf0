/*
 * Paints a list's envelopes with GDI and converts between points and pixels. A paint first stores
 * its frame in the list, refreshes the hidden flags, then draws envelope by envelope with the
 * current one last. Each envelope is walked point to point: the conversion gives pixels, the
 * segment drawer adds the curve and a cached glyph marks the point. Colours come from program-wide
 * sets that the first paint rebuilds from the preferences. The conversions depend on the stored
 * frame, so they answer for the last paint. The glyph cache is optional: without it glyphs are
 * drawn directly.
 */
#include "timeline/envelopes/envelopepaint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "ui/controls/colourhsl.h"

namespace {

constexpr uint32_t kEnvelopeHidden = 0x8;
constexpr int kClipWidening = 5;
// Pixel limits for points handed to GDI. EnvelopeList_PointToPixel moves points beyond them onto
// the limit, so that deep zooms don't produce huge coordinates.
constexpr int kCoordinateLow = -8192;
constexpr int kCoordinateHigh = 8191;
// Must hold a column for each colour and a row for each variant: 27 x 10 = 270 pixels across and 4
// x 10 = 40 down fit in 288.
constexpr int kGlyphCacheSize = 288;
constexpr int kGlyphColumnWidth = 10;  // per colour index a column of the four glyph variants
constexpr int kGlyphRows = 4;
constexpr int kGlyphSide = 9;         // the wide glyph's side; the thin one is 7
constexpr int kBusKindNoSurround = 2;
constexpr int kMasterModeSurroundLfe = 3;
constexpr int kTrackOutputMaster = 0;
constexpr float kBoolHalf = 0.5f;

// Parameter types of effect parameter envelopes.
constexpr int32_t kParamInt = 0;
constexpr int32_t kParamBool = 2;
constexpr int32_t kParamEnum = 3;

// Owns the memory DC and its bitmap; a null dc means there is no cache. `previous` is the bitmap
// the DC came with and must be selected back before deletion. `built` holds the colour a column
// was drawn in and counts only where `valid` is set.
struct GlyphCache {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  COLORREF built[kEnvelopeColourCount];
  bool valid[kEnvelopeColourCount] = {};
};
GlyphCache g_glyphs;

// The position is the index EnvelopeType_ColourIndex returns, so reordering entries recolours
// envelope kinds. The scheme's lookup gets the same entry as its fallback.
constexpr COLORREF kDefaultColours[kEnvelopeColourCount] = {
    RGB(0, 0, 255),   RGB(255, 0, 0),   RGB(0, 160, 160), RGB(0, 128, 64),  RGB(160, 96, 0),
    RGB(128, 0, 128), RGB(0, 96, 192),  RGB(192, 96, 0),  RGB(96, 160, 0),  RGB(160, 0, 96),
    RGB(64, 64, 192), RGB(0, 128, 128), RGB(128, 64, 0),  RGB(96, 0, 160),  RGB(0, 160, 64),
    RGB(160, 64, 64), RGB(64, 128, 0),  RGB(0, 64, 160),  RGB(160, 128, 0), RGB(96, 96, 96),
    RGB(0, 0, 160),   RGB(160, 0, 160), RGB(0, 128, 0),   RGB(128, 0, 0),   RGB(0, 96, 96),
    RGB(192, 0, 192), RGB(96, 48, 0)};

constexpr int kSaturationScale = 240;  // preference saturations run 0 to 240
constexpr int kSatLumSplit = 1000;     // a preference holds saturation x 1000 + lightness
constexpr int kDimLevel = 8;

// A colour with its saturation scaled by `factor` (0 to 1).
COLORREF ScaleSaturation(COLORREF c, double factor) {
  // Full saturation returns the colour untouched, which spares it the rounding of a trip through
  // HSL.
  if (factor >= 1.0) return c;
  tQZDIBPIXEL pixel{GetBValue(c) / 255.0f, GetGValue(c) / 255.0f, GetRValue(c) / 255.0f, 1.0f};
  tQZHSLF hsl{};
  QZDIBPIXEL_To_QZHSL(pixel, &hsl);
  hsl.saturation *= std::max(factor, 0.0);
  QZHSL_To_QZDIBPIXEL(hsl, &pixel);
  auto byte = [](float v) { return static_cast<BYTE>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
  return RGB(byte(pixel.red), byte(pixel.green), byte(pixel.blue));
}

// Lightens each channel on its own: the darker the channel, the more.
COLORREF Lighten(COLORREF c) {
  // Adds about 90/255 of the distance to white, in integers: 23078 is 90 x 255 + 128 for rounding,
  // and the two shifts stand in for a division by 255. So 0 becomes 90, 128 becomes 173 and 255
  // stays 255.
  auto light = [](int v) {
    const int step = 23078 - 90 * v;
    return std::min(255, v + (((step >> 8) + step) >> 8));
  };
  return RGB(light(GetRValue(c)), light(GetGValue(c)), light(GetBValue(c)));
}

// An envelope kind's colour: the one picked for it in the running scheme's
// colour set (the Display page), else the painter's own.
COLORREF BaseColour(int i, bool fromSet) {
  return fromSet ? EnvelopeColor_Picked(i, kDefaultColours[i]) : kDefaultColours[i];
}

// The three sets from the base colours with the saturation of `satLum`.
void BuildColourSets(EnvelopeDrawSettings* s, int32_t satLum, bool fromSet) {
  // The integer division drops the lightness part: 120500 gives 120, and 120 / 240 a factor of
  // 0.5. Negative preferences count as 0 (grey), those above 240 as full saturation.
  const double factor = std::min(1.0, static_cast<double>(std::max(satLum, 0) / kSatLumSplit) / kSaturationScale);
  for (int i = 0; i < kEnvelopeColourCount; ++i) {
    const COLORREF adjusted = ScaleSaturation(BaseColour(i, fromSet), factor);
    s->colours[kEnvelopeColoursNormal][i] = adjusted;
    s->colours[kEnvelopeColoursAlternate][i] = DimColorRef(adjusted, kDimLevel);
    s->colours[kEnvelopeColoursHighlight][i] = Lighten(adjusted);
  }
}

// Runs while globals are initialised, so it takes the built-in colours at full saturation and
// consults neither the scheme nor the preferences.
EnvelopeDrawSettings MakeDefaults() {
  EnvelopeDrawSettings s;
  BuildColourSets(&s, kSaturationScale * kSatLumSplit, false);
  return s;
}

// Can be zero or less for an empty rectangle; callers that divide by it guard against that first.
int32_t Width(const EnvelopeList* list) { return list->displayRect.right - list->displayRect.left; }

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain cast would truncate
// towards zero and shift results left of the origin.
int64_t RoundHalfUp(long double v) { return static_cast<int64_t>(std::floor(v + 0.5L)); }

// Reads the kind as the first int32_t of the owner record, so each owner structure must start with
// it. Without a list or an owner the result is 0.
int32_t OwnerKind(const EnvelopeList* list) {
  return list && list->ownerRecord ? *static_cast<const int32_t*>(list->ownerRecord) : 0;
}

// Only a track record names its own project; other owners use the current one, which UpdateHidden
// allows to be null.
QZPROJECT* OwnerProject(const EnvelopeList* list) {
  if (OwnerKind(list) == kEnvelopeOwnerTrack) return static_cast<const QZTRACK*>(list->ownerRecord)->project;
  return App_CurrentProject;
}

// Shades a colour towards white (t > 0) or black (t < 0).
COLORREF Shade(COLORREF c, int t) {
  // `t` is a percentage of the way to white or black: 55 turns 0 into 140, and -45 turns 200 into
  // 110.
  auto channel = [t](int v) { return t >= 0 ? v + (255 - v) * t / 100 : v + v * t / 100; };
  return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

// One bevelled square: light top-left, dark bottom-right, a filled face;
// the selected glyph has a white core.
void DrawGlyph(HDC dc, int left, int top, int side, COLORREF colour, bool selected) {
  // Each box covers part of the one before, so the order makes the bevel: the dark box stays
  // visible only along the right and bottom edges, the light one only along the left and top.
  FillBox(dc, left, top, left + side, top + side, Shade(colour, -45));
  FillBox(dc, left, top, left + side - 1, top + side - 1, Shade(colour, 55));
  FillBox(dc, left + 1, top + 1, left + side - 1, top + side - 1, colour);
  if (selected) FillBox(dc, left + 2, top + 2, left + side - 2, top + side - 2, RGB(255, 255, 255));
}

// Variant row of a glyph: thin unselected, thin selected, wide unselected, wide selected.
int GlyphRow(bool wide, bool selected) { return (wide ? 2 : 0) + (selected ? 1 : 0); }

// Top-left corner of a glyph's cell in the cache: index 5, wide and unselected, is at (50, 20).
// Drawing into the cache and copying out of it both use this, so they agree on the layout.
void GlyphPosition(int32_t index, bool wide, bool selected, int* x, int* y) {
  *x = index * kGlyphColumnWidth;
  *y = GlyphRow(wide, selected) * kGlyphColumnWidth;
}

void BuildColumn(int32_t index, COLORREF colour) {
  if (!g_glyphs.dc) return;
  // The row number is taken apart as GlyphRow puts it together: rows 2 and 3 are wide, odd rows
  // are selected.
  for (int row = 0; row < kGlyphRows; ++row) {
    const bool wide = row >= 2;
    int x, y;
    GlyphPosition(index, wide, (row & 1) != 0, &x, &y);
    FillBox(g_glyphs.dc, x, y, x + kGlyphColumnWidth, y + kGlyphColumnWidth, GetSysColor(COLOR_BTNFACE));
    DrawGlyph(g_glyphs.dc, x, y, wide ? kGlyphSide : kGlyphSide - 2, colour, (row & 1) != 0);
  }
  g_glyphs.built[index] = colour;
  g_glyphs.valid[index] = true;
}

// The normal, alternate and highlight sets share one column per index, so a change of set redraws
// the column. Call it before PutGlyph, which copies the cell without checking its colour.
void EnsureColumn(int32_t index, COLORREF colour) {
  if (index < 0 || index >= kEnvelopeColourCount) return;
  if (!g_glyphs.valid[index] || g_glyphs.built[index] != colour) BuildColumn(index, colour);
}

// Copies the glyph centred on (x, y), clipped to `bounds`; draws it directly without a cache.
void PutGlyph(HDC dc, int32_t index, COLORREF colour, bool wide, bool selected, int x, int y, const RECT& bounds) {
  // The sides come to 9 and 7, as BuildColumn draws them; an odd side gives the glyph a centre
  // pixel on the point.
  const int half = wide ? 4 : 3;
  const int side = 2 * half + 1;
  RECT want = {x - half, y - half, x - half + side, y - half + side};
  RECT shown;
  if (!IntersectRect(&shown, &want, &bounds)) return;
  if (g_glyphs.dc && index >= 0 && index < kEnvelopeColourCount) {
    int gx, gy;
    GlyphPosition(index, wide, selected, &gx, &gy);
    // The source offset skips what the bounds cut off: a wide glyph at x = 2 with bounds starting
    // at 0 wants to start at -2, so the copy begins two pixels into the cell.
    BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, g_glyphs.dc,
           gx + shown.left - want.left, gy + shown.top - want.top, SRCCOPY);
    return;
  }
  // DrawGlyph doesn't know the bounds, so the DC's clip region is narrowed for this one glyph and
  // then restored.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  DrawGlyph(dc, want.left, want.top, side, colour, selected);
  RestoreDC(dc, saved);
}

// `curve` belongs to the segment's left point. The Bezier cases only set the two inner control
// points and leave the switch for the shared call at the end; the others draw with lines and
// return.
void DrawSegment(HDC dc, int32_t curve, int x, int y, int x1, int y1) {
  MoveToEx(dc, x, y, nullptr);
  POINT c[3];
  switch (curve) {
    case kCurveHold:
      LineTo(dc, x1, y);
      LineTo(dc, x1, y1);
      return;
    case kCurveLinear:
      LineTo(dc, x1, y1);
      return;
    // Control points at thirds of the width make x advance evenly, so y is a plain function of
    // time. Fast is a parabola that flattens out at the end value; slow is its mirror, flat at the
    // start.
    case kCurveFast:
      c[0] = {(2 * x + x1) / 3, (y + 2 * y1) / 3};
      c[1] = {(x + 2 * x1) / 3, y1};
      break;
    case kCurveSlow:
      c[0] = {(2 * x + x1) / 3, y};
      c[1] = {(x + 2 * x1) / 3, (y1 + 2 * y) / 3};
      break;
    // Both inner control points keep their end's height, so the curve leaves and arrives
    // horizontally.
    case kCurveSmooth:
      c[0] = {x + (x1 - x) / 3, y};
      c[1] = {x1 + (x - x1) / 3, y1};
      break;
    case kCurveSharp: {
      // The factors are 1/sqrt(10) and 3/sqrt(10), which make the ends steep and the middle nearly
      // flat. From (0, 0) to (90, 90) the control points are (28, 85) and (62, 5).
      const int cx = static_cast<int>((x1 - x) * 0.316227766);
      const int dy = static_cast<int>((y1 - y) * 0.948683298);
      c[0] = {x + cx, y + dy};
      c[1] = {x1 - cx, y1 - dy};
      break;
    }
    default: {
      // An unknown curve type is drawn as a straight black line; the envelope's pen is selected
      // again for the segments that follow.
      HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
      LineTo(dc, x1, y1);
      SelectObject(dc, pen);
      return;
    }
  }
  c[2] = {x1, y1};
  PolyBezierTo(dc, c, 3);
}

bool IsSurroundKey(int32_t key) {
  return key == kEnvPan || key == kEnvSurroundFrontBack || key == kEnvSurroundSmoothness ||
         key == kEnvSurroundCenter;
}

}  // namespace

EnvelopeDrawSettings g_envelopeDrawSettings = MakeDefaults();

namespace {
BOOL g_envelopeMode = FALSE;
bool g_coloursFromSet = false;  // the sets were built from the scheme's colours since start-up
}  // namespace

// Keeps the mode so that EnvelopeColors_Reload can rebuild for the same one, and marks the sets as
// loaded so that the next paint doesn't rebuild them.
void EnvelopeColors_Recompute(BOOL envelopeMode) {
  TrackColors_Reload();
  g_envelopeMode = envelopeMode;
  g_coloursFromSet = true;
  BuildColourSets(&g_envelopeDrawSettings,
                  envelopeMode ? g_appPrefs.envelopeSatLumEnvMode : g_appPrefs.envelopeSatLumNormal, true);
}

void EnvelopeColors_Reload() { EnvelopeColors_Recompute(g_envelopeMode); }

int32_t EnvelopeType_ColourIndex(int32_t key) {
  if (key & 0x1000000) return 0;  // MIDI controller envelopes
  if (key == kEnvPan || key == kEnvSurroundFrontBack || key == kEnvSurroundSmoothness || key == kEnvSurroundCenter)
    return 1;
  // Bus sends cycle through colours 6 to 9, effect sends through 2 to 5 and effect parameters
  // through 10 to 19, so keys 3 and 7 share colour 6. Single kinds have 20 to 26. A new index must
  // stay below kEnvelopeColourCount.
  if (key >= 3 && key <= 28) return 6 + (key - 3) % 4;
  if (key >= 64 && key <= 95) return 2 + (key - 64) % 4;
  if (EnvelopeKey_IsFx(key)) return 10 + (key - kEnvFxFirst) % 10;
  switch (key) {
    case 29: return 20;
    case 30: return 21;
    case kEnvMute: return 26;
    case 32: return 23;
    case 33: return 24;
    case kEnvTransition: return 25;
    case kEnvVelocity: return 22;
    default: return 0;
  }
}

bool EnvelopeList_KeyShown(const EnvelopeList* list, int32_t key) {
  if (key >= 0 && key <= 31) return (g_appPrefs.shownEnvelopeMask >> key) & 1;
  if (key >= 32 && key <= 63) return (g_appPrefs.shownEnvelopeMaskB >> (key - 32)) & 1;
  if (key >= 64 && key <= 95) return (g_appPrefs.editing.shownFxSendEnvelopes >> (key - 64)) & 1;
  // This range has more keys than the mask has bits, so keys 32 apart share one: 200 and 232 both
  // use bit 1.
  if (key >= 199 && key <= 300) return (g_appPrefs.shownEnvelopeMaskC >> ((key - 199) % 32)) & 1;
  if (EnvelopeKey_IsFx(key)) {
    // Without a list there is no lane to restrict the choice, so each effect key counts as shown.
    const int32_t lane = list ? list->shownLane : kShownLaneAll;
    if (lane == kShownLaneAll) return true;
    if (lane == kShownLaneNone) return false;
    return lane == key;
  }
  return true;  // 96, 97, 98, 101 and any other key
}

BOOL Track_IsAudioToMaster(const QZTRACK* track) {
  // The type is tested before the audio part of the track is read.
  return track && track->type == QZTRACK_AUDIO && track->audio.outputSelection == kTrackOutputMaster;
}

BOOL EnvelopeList_OwnerUsesSurroundPan(const EnvelopeList* list) {
  const int32_t kind = OwnerKind(list);
  if (kind == kEnvelopeOwnerTrack) return Track_IsAudioToMaster(static_cast<const QZTRACK*>(list->ownerRecord));
  if (kind == kEnvelopeOwnerBus) {
    const MixerChannel* bus = static_cast<const BusEnvelopeOwner*>(list->ownerRecord)->bus;
    return bus && bus->GetKind() != kBusKindNoSurround && Project_BusFeedsSurroundMaster(OwnerProject(list), bus);
  }
  return FALSE;
}

// The flag is worked out afresh and is cleared as well as set, so a changed preference takes
// effect at the next call.
void EnvelopeList_UpdateHidden(EnvelopeList* list) {
  const int32_t n = EnvelopeList_Count(list);
  if (n == 0) return;
  QZPROJECT* project = OwnerProject(list);
  const int32_t mode = project ? Project_GetMasterBusMode(project) : 0;
  const bool surround = mode == kMasterModeSurround || mode == kMasterModeSurroundLfe;
  const bool usesSurround = surround && EnvelopeList_OwnerUsesSurroundPan(list);
  bool busAssigned = false;
  if (OwnerKind(list) == kEnvelopeOwnerBus) {
    const MixerChannel* bus = static_cast<const BusEnvelopeOwner*>(list->ownerRecord)->bus;
    busAssigned = bus && project && Project_BusHasOutputAssignment(project, bus);
  }
  for (int32_t i = 0; i < n; ++i) {
    Envelope* e = EnvelopeList_At(list, i);
    if (!e) continue;
    const int32_t key = e->typeKey;
    bool hidden = !EnvelopeList_KeyShown(list, key);
    if (surround) {
      // With a surround master, owners that pan in surround show the surround keys, pan included,
      // only if the setting asks for them. Other owners lose the surround-only keys but keep plain
      // pan.
      if (usesSurround) {
        if (IsSurroundKey(key) && !g_envelopeDrawSettings.showSurroundAutomation) hidden = true;
      } else if (IsSurroundKey(key) && key != kEnvPan) {
        hidden = true;
      }
    }
    // A bus with an output assignment hides all four pan and surround keys, whatever the master's
    // mode.
    if (busAssigned && IsSurroundKey(key)) hidden = true;
    if (hidden) e->flags |= kEnvelopeHidden;
    else e->flags &= ~kEnvelopeHidden;
  }
}

// Swaps the current envelope with the last one in the order only, not in the list: with four
// envelopes and current 1 it gives 0, 3, 2, 1. A capacity below the count cuts off the end, and
// with it the current envelope.
int EnvelopeList_DrawingOrder(const EnvelopeList* list, int32_t* order, int capacity) {
  const int32_t n = EnvelopeList_Count(list);
  const int32_t current = list->currentEnvelope;
  int count = 0;
  for (int32_t i = 0; i < n && count < capacity; ++i) {
    int32_t index = i;
    if (current >= 0 && current < n) {
      if (i == current) index = n - 1;
      else if (i == n - 1) index = current;
    }
    order[count++] = index;
  }
  return count;
}

bool EnvelopeList_PointSelected(const EnvelopeList* list, const Envelope* e, int32_t index) {
  if (e->pointSelection && index >= 0 && index < Envelope_PointCount(e) && e->pointSelection[index]) return true;
  if (!list || list->selectedCount <= 0) return false;
  // The list's run applies to the current envelope alone. It is half open: first 2 with count 3
  // covers points 2, 3 and 4.
  if (EnvelopeList_At(list, list->currentEnvelope) != e) return false;
  return index >= list->selectedFirst && index < list->selectedFirst + list->selectedCount;
}

int EnvelopeList_ValueToY(const EnvelopeList* list, const Envelope* e, float value) {
  const int top = list->displayRect.top, bottom = list->displayRect.bottom;
  // One pixel is kept free at the top and bottom: in a frame from 0 to 102 the minimum is at y =
  // 101, the middle at 51 and the maximum at 1. The tiny addend lifts products that fall just
  // short of a half.
  const int h = bottom - top - 2;
  const double range = static_cast<double>(e->maximum) - e->minimum;
  if (h <= 0 || range <= 0.0) return top;
  return bottom - static_cast<int>(std::floor(h / range * (value - e->minimum) + 1.5e-8 + 0.5)) - 1;
}

int EnvelopeList_TimeToX(const EnvelopeList* list, int64_t time) {
  const int32_t width = std::max(Width(list), 1);
  const int64_t duration = list->viewDuration;
  if (duration == 0) return list->displayRect.left;
  // Adding half the duration rounds to the nearest pixel, and floor keeps that true for times
  // before the view. With 1000 pixels for 10000 time units, 25 units land on pixel 3 and 24 on
  // pixel 2. Floating point keeps the product from overflowing 64 bits.
  const long double x = (static_cast<long double>(time - list->viewStart) * width + duration / 2) / duration;
  return list->displayRect.left + static_cast<int>(std::floor(x));
}

void EnvelopeList_PointToPixel(const EnvelopeList* list, const Envelope* e, int32_t index, int* outX, int* outY,
                               BOOL clampToLength) {
  const int32_t n = Envelope_PointCount(e);
  if (n <= 0) {
    *outX = list->displayRect.left;
    *outY = EnvelopeList_ValueToY(list, e, e->defaultValue);
    return;
  }
  index = std::clamp(index, 0, n - 1);
  const tQZENVELOPE_PT& p = Envelope_Points(e)[index];
  int64_t time = p.time;
  // A point past the list's end is placed at the end but keeps its own value.
  if (clampToLength) time = std::min(time, EnvelopeList_End(list));
  float value = p.value;
  const int32_t width = std::max(Width(list), 1);
  const int left = list->displayRect.left;
  const long double duration = static_cast<long double>(list->viewDuration);
  // The times at the coordinate limits. With left 0 and 10000 time units over 1000 pixels, the
  // right limit is 81910 units after the view's start.
  const int64_t tLeft = list->viewStart + RoundHalfUp(((kCoordinateLow - left) * duration + width - 1) / width);
  const int64_t tRight = list->viewStart + RoundHalfUp((kCoordinateHigh - left) * duration / width);
  if (time < tLeft) {
    // A moved point takes the envelope's value at the limit, so the visible part keeps its height.
    // Off the left, that value comes from the segment starting at this point; off the right, from
    // the one ending here, which the first point doesn't have.
    value = Envelope_ValueAtIndex(e, index, tLeft);
    time = tLeft;
  } else if (time > tRight && index > 0) {
    value = Envelope_ValueAtIndex(e, index - 1, tRight);
    time = tRight;
  }
  *outX = EnvelopeList_TimeToX(list, time);
  *outY = EnvelopeList_ValueToY(list, e, value);
}

void EnvelopeList_PixelToPoint(const EnvelopeList* list, const Envelope* e, int x, int y, tQZENVELOPE_PT* point) {
  *point = {};
  const int top = list->displayRect.top, bottom = list->displayRect.bottom;
  const int h = bottom - top - 2;
  // Inverse of EnvelopeList_ValueToY with the same one-pixel margins: in a frame from 0 to 102
  // with values 0 to 1, y = 51 gives 0.5.
  const double step = h > 0 ? (static_cast<double>(e->maximum) - e->minimum) / h : 0.0;
  float value = static_cast<float>(e->minimum + step * (bottom - y - 1));
  // These types hold whole numbers, so the value is rounded; a bool then snaps to whichever end
  // its half of the range belongs to.
  if (e->paramType == kParamInt || e->paramType == kParamEnum || e->paramType == kParamBool) {
    value = static_cast<float>(std::floor(value + 1.5e-8 + 0.5));
    if (e->paramType == kParamBool)
      value = value > (static_cast<double>(e->maximum) + e->minimum) * kBoolHalf ? e->maximum : e->minimum;
  }
  // A y outside the frame is limited to the value range. The time gets no such limit and can lie
  // outside the view.
  point->value = std::clamp(value, e->minimum, e->maximum);
  const int32_t width = Width(list);
  point->time = list->viewStart;
  if (width > 0)
    point->time = list->viewStart + static_cast<int64_t>(
        std::floor((static_cast<long double>(x - list->displayRect.left) * list->viewDuration + width / 2) / width));
}

// Converts a distance, not a position: neither the view's start nor the frame's left edge is
// added. At 10000 time units over 1000 pixels, 3 pixels are 30 units.
int64_t EnvelopeList_PixelsToTime(const EnvelopeList* list, int pixels) {
  const int32_t width = Width(list);
  if (width <= 0) return 0;
  return RoundHalfUp(static_cast<long double>(pixels) * list->viewDuration / width);
}

void EnvelopeList_DrawEnvelope(EnvelopeList* list, Envelope* e, HDC dc, int32_t colourIndex, int penWidth,
                               const RECT* clip, BOOL alternateColours, BOOL highlight) {
  const int32_t n = Envelope_PointCount(e);
  if (n <= 0) return;
  const int set = highlight ? kEnvelopeColoursHighlight : alternateColours ? kEnvelopeColoursAlternate
                                                                           : kEnvelopeColoursNormal;
  const int32_t ci = std::clamp(colourIndex, 0, kEnvelopeColourCount - 1);
  const COLORREF colour = g_envelopeDrawSettings.colours[set][ci];
  HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  EnsureColumn(ci, colour);
  // The highlight copy sits one pixel higher, so its edge shows above the normal line drawn over
  // it.
  const int lift = highlight ? -1 : 0;
  const bool wide = penWidth > 1;
  const int64_t viewEnd = list->viewStart + list->viewDuration;
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  int x, y;
  EnvelopeList_PointToPixel(list, e, 0, &x, &y, TRUE);
  y += lift;
  for (int32_t i = 0; i < n; ++i) {
    // Nothing more can be visible: the segment leading to this point was drawn in the round
    // before.
    if (x > clip->right) break;
    int x1 = 0, y1 = 0;
    if (i + 1 < n) {
      EnvelopeList_PointToPixel(list, e, i + 1, &x1, &y1, TRUE);
      y1 += lift;
      if (x1 >= clip->left) DrawSegment(dc, pts[i].curve, x, y, x1, y1);
    } else {
      // After the last point the value holds, so a level line runs on to the clip's right edge.
      MoveToEx(dc, x, y, nullptr);
      LineTo(dc, clip->right, y);
    }
    // The glyph comes after its outgoing segment and so covers the line. The 4 is half a wide
    // glyph, which keeps a point just left of the clip visible in part.
    if (x + 4 >= clip->left)
      PutGlyph(dc, ci, colour, wide, EnvelopeList_PointSelected(list, e, i), x, y, list->displayRect);
    if (pts[i].time >= viewEnd) break;
    x = x1;
    y = y1;
  }
  // The pen must be out of the DC before it is deleted, as GDI doesn't delete a selected pen.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void EnvelopeList_Paint(EnvelopeList* list, HDC dc, void* viewServices, const RECT* rect, int64_t viewStart,
                        int64_t viewDuration, const RECT* clipRect, BOOL alternateColours) {
  if (!list || !dc || !rect) return;
  if (!g_coloursFromSet) EnvelopeColors_Reload();
  if (viewServices) list->viewServices = viewServices;
  // Stored before the clip test, so the conversions get the new frame even when nothing needs
  // drawing.
  list->displayRect = *rect;
  list->viewStart = viewStart;
  list->viewDuration = viewDuration;
  RECT clip = clipRect ? *clipRect : *rect;
  // A glyph reaches up to 4 pixels from its point, so the strip is widened to repaint the glyphs
  // that straddle its edges; the intersection then limits it to the rectangle.
  clip.left -= kClipWidening;
  clip.right += kClipWidening;
  if (!IntersectRect(&clip, &clip, rect)) return;
  EnvelopeList_UpdateHidden(list);
  const int32_t n = EnvelopeList_Count(list);
  std::vector<int32_t> order(static_cast<size_t>(std::max(n, 0)));
  const int count = EnvelopeList_DrawingOrder(list, order.data(), n);
  for (int k = 0; k < count; ++k) {
    Envelope* e = EnvelopeList_At(list, order[k]);
    if (!e || !e->editPoints || (e->flags & kEnvelopeHidden)) continue;
    // The pen width also selects the glyph size, so the current envelope gets the thick line and
    // the wide glyphs.
    const int pen = order[k] == list->currentEnvelope ? 2 : 1;
    const int32_t ci = EnvelopeType_ColourIndex(e->typeKey);
    if (g_envelopeDrawSettings.drawHighlights)
      EnvelopeList_DrawEnvelope(list, e, dc, ci, pen, &clip, alternateColours, TRUE);
    EnvelopeList_DrawEnvelope(list, e, dc, ci, pen, &clip, alternateColours, FALSE);
  }
}

// Returns S_FALSE if the cache exists already. On failure the state is reset and painting goes on
// without it. The columns are left invalid and are drawn when first used.
HRESULT EnvelopeGlyphs_Create() {
  if (g_glyphs.dc) return S_FALSE;
  HDC screen = GetDC(nullptr);
  g_glyphs.dc = CreateCompatibleDC(screen);
  // The bitmap is made to match the screen: a new memory DC holds a monochrome bitmap, and
  // matching that would lose the colours.
  g_glyphs.bitmap = g_glyphs.dc ? CreateCompatibleBitmap(screen, kGlyphCacheSize, kGlyphCacheSize) : nullptr;
  ReleaseDC(nullptr, screen);
  if (!g_glyphs.bitmap) {
    if (g_glyphs.dc) DeleteDC(g_glyphs.dc);
    g_glyphs = GlyphCache{};
    return E_OUTOFMEMORY;
  }
  g_glyphs.previous = SelectObject(g_glyphs.dc, g_glyphs.bitmap);
  FillBox(g_glyphs.dc, 0, 0, kGlyphCacheSize, kGlyphCacheSize, GetSysColor(COLOR_BTNFACE));
  for (bool& v : g_glyphs.valid) v = false;
  return S_OK;
}

// Selects the original bitmap back first, so that the cache's own can be deleted. The reset makes
// a second call harmless and lets the cache be created again.
void EnvelopeGlyphs_Free() {
  if (!g_glyphs.dc) return;
  SelectObject(g_glyphs.dc, g_glyphs.previous);
  DeleteObject(g_glyphs.bitmap);
  DeleteDC(g_glyphs.dc);
  g_glyphs = GlyphCache{};
}
