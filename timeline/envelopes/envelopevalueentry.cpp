/*
 * Lets the user type a point's value in a box over the timeline and writes it back into the
 * envelope. The unit is chosen once, by EnvelopeEntry_Unit, and both the formatting and the
 * parsing switch on it, so the text shown and the text read use the same scale. Control runs from
 * the point's value to text, through the modal box, back to a number limited to the envelope's
 * range, and then into the envelope's edit points, which are published last.
 */
#include "timeline/envelopes/envelopevalueentry.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "kernel/audio/qzparamtext.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/envelopevalue.h"
#include "model/services/timelineview.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/view/paint/gainlevels.h"
#include "ui/controls/numbercolour.h"
#include "ui/edittextinplace.h"

namespace {

constexpr uint32_t kEntryVolumePlugIn = 0x40;  // the envelope automates the volume plug-in
constexpr uint32_t kEntryPanPlugIn = 0x80;     // the envelope automates the pan plug-in
constexpr int32_t kEntryFirstFxKey = 301, kEntryLastFxKey = 400;
// In tenths of a dB, so -60.0 dB. Both conversions take the same floor and must go on sharing it.
constexpr int32_t kEntryGainFloorTenths = -600;
constexpr double kTenthsPerDb = 10.0;
constexpr double kPercentPerUnit = 100.0;
constexpr int kEntryTextChars = 80;
constexpr int kEntryWidthInChars = 10;
constexpr int kEntryFontId = 100;  // the interface font
constexpr UINT kEntryErrorStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kEntryErrorKind = 8;

bool IsGainKey(int32_t key) { return key == kEnvVolume || (key >= 3 && key <= 28) || (key >= 64 && key <= 95); }

// The number that begins the text (spaces before it, a point or comma
// before its fraction, an exponent); the rest is the unit, ignored.
bool ReadLeadingNumber(const wchar_t* text, double* number) {
  if (!text) return false;
  const wchar_t* p = text;
  while (iswspace(*p)) ++p;
  const wchar_t* begin = p;
  if (*p == L'+' || *p == L'-') ++p;
  const wchar_t* digits = p;
  while (iswdigit(*p)) ++p;
  // A point or comma counts only when a digit follows, so "6. dB" reads as 6, while ".5" is
  // accepted because p has moved past digits.
  if ((*p == L'.' || *p == L',') && iswdigit(p[1])) {
    ++p;
    while (iswdigit(*p)) ++p;
  }
  if (p == digits) return false;
  // The exponent needs a digit after the e or after its sign, so a unit that begins with e is not
  // swallowed. The two characters skipped are the e and that sign or first digit.
  if ((*p == L'e' || *p == L'E') && (iswdigit(p[1]) || ((p[1] == L'+' || p[1] == L'-') && iswdigit(p[2])))) {
    p += 2;
    while (iswdigit(*p)) ++p;
  }
  wchar_t token[kEntryTextChars] = {};
  // lstrcpynW counts the terminator, hence the extra 1; a longer number is cut to fit the token.
  lstrcpynW(token, begin, static_cast<int>(std::min<ptrdiff_t>(p - begin + 1, kEntryTextChars)));
  const double read = QzTextToDoubleTokenEx(token, NAN, -HUGE_VAL, HUGE_VAL, nullptr, 0);
  if (std::isnan(read)) return false;
  *number = read;
  return true;
}

}  // namespace

// The plug-in flags are tested before the key range, so an effect key that carries the volume flag
// reads in dB and not as a plain parameter.
EnvelopeEntryUnit EnvelopeEntry_Unit(const Envelope* e) {
  if (!e) return EnvelopeEntryUnit::kPercent;
  if (e->flags & kEntryVolumePlugIn) return EnvelopeEntryUnit::kDecibels;
  if (e->flags & kEntryPanPlugIn) return EnvelopeEntryUnit::kPercent;
  if (e->typeKey >= kEntryFirstFxKey && e->typeKey <= kEntryLastFxKey) return EnvelopeEntryUnit::kParameter;
  return IsGainKey(e->typeKey) ? EnvelopeEntryUnit::kDecibels : EnvelopeEntryUnit::kPercent;
}

