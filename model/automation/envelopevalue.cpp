/*
 * Turns an envelope's raw float into readable text, picking the unit from typeKey, the flags and,
 * for plug-in parameters, paramType. Envelope_FormatValue hands keys 301 to 400 to
 * Envelope_FormatParamValue unless a volume or pan flag marks them, and treats the other keys as
 * gains, pans or single cases. Envelope_GetRangeLabels makes a similar split but loads fixed
 * labels from string resources for what is not a plug-in parameter. A null envelope leaves the
 * texts empty.
 */
#include "model/automation/envelopevalue.h"

#include <cmath>

#include "kernel/audio/qzparamtext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/core/envelope.h"

namespace {

// These two flags outrank the key range: an envelope with key 301 and 0x40 is shown in decibels,
// not by its parameter type.
constexpr uint32_t kFlagVolumePlugIn = 0x40;
constexpr uint32_t kFlagPanPlugIn = 0x80;

bool IsGainKey(int32_t key) {
  return key == 0 || (key >= 2 && key <= 28) || (key >= 64 && key <= 95) || key == 99 ||
         key == 100 || key == 101 || key == 199;
}

int Finish(wchar_t* text) { return lstrlenW(text); }

// A gain of 1.0 gives "0.0 dB" and 0.5 gives "-6.0 dB". Zero and negative values have no
// logarithm, so they take -1000 and fall under the -599 limit, as does a tiny gain such as 1e-30.
int Decibels(float value, wchar_t* text, int capacity) {
  const double db = value > 0 ? 20.0 * std::log10(static_cast<double>(value)) : -1000.0;
  if (db < -599.0) QzCchPrintF(text, capacity, 0, L"-Inf dB");
  else QzCchPrintF(text, capacity, 0, L"%.1f dB", db);
  return Finish(text);
}

// String ids of a key's minimum, maximum and default labels.
struct RangeLabelIds {
  UINT minimum, maximum, defaultLabel;
};
constexpr RangeLabelIds kPanLabels = {1680, 1681, 1682};
constexpr RangeLabelIds kFrontRearLabels = {1683, 1684, 1685};
constexpr RangeLabelIds kGainLabels = {1701, 1702, 1703};
constexpr int kRangeLabelChars = 40;

struct KeyLabels {
  int32_t key;
  RangeLabelIds ids;
};
// A repeated id means the default shares a label with one end of the range: key 29 shows its
// maximum's label as default, key 32 its minimum's.
constexpr KeyLabels kKeyLabels[] = {
    {29, {1686, 1687, 1687}},  {30, {1688, 1689, 1690}},  {200, {1691, 1692, 1693}}, {202, {1694, 1695, 1696}},
    {32, {1697, 1698, 1697}},  {33, {1697, 1698, 1697}},  {31, {1699, 1700, 1700}},
};

// A string that fails to load gives an empty label. The text is cut twice, to 40 characters here
// and then to `capacity`.
void LoadLabel(UINT id, wchar_t* text, int capacity) {
  wchar_t loaded[kRangeLabelChars + 1] = {};
  if (QzLoadString(nullptr, id, loaded, kRangeLabelChars + 1) <= 0) loaded[0] = 0;
  lstrcpynW(text, loaded, capacity);
}

// Rounds to the nearest whole percent: 0.456 gives 46, where a plain cast would give 45.
int Percent(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

}  // namespace

int Envelope_FormatParamValue(const Envelope* e, float value, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!e) return 0;
  // A plug-in class that gives its parameters a range and unit of their own
  // (a DirectX object) is read in those, not in the 0 to 1 the plug-in keeps.
  QZPARAMSHOWN shown{};
  // `shown` is read only after the call succeeded. A class without a range of its own falls
  // through to the switch on the type.
  if ((e->paramType == 0 || e->paramType == 1) && e->paramIndex >= 0 &&
      SUCCEEDED(QzPlugIn_GetClassParamShown(e->classId, static_cast<DWORD>(e->paramIndex), &shown)) && shown.own) {
    QzParamShown_Format(shown, value, text, capacity);
    return Finish(text);
  }
  // The cast cuts toward zero, so 2.9 counts as 2, and a type 2 value of 0.9 reads FALSE.
  const int whole = static_cast<int>(value);
  switch (e->paramType) {
    case 0: QzCchPrintF(text, capacity, 0, L"%d %s", whole, e->paramUnit); break;
    case 1: QzCchPrintF(text, capacity, 0, L"%.3f %s", static_cast<double>(value), e->paramUnit); break;
    case 2: QzCchPrintF(text, capacity, 0, whole != 0 ? L"TRUE" : L"FALSE"); break;
    case 3: {
      // Labels are counted from the envelope's minimum: with minimum 1, the value 3 takes the
      // label at index 2. A value outside the list is written as a number.
      const int index = whole - static_cast<int>(e->minimum);
      if (e->enumLabels && index >= 0 && index < e->enumLabels->count)
        QzCchPrintF(text, capacity, 0, L"%s %s", QzList_Item<wchar_t>(e->enumLabels, index) ,
                    e->paramUnit);
      else
        QzCchPrintF(text, capacity, 0, L"%d %s", whole, e->paramUnit);
      break;
    }
    default: break;
  }
  return Finish(text);
}

