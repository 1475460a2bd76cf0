/*
 * Converts between mixer values and what a control surface shows or sends: fader, meter and pan
 * positions, pan type indexes, scaled parameter values and display texts. The functions keep no
 * state and can be called in any order. The fader pair shares one piecewise scale, linear in
 * decibels within each section, so a change to a span or position must suit both directions.
 */
#include "controlsurface/scales/surfacescales.h"

#include <cmath>
#include <cstdio>

#include "timeline/view/paint/gainlevels.h"

namespace {

// Shares of the fader's travel, together 0.7. Each must equal the distance between the position
// constants at its ends, or the fader jumps at 0, -10 or -30 dB.
constexpr float kUpperSpan = 2.0f / 9.0f;     // 0 dB .. hi
constexpr float kMinus10Span = 11.0f / 45.0f; // -10 dB .. 0 dB
constexpr float kMinus30Span = 7.0f / 30.0f;  // -30 dB .. -10 dB
constexpr int32_t kTenthsFloor = -600;

// The pan types in the surface's order, by model number.
constexpr int kPanTypeOrder[kSurfacePanTypeCount] = {0, 2, 3, 4, 1, 5};
constexpr const wchar_t* kPanTypeShortNames[kSurfacePanTypeCount] = {L"Add", L"CPower", L"0 dB",
                                                                     L"-3 dB", L"-6 dB", L"Film"};
constexpr const wchar_t* kPanTypeLongNames[kSurfacePanTypeCount] = {
    L"Add channels (0 dB center)", L"Constant power",          L"Balance (0 dB center)",
    L"Balance (-3 dB center)",     L"Balance (-6 dB center)", L"Film"};
constexpr wchar_t kErrorText[] = L"Error";
constexpr wchar_t kCenterText[] = L"Center";
constexpr wchar_t kLeftText[] = L"L";
constexpr wchar_t kRightText[] = L"R";
constexpr wchar_t kFrontText[] = L"Front";
constexpr wchar_t kBackText[] = L"Back";
constexpr const wchar_t* kInputMonitorTexts[] = {L"Off", L"On", L"Auto"};
constexpr int kMidiCentre = 64;
constexpr int kMidiTop = 127;

// A number with as many decimals as it needs, up to three ("3.125", "100").
std::wstring Trimmed(double value) {
  wchar_t text[64];
  // Three decimals are always printed, so stripping zeros stops at the decimal point: "100.000"
  // becomes "100." and then "100", never "1".
  swprintf(text, 64, L"%.3f", value);
  std::wstring s = text;
  while (!s.empty() && s.back() == L'0') s.pop_back();
  if (!s.empty() && s.back() == L'.') s.pop_back();
  return s;
}

}  // namespace

// The early returns for lo and hi also protect the divisions: a level between 0 and hi means hi is
// above 0, and one between lo and -30 means lo is below -30. For example, -5 dB lies half of
// kMinus10Span under unity. The offset shifts only levels above 0 dB, so Fader_PositionToGain,
// which takes none, reverses that section only for offset 0.
float Fader_GainToPosition(double gain, float lo, float hi, float offset) {
  float d;
  if (gain == 1.0) d = 0.0f;
  else if (gain <= 0.0) d = lo;
  else d = static_cast<float>(20.0 * std::log10(gain));
  if (d <= lo) return 0.0f;
  if (d >= hi) return 1.0f;
  if (d == 0.0f) return kFaderUnityPosition;
  if (d > 0.0f) return kFaderUnityPosition + kUpperSpan * (d + offset) / hi;
  if (d >= -10.0f) return kFaderUnityPosition - kMinus10Span * (d / -10.0f);
  if (d >= -30.0f) return kFaderMinus10Position - kMinus30Span * ((d + 10.0f) / -20.0f);
  return kFaderMinus30Position - kFaderMinus30Position * ((d + 30.0f) / (lo + 30.0f));
}

double Fader_PositionToGain(float p, float lo, float hi) {
  if (p <= 0.0f) return 0.0;
  // An exact match returns exactly 1.0, so unity gain survives the trip to a position and back
  // without rounding.
  if (p == kFaderUnityPosition) return 1.0;
  if (p >= 1.0f) return Surface_DbToGain(hi, lo);
  double d;
  if (p > kFaderUnityPosition) d = hi * (p - kFaderUnityPosition) / kUpperSpan;
  else if (p > kFaderMinus10Position) d = -10.0 * (kFaderUnityPosition - p) / kMinus10Span;
  else if (p > kFaderMinus30Position) d = -20.0 * (kFaderMinus10Position - p) / kMinus30Span - 10.0;
  else d = (lo + 30.0) * (kFaderMinus30Position - p) / kFaderMinus30Position - 30.0;
  return Surface_DbToGain(d, lo);
}

double Surface_DbToGain(double db, double floor) {
  if (db == 0.0) return 1.0;
  if (db <= floor) return 0.0;
  return std::pow(10.0, db / 20.0);
}

float Meter_LevelToPosition(double level, double floorDb) {
  if (level >= 1.0) return 1.0f;
  const double d = level <= 0.0 ? floorDb : 20.0 * std::log10(level);
  const double p = (d - floorDb) / -floorDb;
  return static_cast<float>(p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p);
}

