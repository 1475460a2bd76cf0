#include "timeline/envelopes/envelopepointtext.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/automation/envelopevalue.h"
#include "model/core/envelope.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr uint32_t kFlagVolumePlugIn = 0x40;
constexpr uint32_t kFlagPanPlugIn = 0x80;
constexpr int32_t kFirstBusSendKey = 3;
constexpr int32_t kFirstFxSendKey = 64;
constexpr int32_t kFirstFxParamKey = 301, kLastFxParamKey = 400;
constexpr UINT kIdsValueIs = 47110;  // "is %s"
constexpr UINT kNoLabel = 0;
constexpr int kTimeChars = 64;
constexpr int kValueChars = 128;

// What names an envelope by its type key: the point form (followed by the
// point's time and value) and the envelope form. The labels of the sends
// take the send's letter or number.
enum class Naming { kPlain, kBusLetter, kFxNumber };
struct EnvelopeLabels {
  int32_t firstKey, lastKey;
  UINT pointLabel, envelopeLabel;
  Naming naming;
};
constexpr EnvelopeLabels kLabels[] = {
    {0, 0, 16029, 17690, Naming::kPlain},             // "Volume at", "Volume"
    {1, 1, 16030, 17691, Naming::kPlain},             // "Pan at", "Pan"
    {2, 28, 16128, 17692, Naming::kBusLetter},        // "Bus %c send at", "Bus %c send"
    {29, 29, 16129, 17694, Naming::kPlain},           // "Composite level at"
    {30, 30, 16130, 17695, Naming::kPlain},           // "Fade to color at"
    {31, 31, 16475, 16476, Naming::kPlain},           // "Mute at"
    {32, 32, 17818, 17820, Naming::kPlain},           // "Motion blur amount at"
    {33, 33, 17819, 17821, Naming::kPlain},           // "Video supersampling at"
    {64, 95, 16127, 17693, Naming::kFxNumber},        // "FX send %d at", "FX send %d"
    {96, 96, 16030, 17691, Naming::kPlain},           // front/back pan
    {97, 97, 47111, 47112, Naming::kPlain},           // "Smoothness at"
    {101, 101, 47113, 47114, Naming::kPlain},         // "Center at"
    {199, 199, 16029, 17690, Naming::kPlain},
    {200, 200, 16241, 17696, Naming::kPlain},         // "Transition progress at"
    {201, 201, 16130, 17695, Naming::kPlain},
    {202, 202, 16242, 17697, Naming::kPlain},         // "Velocity at"
    {203, 300, kNoLabel, kNoLabel, Naming::kPlain},
};

const EnvelopeLabels* LabelsOf(const Envelope* envelope) {
  static constexpr EnvelopeLabels kVolume = kLabels[0];
  static constexpr EnvelopeLabels kPan = kLabels[1];
  if (envelope->flags & kFlagVolumePlugIn) return &kVolume;
  if (envelope->flags & kFlagPanPlugIn) return &kPan;
  for (const EnvelopeLabels& labels : kLabels)
    if (envelope->typeKey >= labels.firstKey && envelope->typeKey <= labels.lastKey) return &labels;
  return nullptr;
}

std::wstring Label(const EnvelopeLabels& labels, UINT id, int32_t key) {
  if (id == kNoLabel) return {};
  const std::wstring format = QzGetString(nullptr, id) ? QzGetString(nullptr, id) : L"";
  switch (labels.naming) {
    case Naming::kBusLetter: return QzFormat(format.c_str(), static_cast<wchar_t>(key + 62));
    case Naming::kFxNumber: return QzFormat(format.c_str(), key - 63);
    case Naming::kPlain: break;
  }
  return format;
}

// The point's time on the timeline: an envelope that runs with an event
// spans the event's length from the list's start.
int64_t TimelineTime(const EnvelopeList* list, int64_t time) {
  if (!list) return time;
  if (list->displayLength > 0 && list->length > 0 && list->length != kEnvelopeEndless)
    time = static_cast<int64_t>(static_cast<double>(time) * static_cast<double>(list->displayLength) /
                                static_cast<double>(list->length));
  return time + list->start;
}

int Copy(const std::wstring& from, wchar_t* text, int capacity) {
  const int n = std::min(static_cast<int>(from.size()), capacity - 1);
  wmemcpy(text, from.c_str(), n);
  text[n] = 0;
  return n;
}

}  // namespace

int TrackView_EnvelopePointText(const EnvelopeList* list, const Envelope* envelope, const tQZENVELOPE_PT* point,
                                wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!envelope) return 0;
  const int32_t key = envelope->typeKey;
  const bool parameter = key >= kFirstFxParamKey && key <= kLastFxParamKey &&
                         !(envelope->flags & (kFlagVolumePlugIn | kFlagPanPlugIn));
  const EnvelopeLabels* labels = parameter ? nullptr : LabelsOf(envelope);
  if (!parameter && !labels) return 0;
  const std::wstring name = parameter ? std::wstring(envelope->paramLabel)
                                      : Label(*labels, point ? labels->pointLabel : labels->envelopeLabel, key);
  if (!point) return Copy(name, text, capacity);
  wchar_t value[kValueChars] = {};
  if (parameter) Envelope_FormatParamValue(envelope, point->value, value, kValueChars);
  else Envelope_FormatValue(envelope, point->value, value, kValueChars);
  std::wstring out = name;
  if (!name.empty()) {
    // Times in the strip's format; the program's default one without a strip.
    const auto* services = list ? static_cast<const EnvelopeEditServices*>(list->viewServices) : nullptr;
    QZTIMESETTINGS format{};
    if (services && services->strip) format = services->strip->timeFormat;
    wchar_t time[kTimeChars] = {};
    QzNanoTimeToText(&format, TimelineTime(list, point->time), time, kTimeChars);
    out += L" ";
    out += time;
    out += L" ";
  }
  const wchar_t* is = QzGetString(nullptr, kIdsValueIs);
  out += QzFormat(is && *is ? is : L"%s", value);
  return Copy(out, text, capacity);
}