int Envelope_FormatValue(const Envelope* e, float value, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!e) return 0;
  const int32_t key = e->typeKey;
  // A plug-in key whose paramType is outside 0 to 3 goes on to the tests below and, without either
  // flag, ends as a plain number with two decimals.
  if (key >= 301 && key <= 400 && !(e->flags & (kFlagVolumePlugIn | kFlagPanPlugIn)) &&
      e->paramType >= 0 && e->paramType <= 3)
    return Envelope_FormatParamValue(e, value, text, capacity);
  if (IsGainKey(key) || (e->flags & kFlagVolumePlugIn)) return Decibels(value, text, capacity);
  if (key == 1 || key == 96 || (e->flags & kFlagPanPlugIn)) {
    // The magnitude gives the percentage and the sign picks the side: for key 1, 0.25 is "25%
    // Left" and -0.25 is "25% Right". Magnitudes that round to 0, such as 0.004, read "Center".
    const int p = Percent(std::fabs(static_cast<double>(value)));
    if (p == 0) QzCchPrintF(text, capacity, 0, L"Center");
    else if (key == 96) QzCchPrintF(text, capacity, 0, value > 0 ? L"%d%% Front" : L"%d%% Rear", p);
    else QzCchPrintF(text, capacity, 0, value > 0 ? L"%d%% Left" : L"%d%% Right", p);
    return Finish(text);
  }
  switch (key) {
    case 29: case 97: case 200:
      QzCchPrintF(text, capacity, 0, L"%d%%", Percent(value));
      break;
    case 30: case 201: {
      const int p = Percent(std::fabs(static_cast<double>(value)));
      if (p == 0) QzCchPrintF(text, capacity, 0, L"No color");
      else QzCchPrintF(text, capacity, 0, value > 0 ? L"%d%% Top color" : L"%d%% Bottom color", p);
      break;
    }
    case 31: QzCchPrintF(text, capacity, 0, value >= 0.5f ? L"Not muted" : L"Muted"); break;
    case 33: QzCchPrintF(text, capacity, 0, L"%d", static_cast<int>(value)); break;
    default: QzCchPrintF(text, capacity, 0, L"%.2f", static_cast<double>(value)); break;
  }
  return Finish(text);
}

void Envelope_GetRangeLabels(const Envelope* e, wchar_t* minimumText, wchar_t* maximumText, wchar_t* defaultText,
                             int capacity) {
  if (!minimumText || !maximumText || !defaultText || capacity <= 0) return;
  minimumText[0] = maximumText[0] = defaultText[0] = 0;
  if (!e) return;
  const int32_t key = e->typeKey;
  // The type is not tested here, so a parameter of an unknown type gets three empty labels.
  if (key >= 301 && key <= 400 && !(e->flags & (kFlagVolumePlugIn | kFlagPanPlugIn))) {
    Envelope_FormatParamValue(e, e->minimum, minimumText, capacity);
    Envelope_FormatParamValue(e, e->maximum, maximumText, capacity);
    Envelope_FormatParamValue(e, e->defaultValue, defaultText, capacity);
    return;
  }
  // The gain labels stay for a key that none of the tests below matches.
  RangeLabelIds ids = kGainLabels;
  if (key == 1 || (e->flags & kFlagPanPlugIn)) ids = kPanLabels;
  else if (key == 96) ids = kFrontRearLabels;
  else
    for (const KeyLabels& k : kKeyLabels)
      if (k.key == key) ids = k.ids;
  LoadLabel(ids.minimum, minimumText, capacity);
  LoadLabel(ids.maximum, maximumText, capacity);
  LoadLabel(ids.defaultLabel, defaultText, capacity);
}