float Pan_ToUnit(double pan) {
  const double u = (pan + 1.0) / 2.0;
  return static_cast<float>(u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u);
}

// Unlike Pan_ToUnit this does not clamp: 0.5 gives 0, but 1.5 gives 2.
double Pan_FromUnit(float unit) { return 2.0 * unit - 1.0; }

// An unknown type gives the count, 6, one past the last index. PanType_Name answers that with its
// error text, PanType_AtIndex with type 0.
int PanType_IndexOf(int modelType) {
  for (int i = 0; i < kSurfacePanTypeCount; ++i)
    if (kPanTypeOrder[i] == modelType) return i;
  return kSurfacePanTypeCount;
}

int PanType_AtIndex(int index) {
  return index >= 0 && index < kSurfacePanTypeCount ? kPanTypeOrder[index] : 0;
}

const wchar_t* PanType_Name(int index, bool longName) {
  if (index < 0 || index >= kSurfacePanTypeCount) return kErrorText;
  return longName ? kPanTypeLongNames[index] : kPanTypeShortNames[index];
}

// The value alone picks the factor, and the limits are scaled along with it, so their proportions
// hold. 25000 becomes 250, 0.5 becomes 50, and 10 up to just below 1000 stay unchanged. The factor
// can change as the value moves, so limits from an earlier call do not fit a later value.
double ParamValue_DecadeScale(double* value, double* minimum, double* maximum) {
  const double magnitude = std::fabs(*value);
  double factor = 1.0;
  if (magnitude >= 10000.0) factor = 0.01;
  else if (magnitude >= 1000.0) factor = 0.1;
  else if (magnitude <= 0.001) factor = 10000.0;
  else if (magnitude <= 0.1) factor = 1000.0;
  else if (magnitude <= 1.0) factor = 100.0;
  else if (magnitude < 10.0) factor = 10.0;
  *value *= factor;
  *minimum *= factor;
  *maximum *= factor;
  return factor;
}

// Recovers the factor from the two ranges, so no factor need be kept: a surface maximum of 200 for
// a parameter maximum of 2 means 100, and surface value 50 becomes 0.5. The minimums serve when a
// maximum is 0, as that ratio says nothing.
double ParamValue_FromSurface(double surfaceValue, double surfaceMinimum, double surfaceMaximum,
                              double parameterMinimum, double parameterMaximum) {
  double factor = 1.0;
  if (surfaceMaximum != 0.0 && parameterMaximum != 0.0) factor = surfaceMaximum / parameterMaximum;
  else if (surfaceMinimum != 0.0 && parameterMinimum != 0.0) factor = surfaceMinimum / parameterMinimum;
  return factor != 0.0 ? surfaceValue / factor : surfaceValue;
}

int32_t Surface_GainToTenthsDb(double gain) { return GainToTenthsDb(gain, kTenthsFloor); }

std::wstring SurfaceText_Volume(double gain, bool withLabel) {
  const int32_t t = Surface_GainToTenthsDb(gain);
  wchar_t text[64];
  // The sign is printed apart because integer division loses it: -5 tenths gives 0 and 5, and must
  // read "-0.5".
  swprintf(text, 64, L"%ls%d.%d", t < 0 ? L"-" : L"", std::abs(t) / 10, std::abs(t) % 10);
  return withLabel ? std::wstring(text) + L" dB" : std::wstring(text);
}

std::wstring SurfaceText_BusPan(double pan, bool frontBack) {
  // Rounding comes before the side is chosen, so a pan of 0.004 reads as the center and not as 0 %
  // of a side.
  const long percent = std::lround(pan * 100.0);
  if (percent == 0) return kCenterText;
  const wchar_t* side = percent < 0 ? (frontBack ? kFrontText : kLeftText) : (frontBack ? kBackText : kRightText);
  return std::to_wstring(std::labs(percent)) + L" % " + side;
}

std::wstring SurfaceText_MidiVolume(double value) {
  return std::to_wstring(static_cast<int>(std::floor(value * kMidiTop + 0.5)));
}

std::wstring SurfaceText_MidiPanController(int m) {
  if (m == kMidiCentre) return kCenterText;
  // Counting from 63 lets the top value 127 reach 64 / 64, a full 100 %. The first step to the
  // right, 65, therefore already reads 3.125 %.
  if (m > kMidiCentre) return Trimmed((m - 63) * 100.0 / 64.0) + L" % " + kRightText;
  return Trimmed((kMidiCentre - m) * 100.0 / 64.0) + L" % " + kLeftText;
}

std::wstring SurfaceText_MidiPan(double value) {
  return SurfaceText_MidiPanController(static_cast<int>(std::floor(value * kMidiTop + 0.5)));
}

std::wstring SurfaceText_FloatParam(double value) {
  wchar_t text[64];
  // The decimals follow the value before rounding: 0.05 gives "0.050", 5 gives "5.00", 10 gives
  // "10.0", but 9.999 gives "10.00".
  const wchar_t* format = (value > -0.1 && value < 0.1) ? L"%.3f" : (value > -10.0 && value < 10.0) ? L"%.2f" : L"%.1f";
  swprintf(text, 64, format, value);
  return text;
}

const wchar_t* SurfaceText_InputMonitor(int state) {
  return state >= 0 && state <= 2 ? kInputMonitorTexts[state] : L"";
}