int EnvelopeEntry_FormatValue(const Envelope* e, float value, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!e) return 0;
  switch (EnvelopeEntry_Unit(e)) {
    case EnvelopeEntryUnit::kDecibels:
      QzCchPrintF(text, capacity, 0, L"%.1f dB", GainToTenthsDb(value, kEntryGainFloorTenths) / kTenthsPerDb);
      break;
    case EnvelopeEntryUnit::kPercent:
      // Rounds to two decimals of a percent: 0.33333 becomes 3333 hundredths and shows as "33.33
      // %".
      QzCchPrintF(text, capacity, 0, L"%g %%", std::round(value * kPercentPerUnit * 100.0) / 100.0);
      break;
    case EnvelopeEntryUnit::kParameter:
      Envelope_FormatParamValue(e, value, text, capacity);
      break;
  }
  return lstrlenW(text);
}

HRESULT EnvelopeEntry_ParseValue(const Envelope* e, const wchar_t* text, float* value) {
  if (!e || !text || !value) return E_POINTER;
  double number = 0;
  if (!ReadLeadingNumber(text, &number)) return E_INVALIDARG;
  double read = number;
  switch (EnvelopeEntry_Unit(e)) {
    case EnvelopeEntryUnit::kDecibels: {
      // The clamp keeps the cast to int32_t in range however large the typed number is. For
      // example -6.04 gives -60.4, rounded to -60 tenths.
      const double tenths = std::clamp(std::round(number * kTenthsPerDb), -1e9, 1e9);
      read = TenthsDbToGain(static_cast<int32_t>(tenths), kEntryGainFloorTenths);
      break;
    }
    case EnvelopeEntryUnit::kPercent: read = number / kPercentPerUnit; break;
    case EnvelopeEntryUnit::kParameter: {
      // A class that shows its parameter in a range of its own (the box
      // opened with that text) is typed in that range.
      QZPARAMSHOWN shown{};
      // Maps the shown range linearly to 0..1: with a range of 0 to 200, a typed 50 gives 0.25.
      // Equal ends are refused because they would divide by zero. When any test fails, the number
      // is taken as typed.
      if ((e->paramType == 0 || e->paramType == 1) && e->paramIndex >= 0 &&
          SUCCEEDED(QzPlugIn_GetClassParamShown(e->classId, static_cast<DWORD>(e->paramIndex), &shown)) &&
          shown.own && shown.maximum != shown.minimum)
        read = (number - shown.minimum) / (static_cast<double>(shown.maximum) - shown.minimum);
      break;
    }
  }
  *value = static_cast<float>(std::clamp(read, static_cast<double>(e->minimum), static_cast<double>(e->maximum)));
  return S_OK;
}

int Envelope_EnterPointValue(EnvelopeList* list, Envelope* e, int32_t index, int x, int y) {
  if (!list || !e || index < 0 || index >= Envelope_PointCount(e)) return 0;
  const auto* services = static_cast<const EnvelopeViewServices*>(list->viewServices);
  HWND window = services ? services->window : nullptr;
  if (!window) return 0;
  HFONT font = QzGetUIFont(kEntryFontId);
  HDC dc = GetDC(window);
  // The metrics must come from the font the box uses, and the old font goes back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // With a click at (100, 50), a text height of 16 and an average width of 7, the box is 102..172
  // by 33..52, just above the click.
  const RECT box{x + 2, y - metrics.tmHeight - 1, x + kEntryWidthInChars * metrics.tmAveCharWidth + 2, y + 2};
  wchar_t text[kEntryTextChars + 1] = {};
  EnvelopeEntry_FormatValue(e, Envelope_Points(e)[index].value, text, kEntryTextChars + 1);
  QZEDITTEXTINPLACE edit{text, kEntryTextChars, font, 0, FALSE};
  int reason = 0;
  if (QzHidingDialog_EditTextInPlace(window, box, &edit, &reason) != S_OK || !text[0]) return 0;
  // The box is modal: the point may have gone while it was open.
  if (index >= Envelope_PointCount(e)) return 0;
  float value = 0;
  const HRESULT parsed = EnvelopeEntry_ParseValue(e, text, &value);
  if (FAILED(parsed)) {
    QzErrorHandler_MsgBox(window, kEntryErrorStyle, 0, parsed, text, kEntryErrorKind);
    return 0;
  }
  // An unchanged value leaves before Envelope_PrepareEdit, so no edit is started for it.
  if (Envelope_Points(e)[index].value == value) return 0;
  if (FAILED(Envelope_PrepareEdit(e, 0))) return 0;
  // The write goes to editPoints, not to the points read above, so the new value has to be
  // followed by Envelope_Publish.
  tQZENVELOPE_PT* point = QzList_Item<tQZENVELOPE_PT>(e->editPoints, index);
  if (!point) return 0;
  point->value = value;
  Envelope_Publish(e);
  return 1;
}
